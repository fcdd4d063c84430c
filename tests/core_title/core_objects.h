// What the title and track tests share: the core module with its factories by ordinal, a holder of one
// reference, BSTR reading, and doubles of the library, the presentation objects and a stream operation.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "asp_operation.h"
#include "content_library.h"
#include "content_model.h"
#include "core/util/bstr_text.h"
#include "platform/loader/loader.h"
#include "tests/support/core/object_ref.h"
#include "tests/support/core/unimplemented_content.h"
#include "track_texts.h"

namespace core_title_test {

using test_support::Ref;

// Takes a BSTR handed out, frees it, and gives its text; "<null>" for a null BSTR.
inline std::string Take(BSTR text)
{
    // A null BSTR often stands for an empty string, but the tests need to tell the two apart.
    if (text == nullptr)
        return "<null>";
    std::string narrow;
    // The text is converted before it is freed. The caller's pointer is dangling afterwards, so
    // each BSTR may be taken only once.
    zov::BstrToNarrow(text, narrow);
    SysFreeString(text);
    return narrow;
}

// Reads one text through a getter of the form HRESULT (BSTR*).
template <class Object, class Getter>
std::string Text(Object* object, Getter getter)
{
    // Starting from null makes a getter that reports success without writing anything show up as
    // "<null>". A failed getter is recorded, but the test goes on.
    BSTR text = nullptr;
    EXPECT_EQ((object->*getter)(&text), S_OK);
    return Take(text);
}

// The core module, loaded once per test program.
class CoreModule {
public:
    static HMODULE Handle()
    {
        // The static is set on the first call, and later calls share the handle. Nothing here
        // unloads the module, so objects made from it may live until the program ends.
        static HMODULE module = LoadLibraryA("ZovCore.dll");
        return module;
    }
    template <class Interface>
    static Ref<Interface> Make(WORD ordinal)
    {
        using Factory = HRESULT (*)(Interface**);
        // The ordinal travels in the name parameter, as GetProcAddress allows. Going through void
        // (*)() avoids the compiler warning about casts between unlike function types.
        const auto generic = reinterpret_cast<void (*)()>(GetProcAddress(Handle(), MAKEINTRESOURCEA(ordinal)));
        Ref<Interface> object;
        // Nothing checks this cast: the interface named by the caller must be the one that the
        // factory at this ordinal makes.
        const auto factory = reinterpret_cast<Factory>(generic);
        EXPECT_NE(factory, nullptr) << "ordinal " << ordinal;
        // A missing export is reported above, and the caller then gets an empty holder instead of
        // a call through a null pointer.
        if (factory != nullptr) {
            EXPECT_EQ(factory(object.out()), S_OK);
        }
        return object;
    }
};

// These four keep the pairs of interface and ordinal in one place, since a wrong pair would
// compile just as well.
inline Ref<ITitle> MakeTitle() { return CoreModule::Make<ITitle>(6); }
inline Ref<ITrack> MakeTrack() { return CoreModule::Make<ITrack>(10); }
inline Ref<IMarker> MakeMarker() { return CoreModule::Make<IMarker>(4); }
inline Ref<IFileItem> MakeFileItem() { return CoreModule::Make<IFileItem>(3); }

// A library with a name registry, a current title and track, and an event manager of the test's choice.
class FakeLibrary : public test_support::UnimplementedLibrary {
public:
    // The manager is handed out without an added reference. Without a manager the call fails, but
    // the out parameter is still set to null.
    HRESULT GetEventManager(IEventManager** out) override
    {
        *out = eventManager;
        return eventManager != nullptr ? S_OK : E_FAIL;
    }
    // This succeeds even when no title is set, so callers have to check the pointer as well.
    HRESULT GetCurrentTitle(ITitle** out) override
    {
        *out = currentTitle;
        return S_OK;
    }
    HRESULT SetCurrentTrack(ITrack* track) override
    {
        // Only the pointer is recorded and no reference is taken, so it is good for comparing as
        // long as the test holds the track.
        currentTrack = track;
        return S_OK;
    }
    HRESULT FindName(const char* name, intptr_t* value) override
    {
        // The lookup builds a std::string, so the name must not be null. An unknown name gives 0
        // together with E_FAIL.
        const auto found = names.find(name);
        *value = found == names.end() ? 0 : found->second;
        return found == names.end() ? E_FAIL : S_OK;
    }

    // The test owns whatever these three point to and must keep it alive while the library is in
    // use.
    IEventManager* eventManager = nullptr;
    ITitle* currentTitle = nullptr;
    ITrack* currentTrack = nullptr;
    std::map<std::string, intptr_t> names;
};

// A controller with a kind and a name.
class FakeController : public CZovObject<IPageController> {
public:
    FakeController(int32_t kind, std::string name) : kind_(kind), name_(std::move(name)) {}
    HRESULT Init(IEventManager*, int32_t, const char*) override { return E_NOTIMPL; }
    int32_t GetKind() override { return kind_; }
    // The pointer goes straight into the controller's own string, so it is valid only while the
    // controller lives.
    const char* GetName() override { return name_.c_str(); }
    HRESULT OnInput(int32_t, intptr_t, int32_t, int32_t) override { return S_OK; }
    HRESULT OnStart() override { return S_OK; }
    HRESULT SetPageSequence(IPageSequence*) override { return S_OK; }
    HRESULT ExecuteCommand(ICommandText*, IMenuPage*) override { return S_OK; }

private:
    int32_t kind_;
    std::string name_;
};

// A page whose picture data has a given size (a failing GetImageDataSize when negative).
class FakePage : public CZovObject<IMenuPage> {
public:
    explicit FakePage(int64_t imageSize) : imageSize_(imageSize) {}
    HRESULT Init(IPageSequence*, IPageController*, const char*, int32_t, int32_t, const char*, const char*) override
    {
        return E_NOTIMPL;
    }
    HRESULT Init2(IPageSequence*, IPageController*, const char*, const char*, const char*, int32_t) override
    {
        return E_NOTIMPL;
    }
    HRESULT Clone(IMenuPage**) override { return E_NOTIMPL; }
    HRESULT GetButton(int32_t, IGraphicButton**) override { return E_NOTIMPL; }
    HRESULT AddButton(IGraphicButton*) override { return E_NOTIMPL; }
    BOOL SelectButton(int32_t) override { return FALSE; }
    int32_t GetSelectedIndex() override { return -1; }
    HRESULT HitTest(int32_t, int32_t, IGraphicButton**) override { return E_NOTIMPL; }
    HRESULT ExecuteSelected() override { return E_NOTIMPL; }
    HRESULT CreateButtonCursor(CButtonCursor**) override { return E_NOTIMPL; }
    IPageSequence* GetSequence() override { return nullptr; }
    const char* GetImageCel() override { return ""; }
    HRESULT Activate(int32_t) override { return E_NOTIMPL; }
    HRESULT IsActive(int32_t*) override { return E_NOTIMPL; }
    HRESULT Deactivate() override { return E_NOTIMPL; }
    HRESULT OnMouse(int32_t, int32_t, int32_t) override { return E_NOTIMPL; }
    HRESULT MoveSelection(int32_t) override { return E_NOTIMPL; }
    HRESULT Preload() override { return E_NOTIMPL; }
    HRESULT SetTimeRange(int32_t, int32_t) override { return E_NOTIMPL; }
    HRESULT GetTimeRange(int32_t*, int32_t*) override { return E_NOTIMPL; }
    int32_t HasPicture() override { return 0; }
    int32_t GetPictureWidth() override { return 0; }
    int32_t GetPictureHeight() override { return 0; }
    int32_t GetPictureBitsPerPixel() override { return 0; }
    void* CopyPictureRect(const RECT*, void*, int32_t) override { return nullptr; }
    HRESULT GetId(BSTR*) override { return E_NOTIMPL; }
    HRESULT GetName(BSTR*) override { return E_NOTIMPL; }
    HRESULT GetImageDataSize(uint32_t* size) override
    {
        // On failure the size is left as it was, so a caller must not add it up without checking
        // the result. The parameter is 64 bits wide so that -1 stays distinct from every 32-bit
        // size.
        if (imageSize_ < 0)
            return E_FAIL;
        *size = static_cast<uint32_t>(imageSize_);
        return S_OK;
    }

private:
    int64_t imageSize_;
};

// A page sequence with a controller (optional), a track number, a time window and pages.
class FakeSequence : public CZovObject<IPageSequence> {
public:
    FakeSequence(IPageController* controller, int32_t track, int32_t start, int32_t end)
        : controller_(controller), track_(track), start_(start), end_(end)
    {
        // The sequence shares ownership of its controller, and the destructor gives the reference
        // back. A null controller is allowed in both places.
        if (controller_ != nullptr)
            controller_->AddRef();
    }
    ~FakeSequence() override
    {
        if (controller_ != nullptr)
            controller_->Release();
        // This balances the reference that AddPage took for each entry. A page added twice is
        // therefore released twice.
        for (IMenuPage* page : pages)
            page->Release();
    }
    HRESULT Init(IEventManager*, IPageController*, int32_t, int32_t, int32_t) override { return E_NOTIMPL; }
    HRESULT Init2(IEventManager*, IPageController*, int32_t, int32_t) override { return E_NOTIMPL; }
    IPageController* GetController() override { return controller_; }
    IPageController* GetController2() override { return controller_; }
    // Both position arguments are ignored: pages are appended in the order of the calls.
    HRESULT AddPage(IMenuPage* page, int32_t, int32_t) override
    {
        page->AddRef();
        pages.push_back(page);
        return S_OK;
    }
    HRESULT SetTitle(ITitle*) override { return S_OK; }
    HRESULT SetTrack(ITrack*) override { return S_OK; }
    HRESULT Start() override { return S_OK; }
    HRESULT Stop() override { return S_OK; }
    HRESULT PreloadPages() override
    {
        // Counted so that a test can tell whether, and how often, preloading was asked for.
        ++preloads;
        return S_OK;
    }
    HRESULT GetTrack(int32_t* out) override
    {
        *out = track_;
        return S_OK;
    }
    HRESULT GetStart(int32_t* out) override
    {
        *out = start_;
        return S_OK;
    }
    HRESULT GetEnd(int32_t* out) override
    {
        *out = end_;
        return S_OK;
    }
    HRESULT GetValue(int32_t*) override { return E_NOTIMPL; }
    HRESULT SetValue(int32_t) override { return E_NOTIMPL; }
    HRESULT IsActiveAt(int32_t, int32_t, bool*) override { return E_NOTIMPL; }
    IEventManager* GetEventManager() override { return nullptr; }
    IEventManager* GetEventManager2() override { return nullptr; }
    HRESULT SetCurrentPage(IMenuPage*, int32_t) override { return E_NOTIMPL; }
    HRESULT GetCurrentPage(IMenuPage**) override { return E_NOTIMPL; }
    // Defined further down, because it creates a FakePageEnumerator, which is not declared yet at
    // this point.
    HRESULT CreatePageEnumerator(IEnumMenuPages** out) override;
    HRESULT GetPageCount(int32_t* out) override
    {
        *out = static_cast<int32_t>(pages.size());
        return S_OK;
    }
    HRESULT RemoveAllPages() override { return E_NOTIMPL; }
    HRESULT ExecuteSelected() override { return E_NOTIMPL; }
    void Detach() override {}

    // Every pointer in here carries one reference. A test that puts pages in directly must add it,
    // or the destructor releases one too many.
    std::vector<IMenuPage*> pages;
    int preloads = 0;

private:
    IPageController* controller_;
    int32_t track_;
    int32_t start_;
    int32_t end_;
};

// Walks a FakeSequence's pages.
class FakePageEnumerator : public CZovObject<IEnumMenuPages> {
public:
    // Keeps a reference to the sequence's own list, not a copy, so the enumerator must not outlive
    // the sequence. Pages added during a walk are still reached, since the position is an index.
    explicit FakePageEnumerator(const std::vector<IMenuPage*>& pages) : pages_(pages) {}
    HRESULT Clone(IEnumMenuPages**) override { return E_NOTIMPL; }
    HRESULT Next(uint32_t count, IMenuPage** items, uint32_t* fetched) override
    {
        // With three pages and a count of 2, the first call copies two and gives S_OK, and the
        // second copies one and gives S_FALSE. A call that takes exactly the last pages still
        // gives S_OK. The pages are handed out without an added reference, and fetched must not be
        // null.
        uint32_t copied = 0;
        while (copied < count && cursor_ < pages_.size())
            items[copied++] = pages_[cursor_++];
        *fetched = copied;
        return copied < count ? S_FALSE : S_OK;
    }
    HRESULT Reset() override
    {
        cursor_ = 0;
        return S_OK;
    }
    HRESULT Skip(uint32_t) override { return E_NOTIMPL; }

private:
    const std::vector<IMenuPage*>& pages_;
    size_t cursor_ = 0;
};

// The enumerator is handed out with one reference, which the caller has to release.
inline HRESULT FakeSequence::CreatePageEnumerator(IEnumMenuPages** out)
{
    *out = new FakePageEnumerator(pages);
    (*out)->AddRef();
    return S_OK;
}

// Makes a sequence with a new controller; the caller holds the one reference.
inline Ref<FakeSequence> MakeSequence(int32_t kind, const std::string& name, int32_t track, int32_t start,
                                      int32_t end)
{
    auto* controller = new FakeController(kind, name);
    controller->AddRef();
    auto* sequence = new FakeSequence(controller, track, start, end);
    sequence->AddRef();
    // The sequence took its own reference in its constructor, so dropping this one leaves it as
    // the only owner, and the controller goes when the sequence does.
    controller->Release();
    // The holder takes over the reference added above and adds none of its own.
    return Ref<FakeSequence>(sequence);
}

}  // namespace core_title_test
