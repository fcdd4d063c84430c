// The media folder's own content files through the content library and the ZovPlugIn module: a playlist
// written by the title package writer reads back through the core's getters as it was written.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "asp_operation.h"
#include "content_library.h"
#include "core_factories.h"
#include "core/util/bstr_text.h"
#include "core/util/references.h"
#include "event_manager.h"
#include "platform/drives/paths.h"
#include "platform/loader/loader.h"
#include "platform/registry/profile.h"
#include "platform/registry/registry.h"
#include "plugins/drumlin/kept_packages.h"
#include "tests/plugins/opened_source.h"
#include "tests/plugins/package_fixture.h"
#include "tests/support/environment_value.h"
#include "tests/support/scope_end.h"
#include "tests/support/temp_folder.h"

namespace {

using plugins_test::OpenedSource;

// Names are given to the setters as code page 932 bytes and are expected back byte for byte the
// same.
const std::string kJapanese = "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x83\x5E\x83\x43\x83\x67\x83\x8B";  // 日本語のタイトル
// 0x5C is also the ASCII backslash, so code that looks at single bytes, for a path or an escape,
// would cut these characters in half.
const std::string kTable = "\x95\x5C\x83\x5C";  // 表ソ: 0x5C as a trail byte twice


// Calls a text getter through a member pointer and turns its BSTR into a narrow string. The
// getter's result is not checked, so a failure shows only as a text that differs from the expected
// one.
template <class Object>
std::string Get(Object* object, HRESULT (Object::*get)(BSTR*))
{
    BSTR text = nullptr;
    (object->*get)(&text);
    return zov::TakeNarrow(text);
}

// The same for getters that look a value up by a key, such as metadata and user data.
template <class Object>
std::string GetMap(Object* object, HRESULT (Object::*get)(const char*, BSTR*), const char* tag)
{
    BSTR text = nullptr;
    (object->*get)(tag, &text);
    return zov::TakeNarrow(text);
}

// A new title, filled by `fill`, saved as the playlist list.sdi in the folder.
template <class Fill>
void SavePlaylist(const std::string& folder, Fill fill)
{
    ITitle* title = CreateCoreObject<ITitle>(6);
    if (title == nullptr) {
        ADD_FAILURE() << "no title object";
        return;
    }
    title->Init(nullptr, 0, 0, "");
    // Runs between Init and WritePackage, so everything it sets ends up in the file.
    fill(title);
    // Expected and not asserted, so that the title is released even when writing fails.
    EXPECT_EQ(title->WritePackage((folder + "/list.sdi").c_str(), 0), S_OK);
    title->Release();
}

// A new track, set up by `fill`, added to the title.
template <class Fill>
void AddTrack(ITitle* title, Fill fill)
{
    ITrack* track = CreateCoreObject<ITrack>(10);
    fill(track);
    title->AddTrack(track);
    // Gives up the creator's reference. The title must hold its own by now, since the track is
    // still needed when the package is written.
    track->Release();
}

// Writes a playlist with two tracks, then opens its folder as a source and compares what the
// getters return. The values go through the written XML and back, so the test also covers escaping
// and the change of encoding both ways.
TEST(LibraryRoundTripTest, WrittenPlaylistReadsBackThroughTheOwnFilesPlugIn)
{
    test_support::TempFolder folder;
    SavePlaylist(folder.path(), [](ITitle* title) {
        title->SetMetadata("NAME", kJapanese.c_str());
        title->SetMetadata("ARTIST", kTable.c_str());
        title->SetUserData("NOTE", "kept");
        // Nearly every value carries the index, so tracks that were swapped or mixed up would be
        // noticed.
        for (int i = 0; i < 2; ++i) {
            AddTrack(title, [i](ITrack* track) {
                track->SetAudioCel(("C:\\music\\" + std::to_string(i) + ".sdi").c_str());
                track->SetIsrc(("JP000000000" + std::to_string(i)).c_str());
                track->SetDuration(61000 + i);
                track->SetMetadata("NAME", (kTable + std::to_string(i)).c_str());
                // The "&" has to be escaped in the written description and restored on reading.
                track->AddUrl("http://example/?a=1&b=2", "site");
                track->AddText("lyrics", "L", kJapanese.c_str());
                IMarker* marker = CreateCoreObject<IMarker>(4);
                // The marker is tied to its track and given its values before it is added.
                marker->Init(track, "chorus", 500, 7);
                track->AddMarker(marker);
                marker->Release();
            });
        }
    });

    OpenedSource source(folder.path(), kSourceOwnFiles);
    // The folder holds only list.sdi, so exactly one title is expected.
    ITitle* title = source.OnlyTitle();
    ASSERT_NE(title, nullptr);
    int32_t count = 0;
    EXPECT_EQ(GetMap(title, &ITitle::GetMetadata, "NAME"), kJapanese);
    EXPECT_EQ(GetMap(title, &ITitle::GetMetadata, "ARTIST"), kTable);
    EXPECT_EQ(GetMap(title, &ITitle::GetUserData, "NOTE"), "kept");
    EXPECT_EQ(Get(title, &ITitle::GetPackagePath), folder.path() + "/list.sdi");
    title->GetTrackCount(&count);
    ASSERT_EQ(count, 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ITrack* track = nullptr;
        ASSERT_EQ(title->GetTrackAt(i + 1, &track), S_OK);
        EXPECT_EQ(Get(track, &ITrack::GetIsrc), "JP000000000" + std::to_string(i));
        EXPECT_EQ(GetMap(track, &ITrack::GetMetadata, "NAME"), kTable + std::to_string(i));
        int32_t duration = 0;
        track->GetDuration(&duration);
        EXPECT_EQ(duration, 61000 + i);
        BSTR href = nullptr, label = nullptr;
        ASSERT_EQ(track->GetUrl(0, &href, &label), S_OK);
        EXPECT_EQ(zov::TakeNarrow(href), "http://example/?a=1&b=2");
        EXPECT_EQ(zov::TakeNarrow(label), "site");
        BSTR textLabel = nullptr, text = nullptr;
        // Written as "lyrics" and asked for in capitals: the type is found whatever its case.
        ASSERT_EQ(track->GetText("LYRICS", &textLabel, &text), S_OK);
        EXPECT_EQ(zov::TakeNarrow(text), kJapanese);
        // The label is not compared here, so its string is freed directly; the other strings are
        // freed by TakeNarrow.
        SysFreeString(textLabel);
        IMarker* marker = nullptr;
        ASSERT_EQ(track->GetMarker(0, &marker), S_OK);
        int32_t time = 0, address = 0;
        marker->GetTime(&time);
        marker->GetAddress(&address);
        EXPECT_EQ(time, 500);
        EXPECT_EQ(address, 7);
    }
}

TEST(LibraryRoundTripTest, TrackReferencesOutsideAnyPackageSurviveAPlaylistRoundTrip)
{
    // A playlist's tracks may play plain files (a content file, a CD track, a card track); the written
    // description keeps each such reference, and reading it back must give the same file, not a block of
    // the playlist's own package.
    test_support::TempFolder music;
    // The question mark is deliberate: it also separates the two ids in a block reference, and a
    // real file name containing it must not be taken for one.
    const std::string contentFile = music.path() + "/one?.sdi";
    plugins_test::WriteFile(contentFile, {1, 2, 3});
    const std::string packReference = "pack://" + std::string(62, '0') + "12," + std::string(60, '0') + "abcd";
    const std::string references[] = {contentFile, "C:\\music\\two.sdi", "D:\\TRACK05.CDA",
                                      "sdcard://00000001,0000002a", packReference};
    // The playlist gets a folder of its own. The content file also ends in .sdi and would be
    // picked up as a package if both lay in the folder that is opened.
    test_support::TempFolder folder;
    SavePlaylist(folder.path(), [&](ITitle* title) {
        for (const std::string& reference : references) {
            AddTrack(title, [&](ITrack* track) {
                track->SetAudioCel(reference.c_str());
                track->SetThumbnailCel(reference.c_str());
            });
        }
    });

    OpenedSource source(folder.path(), kSourceOwnFiles);
    ITitle* title = source.OnlyTitle();
    ASSERT_NE(title, nullptr);
    int32_t count = 0;
    title->GetTrackCount(&count);
    ASSERT_EQ(count, static_cast<int32_t>(std::size(references)));
    for (size_t i = 0; i < std::size(references); ++i) {
        SCOPED_TRACE(references[i]);
        ITrack* track = nullptr;
        ASSERT_EQ(title->GetTrackAt(static_cast<int32_t>(i) + 1, &track), S_OK);
        EXPECT_EQ(Get(track, &ITrack::GetAudioCel), references[i]);
        EXPECT_EQ(Get(track, &ITrack::GetThumbnailCel), references[i]);
    }
}

// The package is written straight to disk and opened as a download, so the streams here are the
// real operations and not recorders. The track getters then answer from the stream that was
// matched to each track.
TEST(LibraryRoundTripTest, DownloadedPackageAudioGetsTheStreamProcessorsOperations)
{
    // Through Drumlin and the real stream processor: an AAC block and an MP3 (variable rate) block, each
    // played by the operation of its codec, which reads its block at the offset the registry holds.
    test_support::TempFolder folder;
    const std::string description =
        "<?xml version=\"1.0\"?><CARAF><TITLE><PLAYLIST NAME=\"Download\">"
        "<TRACK ID=\"a\" AUDIO_CEL=\"?01\"/><TRACK ID=\"b\" AUDIO_CEL=\"?02\"/></PLAYLIST></TITLE></CARAF>";
    const std::vector<uint8_t> package = plugins_test::BuildPackage(
        0x77, {{0, 0x01, plugins_test::Attributes({{0, plugins_test::Format(0, 0x11, 1, 128)}}), {1, 2, 3, 4}},
               {0, 0x02, plugins_test::Attributes({{0, plugins_test::Format(10, 0x01, 0, 192)}}), {5, 6, 7, 8}},
               {5, 0x03, {}, plugins_test::Bytes(description)}});
    plugins_test::WriteFile(folder.path() + "/download.aacx", package);
    // The true data offsets, decoded from the built package, against which the player's reported
    // offset is checked.
    uint32_t dataOffsets[2] = {};
    for (int i = 0; i < 2; ++i) {
        carf::BlockHeader block;
        carf::DecodeBlockHeader(package.data() + carf::BlockHeaderOffset(i), block);
        dataOffsets[i] = block.dataOffset;
    }

    OpenedSource source(folder.path(), kSourceDownloads);
    ITitle* title = source.OnlyTitle();
    ASSERT_NE(title, nullptr);
    // The values follow from the Format calls above. 0x11 with rate code 1 gives 20 bits, 2
    // channels and 44100; 0x01 with rate code 0 gives 16 bits, 2 channels and 48000. The bit rate
    // is reported in the first field for the AAC block and in the second for the MP3 block.
    struct Expected {
        int32_t kind, rate, bits, channels, bitRate, bitRate2;
    } expected[] = {{kAspKindOwnAac, 44100, 20, 2, 128000, 0}, {kAspKindMp3, 48000, 16, 2, 0, 192000}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ITrack* track = nullptr;
        ASSERT_EQ(title->GetTrackAt(i + 1, &track), S_OK);
        // The library finds a download's tracks by their package's path.
        EXPECT_EQ(Get(track, &ITrack::GetPackagePath), folder.path() + "/download.aacx");
        int32_t kind = -1;
        ASSERT_EQ(track->GetContentType(&kind), S_OK);
        EXPECT_EQ(kind, expected[i].kind);
        int32_t rate = 0, bits = 0, channels = 0, offset = 0, bitRate = 0, bitRate2 = 0;
        ASSERT_EQ(track->GetAudioFormat(&rate, &bits, &channels, &offset, &bitRate, &bitRate2), S_OK);
        EXPECT_EQ(rate, expected[i].rate);
        EXPECT_EQ(bits, expected[i].bits);
        EXPECT_EQ(channels, expected[i].channels);
        EXPECT_EQ(bitRate, expected[i].bitRate);
        EXPECT_EQ(bitRate2, expected[i].bitRate2);
        if (kind == kAspKindOwnAac) {
            EXPECT_EQ(static_cast<uint32_t>(offset), dataOffsets[i]);  // the MP3 player reports no offset
        }
    }
}

// The package of each title the downloads source lists when opened as the program opens it, with no path.
std::vector<std::string> DownloadPackagesListed()
{
    // A new library on each call, so every listing reflects the environment, folders and kept
    // packages as they are at that moment.
    OpenedSource opened;
    int32_t cookie = 0;
    // The null path asks the source to find its folder itself.
    EXPECT_EQ(opened.Library()->OpenSource(nullptr, kSourceDownloads, 0, &cookie), S_OK);
    std::vector<std::string> packages;
    int32_t count = 0;
    opened.Library()->GetTitleCount(&count);
    for (int32_t i = 0; i < count; ++i) {
        ITitle* title = nullptr;
        if (opened.Library()->GetTitle(i, &title) == S_OK)
            packages.push_back(Get(title, &ITitle::GetPackagePath));
    }
    // Closed only after all the paths have been copied out of the titles.
    opened.Library()->CloseSource(cookie);
    return packages;
}

// First no user folder file exists, so Downloads under the home folder is used; then one is
// written that names another folder. Only the folder named is listed, not both.
TEST(LibraryRoundTripTest, DownloadsOpenedWithoutAPathAreTheUsersDownloadFolder)
{
    // The program opens the downloads with no path: the folder the desktop's user folders name for
    // downloads, else ~/Downloads.
    test_support::TempFolder temp;
    const std::string home = temp.File("home"), config = temp.File("config");
    std::filesystem::create_directories(home + "/Downloads");
    std::filesystem::create_directories(home + "/Saved");
    std::filesystem::create_directories(config);
    // HOME and XDG_CONFIG_HOME point into the temporary folder for the length of the test, so the
    // real user's folders are not read.
    test_support::EnvironmentValue homeValue("HOME", home);
    test_support::EnvironmentValue configValue("XDG_CONFIG_HOME", config);
    const std::string description = "<?xml version=\"1.0\"?><CARAF><TITLE><PLAYLIST NAME=\"Download\">"
                                    "<TRACK ID=\"a\" AUDIO_CEL=\"?01\"/></PLAYLIST></TITLE></CARAF>";
    const std::vector<uint8_t> package = plugins_test::BuildPackage(
        0x78, {{0, 0x01, plugins_test::Attributes({{0, plugins_test::Format(0, 0x11, 1, 128)}}), {1, 2, 3, 4}},
               {5, 0x03, {}, plugins_test::Bytes(description)}});
    // Both folders get the same bytes, so only the path tells which one was listed.
    plugins_test::WriteFile(home + "/Downloads/first.aacx", package);
    plugins_test::WriteFile(home + "/Saved/second.aacx", package);

    const std::string layerHome = platform::paths::HostPathToWindows(home);
    // The folder part is in Windows form and the file name is joined to it with a slash, so the
    // expected path mixes both separators.
    EXPECT_EQ(DownloadPackagesListed(), std::vector<std::string>{layerHome + "\\Downloads/first.aacx"});
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the next listing reads it.
    std::ofstream(config + "/user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/Saved\"\n";
    EXPECT_EQ(DownloadPackagesListed(), std::vector<std::string>{layerHome + "\\Saved/second.aacx"});
}

// Five keeps are made: two files outside the download folder, one that never existed, one that the
// folder lists anyway, and a repeat of the first. The listing must reduce them to one title for
// each existing file.
TEST(LibraryRoundTripTest, DownloadsOpenedWithoutAPathListThePackagesTakenInFromElsewhere)
{
    // The program keeps each package it took in (once, however often it is kept); the downloads opened
    // without a path list them after the download folder's, once each, and forget one whose file is gone.
    test_support::TempFolder temp;
    const std::string home = temp.File("home");
    std::filesystem::create_directories(home + "/Downloads");
    std::filesystem::create_directories(temp.File("saved"));
    test_support::EnvironmentValue homeValue("HOME", home);
    test_support::EnvironmentValue configValue("XDG_CONFIG_HOME", temp.File("config"));
    // Remembered before it is replaced, because the storage folder is shared by the whole process
    // and other tests use it.
    const std::string storage = platform::registry::StorageFolder();
    platform::registry::SetStorageFolder(temp.File("registry"));
    platform::profile::SetRegistryKey("Tavo", "OrvellaV2");
    // Declared after the temporary folder, so it runs before that is deleted, and also when an
    // assertion leaves the test early. The kept packages are then no longer looked for in the
    // test's registry.
    test_support::ScopeEnd restore([&] {
        platform::profile::SetRegistryKey(nullptr, nullptr);
        platform::registry::SetStorageFolder(storage);
    });
    const std::string description = "<?xml version=\"1.0\"?><CARAF><TITLE><PLAYLIST NAME=\"Download\">"
                                    "<TRACK ID=\"a\" AUDIO_CEL=\"?01\"/></PLAYLIST></TITLE></CARAF>";
    const std::vector<uint8_t> package = plugins_test::BuildPackage(
        0x79, {{0, 0x01, plugins_test::Attributes({{0, plugins_test::Format(0, 0x11, 1, 128)}}), {1, 2, 3, 4}},
               {5, 0x03, {}, plugins_test::Bytes(description)}});
    const std::string layerHome = platform::paths::HostPathToWindows(home);
    const std::string layerSaved = platform::paths::HostPathToWindows(temp.File("saved"));
    plugins_test::WriteFile(home + "/Downloads/first.aacx", package);
    plugins_test::WriteFile(temp.File("saved/kept.aacx"), package);
    plugins_test::WriteFile(temp.File("saved/\xE6\x9B\xB2.aacx"), package);  // 曲
    const std::string kept = temp.File("saved/kept.aacx");            // as the command line names it
    // The two bytes are the code page 932 form of the character that the file name on disk has in
    // UTF-8.
    const std::string japanese = layerSaved + "\\\x8B\xC8.aacx";      // as the program's own paths name it
    const std::string gone = layerSaved + "\\gone.aacx";
    for (const std::string& path : {kept, japanese, gone, layerHome + "\\Downloads\\first.aacx", kept})
        ASSERT_TRUE(drumlin::KeepPackage(path));

    // The download folder's own package comes first, then the others in the order they were first
    // kept. The folder's package appears once although it was kept under a spelling with a
    // backslash.
    const std::vector<std::string> listed{layerHome + "\\Downloads/first.aacx", kept, japanese};
    EXPECT_EQ(DownloadPackagesListed(), listed);
    // The missing file is gone from the list, the repeated one is there once at its first place,
    // and the one inside the download folder stays kept even though the listing does not repeat
    // it.
    EXPECT_EQ(drumlin::KeptPackages(),
              (std::vector<std::string>{kept, japanese, layerHome + "\\Downloads\\first.aacx"}));
    // A second listing must give the same result, now that the list has been tidied.
    EXPECT_EQ(DownloadPackagesListed(), listed);
    // Forgotten, it is not listed again.
    ASSERT_TRUE(drumlin::ForgetPackage(kept));
    EXPECT_EQ(DownloadPackagesListed(), (std::vector<std::string>{layerHome + "\\Downloads/first.aacx", japanese}));
}

TEST(LibraryRoundTripTest, ATrackPackageOfAPlainAudioFileCarriesTheAudioItsTrackPlays)
{
    // The track package shape copies a plain audio file into a block of its own; the imported track must
    // play that block, so the package still plays once the original file is gone.
    test_support::TempFolder music;
    test_support::TempFolder folder;
    const std::string original = music.File("song.aac");
    std::vector<uint8_t> audio(300);
    // Values step by 7 and wrap at 256: index 0 gives 1, index 36 gives 253, index 37 gives 4. As
    // 7 is odd, no value comes back within 256 bytes, so audio copied from the wrong offset would
    // not match.
    for (size_t i = 0; i < audio.size(); ++i)
        audio[i] = static_cast<uint8_t>(i * 7 + 1);
    plugins_test::WriteFile(original, audio);
    const std::string package = folder.File("song.sdi");
    {
        // Lives only in this block, so nothing of the writing side is left when the package is
        // read back through a new source.
        OpenedSource writer;
        // The plain file's player gives the track its format.
        IAspOperation* player = plugins_test::NewStreamOperation(plugins_test::kAacPlayerOrdinal);
        ASSERT_NE(player, nullptr);
        player->Init(original.c_str(), writer.Events(), 0);
        // The format has to be known before the package is written, since the written block
        // describes its audio with it.
        player->SetFormat(44100, 16, 2, 128000, 0);
        ITitle* title = CreateCoreObject<ITitle>(kCoreTitle);
        title->Init(writer.Library(), 0, 1, nullptr);
        AddTrack(title, [&](ITrack* track) {
            // The track is tied to the writer's library, through which the player of the plain
            // file can be found.
            track->Init(writer.Library());
            track->SetAudioCel(original.c_str());
        });
        EXPECT_EQ(title->WriteTrackPackage(package.c_str()), S_OK);
        // The title and the player are released while the writer's library and event manager still
        // exist.
        title->Release();
        player->Release();
    }
    // With the original gone, only the copy inside the package can supply the audio checked below.
    ASSERT_EQ(std::remove(original.c_str()), 0);

    OpenedSource source(folder.path(), kSourceOwnFiles);
    ITitle* title = source.OnlyTitle();
    ASSERT_NE(title, nullptr);
    ITrack* track = nullptr;
    ASSERT_EQ(title->GetTrackAt(1, &track), S_OK);
    const std::string reference = Get(track, &ITrack::GetAudioCel);
    zov::ResolvedPackUrl block;
    // Turns the reference into a file path, offset and size through the reading source's registry.
    // blockFound is checked separately, because the numbers are of use only when the block is
    // known.
    ASSERT_TRUE(zov::ResolvePackUrl(reference, block, source.Events())) << reference;
    ASSERT_TRUE(block.blockFound) << reference;
    EXPECT_EQ(block.path, package);
    int32_t kind = -1;
    ASSERT_EQ(track->GetContentType(&kind), S_OK);
    EXPECT_EQ(kind, kAspKindOwnAac);
    int32_t rate = 0, bits = 0, channels = 0, offset = 0, bitRate = 0, bitRate2 = 0;
    ASSERT_EQ(track->GetAudioFormat(&rate, &bits, &channels, &offset, &bitRate, &bitRate2), S_OK);
    EXPECT_EQ(static_cast<uint32_t>(offset), block.offset);  // the player reads the block, not the file
    EXPECT_EQ(rate, 44100);
    EXPECT_EQ(channels, 2);
    std::ifstream in(package, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(block.size, audio.size());
    // Must hold before the iterators below are formed. The offset is widened first, so the sum
    // cannot wrap in 32 bits.
    ASSERT_LE(static_cast<size_t>(block.offset) + block.size, bytes.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + block.offset, bytes.begin() + block.offset + block.size), audio);
}

}  // namespace
