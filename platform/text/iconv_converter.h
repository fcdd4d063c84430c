// One conversion through the C library's iconv, for the code pages the layer has no table of its own for,
// and for building the code page 932 tables from the library's own answers.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace platform::text {

// Converts `size` bytes from the iconv encoding `from` to `to`. nullopt on an invalid or incomplete sequence,
// or when the library lacks either encoding; `incomplete` (if given) then tells whether the input only ended
// too early. Each thread keeps its converters for its life, found by name: the names must be literals.
std::optional<std::string> IconvConvert(const char* to, const char* from, const char* data, size_t size,
                                        bool* incomplete = nullptr);

}  // namespace platform::text
