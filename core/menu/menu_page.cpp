/*
 * Holds a menu page's buttons and data, and passes drawing, mouse and hit testing to a view that
 * exists only while the page is active. Activate creates the view and Deactivate drops it; picture
 * queries on an inactive page answer zero or null. The selection is not stored apart but read from
 * the buttons' states. Commands go to the controller, while events and package lookups go through
 * the event manager of the page's sequence.
 */
#include "core/menu/menu_page.h"

#include "core/base/factories.h"
#include "core/menu/graphic_button.h"
#include "core/util/bstr_text.h"
#include "core/util/references.h"
#include "core/util/text_utils.h"
#include "event_manager.h"
#include "package_registry.h"

namespace zov {
namespace {

// Walks the page's own list, held by reference, so the cursor must not outlive the page. Buttons
// are handed out without an added reference.
class CPageButtonCursor final : public CButtonCursor {
public:
    explicit CPageButtonCursor(const std::vector<IGraphicButton*>& buttons) : buttons_(buttons) {}
    HRESULT Next(int32_t count, IGraphicButton** buttons, int32_t* fetched) override
    {
        int32_t handed = 0;
        while (handed < count && position_ < buttons_.size() && buttons != nullptr)
            buttons[handed++] = buttons_[position_++];
        if (fetched != nullptr)
            *fetched = handed;
        // S_OK means the full count was delivered. With three buttons and a count of 2, the first
        // call gives two and S_OK, the second gives one and S_FALSE.
        return handed == count ? S_OK : S_FALSE;
    }
    HRESULT Reset() override
    {
        position_ = 0;
        return S_OK;
    }

private:
    const std::vector<IGraphicButton*>& buttons_;
    size_t position_ = 0;
};

}  // namespace

CZovMenuPage::~CZovMenuPage()
{
    // The view was built with a pointer to this page, so it goes before the buttons are released.
    view_.reset();
    for (IGraphicButton* button : buttons_)
        button->Release();
}

IEventManager* CZovMenuPage::EventManager() const
{
    // Null while the page has no sequence; callers here have to allow for that.
    return sequence_ != nullptr ? sequence_->GetEventManager() : nullptr;
}

HRESULT CZovMenuPage::Init(IPageSequence* sequence, IPageController* controller, const char* imageCel,
                           int32_t start, int32_t end, const char* id, const char* name)
{
    sequence_ = sequence;
    controller_ = controller;
    imageCel_.SetText(imageCel != nullptr ? imageCel : "");
    start_ = start;
    end_ = end;
    id_ = id != nullptr ? id : "";
    name_ = name != nullptr ? name : "";
    return S_OK;
}

HRESULT CZovMenuPage::Init2(IPageSequence* sequence, IPageController* controller, const char* imageCel,
                            const char* id, const char* name, int32_t end)
{
    return Init(sequence, controller, imageCel, 0, end, id, name);
}

HRESULT CZovMenuPage::Clone(IMenuPage** out)
{
    if (out == nullptr)
        return E_POINTER;
    const HRESULT result = CZovMenuPage_CoCreateInstance(out);
    if (FAILED(result))
        return result;
    // The copy shares the sequence and controller but gets its own buttons, with their states. It
    // has no view, so it starts inactive.
    auto* copy = static_cast<CZovMenuPage*>(*out);
    copy->Init(sequence_, controller_, imageCel_.c_str(), start_, end_, id_.c_str(), name_.c_str());
    for (IGraphicButton* button : buttons_) {
        IGraphicButton* buttonCopy = nullptr;
        if (SUCCEEDED(button->Clone(&buttonCopy)) && buttonCopy != nullptr) {
            copy->AddButton(buttonCopy);
            // AddButton took the page's own reference, so the one from cloning is given back.
            buttonCopy->Release();
        }
    }
    return S_OK;
}

HRESULT CZovMenuPage::GetButton(int32_t index, IGraphicButton** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    // The first button with the number wins. An unknown number still returns S_OK with a null
    // pointer, and the button found carries no added reference.
    for (IGraphicButton* button : buttons_) {
        if (button->GetIndex() == index) {
            *out = button;
            break;
        }
    }
    return S_OK;
}

HRESULT CZovMenuPage::AddButton(IGraphicButton* button)
{
    if (button == nullptr)
        return E_POINTER;
    // The page's reference, released in the destructor.
    button->AddRef();
    buttons_.push_back(button);
    return S_OK;
}

BOOL CZovMenuPage::SelectButton(int32_t index)
{
    IGraphicButton* button = nullptr;
    GetButton(index, &button);
    if (button == nullptr)
        return FALSE;
    button->SetState(kButtonSelected);
    return TRUE;
}

int32_t CZovMenuPage::GetSelectedIndex()
{
    // The first selected button in list order counts, as in ExecuteSelected and MoveSelection.
    for (IGraphicButton* button : buttons_)
        if (button->GetState() == kButtonSelected)
            return button->GetIndex();
    return -1;
}

HRESULT CZovMenuPage::HitTest(int32_t x, int32_t y, IGraphicButton** out)
{
    // Only the view can test a point, so an inactive page clears `out` and fails.
    if (view_ == nullptr) {
        if (out != nullptr)
            *out = nullptr;
        return E_OUTOFMEMORY;
    }
    return view_->HitTest(x, y, out);
}

HRESULT CZovMenuPage::ExecuteSelected()
{
    for (IGraphicButton* button : buttons_) {
        if (button->GetState() != kButtonSelected)
            continue;
        ICommandText* command = nullptr;
        if (SUCCEEDED(button->GetCommand(&command)) && command != nullptr && controller_ != nullptr)
            controller_->ExecuteCommand(command, this);
        // Stops at the first selected button, even when it has no command or the page has no
        // controller.
        break;
    }
    return S_OK;
}

HRESULT CZovMenuPage::CreateButtonCursor(CButtonCursor** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = new (std::nothrow) CPageButtonCursor(buttons_);
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT CZovMenuPage::Activate(int32_t visible)
{
    // The old view is destroyed before the new one is built; assigning alone would have both alive
    // for a moment.
    view_.reset();
    if (visible != 0)
        view_ = std::make_unique<CMenuPageView>(EventManager(), this);
    // Fired after the view is in place, so a handler that calls IsActive sees the new state. It is
    // fired for an invisible activation too.
    if (IEventManager* eventManager = EventManager()) {
        EventText record{};
        eventManager->FireEvent(kEventPageActivated, &record);
    }
    return S_OK;
}

HRESULT CZovMenuPage::IsActive(int32_t* out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = view_ != nullptr ? 1 : 0;
    return S_OK;
}

HRESULT CZovMenuPage::Deactivate()
{
    view_.reset();
    return S_OK;
}

HRESULT CZovMenuPage::OnMouse(int32_t x, int32_t y, int32_t pressed)
{
    if (view_ != nullptr)
        view_->OnMouse(x, y, pressed);
    return S_OK;
}

HRESULT CZovMenuPage::MoveSelection(int32_t direction)
{
    IGraphicButton* selected = nullptr;
    for (IGraphicButton* button : buttons_) {
        if (button->GetState() == kButtonSelected) {
            selected = button;
            break;
        }
    }
    if (selected == nullptr)
        return S_OK;
    IGraphicButton* neighbour = nullptr;
    // An unknown neighbour number gives null, and a button may name itself; in both cases the
    // selection stays.
    if (FAILED(selected->GetNeighbour(this, &neighbour, direction)) || neighbour == nullptr || neighbour == selected)
        return S_OK;
    // The page changes no button state here but leaves the move to the view, so on an inactive
    // page nothing moves.
    if (view_ != nullptr)
        view_->SetHot(neighbour, 0);
    return S_OK;
}

HRESULT CZovMenuPage::Preload()
{
    // Building the view is the whole work: it is destroyed on return, and view_ is untouched, so
    // the page does not become active.
    CMenuPageView preload(EventManager(), this, CMenuPageView::kPicturesOnly);
    return S_OK;
}

HRESULT CZovMenuPage::SetTimeRange(int32_t start, int32_t end)
{
    start_ = start;
    end_ = end;
    return S_OK;
}

HRESULT CZovMenuPage::GetTimeRange(int32_t* start, int32_t* end)
{
    if (start != nullptr)
        *start = start_;
    if (end != nullptr)
        *end = end_;
    return S_OK;
}

int32_t CZovMenuPage::HasPicture()
{
    return view_ != nullptr && view_->HasBits() ? 1 : 0;
}

int32_t CZovMenuPage::GetPictureWidth()
{
    return view_ != nullptr ? view_->Width() : 0;
}

int32_t CZovMenuPage::GetPictureHeight()
{
    return view_ != nullptr ? view_->Height() : 0;
}

int32_t CZovMenuPage::GetPictureBitsPerPixel()
{
    return view_ != nullptr ? view_->BitsPerPixel() : 0;
}

void* CZovMenuPage::CopyPictureRect(const RECT* rect, void* buffer, int32_t stride)
{
    if (view_ == nullptr || rect == nullptr)
        return nullptr;
    return view_->CopyRect(*rect, buffer, stride);
}

HRESULT CZovMenuPage::GetId(BSTR* out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = NarrowToBstr(id_);
    return S_OK;
}

HRESULT CZovMenuPage::GetName(BSTR* out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = NarrowToBstr(name_);
    return S_OK;
}

// Looks for the picture's size first as an entry in the package registry, then as a file whose
// path the registry gives. A size of 0 with S_OK means that neither was found or that the picture
// is not a pack reference.
HRESULT CZovMenuPage::GetImageDataSize(uint32_t* size)
{
    if (size == nullptr)
        return E_POINTER;
    uint8_t packageId[kReferenceIdSize] = {};
    uint8_t blockId[kReferenceIdSize] = {};
    const bool isPack = ParsePackUrl(imageCel_.Text(), packageId, sizeof packageId, blockId, sizeof blockId);
    IEventManager* eventManager = EventManager();
    IPackageRegistry* registry = nullptr;
    // Checked before the kind of reference, so without a registry the call fails for any picture
    // and leaves `size` unwritten.
    if (eventManager == nullptr || FAILED(eventManager->GetPackageRegistry(&registry)) || registry == nullptr)
        return E_FAIL;
    *size = 0;
    if (!isPack)
        return S_OK;
    uint32_t offset = 0;
    uint32_t found = 0;
    // The result is not looked at; a size still 0 afterwards leads to the file lookup.
    registry->FindEntry(packageId, kReferenceIdSize, blockId, kReferenceIdSize, &offset, &found);
    if (found != 0) {
        *size = found;
        return S_OK;
    }
    BSTR text = nullptr;
    if (SUCCEEDED(registry->FindEntryText(packageId, kReferenceIdSize, blockId, kReferenceIdSize, &text))) {
        std::string path;
        BstrToNarrow(text, path);
        // A path with a parent step is not opened for its size, which then stays 0.
        if (!HasParentStep(path))
            *size = GetFileSizeByName(path.c_str());
    }
    // Reached whether or not the lookup succeeded; `text` starts as null, which SysFreeString
    // accepts.
    SysFreeString(text);
    return S_OK;
}

}  // namespace zov
