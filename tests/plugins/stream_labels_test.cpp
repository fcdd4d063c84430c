// The labels of the stream processor's operations in the content library's name registry: a track finds
// its operation by label, so an operation that goes must take its label with it from the library it was
// entered in, and must leave a label that now names another operation alone.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "asp_operation.h"
#include "content_library.h"
#include "core_factories.h"
#include "event_manager.h"
#include "tests/plugins/opened_source.h"
#include "tests/plugins/package_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

using plugins_test::OpenedSource;

// A library wired to its own event manager, with nothing opened.
class Library {
public:
    IContentLibrary* operator->() const { return source_.Library(); }
    IEventManager* Events() const { return source_.Events(); }

    intptr_t Find(const std::string& label) const
    {
        intptr_t value = -1;
        source_.Library()->FindName(label.c_str(), &value);
        return value;
    }

    // The content kind a track of this library with that audio label reports: it asks the operation the
    // label names, so a label left behind by a freed operation is read through here.
    int32_t KindOfTrack(const std::string& label) const
    {
        ITrack* track = CreateCoreObject<ITrack>(kCoreTrack);
        if (track == nullptr)
            return -2;
        track->Init(source_.Library());
        track->SetAudioCel(label.c_str());
        int32_t kind = -2;
        track->GetContentType(&kind);
        track->Release();
        return kind;
    }

private:
    OpenedSource source_;
};

// A new own-format AAC player entered under `label` through the library's event manager.
IAspOperation* Player(const Library& library, const std::string& label)
{
    IAspOperation* player = plugins_test::NewStreamOperation(plugins_test::kAacPlayerOrdinal);
    if (player != nullptr)
        player->Init(label.c_str(), library.Events(), 0);
    return player;
}

intptr_t Value(IAspOperation* operation) { return reinterpret_cast<intptr_t>(operation); }

TEST(StreamLabelTest, AReleasedOperationTakesItsLabelOutOfTheLibraryItWasEnteredIn)
{
    // The sink that every operation shares is replaced by each Init; where the released operation's
    // library is no longer that sink's, its label used to stay behind with the freed operation's address.
    struct Case {
        const char* name;
        std::function<void(IAspOperation* player, IAspOperation* other)> beforeRelease;
    };
    const Case cases[] = {
        {"the shared sink moved to another library's event manager", [](IAspOperation*, IAspOperation*) {}},
        {"the shared sink was cleared", [](IAspOperation* player, IAspOperation*) { player->SetEventSink(nullptr); }},
        {"closed before its last release", [](IAspOperation* player, IAspOperation*) { player->Close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Library first;
        Library second;
        IAspOperation* player = Player(first, "pack://label");
        ASSERT_NE(player, nullptr);
        ASSERT_EQ(first.Find("pack://label"), Value(player));
        ASSERT_EQ(first.KindOfTrack("pack://label"), kAspKindOwnAac);
        IAspOperation* other = Player(second, "pack://other");
        ASSERT_NE(other, nullptr);

        c.beforeRelease(player, other);
        player->Release();
        EXPECT_EQ(first.Find("pack://label"), 0);
        EXPECT_EQ(first.KindOfTrack("pack://label"), -1);
        EXPECT_EQ(second.Find("pack://other"), Value(other));
        other->Release();
        EXPECT_EQ(second.Find("pack://other"), 0);
    }
}

TEST(StreamLabelTest, ALabelThatNamesAnotherOperationStaysWithIt)
{
    Library library;
    {
        SCOPED_TRACE("a second operation of the same label, refused by the registry, goes first");
        IAspOperation* first = Player(library, "pack://label");
        IAspOperation* second = Player(library, "pack://label");
        ASSERT_EQ(library.Find("pack://label"), Value(first));
        second->Release();
        EXPECT_EQ(library.Find("pack://label"), Value(first));
        EXPECT_EQ(library.KindOfTrack("pack://label"), kAspKindOwnAac);
        first->Release();
        EXPECT_EQ(library.Find("pack://label"), 0);
    }
    {
        SCOPED_TRACE("the label was taken out and a newer operation took it");
        IAspOperation* older = Player(library, "pack://label");
        library->UnregisterName(0, "pack://label");
        IAspOperation* newer = Player(library, "pack://label");
        ASSERT_EQ(library.Find("pack://label"), Value(newer));
        older->Release();
        EXPECT_EQ(library.Find("pack://label"), Value(newer));
        newer->Release();
        EXPECT_EQ(library.Find("pack://label"), 0);
    }
}

TEST(StreamLabelTest, ClosingOneLibrarysSourceLeavesAnotherLibraryOfTheSamePackagePlaying)
{
    // Both libraries import the same content file, so their operations carry the same label; the second
    // import's Init is the last to set the shared sink.
    test_support::TempFolder folder;
    const std::string description =
        "<?xml version=\"1.0\"?><CARAF><TITLE><PLAYLIST NAME=\"Shared\">"
        "<TRACK ID=\"a\" AUDIO_CEL=\"?01\"/></PLAYLIST></TITLE></CARAF>";
    plugins_test::WriteFile(
        folder.path() + "/shared.sdi",
        plugins_test::BuildPackage(
            0x42, {{0, 0x01, plugins_test::Attributes({{0, plugins_test::Format(0, 0x01, 1, 128)}}), {1, 2, 3, 4}},
                   {5, 0x03, {}, plugins_test::Bytes(description)}}));
    const std::string label = "pack://" + std::string(62, '0') + "42," + std::string(62, '0') + "01";

    OpenedSource first(folder.path(), kSourceOwnFiles);
    OpenedSource second(folder.path(), kSourceOwnFiles);
    ASSERT_NE(first.OnlyTitle(), nullptr);
    ASSERT_NE(second.OnlyTitle(), nullptr);
    ITrack* track = nullptr;
    ASSERT_EQ(second.OnlyTitle()->GetTrackAt(1, &track), S_OK);
    intptr_t firstOperation = 0;
    first.Library()->FindName(label.c_str(), &firstOperation);
    ASSERT_NE(firstOperation, 0);

    first.Close();
    intptr_t left = -1;
    first.Library()->FindName(label.c_str(), &left);
    EXPECT_EQ(left, 0);
    int32_t kind = -1;
    ASSERT_EQ(track->GetContentType(&kind), S_OK);
    EXPECT_EQ(kind, kAspKindOwnAac);
}

}  // namespace
