// Sources opened and closed through the content plug-ins, and the loading of plug-in modules.
#include <string>
#include <vector>

#include "core/library/plugin_loader.h"
#include "library_fixture.h"

namespace library_test {
namespace {

class LibrarySourcesTest : public LibraryTest {
protected:
    static void SetUpTestSuite()
    {
        // The import plug-ins come later; the test module stands in with the same ordinal-1 factory.
        platform::loader::AddModuleName("ZovPlugIn.dll", "TestContentPlugIn.so");
        platform::loader::AddModuleName("Drumlin.dll", "TestContentPlugIn.so");
    }

    std::vector<std::string> TitleNames()
    {
        std::vector<std::string> names;
        int32_t count = 0;
        library_->GetTitleCount(&count);
        for (int32_t i = 0; i < count; ++i) {
            ITitle* title = nullptr;
            library_->GetTitle(i, &title);
            BSTR name = nullptr;
            title->GetName(&name);
            names.push_back(Text(name));
        }
        return names;
    }
};

using Names = std::vector<std::string>;

TEST_F(LibrarySourcesTest, SourcesGetCookiesInTurnAndCloseByCookie)
{
    int32_t first = 0;
    int32_t second = 0;
    ASSERT_EQ(library_->OpenSource("a;b", kSourceOwnFiles, 0, &first), S_OK);
    ASSERT_EQ(library_->OpenSource("c", kSourceDownloads, 0, &second), S_OK);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(TitleNames(), (Names{"a", "b", "c"}));

    EXPECT_EQ(library_->CloseSource(first), S_OK);
    EXPECT_EQ(TitleNames(), (Names{"c"}));
    EXPECT_EQ(library_->CloseSource(0), S_OK);
    EXPECT_EQ(TitleNames(), Names{});
}

TEST_F(LibrarySourcesTest, KindWithoutPlugInIsNotImplementedAndHandsOutNoCookie)
{
    int32_t cookie = 77;
    EXPECT_EQ(library_->OpenSource("x", 4, 0, &cookie), E_NOTIMPL);
    EXPECT_EQ(library_->OpenSource("x", -1, 0, &cookie), E_NOTIMPL);
    EXPECT_EQ(cookie, 77);
    ASSERT_EQ(library_->OpenSource("a", kSourceOwnFiles, 0, &cookie), S_OK);
    EXPECT_EQ(cookie, 1);
}

TEST_F(LibrarySourcesTest, StandInsOfCdAndCardOpenSourcesWithoutTitles)
{
    struct Case {
        int32_t kind;
        const char* path;
    };
    int32_t expected = 1;
    for (const Case& c : {Case{kSourceAudioCd, "D:\\"}, Case{kSourceCard, "E:"}}) {
        int32_t cookie = 0;
        EXPECT_EQ(library_->OpenSource(c.path, c.kind, 0, &cookie), S_OK) << c.kind;
        EXPECT_EQ(cookie, expected++) << c.kind;
    }
    EXPECT_EQ(TitleNames(), Names{});
}

TEST_F(LibrarySourcesTest, FailingOpenPassesItsResultAndKeepsItsTitles)
{
    int32_t cookie = 0;
    EXPECT_EQ(library_->OpenSource("a;b", kSourceOwnFiles, 7, &cookie), 7);
    EXPECT_EQ(cookie, 1);
    EXPECT_EQ(TitleNames(), (Names{"a", "b"}));
    EXPECT_EQ(library_->OpenSource("c", kSourceOwnFiles, 0, &cookie), S_OK);
    EXPECT_EQ(cookie, 2);
}

TEST_F(LibrarySourcesTest, ClosingTheCurrentTitlesSourceLeavesNoCurrentTitle)
{
    int32_t cookie = 0;
    ASSERT_EQ(library_->OpenSource("a", kSourceOwnFiles, 0, &cookie), S_OK);
    ITitle* title = nullptr;
    library_->GetTitle(0, &title);
    ASSERT_EQ(library_->SetCurrentTitle(title), S_OK);
    library_->CloseSource(cookie);
    ITitle* current = title;
    library_->GetCurrentTitle(&current);
    EXPECT_EQ(current, nullptr);
}

TEST_F(LibrarySourcesTest, AbsentCardPlugInAnswersNotImplementedWhileOtherKindsWork)
{
    zov::UnloadCardSourcePlugIn();
    zov::UnloadCardSourcePlugIn();  // a second unload does nothing
    int32_t cookie = 0;
    EXPECT_EQ(library_->OpenSource("E:", kSourceCard, 0, &cookie), E_NOTIMPL);
    EXPECT_EQ(cookie, 0);
    EXPECT_EQ(library_->OpenSource("D:\\", kSourceAudioCd, 0, &cookie), S_OK);
    EXPECT_EQ(library_->OpenSource("a", kSourceOwnFiles, 0, &cookie), S_OK);
    EXPECT_EQ(cookie, 2);

    zov::LoadCardSourcePlugIn();
    EXPECT_EQ(library_->OpenSource("E:", kSourceCard, 0, &cookie), S_OK);
}

TEST(PlugInLoading, ModuleBesideTheExecutableIsFoundByItsPlainName)
{
    // The test's folder is not on the library search path; the plug-ins are built beside the program.
    HMODULE module = zov::LoadPlugInByName("Shoalmark.dll");
    ASSERT_NE(module, nullptr);
    EXPECT_NE(GetProcAddress(module, "CZovShoalmark_CoCreateInstance"), nullptr);
    FreeLibrary(module);
    EXPECT_EQ(zov::LoadPlugInByName("NoSuchPlugIn.dll"), nullptr);
}

// The event manager hands out the library it names (to play requests and the card services); once the
// library is replaced or destroyed it names none rather than a freed one.
TEST_F(LibrarySourcesTest, AnEventManagerNamesNoLibraryOnceItsLibraryLeaves)
{
    EXPECT_EQ(events_->library_, library_);

    auto* second = new StubEventManager();
    second->AddRef();
    ASSERT_EQ(library_->SetEventManager(second), S_OK);
    EXPECT_EQ(events_->library_, nullptr);
    EXPECT_EQ(second->library_, library_);

    // A manager that has since been given another library keeps it.
    IContentLibrary* other = MakeByOrdinal<IContentLibrary>(11);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(other->SetEventManager(events_), S_OK);
    ASSERT_EQ(library_->SetEventManager(events_), S_OK);
    EXPECT_EQ(second->library_, nullptr);
    ASSERT_EQ(other->SetEventManager(events_), S_OK);  // named by `other` again
    library_->Release();
    library_ = nullptr;
    EXPECT_EQ(events_->library_, other);

    other->Release();
    EXPECT_EQ(events_->library_, nullptr);
    second->Release();
}

}  // namespace
}  // namespace library_test
