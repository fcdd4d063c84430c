#include "platform/gdi/face_names.h"

#include <cstring>
#include <optional>
#include <string_view>

#include "platform/text/codepage.h"

namespace platform::gdi {

namespace {

struct KnownFace {
    const char* name;  // code page 932, as programs pass it
    bool fixedPitch;
};

// The faces programs name, with their pitch. Faces of the system's Japanese set come both under their
// Japanese names and their romanised ones.
constexpr KnownFace kKnownFaces[] = {
    {"\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e", true},                  // ＭＳ ゴシック
    {"MS Gothic", true},
    {"\x82\x6c\x82\x72\x20\x96\xbe\x92\xa9", true},                                  // ＭＳ 明朝
    {"MS Mincho", true},
    {"\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e", false},          // ＭＳ Ｐゴシック
    {"MS PGothic", false},
    {"\x82\x6c\x82\x72\x20\x82\x6f\x96\xbe\x92\xa9", false},                          // ＭＳ Ｐ明朝
    {"MS PMincho", false},
    {"\x82\x6c\x82\x72\x20\x82\x74\x82\x68\x20Gothic", false},                        // ＭＳ ＵＩ Gothic
    {"MS UI Gothic", false},
    {"IPAGothic", true},
    {"IPAPGothic", false},
    {"Courier", true},
    {"Courier New", true},
    {"Lucida Console", true},
    {"Terminal", true},
    {"Fixedsys", true},
    {"MS Sans Serif", false},
    {"MS Shell Dlg", false},
    {"System", false},
    {"Arial", false},
    {"Tahoma", false},
};

char FoldAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Face names compare without regard to the case of single-byte letters; the second byte of a
// double-byte character is compared as it is, even where it falls among the ASCII letters.
bool SameFaceName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (text::IsCp932LeadByte(static_cast<unsigned char>(a[i])) && i + 1 < a.size()) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1])
                return false;
            ++i;
        } else if (FoldAscii(a[i]) != FoldAscii(b[i])) {
            return false;
        }
    }
    return true;
}

std::optional<bool> KnownPitch(std::string_view name)
{
    for (const KnownFace& face : kKnownFaces)
        if (SameFaceName(name, face.name))
            return face.fixedPitch;
    return std::nullopt;
}

}  // namespace

bool DrawsFixedPitch(const LOGFONTA& log)
{
    if ((log.lfPitchAndFamily & 0x03) == FIXED_PITCH)
        return true;
    const std::string_view name(log.lfFaceName, strnlen(log.lfFaceName, LF_FACESIZE));
    if (std::optional<bool> known = KnownPitch(name))
        return *known;
    return (log.lfPitchAndFamily & 0xF0) == FF_MODERN;
}

}  // namespace platform::gdi
