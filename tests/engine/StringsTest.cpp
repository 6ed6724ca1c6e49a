#include <gtest/gtest.h>
#include "engine/Strings.h"

TEST(Strings, StristrFindsWithoutCase) {
    EXPECT_STREQ(stristr("abc-Windowed x", "-windowed"), "-Windowed x");
    EXPECT_EQ(stristr("abc", "x"), nullptr);
}
