#include <gtest/gtest.h>
#include "engine/core/TextureTable.h"

// A released id is handed out again, often at the same address: only the serial tells a
// backend's cached copy that the id now names another picture.
TEST(TextureTable, AReusedIdGetsANewSerial) {
    CTextureTable& table = CTextureTable::Get();
    const int first = table.Add("Data\\A.tga", 4, 4, std::vector<unsigned char>(64, 1));
    const unsigned int serial = table.Find(first)->serial;
    table.Remove(first);
    const int second = table.Add("Data\\B.tga", 4, 4, std::vector<unsigned char>(64, 2));
    EXPECT_EQ(second, first);
    EXPECT_NE(table.Find(second)->serial, serial);
    EXPECT_EQ(table.FindByName("data/b.TGA"), second);
    EXPECT_EQ(table.FindByName("Data\\A.tga"), -1);
    table.Remove(second);
}
