/*
 * Converts track references between text and binary ids or numbers, and looks package references
 * up in the registry. Pack text is split by ParsePackUrl, and the ids go to the registry obtained
 * from the event manager; the path comes back as a BSTR and is narrowed. Card text must pass
 * IsCardUrl before a small hex scanner reads its comma-separated numbers into local arrays. A
 * registry that cannot be reached is not an error: the resolvers then succeed with an empty path.
 */
#include "core/util/references.h"

#include <cctype>
#include <cstdio>

#include "core/util/bstr_text.h"
#include "core/util/hex_ids.h"
#include "event_manager.h"
#include "package_registry.h"

namespace zov {
namespace {

constexpr std::string_view kPackPrefix = "pack://";
constexpr std::string_view kCardPrefix = "sdcard://";

IPackageRegistry* RegistryOf(IEventManager* eventManager)
{
    if (eventManager == nullptr)
        return nullptr;
    IPackageRegistry* registry = nullptr;
    if (FAILED(eventManager->GetPackageRegistry(&registry)))
        return nullptr;
    return registry;
}

HRESULT FindPackagePath(IPackageRegistry* registry, const uint8_t* packageId, size_t idLength, std::string& out,
                        PackageSourceHandle* source = nullptr)
{
    BSTR path = nullptr;
    // The call's own result is dropped; path starts as null, and what BstrToNarrow makes of it
    // decides the answer.
    registry->FindPackage(packageId, static_cast<uint32_t>(idLength), &path, source);
    const HRESULT result = BstrToNarrow(path, out);
    // The BSTR is freed here once its text is copied; SysFreeString accepts null.
    SysFreeString(path);
    return result;
}

// Reads one number the way "%x" does: leading blanks, an optional sign and "0x", then hex digits.
// Values beyond 32 bits saturate. Answers the position after the number, or npos when none was read.
size_t ScanHex(std::string_view text, size_t p, uint32_t& value)
{
    while (p < text.size() && std::isspace(static_cast<unsigned char>(text[p])))
        ++p;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) {
        negative = text[p] == '-';
        ++p;
    }
    // The "0x" is skipped only when a hex digit follows; "0xg" reads as 0 and stops at the x.
    if (p + 2 < text.size() && text[p] == '0' && (text[p + 1] == 'x' || text[p + 1] == 'X') &&
        std::isxdigit(static_cast<unsigned char>(text[p + 2])))
        p += 2;
    uint64_t v = 0;
    const size_t start = p;
    for (; p < text.size() && std::isxdigit(static_cast<unsigned char>(text[p])); ++p) {
        const char c = text[p];
        const unsigned digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10);
        v = v * 16 + digit;
        // Clamping at each digit keeps v * 16 within 64 bits; a long run of digits would otherwise
        // wrap round to a smaller number.
        if (v > 0xFFFFFFFFu)
            v = 0x100000000u;  // stays saturated
    }
    if (p == start)
        return std::string_view::npos;
    const uint32_t magnitude = v > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
    // Unsigned wraparound makes "-1" come out as 0xFFFFFFFF.
    value = negative ? 0u - magnitude : magnitude;
    return p;
}

// Reads up to `count` comma-separated numbers after the card prefix; answers how many were read.
size_t ScanCardNumbers(std::string_view text, uint32_t* values, size_t count)
{
    // Relies on the caller having checked IsCardUrl, as the prefix is skipped without a look.
    size_t p = kCardPrefix.size();
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) {
            // The comma must follow the number directly, while blanks after it are skipped by
            // ScanHex.
            if (p >= text.size() || text[p] != ',')
                return i;
            ++p;
        }
        p = ScanHex(text, p, values[i]);
        if (p == std::string_view::npos)
            return i;
    }
    return count;
}

}  // namespace

void BuildPackUrl(std::string& out, const uint8_t* packageId, const uint8_t* blockId, size_t count, size_t width)
{
    out.assign(kPackPrefix);
    AppendHex(packageId, count, width, out);
    out.push_back(',');
    AppendHex(blockId, count, width, out);
}

void BuildPackUrl32(std::string& out, const uint8_t* packageId, const uint8_t* blockId)
{
    BuildPackUrl(out, packageId, blockId, kReferenceIdSize, kReferenceIdSize);
}

bool ParsePackUrl(std::string_view text, uint8_t* packageId, size_t packageIdSize, uint8_t* blockId,
                  size_t blockIdSize)
{
    if (text.substr(0, kPackPrefix.size()) != kPackPrefix)
        return false;
    ParseHex(text, kPackPrefix.size(), packageId, packageIdSize);
    if (blockId != nullptr) {
        // The search starts behind the prefix; ResolvePackUrlPath skips this step with a null
        // blockId because it needs the package alone.
        const size_t comma = text.find(',', kPackPrefix.size());
        if (comma != std::string_view::npos)
            ParseHex(text, comma + 1, blockId, blockIdSize);
    }
    return true;
}

HRESULT ResolvePackIds(std::string& out, const uint8_t* packageId, size_t idLength, IEventManager* eventManager)
{
    out.clear();
    IPackageRegistry* registry = RegistryOf(eventManager);
    if (registry == nullptr)
        return S_OK;
    return FindPackagePath(registry, packageId, idLength, out);
}

HRESULT ResolvePackUrlPath(std::string& out, std::string_view reference, IEventManager* eventManager)
{
    uint8_t packageId[kReferenceIdSize];
    if (!ParsePackUrl(reference, packageId, sizeof packageId, nullptr, 0)) {
        out.assign(reference);
        return S_OK;
    }
    return ResolvePackIds(out, packageId, sizeof packageId, eventManager);
}

bool ResolvePackUrl(std::string_view reference, ResolvedPackUrl& out, IEventManager* eventManager)
{
    // Reset first, so a reused record carries nothing over, even when the text is refused.
    out = ResolvedPackUrl{};
    if (!ParsePackUrl(reference, out.packageId, kReferenceIdSize, out.blockId, kReferenceIdSize))
        return false;
    IPackageRegistry* registry = RegistryOf(eventManager);
    if (registry == nullptr)
        return true;
    FindPackagePath(registry, out.packageId, kReferenceIdSize, out.path, &out.source);
    out.blockFound = SUCCEEDED(
        registry->FindEntry(out.packageId, kReferenceIdSize, out.blockId, kReferenceIdSize, &out.offset, &out.size));
    // Set whatever the two lookups gave; blockFound alone reports on the block.
    out.found = true;
    return true;
}

bool IsCardUrl(std::string_view text)
{
    if (text.size() < kCardPrefix.size())
        return false;
    // Only the text is lower-cased, so kCardPrefix itself must stay in lower case.
    for (size_t i = 0; i < kCardPrefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != kCardPrefix[i])
            return false;
    return true;
}

bool ParseCardUrl(std::string_view text, uint32_t* device, uint32_t* track)
{
    if (!IsCardUrl(text))
        return false;
    // Read into locals so that fewer than two numbers leave the outputs untouched; a pair
    // containing a zero is still stored before the false answer.
    uint32_t values[2] = {};
    if (ScanCardNumbers(text, values, 2) != 2)
        return false;
    *device = values[0];
    *track = values[1];
    return values[0] != 0 && values[1] != 0;
}

bool ParseCardUrl4(std::string_view text, uint32_t values[4])
{
    if (!IsCardUrl(text))
        return false;
    uint32_t read[4] = {};
    if (ScanCardNumbers(text, read, 4) != 4)
        return false;
    // The third number may be 0, and values is filled even when the test below fails.
    for (int i = 0; i < 4; ++i)
        values[i] = read[i];
    return read[0] != 0 && read[1] != 0 && read[3] != 0;
}

char* FormatCardUrl(char* buffer, uint32_t device, uint32_t track)
{
    std::snprintf(buffer, kCardUrlBufferSize, "sdcard://%08x,%08x", device, track);
    return buffer;
}

}  // namespace zov
