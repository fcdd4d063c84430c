// The two-byte name code in which titles, artists and playlist names are stored: every single-byte
// character that has a two-byte form becomes a code of the user-defined area (0xF8 for ASCII 0x20-0x7E,
// 0xF9 for half-width katakana), so a stored name holds (almost) only double-byte characters. Texts are
// code page 932. Also the full-width digits of track and playlist numbers.
#pragma once

#include <string>

void EncodeWideName(std::string& out, const std::string& in);
void DecodeWideName(std::string& out, const std::string& in);

// The decimal form of a non-negative number in full-width digits (0x824F-0x8258).
std::string ToFullWidthNumber(int number);
