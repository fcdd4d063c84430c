// What the CDDB tests share: their own registry and profile, a disc database folder that the stand-in
// control answers from, a simulated drive's table of contents, and a UI that records messages and
// answers the match choice from a script.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/cd/cddb/cd_audio_device.h"
#include "app/cd/cddb/cddb_ui.h"
#include "tests/support/temp_folder.h"

namespace cddb_test {

class RecordingUi final : public cddb::CddbUi {
public:
    int ShowMessage(const cddb::CddbMessage& message) override;
    std::optional<int> ChooseMatch(const CDDBDiscTexts& candidates) override;
    std::string LoadText(int id) override;

    // The text ids shown, in order; a literal text shows as 0.
    std::vector<int> Ids() const;

    std::vector<cddb::CddbMessage> messages;
    std::vector<CDDBDiscTexts> choices;     // the candidates of each choice
    std::deque<std::optional<int>> answers;  // the rows to choose; empty: cancel
    int yesNoAnswer = cddb::kAnswerYes;
};

class FakeDrive final : public cddb::CdAudioDevice {
public:
    uint32_t Open(const std::string& drive, uint32_t* deviceId) override;
    void Close(uint32_t deviceId) override;
    bool ReadToc(uint32_t deviceId, cddb::DiscToc* toc) override;

    std::map<std::string, cddb::DiscToc> discs;  // by drive ("D:"); a drive with an empty TOC has no disc
    uint32_t openError = 0;                      // answered by every Open when not 0
    int openCount = 0;
    int closeCount = 0;

private:
    std::map<uint32_t, std::string> open_;
    uint32_t next_ = 1;
};

// The code-page-932 bytes of a UTF-8 text.
std::string Sjis(const std::string& utf8);

// An xmcd record of a table of contents with its texts (UTF-8 unless the caller gives other bytes).
std::string XmcdRecord(const cddb::DiscToc& toc, const std::string& discTitle, const std::vector<std::string>& tracks,
                       const std::string& extra = "");

class CddbTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a record into the database under <category>/<the disc's id>.
    void AddRecord(const std::string& category, const cddb::DiscToc& toc, const std::string& bytes);
    void SetUseCddb(int value);
    int UseCddb() const;
    void SetMachineText(const char* key, const char* name, const char* value);
    void SetUserText(const char* key, const char* name, const char* value);

    std::string DatabaseFolder() const { return temp_.File("cddb"); }

    test_support::TempFolder temp_{"orvella-cddb"};
    RecordingUi ui_;
    FakeDrive drive_;
};

// Three tables of contents: three tracks, twelve tracks, one long track.
extern const cddb::DiscToc kThreeTracks;
extern const cddb::DiscToc kTwelveTracks;
extern const cddb::DiscToc kOneTrack;

}  // namespace cddb_test
