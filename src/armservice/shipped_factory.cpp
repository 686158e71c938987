// The shipped library registers no service factory yet.
#include "armservice/service_load.h"

ServiceFactory *serviceLoadTimeFactory() { return nullptr; }
