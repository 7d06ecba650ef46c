// A loadable library with none of the engines' entry points: it stands for a
// damaged or foreign library in the engine folder.
extern "C" __attribute__((visibility("default"))) int QuilletTestStub() { return 1; }
