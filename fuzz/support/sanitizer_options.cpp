// Undefined behaviour found while fuzzing must stop the run like a memory error does, so the
// input that caused it is kept; the sanitizer's own default is to print and carry on, which a
// long run by hand would scroll past.
extern "C" const char* __ubsan_default_options() {
    return "halt_on_error=1:print_stacktrace=1";
}
