/*
 * Turns the control's options and registered user into lines of key=value text and back. Two
 * tables of member pointers drive both directions, so the writer and the parser agree on keys and
 * fields. Saving goes through ControlStoreText, which escapes texts, and loading through
 * ParseControlStore, which refuses the whole text at the first thing it does not recognise;
 * LoadControlStore then gives default values.
 */
#include "app/cd/cddb_standin/control_store.h"

#include <charconv>
#include <limits>

#include "platform/files/whole_file.h"
#include "platform/text/utf.h"

namespace cddb_standin {
namespace {

constexpr std::string_view kHeader = "orvella-cddb-control 1";
constexpr size_t kMaxStoreBytes = 64 * 1024;

// Exactly one of the two member pointers is set in a table entry, and TextOf picks by that; an
// entry with neither would make it go through a null member pointer.
struct TextField {
    const char* key;
    std::u16string StoredControl::*text = nullptr;
    std::u16string StandInOptions::*option = nullptr;
};

struct NumberField {
    const char* key;
    LONG StandInOptions::*option;
};

// The keys are the file format: after renaming one, files that hold the old key are refused as a
// whole, because the parser accepts no unknown key.
constexpr TextField kTexts[] = {
    {"languageId", nullptr, &StandInOptions::languageId},
    {"localFolder", nullptr, &StandInOptions::localFolder},
    {"proxyServer", nullptr, &StandInOptions::proxyServer},
    {"proxyUserName", nullptr, &StandInOptions::proxyUserName},
    {"proxyPassword", nullptr, &StandInOptions::proxyPassword},
    {"userHandle", &StoredControl::userHandle, nullptr},
    {"userPassword", &StoredControl::userPassword, nullptr},
};

constexpr NumberField kNumbers[] = {
    {"localSizeMB", &StandInOptions::localSizeMB}, {"proxyPort", &StandInOptions::proxyPort},
    {"timeoutMs", &StandInOptions::timeoutMs},     {"lookupFlags", &StandInOptions::lookupFlags},
    {"progressEvents", &StandInOptions::progressEvents},
};

std::u16string& TextOf(StoredControl& control, const TextField& field)
{
    return field.text != nullptr ? control.*field.text : control.options.*field.option;
}

// A raw line break would end the line and a raw percent sign would start an escape. '=' needs
// none, since the parser splits at the first one and the keys contain none.
bool NeedsEscape(unsigned char c) { return c < 0x20 || c == 0x7F || c == '%'; }

std::string Escape(std::string_view utf8)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (NeedsEscape(byte)) {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
    return out;
}

// Lower-case digits are refused because Escape writes capitals; a byte has just one accepted
// written form.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The written form back to its text: every %XX must stand for a byte that needed it.
std::optional<std::u16string> Unescape(std::string_view value)
{
    std::string utf8;
    for (size_t i = 0; i < value.size(); ++i) {
        const auto byte = static_cast<unsigned char>(value[i]);
        if (byte != '%') {
            if (NeedsEscape(byte))
                return std::nullopt;
            utf8 += value[i];
            continue;
        }
        if (i + 2 >= value.size())
            return std::nullopt;
        const int high = HexDigit(value[i + 1]);
        const int low = HexDigit(value[i + 2]);
        // %41 is refused, as 'A' is written plain; %0A gives 0 * 16 + 10 = 10, a line break, and
        // is accepted.
        if (high < 0 || low < 0 || !NeedsEscape(static_cast<unsigned char>(high * 16 + low)))
            return std::nullopt;
        utf8 += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return platform::text::Utf8ToUtf16(utf8);
}

std::optional<LONG> Number(std::string_view value)
{
    LONG number = 0;
    const char* end = value.data() + value.size();
    // Takes a leading minus but no plus sign or space. Overflow sets ec, and a rest such as the x
    // in 45000x leaves ptr short of end.
    const auto result = std::from_chars(value.data(), end, number);
    if (result.ec != std::errc() || result.ptr != end)
        return std::nullopt;
    return number;
}

}  // namespace

// Trailing slashes go first, or the file would land inside the folder: /data/cddb/ gives
// /data/cddb.control. The root has no place beside it and gives an empty path.
std::string ControlStorePath(const std::string& databaseFolder)
{
    std::string folder = databaseFolder;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder.empty() || folder == "/")
        return {};
    return folder + ".control";
}

std::optional<std::string> ControlStoreText(const StoredControl& control)
{
    std::string text(kHeader);
    text += '\n';
    // TextOf hands out a mutable reference, so it needs a copy of the const argument.
    StoredControl copy = control;
    for (const TextField& field : kTexts) {
        const auto utf8 = platform::text::Utf16ToUtf8(TextOf(copy, field));
        if (!utf8)
            return std::nullopt;
        text += std::string(field.key) + "=" + Escape(*utf8) + "\n";
    }
    for (const NumberField& field : kNumbers)
        text += std::string(field.key) + "=" + std::to_string(control.options.*field.option) + "\n";
    return text;
}

std::optional<StoredControl> ParseControlStore(std::string_view text)
{
    if (text.size() > kMaxStoreBytes || text.substr(0, kHeader.size()) != kHeader)
        return std::nullopt;
    text.remove_prefix(kHeader.size());
    if (text.empty() || text.front() != '\n' || text.back() != '\n')
        return std::nullopt;  // a file cut short ends without its last line break
    text.remove_prefix(1);
    StoredControl control;
    while (!text.empty()) {
        // The text ends in a line break until it is used up, so find succeeds and end + 1 stays
        // within range. An empty line has no '=' and is refused; of a repeated key the last value
        // stays.
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            return std::nullopt;
        const std::string_view key = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);
        bool known = false;
        for (const TextField& field : kTexts) {
            if (key != field.key)
                continue;
            auto decoded = Unescape(value);
            if (!decoded)
                return std::nullopt;
            TextOf(control, field) = std::move(*decoded);
            known = true;
        }
        for (const NumberField& field : kNumbers) {
            if (key != field.key)
                continue;
            const auto number = Number(value);
            if (!number)
                return std::nullopt;
            control.options.*field.option = *number;
            known = true;
        }
        if (!known)
            return std::nullopt;
    }
    return control;
}

StoredControl LoadControlStore(const std::string& path)
{
    if (path.empty())
        return {};
    const auto bytes = platform::files::ReadWholeFile(path, kMaxStoreBytes);
    if (!bytes)
        return {};
    return ParseControlStore(*bytes).value_or(StoredControl{});
}

bool SaveControlStore(const std::string& path, const StoredControl& control)
{
    const auto text = ControlStoreText(control);
    return text && !path.empty() && platform::files::ReplaceWholeFile(path, *text);
}

}  // namespace cddb_standin
