// libtiff, loaded the first time a TIFF is read. Few runs of the program ever meet one, and the library
// brings six compression libraries of its own that every process would otherwise map and relocate at
// start-up, the picture harness and the library scan among them.
#pragma once

#include <tiffio.h>

namespace zov::pictures {

struct TiffLibrary {
    decltype(&::TIFFClientOpenExt) ClientOpenExt = nullptr;
    decltype(&::TIFFOpenOptionsAlloc) OpenOptionsAlloc = nullptr;
    decltype(&::TIFFOpenOptionsSetMaxSingleMemAlloc) OpenOptionsSetMaxSingleMemAlloc = nullptr;
    decltype(&::TIFFOpenOptionsFree) OpenOptionsFree = nullptr;
    decltype(&::TIFFClose) Close = nullptr;
    decltype(&::TIFFErrorExt) ErrorExt = nullptr;
    decltype(&::TIFFSetErrorHandler) SetErrorHandler = nullptr;
    decltype(&::TIFFSetWarningHandler) SetWarningHandler = nullptr;
    decltype(&::TIFFRGBAImageOK) RGBAImageOK = nullptr;
    decltype(&::TIFFRGBAImageBegin) RGBAImageBegin = nullptr;
    decltype(&::TIFFRGBAImageGet) RGBAImageGet = nullptr;
    decltype(&::TIFFRGBAImageEnd) RGBAImageEnd = nullptr;
};

// The library with every function bound, its messages silenced; null when it cannot be loaded (no TIFF
// is then decoded). Loaded once for the process and kept.
const TiffLibrary* Tiff();

}  // namespace zov::pictures
