/*
 * Converts between UTF-16 and the system's code page for the texts exchanged with the control.
 */
#include "app/cd/cddb/com_text.h"

#include "core/util/bstr_text.h"
#include "platform/text/codepage.h"

namespace cddb {

std::string Bstr::Narrow() const
{
    std::string out;
    zov::BstrToNarrow(text_, out);
    return out;
}

std::u16string WideFromSystem(std::string_view text)
{
    if (text.empty())
        return {};
    const int length = static_cast<int>(text.size());
    // This call only measures; with an explicit length, the count and the result hold no
    // terminating null.
    const int wideLength = MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0);
    std::u16string wide(static_cast<size_t>(std::max(wideLength, 0)), u'\0');
    if (wideLength > 0)
        MultiByteToWideChar(CP_ACP, 0, text.data(), length, wide.data(), wideLength);
    return wide;
}

}  // namespace cddb
