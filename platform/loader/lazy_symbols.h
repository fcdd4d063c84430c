// System libraries that only some processes use (the X display, fonts, sound output) are loaded by the
// layer the first time one of their functions is called instead of by every process at start-up; a
// picture decoder or a library scan then maps none of them. A source file that calls such a library
// includes the library's own header first and then a header of its functions, which names each one:
//     #define XOpenDisplay ORVELLA_LAZY(ORVELLA_X11_SONAME, XOpenDisplay)
// Each call site binds its function once; the library stays loaded for the process.
#pragma once

namespace platform::lazy {

// The address of `symbol` in the shared library `soname`, which is loaded on the first request. A
// library or symbol that cannot be found ends the process with a message, as a missing library at
// start-up would.
void* Symbol(const char* soname, const char* symbol);

}  // namespace platform::lazy

// Inside its own expansion a function's macro name is not expanded again, so `&::function` and
// `#function` name the library's declaration.
#define ORVELLA_LAZY(soname, function)                                                                          \
    ([]() {                                                                                                     \
        static const auto bound =                                                                               \
            reinterpret_cast<decltype(&::function)>(::platform::lazy::Symbol(soname, #function));             \
        return bound;                                                                                           \
    }())
