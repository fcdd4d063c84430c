/*
 * Opens libtiff with dlopen and fills a table of pointers to the functions the picture code calls.
 * Tiff() runs Load on its first call and answers later calls from the stored result, so a failed
 * load is remembered as null and not tried again.
 */
#include "core/pictures/tiff_library.h"

#include <dlfcn.h>

#include "platform/debug/debug.h"

namespace zov::pictures {
namespace {

template <class Function>
bool Bind(void* library, const char* name, Function& out)
{
    // The cast takes its type from the table's field, so the compiler cannot notice a name that
    // belongs to another function: name and field must be kept in step.
    out = reinterpret_cast<Function>(dlsym(library, name));
    return out != nullptr;
}

const TiffLibrary* Load()
{
    static TiffLibrary tiff;
    void* library = dlopen(ORVELLA_TIFF_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        OutputDebugStringA("pictures: " ORVELLA_TIFF_SONAME " is not available; TIFF pictures are not shown\n");
        return nullptr;
    }
    // All or nothing: the chain stops at the first missing symbol, and callers then need to test
    // only the table pointer, not each function.
    const bool bound = Bind(library, "TIFFClientOpenExt", tiff.ClientOpenExt) &&
                       Bind(library, "TIFFOpenOptionsAlloc", tiff.OpenOptionsAlloc) &&
                       Bind(library, "TIFFOpenOptionsSetMaxSingleMemAlloc", tiff.OpenOptionsSetMaxSingleMemAlloc) &&
                       Bind(library, "TIFFOpenOptionsFree", tiff.OpenOptionsFree) && Bind(library, "TIFFClose", tiff.Close) &&
                       Bind(library, "TIFFErrorExt", tiff.ErrorExt) &&
                       Bind(library, "TIFFSetErrorHandler", tiff.SetErrorHandler) &&
                       Bind(library, "TIFFSetWarningHandler", tiff.SetWarningHandler) &&
                       Bind(library, "TIFFRGBAImageOK", tiff.RGBAImageOK) &&
                       Bind(library, "TIFFRGBAImageBegin", tiff.RGBAImageBegin) &&
                       Bind(library, "TIFFRGBAImageGet", tiff.RGBAImageGet) &&
                       Bind(library, "TIFFRGBAImageEnd", tiff.RGBAImageEnd);
    if (!bound) {
        dlclose(library);
        return nullptr;
    }
    // Damaged pictures are answered with no bitmap; the library's own messages would only go to stderr.
    tiff.SetErrorHandler(nullptr);
    tiff.SetWarningHandler(nullptr);
    // The library handle is deliberately left open here, since the table's pointers lead into its
    // code.
    return &tiff;
}

}  // namespace

const TiffLibrary* Tiff()
{
    static const TiffLibrary* const loaded = Load();
    return loaded;
}

}  // namespace zov::pictures
