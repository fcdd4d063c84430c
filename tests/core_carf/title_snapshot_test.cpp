// A title object of the core module written as a playlist package: every text the objects hold reaches
// the description, and an empty UPC becomes the id written and stays in the title.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "core/caraf/caraf_reader.h"
#include "core/carf/carf_package.h"
#include "core/package_writer/title_snapshot.h"
#include "platform/win32.h"
#include "tests/core_carf/caraf_test_text.h"
#include "tests/core_title/core_objects.h"

namespace {

namespace fs = std::filesystem;
using core_title_test::MakeMarker;
using core_title_test::MakeTitle;
using core_title_test::MakeTrack;
using core_title_test::Ref;

// Builds one title with three tracks, each carrying a marker, a URL and a text, lets
// WriteTitleObject store it, then reads the file back in two layers: the carf reader finds the
// block and extracts its data, and the caraf reader turns that data into a Title. Some inputs hold
// ampersands, backslashes and line breaks, so a field lost or altered on the way shows up as a
// mismatch.
TEST(TitleSnapshotTest, PlaylistOfModelObjectsReadsBackFieldByField)
{
    // The process id keeps test processes that run at the same time out of each other's folders.
    const fs::path dir = fs::temp_directory_path() / ("snapshot_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    Ref<ITitle> title = MakeTitle();
    ASSERT_NE(title.get(), nullptr);
    title->Init(nullptr, 0, 0, "");
    title->SetMetadata("NAME", "Rock & Roll");
    title->SetMetadata("ARTIST", caraf_test::kJapaneseName.c_str());
    title->SetCreationDate("20261216");

    // These vectors hold the references until the test ends; the write below is handed only the
    // raw pointers in listOrder.
    std::vector<Ref<ITrack>> tracks;
    std::vector<Ref<IMarker>> markers;
    for (int i = 0; i < 3; ++i) {
        tracks.push_back(MakeTrack());
        ITrack* track = tracks.back().get();
        ASSERT_NE(track, nullptr);
        track->SetAudioCel(("C:\\music\\" + std::to_string(i) + ".sdi").c_str());
        track->SetIsrc("JP0000000001");
        // Each track gets a different length, 1000, 1001 and 1002, so swapped tracks and a wrong
        // total would both be noticed.
        track->SetDuration(1000 + i);
        track->SetMetadata("NAME", caraf_test::kTable.c_str());
        track->SetUserData("SDA_TKTXTI_TTL_1BYTE", "abc");
        track->AddUrl("http://example/?a=1&b=2", "site");
        track->AddText("lyrics", "L", "la\r\nla");
        markers.push_back(MakeMarker());
        markers.back()->Init(track, "chorus", 500, 7);
        track->AddMarker(markers.back().get());
        title->AddTrack(track);
    }
    std::vector<ITrack*> listOrder;
    for (auto& track : tracks)
        listOrder.push_back(track.get());

    const std::string path = (dir / "list.sdi").string();
    // The thirteen bytes not listed are zero.
    const uint8_t packageId[16] = {1, 2, 3};
    package_writer::TitleWriteResult result;
    ASSERT_EQ(package_writer::WriteTitleObject(title.get(), listOrder, path, false, packageId, "",
                                               package_writer::PackResolver(), result),
              S_OK);

    const std::string file = caraf_test::ReadFile(path);
    carf::MemorySource source(reinterpret_cast<const uint8_t*>(file.data()), file.size());
    carf::Package package;
    ASSERT_EQ(carf::ReadPackage(source, package), carf::kCarfOk);
    // The playlist is written as a description alone, so there is one block and none for audio.
    ASSERT_EQ(package.blocks.size(), 1u);
    std::vector<uint8_t> text;
    ASSERT_EQ(carf::ReadBlockData(source, package.blocks[0], text), carf::kCarfOk);
    caraf::Title read;
    ASSERT_EQ(caraf::ReadTitleDescription(text.data(), text.size(), read), caraf::kReadOk);

    EXPECT_EQ(read.name, "Rock & Roll");
    EXPECT_EQ(read.creationDate, "20261216");
    EXPECT_EQ(read.metadata.metadata,
              (caraf::TagValues{{"ARTIST", caraf_test::kJapaneseName}, {"NAME", "Rock & Roll"}}));
    BSTR upc = nullptr;
    // Asked after the write, the title must already hold the id that went into the file. Agreement
    // and the length of 32 are checked, not the digits themselves.
    ASSERT_EQ(title->GetUpc(&upc), S_OK);
    EXPECT_EQ(core_title_test::Take(upc), read.upc);
    EXPECT_EQ(read.upc.size(), 32u);
    // The sum of the track lengths: 1000 + 1001 + 1002 = 3003.
    EXPECT_EQ(read.playlistDuration, 3003);
    ASSERT_EQ(read.tracks.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const caraf::Track& t = read.tracks[static_cast<size_t>(i)];
        EXPECT_EQ(t.audioCel, "C:\\music\\" + std::to_string(i) + ".sdi");
        EXPECT_EQ(t.duration, 1000 + i);
        EXPECT_EQ(t.isrc, "JP0000000001");
        EXPECT_EQ(t.metadata.metadata, (caraf::TagValues{{"NAME", caraf_test::kTable}}));
        EXPECT_EQ(t.metadata.userData, (caraf::TagValues{{"SDA_TKTXTI_TTL_1BYTE", "abc"}}));
        ASSERT_EQ(t.urls.size(), 1u);
        EXPECT_EQ(t.urls[0].href, "http://example/?a=1&b=2");
        ASSERT_EQ(t.texts.size(), 1u);
        EXPECT_EQ(t.texts[0].type, "lyrics");
        // XML parsers normally fold a raw CR LF into one LF; here both characters must come back.
        EXPECT_EQ(t.texts[0].text, "la\r\nla");
        ASSERT_EQ(t.markers.size(), 1u);
        EXPECT_EQ(t.markers[0].name, "chorus");
        EXPECT_EQ(t.markers[0].time, 500);
        EXPECT_EQ(t.markers[0].address, 7u);
    }
    EXPECT_FALSE(caraf_test::CheckWithOutsideTools(std::string(text.begin(), text.end()), dir).empty());
    fs::remove_all(dir);
}

}  // namespace
