// The engine's error records turned into the player's message box.
#include <gtest/gtest.h>

#include <string>

#include "app/controller/engine_message.h"
#include "platform/ole/ole.h"
#include "platform/shell/shell.h"
#include "platform/text/codepage.h"

namespace {

// Converts the message's code page 932 bytes for comparison with the UTF-8 literals. Bytes that
// don't convert give a marker text, so the check fails with something readable.
std::string Utf8(const std::string& cp932) { return platform::text::Cp932ToUtf8(cp932).value_or("<not cp932>"); }

struct EngineCase {
    int32_t code;
    const char16_t* text;
    const char* expected;  // UTF-8
};

TEST(EngineMessage, EachCodeShowsItsText)
{
    // Codes 0, 1, 2, 4 and 5 put the record's text after a full-width colon, and the colon stays
    // when the text is empty, as the row for 5 shows. The other codes drop the text: 3 with
    // "ignored" gives the general sentence. In code page 932 both characters of "ソ表" end in a
    // backslash byte, which must come through unchanged.
    const EngineCase table[] = {
        {0, u"a.sdi", "再生できません：a.sdi"},
        {1, u"曲.aacx", "ファイルを読み込めません：曲.aacx"},
        {2, u"ソ表", "コンテンツが壊れています：ソ表"},
        {4, u"x", "この曲は再生が許可されていません：x"},
        {5, u"", "再生期限が切れています："},
        {3, u"ignored", "再生中にエラーが発生しました。"},
        {6, u"ignored", "再生中にエラーが発生しました。"},
        {21, u"ignored", "対応していない形式です。"},
        {130, u"", "再生する曲がありません。"},
        {131, u"", "再生中にエラーが発生しました。"},
        {180, u"", "CDを読み込めません。"},
        {190, u"", "ファイルが見つかりません。"},
        {220, u"", "ファイルが見つかりません。"},
        {270, u"", "再生エンジンを開けませんでした。"},
        {300, u"", "メモリーカードを読み込めません。"},
        {310, u"", "メモリーカードを読み込めません。"},
        {320, u"", "音声デバイスを使用できません。"},
        {380, u"", "再生中にエラーが発生しました。"},
        {390, u"", "再生中にエラーが発生しました。"},
        {static_cast<int32_t>(0xA0000000u), u"", "再生エンジンを開けませんでした。"},
        {static_cast<int32_t>(0xA0000001u), u"", "再生エンジンを起動できませんでした。"},
        {static_cast<int32_t>(0xA0000002u), u"", "再生エンジンの設定に失敗しました。"},
        {-1, u"", "再生中にエラーが発生しました。"},
        // A record text is put in as it stands, never read as a format.
        {0, u"%s%n%d", "再生できません：%s%n%d"},
        // A character outside code page 932 becomes "?".
        {1, u"\u00e9", "ファイルを読み込めません：?"},
    };
    for (const EngineCase& c : table) {
        SCOPED_TRACE(c.code);
        BSTR text = SysAllocString(c.text);
        const AspErrorEvent record{c.code, 77, text};
        // The record's string is freed before the message is looked at, so the message must hold
        // its own copy of the text.
        const auto message = PrepareEngineMessage(&record);
        SysFreeString(text);
        ASSERT_TRUE(message.has_value());
        EXPECT_EQ(Utf8(message->text), c.expected);
        EXPECT_EQ(message->caption, "OrvellaV2");
        EXPECT_EQ(message->type, MB_OK | MB_ICONHAND);
    }
}

TEST(EngineMessage, NoRecordAndANullTextStillMakeABox)
{
    auto message = PrepareEngineMessage(nullptr);
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(Utf8(message->text), "再生中にエラーが発生しました。");
    EXPECT_EQ(message->type, MB_OK | MB_ICONHAND);
    // A null BSTR counts as an empty string: code 2 still gives its own sentence, ending at the
    // colon.
    const AspErrorEvent record{2, 0, nullptr};
    message = PrepareEngineMessage(&record);
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(Utf8(message->text), "コンテンツが壊れています：");
}

}  // namespace
