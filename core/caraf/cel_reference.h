// The block references and times that descriptions carry, read the one way every reader of packages
// shares (the import plug-ins and the card plug-in's package reader).
//   cel reference  package id in hex, "?", block id in hex; or "?" and the block id alone, for a block of
//                  the package the description belongs to
//   time text      "H:M:S:F" (F in hundredths, missing trailing fields 0) or a plain count of milliseconds
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace caraf {

constexpr size_t kCelIdSize = 32;

enum class CelForm {
    kEmpty,            // ""
    kBlockOnly,        // "?" + block id: the block of the package being read
    kPackageAndBlock,  // package id + "?" + block id
    kNoMark,           // digits without "?": read as a block id, package id zero
    kMarkTooFar,       // the "?" stands past the 64 digits of a package id: nothing is read
};

struct CelReference {
    CelForm form = CelForm::kEmpty;
    uint8_t packageId[kCelIdSize] = {};
    uint8_t blockId[kCelIdSize] = {};
};

// Reads a cel reference. `defaultPackage` (may be null for zero) stands in for the package id of the
// block-only form. Hex ids are read as numbers: the leading hex digits (either case, an odd count
// allowed) up to the first other character, right-aligned in 32 bytes; digits past 64 are not read.
CelReference ParseCelReference(std::string_view text, const uint8_t* defaultPackage);

// True when the text is made of hex digits and "?" only: the form writers give a block reference. Any
// other text (a file path, a card or CD track reference) is written as the reference itself and names no
// block.
bool IsPackageForm(std::string_view text);

// The text without the XML blanks (space, tab, CR, LF) around it.
std::string_view StripBlanks(std::string_view text);

// The number that the leading hex digits of `digits` spell, right-aligned in `out` (32 bytes).
void HexNumberToBytes(std::string_view digits, uint8_t* out);

// A description's time or duration in milliseconds, clamped to the int32 range.
int32_t ParseTimeText(std::string_view text);

// The leading decimal number of a text as atoi reads it (white space, a sign, digits), clamped to the
// int32 range instead of overflowing.
int32_t LeadingNumber(std::string_view text);

}  // namespace caraf
