// Holds the layer's code page 932 and UTF-8 conversions to iconv's answers on any input, read both as bytes
// and as UTF-16LE code units; the Win32 calls over the same input must agree with themselves on lengths.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/text/codepage.h"
#include "tests/platform/kernel/iconv_reference.h"

namespace {

// Compares the optionals whole, so input that both sides refuse counts as agreement, while a
// refusal by one side alone fails just as differing output does. The abort is what makes the
// fuzzer stop and report the input.
template <typename Result>
void Agree(const char* what, const std::optional<Result>& ours, const std::optional<Result>& library) {
    if (ours == library) return;
    // Two conversions with different results print "converts" on both sides; that wording means
    // the outputs differ, not that one side refused.
    std::fprintf(stderr, "%s: the layer %s where iconv %s\n", what, ours ? "converts" : "refuses",
                 library ? "converts" : "refuses");
    std::abort();
}

void Expect(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

void CheckWin32Calls(const std::string& text, const std::u16string& wide) {
    for (const UINT codePage : {CP_SJIS, CP_UTF8}) {
        for (const DWORD flags : {DWORD{0}, MB_ERR_INVALID_CHARS}) {
            const int needed = MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), nullptr, 0);
            // The extra unit keeps the buffer from being empty when needed is 0, since a zero
            // output size turns the call back into a length query. The larger of the two sizes
            // wins: a three-byte UTF-8 character needs 1 unit, so max(2, 3) gives 3.
            std::vector<char16_t> out(std::max(static_cast<size_t>(needed) + 1, text.size()));
            const int written = MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), out.data(),
                                                    static_cast<int>(out.size()));
            Expect(written == needed, "MultiByteToWideChar writes another length than it asks for");
            // With room for a unit a byte the text is converted in the buffer: the same units.
            if (const auto whole = platform::text::ToUtf16(text, codePage); whole && written >= 0) {
                Expect(std::u16string(out.data(), static_cast<size_t>(written)) == *whole,
                       "MultiByteToWideChar writes other units than the conversion gives");
            }
        }
        BOOL usedDefault = FALSE;
        const int needed = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                               nullptr, &usedDefault);
        // One spare byte again, so that the second call really writes instead of only measuring.
        std::vector<char> out(static_cast<size_t>(needed) + 1);
        const int written = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), out.data(),
                                                static_cast<int>(out.size()), nullptr, &usedDefault);
        Expect(written == needed, "WideCharToMultiByte writes another length than it asks for");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::u16string wide;
    // Pairs bytes low first: 0x42 0x30 becomes 0x3042. Testing i + 1 < size drops an odd last byte
    // and, unlike size - 1, can't wrap when size is 0. Unpaired surrogates are kept, so the UTF-16
    // conversions also meet malformed input.
    for (size_t i = 0; i + 1 < size; i += 2) wide += static_cast<char16_t>(data[i] | (data[i + 1] << 8));

    Agree("932 to UTF-16", platform::text::ToUtf16(text, CP_SJIS), iconv_reference::ToUtf16(text, "CP932"));
    Agree("932 to UTF-8", platform::text::Cp932ToUtf8(text), iconv_reference::Convert("UTF-8", "CP932", text));
    Agree("UTF-8 to UTF-16", platform::text::ToUtf16(text, CP_UTF8), iconv_reference::ToUtf16(text, "UTF-8"));
    Agree("UTF-8 to 932", platform::text::Utf8ToCp932(text), iconv_reference::Convert("CP932", "UTF-8", text));
    Agree("UTF-16 to 932", platform::text::FromUtf16(wide, CP_SJIS), iconv_reference::FromUtf16(wide, "CP932"));
    Agree("UTF-16 to UTF-8", platform::text::FromUtf16(wide, CP_UTF8), iconv_reference::FromUtf16(wide, "UTF-8"));
    CheckWin32Calls(text, wide);
    return 0;
}
