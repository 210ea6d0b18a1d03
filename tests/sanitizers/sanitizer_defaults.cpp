// Linked into every program of a sanitizer build (VELMO_SANITIZE): the first
// report ends the program with status 86, so whatever started it (ctest, the
// window harness) sees it fail. Options in the environment still take
// precedence over these.

extern "C" {

__attribute__((used, visibility("default"))) const char* __asan_default_options() {
  return "halt_on_error=1:exitcode=86:detect_leaks=1:print_suppressions=0:detect_stack_use_after_return=1:"
         "check_initialization_order=1:strict_init_order=1";
}

__attribute__((used, visibility("default"))) const char* __ubsan_default_options() {
  return "halt_on_error=1:exitcode=86:print_stacktrace=1";
}

// Leaks in third-party code only; our own code gets no exceptions.
__attribute__((used, visibility("default"))) const char* __lsan_default_suppressions() {
  // A library that starts D-Bus for its desktop integration
  // leaves dbus_shutdown() alone, since another library in the process might
  // still use D-Bus; the state libdbus keeps until then is not ours to free.
  return "leak:libdbus-1.so\n";
}

}  // extern "C"
