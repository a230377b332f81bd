// Linked into every test program of a sanitizer build: what the leak check
// at exit leaves out. Only memory of outside libraries that keep it until
// the process ends, and our objects that such a library owns.

extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return
      // The embedded interpreter is never finalised; its arenas also hide
      // the pointers to what they hold.
      "leak:libpython3\n"
      "leak:_multiarray_umath\n"
      // sys.stdout and sys.stderr of the interpreter own these writers.
      "leak:pyengine::MakeOutputWriter\n"
      // Caches of the interpreter's ssl module, of Qt's fonts and of FFTW's planner.
      "leak:libcrypto.so\n"
      "leak:libfontconfig.so\n"
      "leak:libfftw3\n";
}
