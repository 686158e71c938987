// The factory that the library constructs at load time, between setting the initialised flag and
// installing the call-statistics timer. Each build of the library links exactly one definition:
// the shipped library's, or a test library's with a test factory. Null: the library registers no
// factory (every initializeService then answers -1).
#pragma once

class ServiceFactory;

ServiceFactory *serviceLoadTimeFactory();
