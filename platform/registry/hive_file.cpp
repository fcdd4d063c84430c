/*
 * Turns a registry tree into line-based text and back. Writing walks the tree depth first, giving
 * each key a line with its full path and class, followed by its values. Reading attaches a value
 * line to the key line last read, so line order carries meaning. The parser's small helpers each
 * consume their piece from the front of a shared view and return false when it does not fit, which
 * makes the first mismatch end the parse.
 */
#include "platform/registry/hive_file.h"

#include <cstdio>
#include <vector>

namespace platform::registry {

namespace {

constexpr std::string_view kHeader = "orvella-registry 1";

// Bytes outside printable ASCII, the quote and the percent sign become % and two hex digits: a
// newline (0x0A) is written as %0A. A field therefore never holds a raw newline or quote, and the
// parser can cut the text into lines before it looks at quoting.
void AppendQuoted(std::string& out, const void* bytes, size_t size)
{
    static const char kHex[] = "0123456789ABCDEF";
    const auto* p = static_cast<const uint8_t*>(bytes);
    out += '"';
    for (size_t i = 0; i < size; ++i) {
        uint8_t c = p[i];
        if (c < 0x20 || c >= 0x7F || c == '"' || c == '%') {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

void AppendQuoted(std::string& out, std::string_view text)
{
    AppendQuoted(out, text.data(), text.size());
}

// The root has the empty path, so its line starts with key "" and its children's paths get no
// leading backslash: a child A with a child B gives A, then A\B.
void SerializeKey(const RegKey& key, const std::string& path, std::string& out)
{
    out += "key ";
    AppendQuoted(out, path);
    out += ' ';
    AppendQuoted(out, key.keyClass);
    out += '\n';
    for (const RegValue& value : key.values) {
        out += "value ";
        out += std::to_string(value.type);
        out += ' ';
        AppendQuoted(out, value.name);
        out += ' ';
        AppendQuoted(out, value.data.data(), value.data.size());
        out += '\n';
    }
    for (const auto& entry : key.children) {
        const RegKey& child = *entry.second;
        SerializeKey(child, path.empty() ? child.name : path + "\\" + child.name, out);
    }
}

// Lower case is accepted too, though AppendQuoted writes upper case; -1 marks any other character.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Reads one quoted field at the start of rest into bytes and advances rest past it.
bool TakeQuoted(std::string_view& rest, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    if (rest.empty() || rest.front() != '"')
        return false;
    size_t i = 1;
    for (; i < rest.size() && rest[i] != '"'; ++i) {
        if (rest[i] != '%') {
            bytes.push_back(static_cast<uint8_t>(rest[i]));
            continue;
        }
        // Both digits must lie inside rest before they are read; a field cut off after %4 fails
        // here.
        if (i + 2 >= rest.size())
            return false;
        int hi = HexDigit(rest[i + 1]);
        int lo = HexDigit(rest[i + 2]);
        if (hi < 0 || lo < 0)
            return false;
        bytes.push_back(static_cast<uint8_t>(hi << 4 | lo));
        i += 2;
    }
    // Reaching the end of rest means the closing quote is missing. The size limit counts decoded
    // bytes and, through TakeText, also bounds paths, classes and names. On failure rest has not
    // moved.
    if (i >= rest.size() || bytes.size() > kMaxValueData)
        return false;
    rest.remove_prefix(i + 1);
    return true;
}

bool TakeText(std::string_view& rest, std::string& text)
{
    std::vector<uint8_t> bytes;
    if (!TakeQuoted(rest, bytes))
        return false;
    text.assign(bytes.begin(), bytes.end());
    return true;
}

bool TakeSpace(std::string_view& rest)
{
    if (rest.empty() || rest.front() != ' ')
        return false;
    rest.remove_prefix(1);
    return true;
}

bool TakeWord(std::string_view& rest, std::string_view word)
{
    // A line shorter than the word yields a shorter substr and simply does not match. The line
    // stays intact, so the next word can be tried on it.
    if (rest.substr(0, word.size()) != word)
        return false;
    rest.remove_prefix(word.size());
    return true;
}

bool TakeType(std::string_view& rest, uint32_t& type)
{
    uint64_t v = 0;
    size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') {
        v = v * 10 + static_cast<uint64_t>(rest[digits] - '0');
        // Checking after each digit keeps v from overflowing 64 bits however long the number is:
        // 4294967295 passes, 4294967296 is refused.
        if (v > 0xFFFFFFFFu)
            return false;
        ++digits;
    }
    if (digits == 0)
        return false;
    type = static_cast<uint32_t>(v);
    rest.remove_prefix(digits);
    return true;
}

}  // namespace

std::string SerializeHive(const RegKey& root)
{
    std::string out(kHeader);
    out += '\n';
    SerializeKey(root, "", out);
    return out;
}

HiveParseResult ParseHive(std::string_view text, RegKey& root)
{
    root = RegKey();
    HiveParseResult result;
    RegKey* current = nullptr;
    size_t lineNumber = 0;
    // Keys may already have been added when a later line fails, so root is emptied again and the
    // caller never sees half a tree.
    auto fail = [&](const char* reason) {
        root = RegKey();
        result.ok = false;
        result.line = lineNumber;
        result.reason = reason;
        return result;
    };
    while (!text.empty()) {
        ++lineNumber;
        size_t end = text.find('\n');
        // The last line needs its newline as well, so a text cut off in mid-line is refused.
        if (end == std::string_view::npos)
            return fail("missing line end");
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        if (lineNumber == 1) {
            if (line != kHeader)
                return fail("unknown header");
            continue;
        }
        if (TakeWord(line, "key ")) {
            std::string path, keyClass;
            std::vector<std::string> components;
            if (!TakeText(line, path) || !TakeSpace(line) || !TakeText(line, keyClass) || !line.empty())
                return fail("malformed key line");
            if (!SplitKeyPath(path, components))
                return fail("key name too long");
            // Paths are complete, so each key line walks down from the root again, whatever key
            // came before.
            current = &root;
            for (const std::string& component : components)
                current = current->AddChild(component);
            current->keyClass = keyClass;
            continue;
        }
        if (TakeWord(line, "value ")) {
            uint32_t type = 0;
            std::string name;
            std::vector<uint8_t> data;
            // Until the first key line there is no key to own a value.
            if (!current)
                return fail("value before any key");
            if (!TakeType(line, type) || !TakeSpace(line) || !TakeText(line, name) || !TakeSpace(line) ||
                !TakeQuoted(line, data) || !line.empty())
                return fail("malformed value line");
            if (name.size() > kMaxValueNameLength)
                return fail("value name too long");
            current->SetValue(name, type, std::move(data));
            continue;
        }
        return fail("unknown line");
    }
    if (lineNumber == 0)
        return fail("empty file");
    result.ok = true;
    return result;
}

}  // namespace platform::registry
