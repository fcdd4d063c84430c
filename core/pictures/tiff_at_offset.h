// libtiff over a region of a file: a TIFF that begins at any offset inside a larger file (a block of a
// package) is read through the data source with every position the library asks for counted from the
// region's start.
#pragma once

#include <cstdint>

#include <tiffio.h>

#include "package_registry.h"

namespace zov::pictures {

// Null when the mode is not a read-only one ("r" with modifiers) or the file does not open. The
// source stays open until TIFFClose, which closes it. `size` 0: to the end of the file.
TIFF* TiffOpenAt(IPackageDataSource& source, const char* name, const char* mode, uint32_t offset, uint32_t size);

}  // namespace zov::pictures
