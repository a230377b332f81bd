// Loaded by the library-loading tests: one exported function, one hidden one.
extern "C" __attribute__((visibility("default"))) int TestAdd(int a, int b) { return a + b; }

extern "C" int TestHidden() { return 7; }
