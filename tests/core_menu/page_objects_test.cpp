// Buttons, pages and page sequences as objects: their defaults, copies, lookups, time ranges, the page
// shown and its events, the size of a page's picture data, and the event manager's picture cache.
#include <gtest/gtest.h>

#include <fstream>

#include "core/pictures/picture_cache.h"
#include "core/util/bstr_text.h"
#include "core/util/references.h"
#include "platform/loader/loader.h"
#include "tests/core_menu/menu_doubles.h"
#include "tests/core_menu/page_pictures.h"

namespace core_menu_test {
namespace {

// Takes over the text and frees it, so the caller must not use the BSTR afterwards.
std::string Take(BSTR text)
{
    std::string narrow;
    zov::BstrToNarrow(text, narrow);
    SysFreeString(text);
    return narrow;
}

// Copies the four texts at once, so a later SetCels cannot change a result already taken. Building
// the strings needs four non-null pointers; the button meets this by giving "" for a cel that was
// never set.
std::vector<std::string> Cels(IGraphicButton* button)
{
    const char* cels[4] = {};
    button->GetCels(&cels[0], &cels[1], &cels[2], &cels[3]);
    return {cels[0], cels[1], cels[2], cels[3]};
}

// Follows one button through its defaults, its cels, Init, Clone and the neighbour lookup. The
// steps build on each other: the clone is compared with what Init set, and the neighbours given to
// Init are used at the end.
TEST(GraphicButton, StartsEmptyAndKeepsItsCelsInOrder)
{
    Ref<IGraphicButton> button = MakeButton();
    EXPECT_EQ(button->GetIndex(), -1);
    EXPECT_EQ(button->GetState(), 0);
    ICommandText* command = nullptr;
    button->GetCommand(&command);
    EXPECT_STREQ(command->GetText(), "");

    // Null for the fourth cel means "leave it as it is". Here nothing was set before, so it reads
    // back as empty; after "d" has been set, the same null keeps "d".
    button->SetCels("n", "a", "s", nullptr);
    EXPECT_EQ(Cels(button.get()), (std::vector<std::string>{"n", "a", "s", ""}));
    button->SetCels("a", "b", "c", "d");
    EXPECT_EQ(Cels(button.get()), (std::vector<std::string>{"a", "b", "c", "d"}));
    button->SetCels("e", "f", "g", nullptr);  // the playing cel stays
    EXPECT_EQ(Cels(button.get()), (std::vector<std::string>{"e", "f", "g", "d"}));

    const int32_t neighbours[4] = {4, 5, 6, 7};
    // Set before Init so that the check after it can tell a kept state from one reset to 0.
    button->SetState(2);
    button->Init(3, 1, 2, 30, 40, "Goto Page 2", neighbours, "n", "a", "s", "p");
    EXPECT_EQ(button->GetState(), 2);  // Init leaves the state
    int32_t rect[4] = {};
    button->GetRect(&rect[0], &rect[1], &rect[2], &rect[3]);
    EXPECT_EQ(std::vector<int32_t>(rect, rect + 4), (std::vector<int32_t>{1, 2, 30, 40}));

    // The clone is a separate object that carries over the index, state, cels and command text.
    Ref<IGraphicButton> copy;
    ASSERT_EQ(button->Clone(copy.out()), S_OK);
    EXPECT_NE(copy.get(), button.get());
    EXPECT_EQ(copy->GetIndex(), 3);
    EXPECT_EQ(copy->GetState(), 2);
    EXPECT_EQ(Cels(copy.get()), (std::vector<std::string>{"n", "a", "s", "p"}));
    copy->GetCommand(&command);
    EXPECT_STREQ(command->GetText(), "Goto Page 2");

    // A neighbour is stored as a button index and looked up in the page passed in. Of the indexes
    // 4 to 7 only 5 is on this page, and it stands in the second slot, the one for right.
    Ref<IMenuPage> page = MakePage();
    Ref<IGraphicButton> five = MakeButton();
    five->Init(5, 0, 0, 0, 0, "", neighbours, "", "", "", "");
    page->AddButton(five.get());
    // A junk pointer to start with, so that finding null proves the call wrote it. Directions 4
    // and -1 lie just outside the four slots 0 to 3; they count as success with no button, not as
    // an error.
    IGraphicButton* found = reinterpret_cast<IGraphicButton*>(1);
    for (int direction : {4, -1}) {
        EXPECT_EQ(button->GetNeighbour(page.get(), &found, direction), S_OK);
        EXPECT_EQ(found, nullptr);
    }
    button->GetNeighbour(page.get(), &found, kDirectionRight);
    EXPECT_EQ(found, five.get());
}

TEST(MenuPage, LooksUpTheFirstButtonAndClonesIntoAnInactivePage)
{
    LoggingEventManager events;
    Ref<IPageSequence> sequence = MakeSequence();
    // The page has no event manager of its own in Init; it reports through its sequence, so the
    // sequence must be given the manager first.
    sequence->Init(&events, nullptr, 1, 0, -1);
    Ref<IMenuPage> page = MakePage();
    page->Init(sequence.get(), nullptr, "cel.png", 100, 200, "ID1", "Name1");
    const int32_t none[4] = {-1, -1, -1, -1};
    Ref<IGraphicButton> first = MakeButton();
    Ref<IGraphicButton> second = MakeButton();
    // Both buttons get index 1 on purpose: a page accepts duplicates, and lookups by index then
    // stop at the first one added.
    first->Init(1, 0, 0, 0, 0, "", none, "", "", "", "");
    second->Init(1, 0, 0, 0, 0, "", none, "", "", "", "");
    page->AddButton(first.get());
    page->AddButton(second.get());
    IGraphicButton* found = nullptr;
    page->GetButton(1, &found);
    EXPECT_EQ(found, first.get());
    // The two states differ before the call, so the test can see that selecting raises the first
    // button from 0 to 2 and does not clear the state of its twin.
    second->SetState(2);
    first->SetState(0);
    EXPECT_TRUE(page->SelectButton(1));  // the first; the second keeps its state
    EXPECT_EQ(first->GetState(), 2);
    EXPECT_EQ(second->GetState(), 2);
    EXPECT_EQ(page->GetSelectedIndex(), 1);

    CButtonCursor* cursor = nullptr;
    ASSERT_EQ(page->CreateButtonCursor(&cursor), S_OK);
    // Asking for three of two buttons fills what there is: fetched is 2 and the result S_FALSE.
    // S_OK means the full number was delivered, as in the request for one after Reset.
    IGraphicButton* buttons[3] = {};
    int32_t fetched = 0;
    EXPECT_EQ(cursor->Next(3, buttons, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 2);
    cursor->Reset();
    EXPECT_EQ(cursor->Next(1, buttons, &fetched), S_OK);
    EXPECT_EQ(buttons[0], first.get());
    // The cursor is a plain object that its caller deletes, unlike the page enumerator of a
    // sequence, which is released.
    delete cursor;

    page->Activate(0);  // an inactive page still reports its activation
    EXPECT_EQ(events.Take(), std::vector<std::string>{"event 10"});
    // The page is made active before it is cloned, so the 0 read from the copy shows that the
    // active flag is left behind and not merely that it was never set.
    page->Activate(1);
    Ref<IMenuPage> copy;
    ASSERT_EQ(page->Clone(copy.out()), S_OK);
    int32_t active = -1;
    copy->IsActive(&active);
    EXPECT_EQ(active, 0);
    page->IsActive(&active);
    EXPECT_EQ(active, 1);
    // The buttons are cloned along with the page: the copy finds index 1, but as another object,
    // so a state change in one page cannot reach the other. The sequence, by contrast, is the same
    // object for both.
    IGraphicButton* copied = nullptr;
    copy->GetButton(1, &copied);
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, first.get());
    int32_t start = 0, end = 0;
    copy->GetTimeRange(&start, &end);
    EXPECT_EQ(start, 100);
    EXPECT_EQ(end, 200);
    EXPECT_STREQ(copy->GetImageCel(), "cel.png");
    BSTR text = nullptr;
    copy->GetId(&text);
    EXPECT_EQ(Take(text), "ID1");
    copy->GetName(&text);
    EXPECT_EQ(Take(text), "Name1");
    EXPECT_EQ(copy->GetSequence(), sequence.get());
}

// A page's image size is found by resolving its cel as a pack reference in the event manager's
// registry. The cases differ in what the registry holds for the block: a size, a path to an
// outside file, a path with "..", or nothing.
TEST(MenuPage, ImageDataSizeComesFromTheRegistry)
{
    test_support::TempFolder folder("orvella-menu-size");
    const std::string outside = folder.path() + "/outside.png";
    std::ofstream(outside) << std::string(1234, 'x');
    LoggingEventManager events;
    Ref<IPageSequence> sequence = MakeSequence();
    sequence->Init(&events, nullptr, 1, 0, -1);
    uint8_t packageId[32] = {1};
    // Builds the reference from two 32-byte ids of which just the first byte is set; the registry
    // entries below use the same ids, so reference(2) names block2.
    auto reference = [&](uint8_t block) {
        uint8_t blockId[32] = {block};
        std::string url;
        zov::BuildPackUrl32(url, packageId, blockId);
        return url;
    };
    uint8_t block2[32] = {2}, block3[32] = {3}, block4[32] = {4};
    // Block 2 has its size, 5000, in the registry. Block 3 has size 0 and a path, so the length of
    // the file, 1234 bytes, is the answer. Block 4 has a path that leads to the same file but goes
    // through "..", and gives 0.
    events.registry.AddEntry(packageId, 32, block2, 32, 64, 5000);
    events.registry.AddEntry(packageId, 32, block3, 32, 0, 0);
    events.registry.AddEntryText(packageId, 32, block3, 32, outside.c_str());
    events.registry.AddEntryText(packageId, 32, block4, 32, (folder.path() + "/x/../outside.png").c_str());
    struct Case {
        std::string cel;
        IPageSequence* sequence;
        HRESULT result;
        uint32_t size;
    };
    const Case cases[] = {
        {reference(2), sequence.get(), S_OK, 5000},
        {reference(3), sequence.get(), S_OK, 1234},  // kept outside the package: the file's size
        {reference(4), sequence.get(), S_OK, 0},     // a text that climbs out of its folder names nothing
        {reference(9), sequence.get(), S_OK, 0},
        {outside, sequence.get(), S_OK, 0},          // not a pack reference
        {reference(2), nullptr, E_FAIL, 77},         // no event manager: size untouched
    };
    for (const Case& c : cases) {
        Ref<IMenuPage> page = MakePage();
        page->Init(c.sequence, nullptr, c.cel.c_str(), 0, -1, "", "");
        // 77 is a value no case produces, so the last case can tell an untouched size from one set
        // to 0.
        uint32_t size = 77;
        EXPECT_EQ(page->GetImageDataSize(&size), c.result) << c.cel;
        EXPECT_EQ(size, c.size) << c.cel;
    }
}

// Gives each test an empty sequence on track 2 with the range 10000 to 20000, against which the
// widening and the active range are checked.
class PageSequenceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sequence = MakeSequence();
        sequence->Init(&events, nullptr, 2, 10000, 20000);
    }
    // The times are given both to the page and to the sequence; it is the second call that lets
    // the sequence widen its own range. The returned reference keeps the page usable after the
    // sequence drops it.
    Ref<IMenuPage> AddPage(int32_t start, int32_t end)
    {
        Ref<IMenuPage> page = MakePage();
        page->Init(sequence.get(), nullptr, "", start, end, "", "");
        sequence->AddPage(page.get(), start, end);
        return page;
    }

    // Must stay declared before the sequence. Members are destroyed in reverse order, and the last
    // release of the sequence still calls the event manager.
    LoggingEventManager events;
    Ref<IPageSequence> sequence;
};

// The start moves to the smaller value and the end to the larger, where an end of -1 means open
// and counts as larger than any time.
TEST_F(PageSequenceTest, AddingPagesWidensTheRangeUntilItIsOpen)
{
    struct Step {
        int32_t start, end;
        int32_t wantStart, wantEnd;
    };
    // Starting from 10000 to 20000, a page of 5000 to 9000 moves just the start. The page with end
    // -1 opens the range, and the last one, ending at 100, does not close it again.
    const Step steps[] = {{5000, 9000, 5000, 20000}, {0, 30000, 0, 30000}, {0, -1, 0, -1}, {0, 100, 0, -1}};
    for (const Step& s : steps) {
        AddPage(s.start, s.end);
        int32_t start = 0, end = 0;
        sequence->GetStart(&start);
        sequence->GetEnd(&end);
        EXPECT_EQ(start, s.wantStart);
        EXPECT_EQ(end, s.wantEnd);
    }
    int32_t count = 0, value = 0;
    sequence->GetPageCount(&count);
    sequence->GetValue(&value);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(value, -1);
}

TEST_F(PageSequenceTest, IsActiveInItsTrackFromStartUpToButNotIncludingEnd)
{
    struct Case {
        int32_t track, position;
        bool active;
    };
    const Case cases[] = {{2, 10000, true}, {2, 19999, true}, {2, 20000, false}, {2, 9999, false}, {1, 15000, false}};
    for (const Case& c : cases) {
        // Starts as the opposite of the expected answer, so a call that writes nothing fails the
        // check.
        bool active = !c.active;
        sequence->IsActiveAt(c.track, c.position, &active);
        EXPECT_EQ(active, c.active) << c.track << "," << c.position;
    }
    // Bound to a track that is not in the current title: every track number inside the range.
    TracksTitle title;
    events.title = &title;
    // A title whose position lookup fails, which stands for a bound track that belongs to some
    // other title.
    struct NotInTitle : TracksTitle {
        HRESULT GetPositionOfTrack(ITrack*, int32_t*) override { return E_FAIL; }
    } other;
    events.title = &other;
    // The pointer is the number 3, as the title double encodes its tracks. Once bound, the track's
    // position in the current title replaces the number 2 given to Init: with the title that knows
    // it, track 3 is active and 7 is not.
    sequence->SetTrack(reinterpret_cast<ITrack*>(3));
    bool active = false;
    sequence->IsActiveAt(7, 15000, &active);
    EXPECT_TRUE(active);
    events.title = &title;  // now at position 3 of the title
    sequence->IsActiveAt(7, 15000, &active);
    EXPECT_FALSE(active);
    sequence->IsActiveAt(3, 15000, &active);
    EXPECT_TRUE(active);
}

TEST_F(PageSequenceTest, ChangingThePageKeepsTheSelectionAndAsksForARedraw)
{
    sequence->Start();  // empty: no page, no event
    // Junk again, so that null must come from the call.
    IMenuPage* current = reinterpret_cast<IMenuPage*>(1);
    sequence->GetCurrentPage(&current);
    EXPECT_EQ(current, nullptr);
    EXPECT_TRUE(events.Take().empty());
    sequence->Stop();
    EXPECT_TRUE(events.Take().empty());
    sequence->ExecuteSelected();  // nothing shown: nothing to execute

    Ref<IMenuPage> one = AddPage(0, 1000);
    Ref<IMenuPage> two = AddPage(1000, 2000);
    const int32_t none[4] = {-1, -1, -1, -1};
    // Both pages get buttons 0 and 1, because the selection is carried over as an index and needs
    // a button with that index on the next page.
    for (IMenuPage* page : {one.get(), two.get()})
        for (int i = 0; i < 2; ++i) {
            Ref<IGraphicButton> button = MakeButton();
            button->Init(i, 0, 0, 0, 0, "", none, "", "", "", "");
            page->AddButton(button.get());
        }
    // Showing a page gives two events in this order: 10 from its activation, then a redraw whose
    // rectangle is all zero.
    sequence->Start();
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"event 10", "event 0 {0,0,0,0}"}));
    sequence->SetCurrentPage(one.get(), 1);  // already current
    EXPECT_TRUE(events.Take().empty());
    // Selected on the old page before the change; the new page is then found with index 1 selected
    // although no one selected it there.
    one->SelectButton(1);
    sequence->SetCurrentPage(two.get(), 1);
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"event 10", "event 0 {0,0,0,0}"}));
    EXPECT_EQ(two->GetSelectedIndex(), 1);
    int32_t active = 1;
    one->IsActive(&active);
    EXPECT_EQ(active, 0);
    // Stopping deactivates the page and asks for a redraw, but sends no second event 10.
    sequence->Stop();
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"event 0 {0,0,0,0}"}));
    two->IsActive(&active);
    EXPECT_EQ(active, 0);

    IEnumMenuPages* pages = nullptr;
    ASSERT_EQ(sequence->CreatePageEnumerator(&pages), S_OK);
    IMenuPage* items[2] = {};
    // Starts at 9 so that the 0 is seen to be written. Asking for no pages is a success.
    uint32_t fetched = 9;
    EXPECT_EQ(pages->Next(0, items, &fetched), S_OK);
    EXPECT_EQ(fetched, 0u);
    // There are two pages, so skipping five runs off the end. The position stays at the end, which
    // is why the next request finds nothing.
    EXPECT_EQ(pages->Skip(5), S_FALSE);
    EXPECT_EQ(pages->Next(1, items, &fetched), S_FALSE);
    pages->Release();

    // Removing the pages sends no event: the check after the release below sees a single line in
    // the log.
    sequence->RemoveAllPages();
    int32_t count = -1;
    sequence->GetPageCount(&count);
    EXPECT_EQ(count, 0);
    sequence.Reset();  // the last release tells the event manager
    EXPECT_EQ(events.Take(), std::vector<std::string>{"RemovePageSequence"});
}

// The core module's own event manager fills and empties the core's picture cache.
TEST(EventManagerPictures, PreloadKeepsAPictureUntilTheCacheIsCleared)
{
    PagePictures& pictures = PagePictures::Shared();
    if (!pictures.ready)
        GTEST_SKIP() << "the outside picture tools are not installed: " << pictures.missing;
    HMODULE core = LoadLibraryA("ZovCore.dll");
    ASSERT_NE(core, nullptr);
    // Called through the factory's own type: a call through another function type is undefined.
    auto create = [&](int ordinal, auto** out) {
        using Factory = HRESULT (*)(decltype(out));
        FARPROC proc = GetProcAddress(core, MAKEINTRESOURCEA(ordinal));
        return reinterpret_cast<Factory>(reinterpret_cast<void (*)()>(proc))(out);
    };
    IEventManager* manager = nullptr;
    IPageSequence* sequence = nullptr;
    IMenuPage* page = nullptr;
    ASSERT_EQ(create(2, &manager), S_OK);
    ASSERT_EQ(create(8, &sequence), S_OK);
    ASSERT_EQ(create(7, &page), S_OK);

    // Works on a copy, because the file is deleted below and the background is shared by the other
    // tests of the program.
    const std::string copy = pictures.Path("preloaded.png");
    std::ifstream in(pictures.Path("background.png"), std::ios::binary);
    std::ofstream(copy, std::ios::binary) << in.rdbuf();
    ASSERT_EQ(manager->PreloadPicture(copy.c_str()), S_OK);
    // Deleted before the page is activated, so the picture can come from nowhere but the cache.
    std::remove(copy.c_str());

    sequence->Init(manager, nullptr, 1, 0, -1);
    page->Init(sequence, nullptr, copy.c_str(), 0, -1, "", "");
    page->Activate(1);
    EXPECT_EQ(page->HasPicture(), 1) << "decoded once, kept by the cache";
    // The page must let go of its picture and be activated again; otherwise it would go on showing
    // what it already holds, whatever the cache contains.
    page->Deactivate();
    ASSERT_EQ(manager->ClearPictureCache(), S_OK);
    page->Activate(1);
    EXPECT_EQ(page->HasPicture(), 0) << "the file is gone and the cache was emptied";
    // All three objects run code of the module, so they are released before it is unloaded.
    page->Release();
    sequence->Release();
    manager->Release();
    FreeLibrary(core);
}

}  // namespace
}  // namespace core_menu_test
