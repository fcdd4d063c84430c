// The content library under test with real titles and tracks from the core's factory exports, and an
// event manager double that answers only what the library asks of it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "content_library.h"
#include "core_factories.h"
#include "core/util/bstr_text.h"
#include "platform/loader/loader.h"
#include "tests/support/core/unimplemented_content.h"

namespace library_test {

// Gives library tests a fresh library per test, joined to an event manager whose answers and
// counters the test can set and read. SetUp creates the library and hands it the stub, AddTitle
// fills it with titles and tracks, and TearDown releases the library before the stub. The stub
// stores the library pointer without taking a reference, so it does not keep the library alive.
class StubEventManager final : public test_support::UnimplementedEventManager {
public:
    HRESULT SetLibrary(IContentLibrary* library) override
    {
        library_ = library;
        return S_OK;
    }
    HRESULT GetLibrary(IContentLibrary** out) override
    {
        *out = library_;
        return S_OK;
    }
    HRESULT GetPlayState(int32_t* out) override
    {
        *out = playState;
        return S_OK;
    }
    HRESULT SetCurrentSequence(IPageSequence* sequence) override
    {
        ++sequenceResets;
        lastSequence = sequence;
        return S_OK;
    }
    HRESULT GetPackageRegistry(IPackageRegistry** out) override
    {
        *out = nullptr;
        // The failure code and the null pointer together tell the library that there is no package
        // registry.
        return E_FAIL;
    }

    IContentLibrary* library_ = nullptr;
    int32_t playState = 0;
    int sequenceResets = 0;
    // Starts as a non-null marker that is never dereferenced, so a test can tell a reset to null
    // from no call at all.
    IPageSequence* lastSequence = reinterpret_cast<IPageSequence*>(1);
};

template <class Interface>
Interface* MakeByOrdinal(int ordinal)
{
    return CreateCoreObject<Interface>(ordinal);
}

// Takes over the BSTR and frees it, so the caller must not use or free it afterwards.
inline std::string Text(BSTR text)
{
    std::string narrow;
    zov::BstrToNarrow(text, narrow);
    SysFreeString(text);
    return narrow;
}

class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        library_ = MakeByOrdinal<IContentLibrary>(11);
        ASSERT_NE(library_, nullptr);
        events_ = new StubEventManager();
        // The fixture's own reference, given back in TearDown; it keeps the counters readable for
        // the whole test.
        events_->AddRef();
        ASSERT_EQ(library_->SetEventManager(events_), S_OK);
    }
    void TearDown() override
    {
        if (library_ != nullptr)
            library_->Release();
        events_->Release();
    }

    // A title of `kind` holding tracks with the given ids (audio reference "audio:<id>"), added to the
    // library; the library holds it.
    ITitle* AddTitle(const std::string& name, std::initializer_list<const char*> trackIds, int32_t kind = 0,
                     int32_t cookie = 0)
    {
        ITitle* title = MakeByOrdinal<ITitle>(6);
        title->Init(library_, kind, 1, nullptr);
        title->SetName(name.c_str());
        title->SetSourceCookie(cookie);
        for (const char* id : trackIds) {
            ITrack* track = MakeByOrdinal<ITrack>(10);
            track->Init(library_);
            track->SetId(id);
            track->SetAudioCel((std::string("audio:") + id).c_str());
            title->AddTrack(track);
            // Drops the reference from creation, leaving the track to its title.
            track->Release();
        }
        library_->AddTitle(title);
        // The creation reference is given up here too, so the returned pointer is borrowed: it is
        // valid only while the library holds the title, and the caller must not release it.
        title->Release();
        return title;
    }

    ITrack* TrackOf(ITitle* title, int32_t position)
    {
        // Starts as null, so a position for which GetTrackAt sets nothing gives null.
        ITrack* track = nullptr;
        title->GetTrackAt(position, &track);
        return track;
    }

    IContentLibrary* library_ = nullptr;
    StubEventManager* events_ = nullptr;
};

}  // namespace library_test
