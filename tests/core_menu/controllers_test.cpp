// The page controllers driven as the program and the stream drive them: keys, the mouse and position
// notices on a menu of two timed pages, a slideshow stepping by key and by played time, and the
// command language of button commands. Every event and every call is read back as one log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/pictures/picture_cache.h"
#include "tests/core_menu/menu_doubles.h"
#include "tests/core_menu/page_pictures.h"

namespace core_menu_test {
namespace {

// The input type of a key. In the tables below 0, 1 and 2 are mouse inputs with x in code and y in
// p1, and 13 is a position notice with the track in code and the time in p1.
constexpr int32_t kKey = 12;
constexpr int32_t kVirtual = 1;  // p1 with a non-zero low byte: code is a virtual key
// Read as characters, the same numbers are punctuation (0x27 is the apostrophe), so p1 has to say
// which is meant.
constexpr int32_t kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28;

// One input and the complete log expected from it; an empty log means that nothing at all may
// happen.
struct Input {
    int32_t type;
    intptr_t code;
    int32_t p1;
    int32_t p2;
    std::vector<std::string> log;  // what it makes happen
    const char* what;
};

// Takes the log after every input, so each row is compared with its own events only. The caller
// must have emptied the log beforehand, or the first row fails. Ignored inputs have to answer S_OK
// too.
void Feed(IPageController* controller, LoggingEventManager& events, const std::vector<Input>& inputs)
{
    for (const Input& input : inputs) {
        EXPECT_EQ(controller->OnInput(input.type, input.code, input.p1, input.p2), S_OK);
        EXPECT_EQ(events.Take(), input.log) << input.what;
    }
}

TEST(MenuController, DrivesAMenuOfTwoTimedPages)
{
    PagePictures& pictures = PagePictures::Shared();
    if (!pictures.ready)
        GTEST_SKIP() << "the outside picture tools are not installed: " << pictures.missing;
    LoggingEventManager events;
    Ref<IPageController> controller = MakeMenuController();
    // The number and the name come back in the log: 0 in Menu(0), "Menu" in ShowSequenceAt.
    controller->Init(&events, 0, "Menu");
    Ref<IPageSequence> sequence = MakeSequence();
    // The sequence belongs to track 1 and covers the times 0 to 20000; the two pages below share
    // that span.
    sequence->Init(&events, controller.get(), 1, 0, 20000);
    // Indexed by page, then button. Button 1 has a different command on each page, which later
    // shows that the selected index is carried over to the new page.
    const char* commands[2][2] = {{"Goto Page 3", "Play -1,5000"}, {"Play 2,0", "Menu"}};
    // The first slot is the neighbour to the left, the second the one to the right, and -1 means
    // none. Both pages use the same rows.
    const int32_t neighbours[2][4] = {{-1, 1, -1, -1}, {0, -1, -1, -1}};
    std::vector<Ref<IMenuPage>> pages;
    for (int p = 0; p < 2; ++p) {
        Ref<IMenuPage> page = MakePage();
        page->Init(sequence.get(), controller.get(), pictures.Path("background.png").c_str(), p * 10000,
                   p * 10000 + 10000, "", "");
        for (int b = 0; b < 2; ++b) {
            Ref<IGraphicButton> button = MakeButton();
            // The buttons start at x 5 and 30. Their logged rectangles run from 5 to 25 and from
            // 30 to 50, so the mouse points used below, 10 and 35, each hit one button.
            button->Init(b, 5 + 25 * b, 5, 0, 0, commands[p][b], neighbours[b],
                         pictures.Path(ButtonPicture(b, 0)).c_str(), pictures.Path(ButtonPicture(b, 2)).c_str(),
                         pictures.Path(ButtonPicture(b, 1)).c_str(), "");
            page->AddButton(button.get());
        }
        sequence->AddPage(page.get(), p * 10000, p * 10000 + 10000);
        // The reference moves into the list, so page is empty from here on and must not be used
        // after this line.
        pages.push_back(std::move(page));
    }
    sequence->Start();
    // Also empties the log, so that the first row of the table starts clean.
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"event 10", "event 0 {0,0,0,0}"}));

    // A change of selection logs the rectangles of both buttons, while the first selection has no
    // old button and logs one. The all-zero rectangle goes with a change of page.
    const std::string a = "event 0 {5,5,25,20}";
    const std::string b = "event 0 {30,5,50,20}";
    const std::string page = "event 0 {0,0,0,0}";
    // The rows build on each other and can't be reordered. Button 1 is selected by the mouse,
    // stays selected across the change of page at 15000, and so Space runs its "Menu" there. Time
    // 10000 still belongs to the first page, but 20000, the end of the sequence, is already
    // outside.
    Feed(controller.get(), events,
         {
             {kKey, kRight, kVirtual, 0, {}, "right with nothing selected"},
             {0, 10, 10, 0, {a}, "the mouse onto button 0 selects it"},
             {kKey, kRight, kVirtual, 0, {a, b}, "right moves the selection to button 1"},
             {kKey, kDown, kVirtual, 0, {}, "no neighbour below"},
             {kKey, '\r', 0, 0, {"event 19 {-1,5000}"}, "Enter runs button 1: Play -1,5000"},
             {2, 10, 10, 1, {"event 18 {3}", a, b}, "a click runs button 0, then presses it"},
             {1, 35, 8, 0, {a, b}, "the mouse onto button 1"},
             {kKey, 'm', 0, 0, {"Menu(0)"}, "M"},
             {kKey, 't', 0, 0, {"Title(0)"}, "T"},
             {kKey, '>', 0, 0, {"PlayNext"}, ">"},
             {kKey, '<', 0, 0, {"PlayPrevious"}, "<"},
             {kKey, 'x', 0, 0, {}, "another character"},
             {kKey, 'm', 0x100, 0, {"Menu(0)"}, "only the low byte of p1 marks a virtual key"},
             {13, 1, 5000, 0, {}, "inside the first page"},
             {13, 1, 10000, 0, {}, "a page's end belongs to it"},
             {13, 1, 15000, 0, {"event 10", page}, "the second page, with button 1 still selected"},
             {kKey, ' ', 0, 0, {"event 22"}, "Space runs button 1 of the second page: Menu"},
             {13, 1, 20000, 0, {"ShowSequenceAt(1,20000,Menu)"}, "the sequence's own end is outside"},
             {13, 2, 5000, 0, {"ShowSequenceAt(2,5000,Menu)"}, "another track"},
             {14, 1, 5000, 0, {}, "other notices are ignored"},
         });
    IMenuPage* current = nullptr;
    sequence->GetCurrentPage(&current);
    // The last notices asked for another sequence through the event manager; this sequence keeps
    // its own page and selection.
    EXPECT_EQ(current, pages[1].get());
    EXPECT_EQ(current->GetSelectedIndex(), 1);
    zov::pictures::ClearPictureCache();
}

TEST(SlideshowController, StepsByKeyAndByPlayedTime)
{
    LoggingEventManager events;
    Ref<IPageController> controller = MakeSlideshowController();
    controller->Init(&events, 2, "Show");
    Ref<IPageSequence> sequence = MakeSequence();
    // 3000 is how long a slide stays before it steps by time.
    sequence->Init2(&events, controller.get(), 1, 3000);
    std::vector<Ref<IMenuPage>> slides;
    for (int s = 0; s < 3; ++s) {
        Ref<IMenuPage> slide = MakePage();
        // Slides have no picture, so unlike the menu test this one needs no outside tools.
        slide->Init(sequence.get(), controller.get(), "", 0, -1, std::to_string(s).c_str(), "");
        sequence->AddPage(slide.get(), 0, -1);
        slides.push_back(std::move(slide));
    }
    // Finds the current page by comparing pointers and gives its index, or -1 when the page is
    // none of the slides.
    auto shown = [&] {
        IMenuPage* page = nullptr;
        sequence->GetCurrentPage(&page);
        for (size_t i = 0; i < slides.size(); ++i)
            if (slides[i].get() == page)
                return static_cast<int>(i);
        return -1;
    };
    sequence->Start();
    events.Take();
    const std::vector<std::string> step = {"event 10", "event 0 {0,0,0,0}"};
    // played and paused are what the event manager will report during the input; slide is the
    // index expected afterwards.
    struct Tick {
        int32_t played;
        int32_t paused;
        Input input;
        int slide;
    };
    // The first notice only sets the mark, at 1000. At 4000 exactly 3000 have passed, which is not
    // yet enough; at 4001 the slide steps and the next notice marks anew. At 9000 the time is up
    // again, but the pause holds the slide until the following row. Keys ignore both time and
    // pause and wrap at either end: 2 to 0, then 0 to 2.
    const Tick ticks[] = {
        {1000, 0, {13, 1, 1000, 0, {}, "the first notice takes the mark"}, 0},
        {4000, 0, {13, 1, 4000, 0, {}, "exactly the slide's length"}, 0},
        {4001, 0, {13, 1, 4001, 0, step, "past it"}, 1},
        {5000, 0, {13, 1, 5000, 0, {}, "a new mark"}, 1},
        {9000, 1, {13, 1, 9000, 0, {}, "paused: no step by time"}, 1},
        {9000, 0, {13, 1, 9000, 0, step, "going on"}, 2},
        {9000, 0, {kKey, kRight, kVirtual, 0, step, "right on the last slide shows the first"}, 0},
        {9000, 0, {kKey, kLeft, kVirtual, 0, step, "left on the first shows the last"}, 2},
        {9000, 0, {kKey, kUp, kVirtual, 0, step, "up steps back"}, 1},
        {9000, 0, {kKey, kDown, kVirtual, 0, step, "down steps on"}, 2},
        {9000, 1, {kKey, kDown, kVirtual, 0, step, "keys step while paused"}, 0},
        {9000, 0, {kKey, '\r', 0, 0, {"Menu(2)"}, "Enter shows the menu"}, 0},
        {9000, 0, {kKey, 'M', 0, 0, {"Menu(2)"}, "M"}, 0},
        {9000, 0, {13, 2, 20000, 0, {"ShowSequenceAt(2,20000,Show)"}, "another track"}, 0},
    };
    for (const Tick& t : ticks) {
        // Both values must be in place before the input is fed, because the controller acts on it
        // at once.
        events.playedTime = t.played;
        events.option = t.paused;
        Feed(controller.get(), events, {t.input});
        EXPECT_EQ(shown(), t.slide) << t.input.what;
    }
    // A length of 0 never steps by time.
    sequence->SetValue(0);
    events.playedTime = 1000000;
    Feed(controller.get(), events, {{13, 1, 1000000, 0, {}, "length 0"}});
}

TEST(SlideshowController, OneSlideStaysButTakesANewMark)
{
    LoggingEventManager events;
    Ref<IPageController> controller = MakeSlideshowController();
    controller->Init(&events, 2, "Show");
    Ref<IPageSequence> sequence = MakeSequence();
    sequence->Init2(&events, controller.get(), 1, 1000);
    Ref<IMenuPage> slide = MakePage();
    slide->Init(sequence.get(), controller.get(), "", 0, -1, "", "");
    sequence->AddPage(slide.get(), 0, -1);
    sequence->Start();
    events.Take();
    events.playedTime = 500;
    Feed(controller.get(), events, {{kKey, kRight, kVirtual, 0, {}, "one slide: nothing to show"}});
    // 900 have passed since the key at 500, less than the length of 1000. Counted from 0 it would
    // be 1400 and a step would be due.
    events.playedTime = 1400;  // the mark is 500 from the key, not 0
    Feed(controller.get(), events, {{13, 1, 0, 0, {}, "the step set a new mark"}});
    // 1001 after the mark a step is due, but the next slide is the same one, so nothing is logged.
    events.playedTime = 1501;
    Feed(controller.get(), events, {{13, 1, 0, 0, {}, "one slide: forward is itself"}});
}

TEST(CommandLanguage, EachKeywordFiresItsEvent)
{
    LoggingEventManager events;
    TracksTitle title;
    title.audio = {"pack://one", "pack://two"};
    events.title = &title;
    Ref<IPageController> controller = MakeMenuController();
    controller->Init(&events, 0, "Menu");
    // Too long for the event's record; the table also tries 255 characters, which still fit.
    const std::string longName(300, 'n');
    struct Case {
        std::string command;
        std::vector<std::string> log;
    };
    // Keywords match without regard to case and as prefixes: "goto page3" needs no space before
    // its number, "Menus" counts as Menu, and text after "exit" is ignored, while "Lev" is too
    // short to match. A missing page number reads as 0, but Play without a comma and a time does
    // nothing.
    const Case cases[] = {
        {"goto page3", {"event 18 {3}"}},
        {"Goto Page", {"event 18 {0}"}},
        {"Play 2", {}},
        {"Play 2,5000", {"event 19 {2,5000}"}},
        {"Play -1,0", {"event 19 {-1,0}"}},
        {"PlayURL pack://two", {"event 19 {2,0}"}},
        {"PlayURL pack://three", {}},
        {"PlayURL", {}},   // nothing after the keyword: no reading past the text
        {"PlayURL ", {}},
        {"Slideshow", {}},
        {"Slideshow,Intro", {"event 20 Intro"}},
        {"Slideshow," + longName, {}},  // does not fit the record
        {"Slideshow," + std::string(255, 'k'), {"event 20 " + std::string(255, 'k')}},
        {"Dynamic", {}},
        {"dynamic,Extras", {"GoToNamed(Extras)"}},
        {"Menus", {"event 22"}},
        {"Titles", {"event 23"}},
        {"exit now", {"event 16"}},
        {"Level1Mode", {"event 17"}},
        {"Lev", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        Ref<IGraphicButton> button = MakeButton();
        const int32_t none[4] = {-1, -1, -1, -1};
        button->Init(0, 0, 0, 0, 0, c.command.c_str(), none, "", "", "", "");
        // Not a counted reference here, so the button that gave it is kept alive until the command
        // has run.
        ICommandText* command = nullptr;
        button->GetCommand(&command);
        // The answer is S_OK even for commands that do nothing, so only the log tells them apart.
        EXPECT_EQ(controller->ExecuteCommand(command, nullptr), S_OK);
        EXPECT_EQ(events.Take(), c.log) << c.command.substr(0, 40);
    }
    events.title = nullptr;
    Ref<IGraphicButton> button = MakeButton();
    const int32_t none[4] = {-1, -1, -1, -1};
    // With the title set this address would be track 1, so the silence can only come from the
    // missing title.
    button->Init(0, 0, 0, 0, 0, "PlayURL pack://one", none, "", "", "", "");
    ICommandText* command = nullptr;
    button->GetCommand(&command);
    controller->ExecuteCommand(command, nullptr);
    EXPECT_TRUE(events.Take().empty()) << "no current title";
}

}  // namespace
}  // namespace core_menu_test
