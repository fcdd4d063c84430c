// The controller over a media folder of its own (copies of the three content files), so that tests may
// change its files, with the files read back by the library-list harness through a second content library.
#pragma once

#include <unistd.h>


#include <cstdlib>
#include <map>
#include <sstream>

#include "app/model/item_holders.h"
#include "app/model/playlist_item.h"
#include "app/shell/name_code.h"
#include "platform/files/files.h"
#include "tests/app_controller/controller_fixture.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/outside_tool.h"

namespace controller_test {


// Playlist names of double-byte characters only, which the stored name code leaves as they are.
inline const std::string kNameA = "\x93\xFA\x96\x7B";  // 日本
inline const std::string kNameB = "\x89\xB9\x8A\x79";  // 音楽
inline const std::string kNameC = "\x89\xCC\x8E\x8C";  // 歌詞
inline constexpr char kUtf8A[] = "日本";
inline constexpr char kUtf8B[] = "音楽";
inline constexpr char kUtf8C[] = "歌詞";

inline std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class ControllerEditing : public ControllerTest {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(media_.path().empty());
        for (const std::string& file : TheMediaFolder()->files)
            std::filesystem::copy_file(file, media_.File(std::filesystem::path(file).filename().string()));
        const char* tmp = std::getenv("TMPDIR");
        savedTmp_ = tmp != nullptr ? tmp : "";
        hadTmp_ = tmp != nullptr;
        setenv("TMPDIR", scratch_.path().c_str(), 1);
        ControllerTest::SetUp();
        filesBefore_ = FolderNames(media_.path());
    }
    void TearDown() override
    {
        ControllerTest::TearDown();
        // Nothing is ever written to the shared temporary folder.
        EXPECT_TRUE(FolderNames(scratch_.path()).empty());
        if (hadTmp_)
            setenv("TMPDIR", savedTmp_.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    std::string MediaFolderHostPath() const override { return media_.path(); }

    ITitle* AllTracks() { return controller_->Model().AllTracksPlaylist(); }
    // The all-tracks list's track of the content file named "Track n".
    ITrack* TrackNamed(int n)
    {
        CItemEnumerator walk;
        walk.AttachPlaylist(AllTracks());
        for (ITrack* track = walk.NextTrack(); track != nullptr; track = walk.NextTrack())
            if (CTrackItem(track).GetStoredName() == "Track " + std::to_string(n))
                return track;
        return nullptr;
    }
    int Create(const std::string& name, std::vector<int> numbers)
    {
        std::vector<std::unique_ptr<CTrackItem>> items;
        NewPlaylistInfo info;
        info.name = name;
        info.reading = "reading";
        for (int n : numbers) {
            items.push_back(std::make_unique<CTrackItem>(TrackNamed(n)));
            info.tracks.push_back(items.back().get());
        }
        return controller_->CreatePlaylist(info);
    }
    ITitle* Playlist(const std::string& name)
    {
        std::string coded;
        EncodeWideName(coded, name);
        ITitle* title = nullptr;
        controller_->FindPlaylistByName(coded, &title);
        return title;
    }
    // The playlist's file as the host names it (in UTF-8).
    std::string PlaylistFile(const std::string& name) const { return media_.File(HostName(name) + ".sdi"); }
    static std::string HostName(const std::string& name)
    {
        return name == kNameA ? kUtf8A : name == kNameB ? kUtf8B : name == kNameC ? kUtf8C : name;
    }
    // The track names of a playlist in memory, in its order.
    static std::vector<std::string> PlaylistNames(ITitle* title)
    {
        std::vector<std::string> names;
        CItemEnumerator walk;
        walk.AttachPlaylist(title);
        for (ITrack* track = walk.NextTrack(); track != nullptr; track = walk.NextTrack())
            names.push_back(CTrackItem(track).GetStoredName());
        return names;
    }
    // The track names of the queue, in entry order.
    std::vector<std::string> QueueNames()
    {
        std::vector<std::string> names;
        const CPlayQueue& queue = controller_->Model().Queue();
        for (int entry = 1; entry <= queue.EntryCount(); ++entry)
            names.push_back(CTrackItem(queue.TrackAt(entry)).GetStoredName());
        return names;
    }
    // The library that a fresh content library reads from the media folder: per title (by name), its
    // tracks' names; empty when the harness is not built (sanitizer builds).
    std::map<std::string, std::vector<std::string>> ReadBack()
    {
        std::map<std::string, std::vector<std::string>> titles;
        const char* bin = std::getenv("ORVELLA_BIN_DIR");
        if (bin == nullptr)
            return titles;
        const std::string harness = std::string(bin) + "/../bench/library-list";
        if (access(harness.c_str(), X_OK) != 0)
            return titles;
        std::istringstream lines(test_support::ToolOutput(harness + " '" + LayerPath(media_.path()) + "'"));
        std::string line;
        std::string current;
        while (std::getline(lines, line)) {
            std::vector<std::string> fields;
            std::istringstream split(line);
            for (std::string field; std::getline(split, field, '\t');)
                fields.push_back(field);
            if (fields.size() >= 2 && fields[0] == "title") {
                current = fields[1];
                titles[current];
            } else if (fields.size() >= 4 && fields[0] == "track") {
                titles[current].push_back(fields[2] + "/" + fields[3]);
            }
        }
        return titles;
    }
    static bool HaveHarness()
    {
        const char* bin = std::getenv("ORVELLA_BIN_DIR");
        return bin != nullptr && access((std::string(bin) + "/../bench/library-list").c_str(), X_OK) == 0;
    }
    // Files other than those there at the start.
    std::vector<std::string> NewFiles()
    {
        std::vector<std::string> added;
        for (const std::string& name : FolderNames(media_.path()))
            if (std::find(filesBefore_.begin(), filesBefore_.end(), name) == filesBefore_.end())
                added.push_back(name);
        return added;
    }

    test_support::TempFolder media_{"controller-editing"};
    test_support::TempFolder scratch_{"controller-scratch"};
    std::string savedTmp_;
    bool hadTmp_ = false;
    std::vector<std::string> filesBefore_;
};

}  // namespace controller_test
