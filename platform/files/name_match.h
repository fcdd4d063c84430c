// File name rules shared by the find calls and the volumes: wildcard matching and 8.3 aliases.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace platform::files {

// `*` matches any run, `?` one character; letters compare without regard to (ASCII) case; "*.*" matches
// every name, with or without a dot. Both are UTF-8.
bool MatchWildcard(std::string_view pattern, std::string_view name);
bool HasWildcard(std::string_view pattern);

// Do two UTF-8 names stand for the same name on the system's side? They are compared in code page 932,
// ASCII letters without regard to case, so host names that differ only in a character code page 932 maps
// to one code (U+301C and U+FF5E both 0x8160) are the same name.
bool SameName(std::string_view a, std::string_view b);

// The order in which the system's file system lists a folder: by name, as UTF-16 code units after
// upper-casing (the letters of Latin-1, Greek, Cyrillic and the full-width Latin letters). True when the
// UTF-8 name `a` comes before `b`.
bool ListsBefore(std::string_view a, std::string_view b);
// The key ListsBefore compares, for a sort that works each name's key out once.
std::u16string ListingOrderKey(std::string_view utf8Name);

// True when a code page 932 name already fits 8.3 (at most 8 + 3 bytes, one dot, no forbidden characters).
bool IsShortName(std::string_view cp932Name);
// The 8.3 alias of a code page 932 name ("LONGNA~1.TXT"), not in `taken` (upper-case aliases).
std::string MakeShortName(std::string_view cp932Name, const std::set<std::string>& taken);

// The aliases of one folder's long names, none twice: the same as MakeShortName with every alias made so
// far taken, but the next number to try is kept per stem, so that a folder of thousands of names with the
// same first letters costs a look-up or two a name instead of one for each alias before it.
class ShortNameMaker {
public:
    // `taken`: the aliases the folder already holds.
    explicit ShortNameMaker(std::set<std::string> taken) : taken_(std::move(taken)) {}
    // The alias of a code page 932 name, taken from then on.
    std::string Make(std::string_view cp932Name);

private:
    std::set<std::string> taken_;
    std::map<std::string, int> nextNumber_;  // by stem, number length and extension
};

}  // namespace platform::files
