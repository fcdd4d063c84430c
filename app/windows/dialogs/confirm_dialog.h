// The confirmation asked before tracks are removed from a playlist, deleted, erased from a memory card or
// taken back from it: yes, yes to all, no or cancel, with a caption and text chosen by what is done and by
// how many tracks remain to confirm. Ask never answers anything but the four answers: Enter with no answer
// button focused, Escape and the close box give the set's safe answer (no, or cancel in the four-button
// set), which has the focus from the start.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "app/model/playlist_item.h"
#include "app/model/track_item.h"
#include "platform/mfc/afxwin.h"

inline constexpr UINT IDD_CONFIRM = 142;

// What the question names: the first track or playlist concerned.
struct ConfirmSubject {
    std::string name;               // its display name, code page 932
    bool cardTrack = false;         // a track of kind 3, held on a memory card
    bool returnsToLibrary = false;  // a card track that can go back to the library
};

// The dialog's caption, text and the buttons shown (ids, in the row's order).
struct ConfirmContent {
    std::string caption;
    std::string text;
    std::vector<int> buttons;
    int safeAnswer = 0;
};

class CConfirmDlg : public CDialog {
public:
    enum Answer { kYes = 240, kNo = 241, kYesToAll = 242, kCancel = 243 };
    enum Mode { kRemoveFromPlaylist = 0, kDelete = 1, kEraseCardTrack = 2, kTakeBack = 3, kTakeOffCard = 4 };
    static constexpr int kTextId = 1039;
    // The two-button set, the four-button set and the erase question's set.
    static constexpr int kSingleYes = 1004, kSingleNo = 1005;
    static constexpr int kManyYes = 1000, kManyAll = 1001, kManyNo = 1002, kManyCancel = 1003;
    static constexpr int kEraseYes = 1006, kEraseAll = 1007, kEraseNo = 1008;

    // Runs the dialog modal (owner: the application's main window) and gives one of the four answers.
    static int Ask(const CTrackItem* item, unsigned count, int mode);
    static int Ask(const CPlaylistItem* item, unsigned count, int mode);
    static int Ask(std::nullptr_t, unsigned count, int mode);

    // Whether a card track can go back to the library; the library controller's test when it has one.
    // The core has no job that brings a card track back yet, so by default none can.
    using CardReturnTest = bool (*)(ITrack* track);
    static void SetCardReturnTest(CardReturnTest test);
    static ConfirmSubject SubjectOf(const CTrackItem* item);

    CConfirmDlg(const ConfirmSubject& subject, unsigned count, int mode);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnAnswer(UINT id);
    DECLARE_MESSAGE_MAP()

private:
    static int Run(const ConfirmSubject& subject, unsigned count, int mode);

    ConfirmSubject subject_;
    unsigned count_;
    int mode_;
    int safeAnswer_ = kNo;
};

// The content for a subject, a count and a mode; string ids are read through the string library.
ConfirmContent DescribeConfirmation(const ConfirmSubject& subject, unsigned count, int mode);
// The answer a button gives, 0 for no answer button.
int ConfirmAnswerOf(int buttonId);
