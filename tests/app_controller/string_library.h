// The program's string library loaded for a test program, and message boxes answered OK as they open,
// so that the texts a test reads are the ones the program shows.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dialogs/dialogs.h"
#include "platform/loader/loader.h"
#include "platform/shell/shell.h"
#include "platform/text/codepage.h"
#include "platform/user/user.h"

namespace controller_test {

class StringLibrary : public ::testing::Environment {
public:
    void SetUp() override
    {
        module_ = LoadLibraryA("kestrelStrJp.dll");
        ASSERT_NE(module_, nullptr);
        platform::dialogs::SetModalIdleHandler([](HWND dialog) { EndDialog(dialog, IDOK); });
    }
    void TearDown() override
    {
        platform::dialogs::SetModalIdleHandler(nullptr);
        if (module_)
            FreeLibrary(module_);
    }

private:
    HMODULE module_ = nullptr;
};

struct ShownBox {
    bool owned;
    std::string text;  // UTF-8
    bool operator==(const ShownBox&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const ShownBox& box)
{
    return out << (box.owned ? "[owned] " : "") << '"' << box.text << '"';
}

// The boxes shown since the last call, texts in UTF-8.
inline std::vector<ShownBox> TakeShownBoxes()
{
    std::vector<ShownBox> shown;
    for (const auto& box : platform::shell::test::TakeAskedBoxes())
        shown.push_back({box.owner != nullptr, platform::text::Cp932ToUtf8(box.text).value_or("<not cp932>")});
    return shown;
}

}  // namespace controller_test
