// fontconfig keeps caches for the life of the process; LeakSanitizer would
// report them after every test that lays out text.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
