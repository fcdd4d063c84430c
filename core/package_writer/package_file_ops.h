// What a title does with its package file besides writing it: the package id of each shape, and the
// deletion of a writable title's package.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/types.h"

namespace package_writer {

constexpr HRESULT kPackageReadOnly = 5;

// A new GUID as the 16 bytes of a package id.
void NewPackageId(uint8_t out[16]);
// A track package keeps the first 16 bytes of its audio's package id, so a package written by this
// system keeps its id; audio from a plain file gets a new id.
void TrackPackageId(std::string_view audioReference, uint8_t out[16]);

// kPackageReadOnly when the file is read-only or its attributes cannot be read; else deletes it and
// answers 0 or the system's last-error code.
HRESULT DeletePackageFile(const char* path);

}  // namespace package_writer
