// A loadable module with no dependencies of its own, for the tests of loading and symbol lookup.
extern "C" __attribute__((visibility("default"))) int plain_module_twice(int value) { return 2 * value; }
