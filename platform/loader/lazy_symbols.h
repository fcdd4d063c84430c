// System libraries that only some processes use (the X display, fonts, sound output) are loaded by the
// layer the first time one of their functions is called instead of by every process at start-up; a
// picture decoder or a library scan then maps none of them. A source file that calls such a library
// includes the library's own header first and then a header of its functions, which names each one:
//     #define XOpenDisplay ORVELLA_LAZY(ORVELLA_X11_SONAME, XOpenDisplay)
// Each call site binds its function once; the library stays loaded for the process. The entry points
// that use a library first ask `Available` and, without the library, fail as their API does when the
// device or the format is not there (a wave device that does not open, a picture that does not decode).
#pragma once

namespace platform::lazy {

// True when the shared library `soname` is loaded, loading it on the first request. A library that
// cannot be loaded is named once on the debugger output.
bool Available(const char* soname);

// The address of `symbol` in the shared library `soname`, which is loaded on the first request. Callers
// have asked `Available` first; a symbol the loaded library lacks (a library of another version) ends the
// process with a message, as a missing symbol at start-up would.
void* Symbol(const char* soname, const char* symbol);

// For tests: a library whose name starts with `prefix` is looked for as `replacement` instead (a name
// that does not resolve stands for a missing library); a null replacement ends the redirection.
void RedirectForTests(const char* prefix, const char* replacement);

}  // namespace platform::lazy

// Inside its own expansion a function's macro name is not expanded again, so `&::function` and
// `#function` name the library's declaration.
#define ORVELLA_LAZY(soname, function)                                                                          \
    ([]() {                                                                                                     \
        static const auto bound =                                                                               \
            reinterpret_cast<decltype(&::function)>(::platform::lazy::Symbol(soname, #function));             \
        return bound;                                                                                           \
    }())
