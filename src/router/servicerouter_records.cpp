/*
 * Both ids start at 0xFFFFFFFF, which reads as -1 once cast to int.
 */
#include "protocols/servicerouter_records.h"

ConnectedPluginInfo::ConnectedPluginInfo() : _pid(0xFFFFFFFFu), _pluginID(0xFFFFFFFFu) {}
