/*
 * Asks the user to confirm an action on a track or playlist, and turns the pressed button into an
 * answer. DescribeConfirmation alone decides the caption, text, visible buttons and safe answer
 * from subject, count and mode; OnInitDialog applies its result to a template that holds the
 * buttons of all the questions. The Ask overloads build a subject and pass it to Run, which
 * returns the answer. Closing without a button, or failing to open at all, gives the safe answer,
 * so a caller never gets consent that nobody gave.
 */
#include "app/windows/dialogs/confirm_dialog.h"

#include <algorithm>

#include "app/shell/app_strings.h"
#include "platform/dialogs/dialogs.h"

namespace {

constexpr UINT kQuestionString = 58810;
constexpr UINT kEraseCaptionString = 58808;
constexpr UINT kEraseTextString = 58809;

// The stand-by test until SetCardReturnTest is called. It keeps g_cardReturnTest from being null,
// so SubjectOf calls it without a check.
bool NoCardTrackReturns(ITrack*)
{
    return false;
}

CConfirmDlg::CardReturnTest g_cardReturnTest = NoCardTrackReturns;

const platform::dialogs::DialogTemplate& ConfirmTemplate()
{
    static const platform::dialogs::DialogTemplate dialog = [] {
        platform::dialogs::DialogTemplate d;
        d.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
        d.cx = 254;
        d.cy = 82;
        constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;
        // Every button starts hidden; the dialog shows the set its question needs.
        auto button = [&](const char* text, int id, int x) {
            // Buttons are 50 wide and stand 57 apart, at 26, 83, 140 and 197, which leaves a gap
            // of 7 and the same margin at the right: 197 + 50 + 7 = 254. Sets share these places,
            // so buttons of two sets must not be visible together.
            return platform::dialogs::ItemTemplate{"Button", text, id, kButton, 0, x, 61, 50, 14};
        };
        d.items = {
            {"Static", "", CConfirmDlg::kTextId, SS_LEFT, 0, 7, 7, 240, 54},
            button("\x82\xcd\x82\xa2(&Y)", CConfirmDlg::kSingleYes, 140),                  // はい(&Y)
            button("\x82\xa2\x82\xa2\x82\xa6(&N)", CConfirmDlg::kSingleNo, 197),          // いいえ(&N)
            button("\x82\xcd\x82\xa2(&Y)", CConfirmDlg::kManyYes, 26),
            button("\x82\xb7\x82\xd7\x82\xc4(&A)", CConfirmDlg::kManyAll, 83),            // すべて(&A)
            button("\x82\xa2\x82\xa2\x82\xa6(&N)", CConfirmDlg::kManyNo, 140),
            button("\x83\x4c\x83\x83\x83\x93\x83\x5a\x83\x8b", CConfirmDlg::kManyCancel, 197),  // キャンセル
            button("\x82\xcd\x82\xa2(&Y)", CConfirmDlg::kEraseYes, 83),
            button("\x82\xb7\x82\xd7\x82\xc4(&A)", CConfirmDlg::kEraseAll, 140),
            button("\x82\xa2\x82\xa2\x82\xa6(&N)", CConfirmDlg::kEraseNo, 197),
        };
        return d;
    }();
    return dialog;
}

// The format's first "%d" replaced by the count; the string library's text is never handed to printf.
std::string WithCount(const std::string& format, unsigned count)
{
    std::string text = format;
    const size_t at = text.find("%d");
    // Replaces just the two characters of "%d": "%d tracks" with 12 becomes "12 tracks". A text
    // without it stays as it is.
    if (at != std::string::npos)
        text.replace(at, 2, std::to_string(count));
    return text;
}

// String ids for one question; 0 stands for no text, which StringOrEmpty turns into an empty
// string instead of loading it.
struct ConfirmTexts {
    UINT caption = 0;
    UINT detail = 0;
};

ConfirmTexts SingleItemTexts(const ConfirmSubject& subject, int mode)
{
    switch (mode) {
    case CConfirmDlg::kRemoveFromPlaylist:
        return {58808, 58833};
    case CConfirmDlg::kDelete:
        return subject.cardTrack ? ConfirmTexts{58874, 58811} : ConfirmTexts{58808, 50010};
    case CConfirmDlg::kTakeBack:
        return {58873, 58868};
    case CConfirmDlg::kTakeOffCard:
        // A track that goes back to the library gets the same texts as kTakeBack; any other gets
        // those of deleting a card track.
        return subject.returnsToLibrary ? ConfirmTexts{58873, 58868} : ConfirmTexts{58874, 58811};
    default:
        return {};
    }
}

ConfirmTexts SeveralItemTexts(const ConfirmSubject& subject, int mode)
{
    switch (mode) {
    case CConfirmDlg::kRemoveFromPlaylist:
        return {58812, 58835};
    case CConfirmDlg::kDelete:
        return subject.cardTrack ? ConfirmTexts{58877, 58813} : ConfirmTexts{58812, 58814};
    case CConfirmDlg::kTakeBack:
        return {58876, 58869};
    case CConfirmDlg::kTakeOffCard:
        return {58878, 58870};
    default:
        return {};
    }
}

std::string StringOrEmpty(UINT id)
{
    return id ? LoadAppString(id) : std::string();
}

}  // namespace

ConfirmContent DescribeConfirmation(const ConfirmSubject& subject, unsigned count, int mode)
{
    ConfirmContent content;
    // This question has fixed texts and ignores the subject. The count only decides whether the
    // button for all is offered: 0 leaves it out.
    if (mode == CConfirmDlg::kEraseCardTrack) {
        content.caption = LoadAppString(kEraseCaptionString);
        content.text = LoadAppString(kEraseTextString);
        content.buttons = {CConfirmDlg::kEraseYes};
        if (count != 0)
            content.buttons.push_back(CConfirmDlg::kEraseAll);
        content.buttons.push_back(CConfirmDlg::kEraseNo);
        content.safeAnswer = CConfirmDlg::kNo;
        return content;
    }
    const std::string head = LoadAppString(kQuestionString) + subject.name + "\n";
    // A count of 0 is asked like a single item, so the text with a number in it is used from 2
    // upwards.
    if (count <= 1) {
        const ConfirmTexts texts = SingleItemTexts(subject, mode);
        content.caption = StringOrEmpty(texts.caption);
        content.text = head + StringOrEmpty(texts.detail);
        content.buttons = {CConfirmDlg::kSingleYes, CConfirmDlg::kSingleNo};
        content.safeAnswer = CConfirmDlg::kNo;
        return content;
    }
    const ConfirmTexts texts = SeveralItemTexts(subject, mode);
    content.caption = StringOrEmpty(texts.caption);
    content.text = head + WithCount(StringOrEmpty(texts.detail), count);
    content.buttons = {CConfirmDlg::kManyYes, CConfirmDlg::kManyAll, CConfirmDlg::kManyNo, CConfirmDlg::kManyCancel};
    // With several items the safe answer is to cancel, not a No, which is a separate button here.
    content.safeAnswer = CConfirmDlg::kCancel;
    return content;
}

// Folds the three button sets into one set of answers, so callers need not know which was shown. 0
// means the id is not an answer button.
int ConfirmAnswerOf(int buttonId)
{
    switch (buttonId) {
    case CConfirmDlg::kSingleYes:
    case CConfirmDlg::kManyYes:
    case CConfirmDlg::kEraseYes:
        return CConfirmDlg::kYes;
    case CConfirmDlg::kSingleNo:
    case CConfirmDlg::kManyNo:
    case CConfirmDlg::kEraseNo:
        return CConfirmDlg::kNo;
    case CConfirmDlg::kManyAll:
    case CConfirmDlg::kEraseAll:
        return CConfirmDlg::kYesToAll;
    case CConfirmDlg::kManyCancel:
        return CConfirmDlg::kCancel;
    default:
        return 0;
    }
}

// An answer button works only if its id lies within this range, and OnInitDialog hides unused
// buttons over the same range. A new button must keep to it.
BEGIN_MESSAGE_MAP(CConfirmDlg, CDialog)
    ON_COMMAND_RANGE(CConfirmDlg::kManyYes, CConfirmDlg::kEraseNo, CConfirmDlg::OnAnswer)
END_MESSAGE_MAP()

CConfirmDlg::CConfirmDlg(const ConfirmSubject& subject, unsigned count, int mode)
    : CDialog(IDD_CONFIRM), subject_(subject), count_(count), mode_(mode)
{
    if (!platform::dialogs::FindDialogTemplate(MAKEINTRESOURCEA(IDD_CONFIRM)))
        platform::dialogs::RegisterDialogTemplate(IDD_CONFIRM, &ConfirmTemplate());
}

void CConfirmDlg::SetCardReturnTest(CardReturnTest test)
{
    // A null test restores the default. The setting is global and applies to every later question.
    g_cardReturnTest = test ? test : NoCardTrackReturns;
}

ConfirmSubject CConfirmDlg::SubjectOf(const CTrackItem* item)
{
    ConfirmSubject subject;
    if (!item)
        return subject;
    subject.name = item->GetDisplayTitle();
    subject.cardTrack = item->GetKind() == CTrackItem::kCardItem;
    // The test is asked about card tracks only; for other kinds the flag is false without a call.
    subject.returnsToLibrary = subject.cardTrack && g_cardReturnTest(item->GetTrack());
    return subject;
}

int CConfirmDlg::Run(const ConfirmSubject& subject, unsigned count, int mode)
{
    CConfirmDlg dialog(subject, count, mode);
    // DoModal returns a value outside the answers when the dialog cannot be created, so the range
    // is checked before the result is used.
    const INT_PTR result = dialog.DoModal();
    // Only a button gives an answer; a dialog that could not be made asked nobody: no consent.
    if (result >= kYes && result <= kCancel)
        return static_cast<int>(result);
    return DescribeConfirmation(subject, count, mode).safeAnswer;
}

int CConfirmDlg::Ask(const CTrackItem* item, unsigned count, int mode)
{
    return Run(SubjectOf(item), count, mode);
}

int CConfirmDlg::Ask(const CPlaylistItem* item, unsigned count, int mode)
{
    ConfirmSubject subject;
    // Only the name is taken over; cardTrack stays false, so kDelete picks the texts for items not
    // on a card.
    if (item)
        subject.name = item->GetDisplayName();
    return Run(subject, count, mode);
}

// Takes a literal nullptr, which would otherwise be ambiguous between the two pointer overloads.
// The question then has no name in it.
int CConfirmDlg::Ask(std::nullptr_t, unsigned count, int mode)
{
    return Run(ConfirmSubject{}, count, mode);
}

BOOL CConfirmDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    const ConfirmContent content = DescribeConfirmation(subject_, count_, mode_);
    // Kept for OnOK and OnCancel, which have no button id to translate.
    safeAnswer_ = content.safeAnswer;
    SetWindowText(content.caption.c_str());
    SetDlgItemTextA(m_hWnd, kTextId, content.text.c_str());
    // Found by its answer, not its position, as it differs between the sets. WM_NEXTDLGCTL is sent
    // with TRUE, meaning that a window handle is passed, and it moves the default button along
    // with the focus.
    HWND safeButton = nullptr;
    for (int id : content.buttons) {
        HWND button = ::GetDlgItem(m_hWnd, id);
        ::ShowWindow(button, SW_SHOW);
        if (ConfirmAnswerOf(id) == safeAnswer_)
            safeButton = button;
    }
    for (int id = kManyYes; id <= kEraseNo; ++id) {
        if (std::find(content.buttons.begin(), content.buttons.end(), id) == content.buttons.end())
            ::ShowWindow(::GetDlgItem(m_hWnd, id), SW_HIDE);
    }
    ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(safeButton), TRUE);
    return FALSE;  // the focus is on the safe answer
}

void CConfirmDlg::OnOK()
{
    // Enter reaches here only when no answer button has the focus.
    EndDialog(safeAnswer_);
}

void CConfirmDlg::OnCancel()
{
    // Escape ends up here: it answers No to a question about one item and cancels one about
    // several.
    EndDialog(safeAnswer_);
}

void CConfirmDlg::OnAnswer(UINT id)
{
    // An id in the range that is no answer button gives 0 and leaves the dialog open.
    const int answer = ConfirmAnswerOf(static_cast<int>(id));
    if (answer)
        EndDialog(answer);
}
