// Descriptions into pages: MENU elements become one-page menu sequences, SLIDESHOW elements timed slide
// sequences, SYNCSLIDESHOW elements sequences whose pages show at the times of their SYNCMAP, and BUTTON
// elements graphic buttons.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/caraf/cel_reference.h"
#include "core/util/bstr_text.h"
#include "core/util/text_utils.h"
#include "plugins/importer/dom_helpers.h"
#include "plugins/importer/package_importer.h"

namespace importer {
namespace {

// Takes the place of the track number for sequences that belong to the title. ImportTracks counts
// from 1, so no track can have this number.
constexpr int32_t kTitleBinding = -3;
// The end of a time range that stays open, as for menus, plain slides and the last entry of a sync
// map.
constexpr int32_t kOpenEnd = -1;
// The kind handed to IPageController::Init. Menus and sync slideshows get their controllers from
// the same factory, so there only this number and the name differ.
constexpr int32_t kControllerMenu = 0;
constexpr int32_t kControllerSlideshow = 2;
constexpr int32_t kControllerSyncSlideshow = 3;

// "" reads as -1: no neighbour that way.
int32_t NeighbourOf(const Element* button, const char16_t* name)
{
    // The empty text has to be caught first, because reading it as a number would give 0, which
    // can be another button's index. LEFT="3" gives 3, no LEFT gives -1.
    const std::string text = GetAttributeText(button, name);
    return text.empty() ? -1 : caraf::LeadingNumber(text);
}

// Links both ways: the owner lists the sequence and the sequence knows its owner. Only the title
// and track forms are defined, so a new kind of owner needs its own specialization.
template <class Owner>
void Bind(IPageSequence* sequence, Owner* owner);

template <>
void Bind<ITitle>(IPageSequence* sequence, ITitle* title)
{
    title->AddPageSequence(sequence);
    sequence->SetTitle(title);
}

template <>
void Bind<ITrack>(IPageSequence* sequence, ITrack* track)
{
    track->AddPageSequence(sequence);
    sequence->SetTrack(track);
}

}  // namespace

// Initialises the controller before the event manager gets to see it. The caller owns the returned
// reference and must release it; null means the factory gave no object, and then nothing was
// registered.
IPageController* CPackageImporter::MakeController(Factory<IPageController> factory, int32_t kind, const char* name)
{
    IPageController* controller = Make(factory);
    if (controller == nullptr)
        return nullptr;
    controller->Init(eventManager_, kind, name);
    if (eventManager_ != nullptr)
        eventManager_->AddController(controller);
    return controller;
}

// A one-page menu sequence bound to `owner` (the title, or a track by its number).
template <class Owner>
void CPackageImporter::ImportMenu(const Element* menu, Owner* owner, int32_t binding)
{
    // Each object is made only when the one before it exists, so a page that is not null proves
    // that the controller and the sequence are there too.
    IPageController* controller = MakeController(model_.menuController, kControllerMenu, "Menu");
    IPageSequence* sequence = controller ? Make(model_.pageSequence) : nullptr;
    IMenuPage* page = sequence ? Make(model_.menuPage) : nullptr;
    if (page != nullptr) {
        sequence->Init(eventManager_, controller, binding, 0, kOpenEnd);
        if (eventManager_ != nullptr)
            eventManager_->AddPageSequence(sequence);
        // The page gets its picture and buttons before the sequence receives it, and the sequence
        // is complete before it is bound to its owner.
        ImportPage(page, sequence, controller, menu);
        sequence->AddPage(page, 0, kOpenEnd);
        Bind(sequence, owner);
    }
    // These releases stand outside the block above so that a controller or sequence is also given
    // up when a later object could not be made.
    if (page)
        page->Release();
    if (sequence)
        sequence->Release();
    if (controller)
        controller->Release();
}

void CPackageImporter::ImportTitleMenu(const Element* menu, ITitle* title)
{
    ImportMenu(menu, title, kTitleBinding);
}

void CPackageImporter::ImportTrackMenu(const Element* menu, ITrack* track, int32_t trackNumber)
{
    ImportMenu(menu, track, trackNumber);
}

// Adds the pages in two passes, the MENU children first and then the SLIDE children, so document
// order holds only within one name: SLIDE, MENU, SLIDE becomes MENU, SLIDE, SLIDE. The pages share
// the same open range, which leaves their order as the only thing that sets them apart in time.
void CPackageImporter::ImportSlideshowPages(const Element* slideshow, IPageSequence* sequence,
                                            IPageController* controller)
{
    for (const char16_t* name : {u"MENU", u"SLIDE"}) {
        ForEachChild(slideshow, name, [&](const Element* child) {
            IMenuPage* page = Make(model_.menuPage);
            // Leaves only this child out; the walk goes on with the next one.
            if (page == nullptr)
                return;
            ImportPage(page, sequence, controller, child);
            sequence->AddPage(page, 0, kOpenEnd);
            page->Release();
        });
    }
}

// Gives each SLIDESHOW child a controller and a sequence of its own. The controller is released
// outside the inner block, since it may exist without a sequence.
void CPackageImporter::ImportTitleSlideshow(const Element* playlist, ITitle* title)
{
    ForEachChild(playlist, u"SLIDESHOW", [&](const Element* slideshow) {
        const std::string name = GetAttributeText(slideshow, u"NAME");
        IPageController* controller = MakeController(model_.slideshowController, kControllerSlideshow, name.c_str());
        IPageSequence* sequence = controller ? Make(model_.pageSequence) : nullptr;
        if (sequence != nullptr) {
            // A title slideshow keeps no interval of its own: the event manager's setting times it.
            sequence->Init(eventManager_, controller, kTitleBinding, 0, kOpenEnd);
            if (eventManager_ != nullptr)
                eventManager_->AddPageSequence(sequence);
            ImportSlideshowPages(slideshow, sequence, controller);
            Bind(sequence, title);
            sequence->Release();
        }
        if (controller)
            controller->Release();
    });
}

// Takes the same steps as the title's slideshows, but binds by track number and passes an interval
// through Init2 instead of a time range. A missing or empty INTERVAL is passed as 0.
void CPackageImporter::ImportTrackSlideshow(const Element* trackElement, ITrack* track, int32_t trackNumber)
{
    ForEachChild(trackElement, u"SLIDESHOW", [&](const Element* slideshow) {
        const std::string name = GetAttributeText(slideshow, u"NAME");
        const std::string interval = GetAttributeText(slideshow, u"INTERVAL");
        IPageController* controller = MakeController(model_.slideshowController, kControllerSlideshow, name.c_str());
        IPageSequence* sequence = controller ? Make(model_.pageSequence) : nullptr;
        if (sequence != nullptr) {
            sequence->Init2(eventManager_, controller, trackNumber,
                            interval.empty() ? 0 : caraf::ParseTimeText(interval));
            if (eventManager_ != nullptr)
                eventManager_->AddPageSequence(sequence);
            ImportSlideshowPages(slideshow, sequence, controller);
            Bind(sequence, track);
            sequence->Release();
        }
        if (controller)
            controller->Release();
    });
}

// Refills the member that ImportButton searches for goto targets and ImportSyncSlideshow for page
// times. It is cleared first, so entries of an earlier slideshow do not mix with these.
void CPackageImporter::ImportSyncMap(const Element* syncSlideshow)
{
    syncMap_.clear();
    ForEachChild(syncSlideshow, u"SYNCMAP", [&](const Element* entry) {
        syncMap_.push_back({GetAttributeText(entry, u"ID"), GetAttributeTime(entry, u"TIME"),
                            GetAttributeText(entry, u"MENUID"), GetAttributeText(entry, u"PLAYID")});
    });
    // Each page's end is worked out from the entry after it, so the times have to ascend whatever
    // order the description has. The stable sort leaves entries with equal times in document
    // order.
    std::stable_sort(syncMap_.begin(), syncMap_.end(),
                     [](const SyncMapEntry& a, const SyncMapEntry& b) { return a.time < b.time; });
}

// Reads the map before any page, because the buttons resolve their commands through it while the
// pages are imported, and the page times come from it afterwards. One page element can lead to
// several pages in the sequence, or to none.
void CPackageImporter::ImportSyncSlideshow(const Element* trackElement, ITrack* track, ITitle* title,
                                           int32_t trackNumber)
{
    ForEachChild(trackElement, u"SYNCSLIDESHOW", [&](const Element* syncSlideshow) {
        ImportSyncMap(syncSlideshow);
        const std::string name = GetAttributeText(syncSlideshow, u"NAME");
        IPageController* controller =
            MakeController(model_.menuController, kControllerSyncSlideshow, name.c_str());
        IPageSequence* sequence = controller ? Make(model_.pageSequence) : nullptr;
        if (sequence == nullptr) {
            if (controller)
                controller->Release();
            // Leaves the lambda only, so the next SYNCSLIDESHOW is still tried.
            return;
        }
        // A track number of -1 means that there is no track, and the sequence is then bound as the
        // title's.
        sequence->Init(eventManager_, controller, trackNumber == -1 ? kTitleBinding : trackNumber, 0, kOpenEnd);
        if (eventManager_ != nullptr)
            eventManager_->AddPageSequence(sequence);
        for (const char16_t* childName : {u"MENU", u"SLIDE"}) {
            ForEachChild(syncSlideshow, childName, [&](const Element* child) {
                IMenuPage* page = Make(model_.menuPage);
                if (page == nullptr)
                    return;
                ImportPage(page, sequence, controller, child);
                BSTR idText = nullptr;
                std::string id;
                if (page->GetId(&idText) == S_OK)
                    zov::BstrToNarrow(idText, id);
                // SysFreeString accepts null, so no test is needed here for a page that gave no
                // ID.
                SysFreeString(idText);
                // One copy of the page for every time the map shows it; a page it never names is not added.
                for (size_t i = 0; i < syncMap_.size() && page != nullptr; ++i) {
                    const SyncMapEntry& entry = syncMap_[i];
                    if (entry.menuId != id)
                        continue;
                    // The copy for the next showing is made before this page gets its time range
                    // and its playing picture, which belong to one showing only. When no copy can
                    // be made, the null ends the loop after this showing.
                    IMenuPage* clone = nullptr;
                    if (page->Clone(&clone) != S_OK)
                        clone = nullptr;
                    const int32_t start = entry.time;
                    // A showing ends one unit before the next entry starts, whichever page that
                    // entry names. Entries at 0, 5000 and 9000 give 0 to 4999, 5000 to 8999 and
                    // 9000 to the open end.
                    const int32_t end = i + 1 < syncMap_.size() ? syncMap_[i + 1].time - 1 : kOpenEnd;
                    IGraphicButton* button = nullptr;
                    if (page->GetButton(std::atoi(entry.playId.c_str()), &button) == S_OK && button != nullptr) {
                        const char* cels[4] = {};
                        button->GetCels(&cels[0], &cels[1], &cels[2], &cels[3]);
                        // The texts are copied because the pointers come from the button itself
                        // and may not outlast the SetCels call that replaces its pictures. A null
                        // pointer becomes an empty text.
                        const std::string normal = cels[0] ? cels[0] : "";
                        const std::string action = cels[1] ? cels[1] : "";
                        const std::string select = cels[2] ? cels[2] : "";
                        const std::string playing = cels[3] ? cels[3] : "";
                        // The button marked as playing shows its playing picture as its normal one.
                        button->SetCels(playing.c_str(), action.c_str(), select.c_str(), playing.c_str());
                        (void)normal;
                    }
                    // The page and the sequence are each told the range, and the two must agree.
                    page->SetTimeRange(start, end);
                    sequence->AddPage(page, start, end);
                    // This showing is handed over, so our reference goes and the copy becomes the
                    // page for the next matching entry.
                    page->Release();
                    page = clone;
                }
                // What is left here is the copy made for a showing that did not follow, or the
                // first page itself when the map does not name it.
                if (page != nullptr)
                    page->Release();
            });
        }
        // A track takes precedence over a title when both are given; with neither, the sequence
        // stays without an owner.
        if (track != nullptr)
            Bind(sequence, track);
        else if (title != nullptr)
            Bind(sequence, title);
        sequence->Release();
        controller->Release();
    });
}

void CPackageImporter::ImportPage(IMenuPage* page, IPageSequence* sequence, IPageController* controller,
                                  const Element* element)
{
    const std::string imageCel = GetAttributeText(element, u"IMAGE_CEL");
    // Pages start with the open range; ImportSyncSlideshow narrows it later through SetTimeRange.
    page->Init(sequence, controller, CelToReference(imageCel).c_str(), 0, kOpenEnd,
               GetAttributeText(element, u"ID").c_str(), GetAttributeText(element, u"NAME").c_str());
    // Called between Init and the buttons, so an override sees an initialised page that has no
    // buttons yet.
    OnPageCreated(page);
    ForEachChild(element, u"BUTTON", [&](const Element* buttonElement) {
        IGraphicButton* button = nullptr;
        ImportButton(buttonElement, &button, page);
        if (button == nullptr)
            return;
        page->AddButton(button);
        button->Release();
    });
}

// On return the caller holds either null or an initialised button that it must release, as
// ImportPage does after adding it.
void CPackageImporter::ImportButton(const Element* buttonElement, IGraphicButton** out, IMenuPage*)
{
    *out = Make(model_.graphicButton);
    if (*out == nullptr)
        return;
    const int32_t index = GetAttributeNumber(buttonElement, u"INDEX");
    const int32_t neighbours[4] = {NeighbourOf(buttonElement, u"LEFT"), NeighbourOf(buttonElement, u"RIGHT"),
                                   NeighbourOf(buttonElement, u"UP"), NeighbourOf(buttonElement, u"DOWN")};
    // Without a GRAPHICBUTTON child the rectangle stays all zero and the pictures empty, yet the
    // button is still initialised and added.
    int32_t rect[4] = {0, 0, 0, 0};
    std::string cels[4];  // normal, select, action, playing
    if (const Element* graphic = FindChildElement(buttonElement, u"GRAPHICBUTTON")) {
        const int32_t x = GetAttributeNumber(graphic, u"X");
        const int32_t y = GetAttributeNumber(graphic, u"Y");
        rect[0] = x;
        rect[1] = y;
        // The far edge is the position plus the extent, so X 10 and WIDTH 100 give 110. The sum is
        // made in 64 bits and clamped because the numbers come from the description: X 2147483000
        // and WIDTH 1000 give 2147483647 instead of overflowing.
        rect[2] = static_cast<int32_t>(std::clamp<int64_t>(
            int64_t{x} + GetAttributeNumber(graphic, u"WIDTH"), INT32_MIN, INT32_MAX));
        rect[3] = static_cast<int32_t>(std::clamp<int64_t>(
            int64_t{y} + GetAttributeNumber(graphic, u"HEIGHT"), INT32_MIN, INT32_MAX));
        // Same order as the cels array. Init takes the action picture before the select one, which
        // is why indexes 2 and 1 change places in the call below.
        const char16_t* names[4] = {u"NORMAL_CEL", u"SELECT_CEL", u"ACTION_CEL", u"PLAYING_CEL"};
        for (int i = 0; i < 4; ++i)
            cels[i] = CelToReference(GetAttributeText(graphic, names[i]));
    }
    std::string command;
    if (const Element* commandElement = FindChildElement(buttonElement, u"COMMAND")) {
        const std::string type = GetAttributeText(commandElement, u"TYPE");
        const std::string target = GetAttributeText(commandElement, u"TARGET");
        // The length test makes sure that nothing may follow the four letters: "GOTO" is accepted,
        // "gotox" is not. Any other type leaves the command empty.
        if (zov::CompareNoCase(type.c_str(), "goto", zov::kCompareWholeOfB) == 0 && type.size() == 4) {
            // TARGET is the ID of a map entry, and the command carries that entry's time: a target
            // at 5000 gives "Play -1,5000". The search does not stop at the first match, so of
            // several entries with the same ID the latest in time counts. An unknown target leaves
            // the command empty.
            for (const SyncMapEntry& entry : syncMap_) {
                if (entry.id == target)
                    command = "Play -1," + std::to_string(entry.time);
            }
        }
    }
    (*out)->Init(index, rect[0], rect[1], rect[2], rect[3], command.c_str(), neighbours, cels[0].c_str(),
                 cels[2].c_str(), cels[1].c_str(), cels[3].c_str());
}

}  // namespace importer
