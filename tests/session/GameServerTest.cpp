#include <gtest/gtest.h>
#include <fstream>
#include <string>
#include "engine/Disk.h"
#include "session/GameServer.h"
#include "tests/support/TempUserFolder.h"

namespace {
void WriteUserFile(const CTempUserFolder& folder, const std::string& name, const std::string& text) {
    std::ofstream(folder.File(name), std::ios::binary) << text;
}
}

// The message of the day holds at most 255 characters and is never longer than its file.
TEST(GameServerMotd, IsReadWholeOrCutAt255) {
    CTempUserFolder folder;
    CGameServer server;
    EXPECT_EQ(server.LoadMOTD("MOTD.TXT"), 0);   // no file: an empty message
    const struct { std::string text; size_t kept; } cases[] = {
        {"", 0}, {"Welcome to Elk Ridge.", 21}, {std::string(255, 'a'), 255},
        {std::string(256, 'b'), 255}, {std::string(1000, 'c'), 255},
    };
    for (const auto& c : cases) {
        WriteUserFile(folder, "MOTD.TXT", c.text);
        EXPECT_EQ(server.LoadMOTD("motd.txt"), 1);
        EXPECT_EQ(std::string(server.GetMOTD()), c.text.substr(0, c.kept));
    }
}
