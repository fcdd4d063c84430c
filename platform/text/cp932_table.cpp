#include "platform/text/cp932_table.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/text/ascii_run.h"
#include "platform/text/iconv_converter.h"
#include "platform/text/utf.h"

namespace platform::text::cp932 {
namespace {

enum class ByteKind : uint8_t { kInvalid, kSingle, kLead, kAskLibrary };

struct SingleByte {
    ByteKind kind;
    char16_t unit;
};

// A lead byte's pairs: the code unit of each trail byte, or one of these (a pair never decodes to U+0000,
// and U+FFFF is no character).
constexpr char16_t kNoPair = 0x0000;
constexpr char16_t kPairAskLibrary = 0xFFFF;

// A high byte's code units: each one's byte (below 0x100) or lead << 8 | trail, or one of these (0xFF is
// no lead byte).
constexpr uint16_t kUnmappable = 0xFFFF;
constexpr uint16_t kCodeAskLibrary = 0xFFFE;

using SingleRow = std::array<SingleByte, 256>;
using PairRow = std::array<char16_t, 256>;
using CodeRow = std::array<uint16_t, 256>;

// One code unit out of iconv's UTF-16LE bytes, if they hold exactly one that is not a surrogate.
std::optional<char16_t> OneUnit(const std::string& bytes) {
    if (bytes.size() != 2) return std::nullopt;
    const auto unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[0]) |
                                            (static_cast<unsigned char>(bytes[1]) << 8));
    if (IsSurrogate(unit)) return std::nullopt;
    return unit;
}

void BuildSingles(unsigned, SingleRow& row) {
    for (unsigned b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        bool incomplete = false;
        const auto bytes = IconvConvert("UTF-16LE", "CP932", &byte, 1, &incomplete);
        if (!bytes) {
            row[b] = {incomplete ? ByteKind::kLead : ByteKind::kInvalid, 0};
        } else if (const auto unit = OneUnit(*bytes)) {
            row[b] = {ByteKind::kSingle, *unit};
        } else {
            row[b] = {ByteKind::kAskLibrary, 0};
        }
    }
}

void BuildPairs(unsigned lead, PairRow& row) {
    for (unsigned trail = 0; trail < 256; ++trail) {
        const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        const auto bytes = IconvConvert("UTF-16LE", "CP932", pair, 2);
        if (!bytes) {
            row[trail] = kNoPair;
            continue;
        }
        const auto unit = OneUnit(*bytes);
        row[trail] = unit && *unit != kNoPair && *unit != kPairAskLibrary ? *unit : kPairAskLibrary;
    }
}

void BuildCodes(unsigned high, CodeRow& row) {
    // Surrogates, paired or alone, are rare enough to leave to iconv, which sees the whole text.
    if (IsSurrogate(static_cast<char16_t>(high << 8))) {
        row.fill(kCodeAskLibrary);
        return;
    }
    for (unsigned low = 0; low < 256; ++low) {
        const char unit[2] = {static_cast<char>(low), static_cast<char>(high)};
        const auto bytes = IconvConvert("CP932", "UTF-16LE", unit, 2);
        uint16_t& code = row[low];
        if (!bytes) {
            code = kUnmappable;
        } else if (bytes->size() == 1) {
            code = static_cast<unsigned char>((*bytes)[0]);
        } else if (bytes->size() == 2 && (*bytes)[0] != 0) {
            code = static_cast<uint16_t>((static_cast<unsigned char>((*bytes)[0]) << 8) |
                                         static_cast<unsigned char>((*bytes)[1]));
            if (code == kUnmappable) code = kCodeAskLibrary;
        } else {
            code = kCodeAskLibrary;
        }
    }
}

class Tables {
public:
    const SingleRow& Singles() { return Ready(singles_, 0, BuildSingles); }
    const PairRow& Pairs(unsigned char lead) { return Ready(pairs_[lead], lead, BuildPairs); }
    const CodeRow& Codes(unsigned char high) { return Ready(codes_[high], high, BuildCodes); }

private:
    template <typename T>
    const T& Ready(std::atomic<const T*>& slot, unsigned index, void (*build)(unsigned, T&)) {
        const T* row = slot.load(std::memory_order_acquire);
        return row != nullptr ? *row : Build(slot, index, build);
    }

    // Kept out of line: the lookups that call it stay small enough to inline into the conversion loops.
    template <typename T>
    [[gnu::noinline]] const T& Build(std::atomic<const T*>& slot, unsigned index, void (*build)(unsigned, T&)) {
        // Open this thread's converters before taking the lock: opening one may load a module, and a thread
        // holding the loader's lock must never wait here for one that waits for the loader.
        IconvConvert("UTF-16LE", "CP932", "", 0);
        IconvConvert("CP932", "UTF-16LE", "", 0);
        std::lock_guard<std::mutex> lock(mutex_);
        if (const T* row = slot.load(std::memory_order_relaxed)) return *row;
        auto row = std::make_unique<T>();
        build(index, *row);
        const T* built = row.get();
        rows_.push_back(std::move(row));
        slot.store(built, std::memory_order_release);
        return *built;
    }

    std::mutex mutex_;
    std::atomic<const SingleRow*> singles_{nullptr};
    std::array<std::atomic<const PairRow*>, 256> pairs_{};
    std::array<std::atomic<const CodeRow*>, 256> codes_{};
    std::vector<std::shared_ptr<const void>> rows_;  // owns every built row; guarded by mutex_
};

// Never destroyed: threads still converting while the process exits must find their rows.
Tables& TheTables() {
    static Tables* const tables = new Tables;
    return *tables;
}

void Put(char16_t*& out, char16_t unit) { *out++ = unit; }

void Put(char*& out, char16_t unit) { out = PutUtf8(out, unit); }

// Decodes the text character by character, as iconv reads it: a single byte, or a lead byte with its trail
// byte; runs of ASCII are copied as they are, and a text of ASCII alone never builds a table. `out` has
// room for a code unit a byte, or for UTF-8 up to 3 bytes for each byte from the first one outside ASCII on
// (every character of the code page is in the 16-bit range).
template <typename Char>
Outcome Decode(std::string_view text, Char* out, size_t* written) {
    const char* data = text.data();
    const size_t size = text.size();
    Char* put = out;
    Tables* tables = nullptr;
    const SingleRow* singles = nullptr;
    for (size_t i = 0; i < size;) {
        if (static_cast<unsigned char>(data[i]) < 0x80) {
            const size_t run = ascii::CopyAsciiBytes(data + i, size - i, put);
            put += run;
            i += run;
            continue;
        }
        if (tables == nullptr) {
            tables = &TheTables();
            singles = &tables->Singles();
        }
        // The characters up to the next ASCII byte.
        do {
            const auto byte = static_cast<unsigned char>(data[i]);
            const SingleByte single = (*singles)[byte];
            if (single.kind == ByteKind::kLead) {
                if (i + 1 == size) return Outcome::kInvalid;  // cut short
                const char16_t unit = tables->Pairs(byte)[static_cast<unsigned char>(data[i + 1])];
                if (static_cast<char16_t>(unit + 1) <= 1)  // kNoPair or kPairAskLibrary, in one test
                    return unit == kNoPair ? Outcome::kInvalid : Outcome::kAskLibrary;
                Put(put, unit);
                i += 2;
            } else if (single.kind == ByteKind::kSingle) {
                Put(put, single.unit);
                ++i;
            } else {
                return single.kind == ByteKind::kInvalid ? Outcome::kInvalid : Outcome::kAskLibrary;
            }
        } while (i < size && static_cast<unsigned char>(data[i]) >= 0x80);
    }
    *written = static_cast<size_t>(put - out);
    return Outcome::kConverted;
}

// Decodes into `out`, sized for the worst case and then to what was written.
template <typename Char>
Outcome DecodeInto(std::string_view text, std::basic_string<Char>& out, size_t room) {
    out.resize(room);
    size_t written = 0;
    const Outcome outcome = Decode(text, out.data(), &written);
    if (outcome == Outcome::kConverted) out.resize(written);
    return outcome;
}

// Writes one code unit's bytes.
[[gnu::always_inline]] inline Outcome Encode(Tables& tables, char16_t unit, char*& out) {
    const uint16_t code = tables.Codes(static_cast<unsigned char>(unit >> 8))[unit & 0xFF];
    if (code < 0x100) {
        *out++ = static_cast<char>(code);
        return Outcome::kConverted;
    }
    if (code >= kCodeAskLibrary) return code == kUnmappable ? Outcome::kInvalid : Outcome::kAskLibrary;
    out[0] = static_cast<char>(code >> 8);
    out[1] = static_cast<char>(code & 0xFF);
    out += 2;
    return Outcome::kConverted;
}

}  // namespace

Outcome ToUtf16(std::string_view text, std::u16string& out) { return DecodeInto(text, out, text.size()); }

Outcome ToUtf16(std::string_view text, char16_t* out, size_t* written) { return Decode(text, out, written); }

Outcome ToUtf8(std::string_view text, std::string& out) {
    const size_t ascii = ascii::LeadingAscii(text.data(), text.size());
    return DecodeInto(text, out, ascii + 3 * (text.size() - ascii));
}

Outcome FromUtf16(std::u16string_view wide, std::string& out) {
    // A byte a unit as far as the text is ASCII, and at most two for each unit after that.
    const size_t size = wide.size();
    const size_t ascii = ascii::LeadingAscii(wide.data(), size);
    out.resize(ascii + 2 * (size - ascii));
    char* put = out.data();
    Tables* tables = nullptr;
    for (size_t i = 0; i < size;) {
        if (wide[i] < 0x80) {
            const size_t run = ascii::CopyAsciiUnits(wide.data() + i, size - i, put);
            put += run;
            i += run;
            continue;
        }
        if (tables == nullptr) tables = &TheTables();
        // The units up to the next ASCII one.
        do {
            const Outcome outcome = Encode(*tables, wide[i], put);
            if (outcome != Outcome::kConverted) return outcome;
            ++i;
        } while (i < size && wide[i] >= 0x80);
    }
    out.resize(static_cast<size_t>(put - out.data()));
    return Outcome::kConverted;
}

Outcome FromUtf8(std::string_view text, std::string& out) {
    out.resize(text.size());  // never more bytes than the UTF-8 form has
    char* put = out.data();
    Tables* tables = nullptr;
    for (size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            const size_t run = ascii::CopyAsciiBytes(text.data() + i, text.size() - i, put);
            put += run;
            i += run;
            continue;
        }
        const char32_t c = NextUtf8(text, &i);
        if (c == kIllFormed) return Outcome::kInvalid;
        if (c >= 0x10000) return Outcome::kAskLibrary;
        if (tables == nullptr) tables = &TheTables();
        const Outcome outcome = Encode(*tables, static_cast<char16_t>(c), put);
        if (outcome != Outcome::kConverted) return outcome;
    }
    out.resize(static_cast<size_t>(put - out.data()));
    return Outcome::kConverted;
}

}  // namespace platform::text::cp932
