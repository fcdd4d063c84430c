// The file conversion dialog on the real controller, core and stream processor: a folder of MP3 and WAVE
// files made by lame, ffmpeg and sox, the dialog made over it and driven through its controls, and runs
// whose imports the stream units carry out while the manual clock moves on whenever every thread waits.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/transfer/file_convert_dialog.h"
#include "tests/app_controller/controller_fixture.h"

namespace convert_test {

// The files each test finds in its source folder.
struct SourceFile {
    std::string name;   // the file name in the folder
    std::string make;   // the shell command that writes it, with {} for its path
};

class ConvertTest : public controller_test::ControllerTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the files into the source folder (made again for each test).
    void MakeSources(const std::vector<SourceFile>& files);
    // The standard folder: two MPEG-1 MP3s (the first with the album tag `album`), an MPEG-2 MP3, a WAVE
    // file, and a mono MP3 and an 8-bit WAVE file that are left out.
    void MakeStandardSources(const std::string& album = "Night Songs");
    CFileConvertDlg& Open();
    void Click(int id);
    void CheckRow(int row, bool check);
    // Clicks Execute and runs until the run ended (or the dialog did); false when it did not end.
    bool Execute();
    // Runs the GUI thread's messages until `done`, moving the clock on while every thread waits.
    bool RunWithClock(const std::function<bool()>& done);
    // The tracks of a PC playlist (name in plain text), in order; empty when there is none.
    std::vector<ITrack*> PlaylistTracks(const std::string& name);
    // The content file of a track, as the host names it.
    std::string PackagePath(ITrack* track);
    std::vector<std::string> FileRowNames();
    static std::string TextOf(CWnd& window)
    {
        CString text;
        window.GetWindowText(text);
        return text.Std();
    }

    test_support::TempFolder media_{"convert-media"};
    test_support::TempFolder sources_{"convert-sources"};
    std::unique_ptr<CFileConvertDlg> dialog_;
    std::vector<std::string> notices_;  // the notice texts, as shown
    bool silenceNextNotice_ = false;
};

// The audio of a content file decoded by ffmpeg as 44.1 kHz 16-bit stereo; empty when not sound.
std::vector<int16_t> DecodeContentAudio(const std::string& contentFile, const std::string& scratch);
// A source file decoded by ffmpeg the same way.
std::vector<int16_t> DecodeSource(const std::string& file);
// How far the output trails the source (its encoder delay) in frames and the signal-to-noise ratio in dB
// of the output against the source once aligned.
struct AudioMatch {
    int delay = -1;
    double snrDb = 0;
};
AudioMatch CompareAudio(const std::vector<int16_t>& source, const std::vector<int16_t>& output);

}  // namespace convert_test
