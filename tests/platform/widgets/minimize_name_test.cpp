/*
 * Checks how MinimizeName shortens a path until a caller's test says it fits; here that test
 * compares lengths, so results do not depend on a font.
 */
#include "platform/widgets/minimize_name.h"

#include <gtest/gtest.h>

namespace {

struct MinimizeCase {
    const char* path;
    std::size_t room; // characters that fit
    const char* expected;
};

TEST(MinimizeName, FoldersAfterTheDriveGiveWayFirst)
{
    // At 16 only clipart has to go, since "c:\...\icons\old" is exactly 16 characters.
    for (const MinimizeCase& c : {
             MinimizeCase { "c:\\clipart\\icons\\old", 20, "c:\\clipart\\icons\\old" },
             MinimizeCase { "c:\\clipart\\icons\\old", 16, "c:\\...\\icons\\old" },
             MinimizeCase { "c:\\clipart\\icons\\old", 12, "c:\\...\\old" },
             // The last folder alone is too wide: it is cut, with "..." at its end.
             MinimizeCase { "c:\\clipart\\averylongname", 12, "c:\\...\\av..." },
             MinimizeCase { "c:\\", 2, "..." },
         }) {
        const std::string got
            = MinimizeName(c.path, [&](const std::string& s) { return s.size() <= c.room; });
        EXPECT_EQ(got, c.expected) << c.path << " in " << c.room;
        // "..." is the shortest result, so a room of 2 still yields 3 characters.
        EXPECT_LE(got.size(), std::max<std::size_t>(c.room, 3));
    }
}

} // namespace
