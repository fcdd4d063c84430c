// Small text, path and byte helpers shared across the core.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace zov {

constexpr int kCompareWholeOfB = -1;

// Compares up to `count` characters (kCompareWholeOfB: the length of b) after upper-casing each; the
// first difference decides by signed 8-bit value, so bytes from 0x80 sort before ASCII. a ending first
// gives -1 (0 when b ends there too), b ending first gives 1.
int CompareNoCase(const char* a, const char* b, int count);

// Ampersand, angle brackets, apostrophe and double quote become entities; other bytes are copied.
void EscapeXml(std::string& out, std::string_view text);

// out = directory + "/" (unless it already ends in a separator) + name. False, with nothing written,
// when `size` < length(directory) + length(name) + 2. An empty directory gives the name alone.
bool JoinPath(char* out, size_t size, const char* directory, const char* name);

// Whether the path has a ".." step (between either separator), which could lead out of the folder a
// package names its files in.
bool HasParentStep(std::string_view path);

// The low 32 bits of the file's size; 0 when it cannot be read.
DWORD GetFileSizeByName(const char* path);

// Writes the low `count` bytes of value, most significant first.
void StoreBigEndian(uint32_t value, size_t count, uint8_t* destination);

}  // namespace zov
