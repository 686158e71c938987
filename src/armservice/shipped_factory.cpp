// The shipped library's service: the ARM CPU service under "ARMService_so".
#include "arm/arm_service_factory.h"
#include "armservice/service_load.h"

ServiceFactory *serviceLoadTimeFactory() { return new ARMService_ServiceFactory(); }
