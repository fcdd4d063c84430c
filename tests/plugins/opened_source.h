// The core's library and event manager with one source opened through its plug-in module, for tests that
// read what the real plug-ins and the real stream processor make of a folder.
#pragma once

#include <string>

#include "asp_operation.h"
#include "content_library.h"
#include "core_factories.h"
#include "event_manager.h"
#include "platform/loader/loader.h"

namespace plugins_test {

constexpr int kAacPlayerOrdinal = 1;

// A new operation with one reference from the stream processor's factory of that ordinal, or null.
inline IAspOperation* NewStreamOperation(int ordinal)
{
    HMODULE module = GetModuleHandleA("OV004.dll");
    if (module == nullptr)
        module = LoadLibraryA("OV004.dll");
    using Factory = HRESULT (*)(IAspOperation**);
    const auto factory =
        module != nullptr ? reinterpret_cast<Factory>(GetProcAddress(module, MAKEINTRESOURCEA(ordinal))) : nullptr;
    IAspOperation* operation = nullptr;
    if (factory == nullptr || factory(&operation) != S_OK)
        return nullptr;
    return operation;
}

class OpenedSource {
public:
    // The library and its event manager alone, with no source opened.
    OpenedSource()
        : events_(CreateCoreObject<IEventManager>(kCoreEventManager)),
          library_(CreateCoreObject<IContentLibrary>(kCoreContentLibrary))
    {
        if (events_ == nullptr || library_ == nullptr)
            return;
        events_->Create();
        library_->SetEventManager(events_);
        events_->SetLibrary(library_);
    }
    OpenedSource(const std::string& folder, int32_t kind) : OpenedSource()
    {
        if (library_ != nullptr)
            opened_ = library_->OpenSource(folder.c_str(), kind, 0, &cookie_) == S_OK;
    }
    ~OpenedSource()
    {
        Close();
        if (library_ != nullptr) {
            library_->RemoveAllTitles();
            library_->Release();
        }
        if (events_ != nullptr) {
            events_->Shutdown();
            events_->Release();
        }
    }
    OpenedSource(const OpenedSource&) = delete;
    OpenedSource& operator=(const OpenedSource&) = delete;

    // Closes the source: its titles leave the library.
    void Close()
    {
        if (opened_ && library_ != nullptr)
            library_->CloseSource(cookie_);
        opened_ = false;
    }

    // The only title of the source, or null.
    ITitle* OnlyTitle() const
    {
        int32_t count = 0;
        ITitle* title = nullptr;
        if (opened_ && library_->GetTitleCount(&count) == S_OK && count == 1)
            library_->GetTitle(0, &title);
        return title;
    }

    IContentLibrary* Library() const { return library_; }
    IEventManager* Events() const { return events_; }

private:
    IEventManager* events_;
    IContentLibrary* library_;
    int32_t cookie_ = 0;
    bool opened_ = false;
};

}  // namespace plugins_test
