// Listener cookies, the order of calls, and listeners that change the list while an event is dispatched.
#include <string>
#include <vector>

#include "event_manager_fixture.h"

namespace {

using test_support::RecordingListener;
using Strings = std::vector<std::string>;

// Pins down the rules for the listener list: cookies are handed out in rising order, calls follow
// the order of registration, and the list may change while an event is being dispatched.
// ThreeListeners supplies a, b and c with a shared log, so one list of names shows who was called
// and when. Hooks run inside OnEvent and add, remove or fire from there. A removal takes effect at
// once, even for a dispatch already under way, whereas an added listener waits for the next event.
TEST_F(EventManagerTest, CookiesCountFromOneAndAreNeverReused)
{
    RecordingListener a, b, c;
    EXPECT_EQ(Add(a), 1);
    EXPECT_EQ(Add(b), 2);
    EXPECT_EQ(manager_->RemoveListener(1), S_OK);
    EXPECT_EQ(Add(c), 3);
}

TEST_F(EventManagerTest, RemovingAnUnknownCookieOrTheSameCookieTwiceChangesNothing)
{
    RecordingListener a, b;
    Add(a);
    const int32_t cookieB = Add(b);
    // Cookie 99 was never handed out, yet the answer is still S_OK, so callers cannot learn from
    // it whether anything was removed.
    EXPECT_EQ(manager_->RemoveListener(99), S_OK);
    EXPECT_EQ(manager_->RemoveListener(cookieB), S_OK);
    EXPECT_EQ(manager_->RemoveListener(cookieB), S_OK);
    manager_->FireEvent(kEventStopped, nullptr);
    EXPECT_EQ(a.Ids(), std::vector<int32_t>{kEventStopped});
    EXPECT_TRUE(b.heard.empty());
}

// Listeners a, b and c added in this order (cookies 1, 2, 3), and one more not yet added, all writing
// their names to one log.
class ThreeListeners : public EventManagerTest {
protected:
    void SetUp() override
    {
        EventManagerTest::SetUp();
        // The spare listener gets the log as well, so that its calls show up once a test adds it.
        for (RecordingListener* l : {&a, &b, &c, &added})
            l->callLog = &log;
        Add(a);
        Add(b);
        Add(c);
    }
    // Declared before the listeners, so it is destroyed after them and their pointers to it stay
    // valid.
    Strings log;
    RecordingListener a{"a"}, b{"b"}, c{"c"}, added{"new"};
};

TEST_F(ThreeListeners, AreCalledInRegistrationOrderAndTwiceWhenAddedTwice)
{
    // The second registration is an entry of its own, called in its own place after c.
    Add(a);
    manager_->FireEvent(kEventPageExit, nullptr);
    EXPECT_EQ(log, (Strings{"a", "b", "c", "a"}));
}

// Listeners that change the list from inside OnEvent: what each listener hears of two events.
struct ChangeDuringDispatch {
    const char* name;
    // Runs inside b's OnEvent for the first event; cookies are a = 1, b = 2, c = 3, a new one 4.
    void (*change)(IEventManager* manager, IEventListener* added);
    Strings firstEvent;
    Strings secondEvent;
};

class ChangeDuringDispatchTest : public ThreeListeners,
                                 public ::testing::WithParamInterface<ChangeDuringDispatch> {};

TEST_P(ChangeDuringDispatchTest, EachListenerHearsWhatTheChangeAllows)
{
    bool changed = false;
    b.hook = [&](int32_t) {
        // Makes the change once only. Without this flag the second event would run it again, and
        // AddsOne would add its listener twice.
        if (!std::exchange(changed, true))
            GetParam().change(manager_, &added);
    };
    manager_->FireEvent(kEventPageMenu, nullptr);
    EXPECT_EQ(log, GetParam().firstEvent);
    log.clear();
    manager_->FireEvent(kEventPageTitle, nullptr);
    EXPECT_EQ(log, GetParam().secondEvent);
}

// The change runs while b is being called, so a has already been heard. Removing cookie 3 then
// silences c at once, while removing cookie 1 must not make the loop skip c. When everyone is
// removed the first event still logs a and b, and the second logs nothing.
INSTANTIATE_TEST_SUITE_P(
    Listeners, ChangeDuringDispatchTest,
    ::testing::Values(
        ChangeDuringDispatch{"RemovesItself", [](IEventManager* m, IEventListener*) { m->RemoveListener(2); },
                             {"a", "b", "c"}, {"a", "c"}},
        ChangeDuringDispatch{"RemovesALaterOne", [](IEventManager* m, IEventListener*) { m->RemoveListener(3); },
                             {"a", "b"}, {"a", "b"}},
        ChangeDuringDispatch{"RemovesAnEarlierOne", [](IEventManager* m, IEventListener*) { m->RemoveListener(1); },
                             {"a", "b", "c"}, {"b", "c"}},
        ChangeDuringDispatch{"AddsOne",
                             [](IEventManager* m, IEventListener* l) {
                                 int32_t cookie;
                                 m->AddListener(l, &cookie);
                             },
                             {"a", "b", "c"}, {"a", "b", "c", "new"}},
        ChangeDuringDispatch{"RemovesEveryone",
                             [](IEventManager* m, IEventListener*) {
                                 for (int32_t cookie = 1; cookie <= 3; ++cookie)
                                     m->RemoveListener(cookie);
                             },
                             {"a", "b"}, {}},
        ChangeDuringDispatch{"AddsThenRemovesOne",
                             [](IEventManager* m, IEventListener* l) {
                                 int32_t cookie;
                                 m->AddListener(l, &cookie);
                                 m->RemoveListener(cookie);
                             },
                             {"a", "b", "c"}, {"a", "b", "c"}}),
    [](const ::testing::TestParamInfo<ChangeDuringDispatch>& info) { return info.param.name; });

TEST_F(ThreeListeners, OneMayFireAnEventFromInsideOnEvent)
{
    a.hook = [&](int32_t id) {
        // Without the check on the id, the nested event would fire another one and never end.
        if (id == kEventPageExit)
            manager_->FireEvent(kEventPageMenu, nullptr);
    };
    manager_->FireEvent(kEventPageExit, nullptr);
    // The nested event is finished before the outer one goes on: a hears the exit, then a, b and c
    // hear the menu event, then b and c hear the exit.
    EXPECT_EQ(log, (Strings{"a", "a", "b", "c", "b", "c"}));
    EXPECT_EQ(b.Ids(), (std::vector<int32_t>{kEventPageMenu, kEventPageExit}));
}

TEST_F(ThreeListeners, OneRemovedByANestedDispatchIsNotCalledAfterwards)
{
    b.hook = [&](int32_t id) {
        if (id == kEventPageExit)
            manager_->FireEvent(kEventPageMenu, nullptr);  // heard by a, b, c
    };
    c.hook = [&](int32_t id) {
        if (id == kEventPageMenu)
            manager_->RemoveListener(3);
    };
    manager_->FireEvent(kEventPageExit, nullptr);
    // The log ends with the nested call to c, which removes itself there. The outer dispatch must
    // notice this when it resumes after b; otherwise a second "c" would follow.
    EXPECT_EQ(log, (Strings{"a", "b", "a", "b", "c"}));
}

}  // namespace
