// The transfer windows over the program's resource libraries on the manual clock: an owner dialog
// derived from the transfer base that records the commands it hears and can answer them as a check-out
// dialog does, tracks of the real content core, and the mouse on window pixels.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/transfer/card_track_list.h"
#include "app/transfer/media_list.h"
#include "app/transfer/transfer_dialog.h"
#include "content_model.h"
#include "tests/support/temp_folder.h"

namespace transfer_test {

// The owner of a progress window: template 9133 holds a media list (1018), a card list (1019), a combo
// (1021) and an edit (1022).
class OwnerDlg : public CTransferDlg {
public:
    static constexpr UINT kTemplate = 9133;
    explicit OwnerDlg(int mode);
    std::vector<UINT> commands;
    std::vector<int> statuses;
    std::function<void(UINT)> onCommand;
    int frameCloses = 0;
    CMediaList media;
    CCardTrackList card;
    CComboBox combo;
    CEdit reading;
    using CTransferDlg::CollectCheckedItems;
    using CTransferDlg::MakeDefaultPlaylistName;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnFrameClose() override { ++frameCloses; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class TransferTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void Pump();
    // Makes and shows an owner of that mode.
    OwnerDlg& MakeOwner(int mode);
    // A core track with these texts (title coded as the library stores it) and length.
    ITrack* MakeTrack(const std::string& title, const std::string& reading, const std::string& artist,
                      const std::string& artistReading, int lengthMs);
    // The mouse at window pixels of a top-level window.
    void MoveTo(HWND window, int x, int y);
    void Press(HWND window, int x, int y);
    void Release(HWND window, int x, int y);
    // The string of an id as the boxes show it.
    static std::string Text(UINT id);

    test_support::TempFolder temp_{"orvella-transfer"};
    std::unique_ptr<OwnerDlg> owner_;
    std::vector<ITrack*> tracks_;
};

// Loads the string and bitmap libraries and registers the kit's classes, once; false when one failed.
bool LoadTransferResources();

// The colour of a bitmap's pixel (0x00RRGGBB) by its name in the skins.
uint32_t SkinPixel(const char* name, int x, int y);
// The colour of a top-level window's pixel as shown.
uint32_t WindowPixel(HWND window, int x, int y);

}  // namespace transfer_test
