/*
 * Reads a decimal integer from the start of an edit's text and checks it against a range,
 * reporting a refusal to the user. The check first rejects text that is not single-byte, then
 * parses what is left, and both kinds of refusal end in the same step that returns the user to the
 * edit. Parsing has no error result, so an empty edit counts as 0 and is accepted wherever the
 * range includes 0.
 */
#include "app/cd/dialogs/settings_number.h"

#include <climits>

#include "app/shell/text_utilities.h"
#include "platform/controls/controls.h"
#include "platform/mfc/afxwin.h"

namespace cd_dialogs {

// Reading stops at the first character that is not a digit, so "12abc" gives 12.
int LeadingNumber(const char* text)
{
    if (text == nullptr)
        return 0;
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    // The running value is held at 2147483648, one above INT_MAX, so the next step stays far
    // inside 64 bits. Negated, that value is exactly INT_MIN, so "-99999999999" gives INT_MIN and
    // the same digits without the sign give INT_MAX.
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        // Held here so that a long run of digits reads as out of range, never as a wrapped small number.
        if (value > INT_MAX)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace cd_dialogs

namespace cd_dialogs {

namespace {
constexpr unsigned kNumberCaption = 58762;
constexpr unsigned kNumberWideText = 58871;
constexpr unsigned kNumberRangeText = 58872;  // "%d to %d"
}  // namespace

// The id must name an edit control in the dialog, because a refusal uses the control directly.
bool CheckSettingsNumber(CWnd* dialog, int id, int lower, int upper)
{
    CString text;
    dialog->GetDlgItemText(id, text);
    bool refused = false;
    if (!IsSingleByteText(text)) {
        ShowMessageById(dialog->m_hWnd, kNumberWideText, kNumberCaption, MB_OK);
        refused = true;
    } else {
        const int value = LeadingNumber(text);
        if (value < lower || value > upper) {
            CString format, shown, caption;
            format.LoadString(kNumberRangeText);
            caption.LoadString(kNumberCaption);
            shown.Format(format, lower, upper);
            MessageBoxA(dialog->m_hWnd, shown, caption, MB_OK);
            refused = true;
        }
    }
    // Done after the message box has closed, since the box takes the focus while it is open.
    if (refused) {
        auto* edit = static_cast<CEdit*>(dialog->GetDlgItem(id));
        edit->SetSel(0, -1);
        edit->SendMessage(EM_SCROLLCARET);
        edit->SetFocus();
    }
    return !refused;
}

}  // namespace cd_dialogs
