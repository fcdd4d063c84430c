#include "card/access/dd_error_map.h"
#include "card/access/quayside.h"

#include <gtest/gtest.h>

namespace {

TEST(MapDdError, TranslatesEveryKindOfRawOutcome)
{
    const struct {
        DWORD raw;
        DWORD code;
    } cases[] = {
        {0, DD_OK},
        // Windows errors
        {2, 0x1301}, {50, 0x1301}, {5, 0x1302}, {6, 0x1102},
        {11, 0x1001}, {15, 0x1001}, {87, 0x1001}, {160, 0x1001},
        {14, 0x1004}, {1130, 0x1004}, {19, 0x1005}, {1784, 0x1003},
        {1, 0x1300}, {31, 0x1300}, {1117, 0x1300}, {0xFFFF, 0x1300},
        // pass-through driver, IOR status
        {0x10000, 0x1310}, {0x1001D, 0x1004}, {0x1001F, 0x1005}, {0x10010, 0x1320}, {0x100FF, 0x140F},
        // pass-through driver, SRB status
        {0x10100, 0x1350}, {0x10104, 0x1354}, {0x10108, 0x1358}, {0x102FF, 0x154F},
        // SCSI status other than good and check condition
        {0x10308, 0x1228}, {0x10318, 0x1238},
        // check condition by additional sense code
        {0x10428, 0x1009}, {0x1043A, 0x129A}, {0x10430, 0x1290}, {0x10427, 0x1287}, {0x10400, 0x1260},
        // nothing the library produces
        {0x10500, 0x1300}, {0xFFFFFFFF, 0x1300},
    };
    for (const auto& c : cases)
        EXPECT_EQ(quayside::MapDdError(c.raw), c.code) << std::hex << "raw 0x" << c.raw;
}

}  // namespace
