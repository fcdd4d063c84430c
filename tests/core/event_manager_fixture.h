// An event manager made by its factory and readied by Create, with the test card plug-in in place of
// the stream processor's card services.
#pragma once

#include <gtest/gtest.h>

#include "event_manager.h"
#include "platform/loader/loader.h"
#include "tests/support/core/fake_card_plugin.h"
#include "tests/support/core/recording_listener.h"

// A new event manager from the core's factory export 2, bound by ordinal as the main program binds it.
inline HRESULT CZovEventManager_CoCreateInstance(IEventManager** out)
{
    using Factory = HRESULT (*)(IEventManager**);
    static HMODULE module = LoadLibraryA("ZovCore.dll");
    const auto generic = reinterpret_cast<void (*)()>(GetProcAddress(module, MAKEINTRESOURCEA(2)));
    return generic != nullptr ? reinterpret_cast<Factory>(generic)(out) : E_FAIL;
}

class EventManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cards_ = &test_support::FakeCardPlugIn::Install();
        ASSERT_EQ(CZovEventManager_CoCreateInstance(&manager_), S_OK);
        createResult_ = manager_->Create();
    }
    void TearDown() override
    {
        if (manager_ != nullptr)
            manager_->Release();
        test_support::FakeCardPlugIn::Uninstall();
    }

    int32_t Add(IEventListener& listener)
    {
        int32_t cookie = 0;
        EXPECT_EQ(manager_->AddListener(&listener, &cookie), S_OK);
        return cookie;
    }
    int32_t PlayState()
    {
        int32_t state = 0;
        manager_->GetPlayState(&state);
        return state;
    }

    test_support::FakeCardPlugIn* cards_ = nullptr;
    IEventManager* manager_ = nullptr;
    HRESULT createResult_ = 0;
};
