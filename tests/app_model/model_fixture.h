// The library model's tests: the user's folders in a temporary folder, the profile key set, and content
// files written by the core's own package writer.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/model/library_model.h"
#include "app/model/track_item.h"
#include "core/library/plugin_loader.h"
#include "core_factories.h"
#include "platform/drives/drives.h"
#include "platform/drives/paths.h"
#include "platform/loader/loader.h"
#include "platform/registry/profile.h"
#include "platform/registry/registry.h"
#include "tests/support/app_user_state.h"
#include "tests/support/temp_folder.h"

namespace model_test {

struct TrackSpec {
    std::string name;
    std::string reference;
    int32_t duration = 1000;
    int32_t kind = 1;
};

// Writes a package file through ITitle::SavePackage: a content title, or a playlist (metadata PLAYLIST)
// whose tracks the test plug-in matches by reference.
inline bool WriteContentFile(const std::string& layerPath, const std::string& name, const std::vector<TrackSpec>& tracks,
                             bool playlist = false)
{
    IEventManager* events = CreateCoreObject<IEventManager>(kCoreEventManager);
    IContentLibrary* library = CreateCoreObject<IContentLibrary>(kCoreContentLibrary);
    ITitle* title = CreateCoreObject<ITitle>(kCoreTitle);
    library->SetEventManager(events);
    title->Init(library, 0, 0, nullptr);
    title->SetName(name.c_str());
    title->SetMetadata("NAME", name.c_str());
    if (playlist)
        title->SetMetadata("PLAYLIST", "1");
    for (const TrackSpec& spec : tracks) {
        ITrack* track = CreateCoreObject<ITrack>(kCoreTrack);
        track->Init(library);
        track->SetName(spec.name.c_str());
        track->SetMetadata("NAME", spec.name.c_str());
        track->SetMetadata("KIND", std::to_string(spec.kind).c_str());
        track->SetAudioCel(spec.reference.c_str());
        track->SetDuration(spec.duration);
        title->AddTrack(track);
        track->Release();
    }
    const HRESULT result = title->SavePackage(layerPath.c_str());
    title->Release();
    library->Release();
    events->Release();
    return result == S_OK;
}

class ModelTest : public ::testing::Test {
protected:
    // The content plug-ins replaced by the test module (for the whole test program).
    static void UseTestPlugIns()
    {
        platform::loader::AddModuleName("ZovPlugIn.dll", "AppTestContentPlugIn.so");
        platform::loader::AddModuleName("Drumlin.dll", "AppTestContentPlugIn.so");
        platform::loader::AddModuleName("Saltings.dll", "AppTestContentPlugIn.so");
        platform::loader::AddModuleName("Shoalmark.dll", "AppTestContentPlugIn.so");
        zov::UnloadCardSourcePlugIn();
        zov::LoadCardSourcePlugIn();
    }

    void SetUp() override
    {
        ASSERT_FALSE(temp_.path().empty());
        test_support::UseTestUserState(temp_);
    }
    void TearDown() override
    {
        SetCdDriveLookupFactory(nullptr);
        platform::drives::ClearDrives();
        platform::profile::SetRegistryKey(nullptr, nullptr);
    }

    std::string LayerPath(const std::string& hostPath) { return platform::paths::HostPathToWindows(hostPath); }

    // Drops what the process keeps of the registry, as the next run of the program would start.
    void RestartStore()
    {
        platform::registry::SetStorageFolder(temp_.File("elsewhere"));
        DWORD size = 0;
        RegQueryValueExA(HKEY_CURRENT_USER, "x", nullptr, nullptr, nullptr, &size);
        platform::registry::SetStorageFolder(temp_.File("registry"));
    }

    test_support::TempFolder temp_{"orvella-model"};
};

inline std::string NameOf(ITitle* title)
{
    BSTR name = nullptr;
    if (title == nullptr)
        return "<none>";
    title->GetName(&name);
    return TakeText(name);
}

inline std::string NameOf(ITrack* track)
{
    BSTR name = nullptr;
    if (track == nullptr)
        return "<none>";
    track->GetName(&name);
    return TakeText(name);
}

// The names of the queue's tracks in entry order.
inline std::vector<std::string> QueueNames(CPlayQueue& queue)
{
    std::vector<std::string> names;
    for (ITrack* track : queue.Tracks())
        names.push_back(NameOf(track));
    return names;
}

}  // namespace model_test
