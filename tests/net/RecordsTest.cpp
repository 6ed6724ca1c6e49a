/*
 * Pins the byte layout of three fixed-size network records by writing each into a raw buffer,
 * checking single offsets, and reading it back. Numbers wider than a byte go low byte first, texts
 * are cut to leave room for a terminator, and the tested wrong lengths are refused.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "net/ConnectRequest.h"
#include "net/ScoreRecord.h"
#include "net/ServerInfo.h"

TEST(NetRecords, ConnectRequestLayout) {
    CConnectRequest r;
    r.Set("A player name that is longer than thirty", "secret");
    unsigned char b[44];
    // The filler makes sure that the zeros checked below come from Write.
    std::memset(b, 0xEE, sizeof b);
    r.Write(b);
    EXPECT_EQ(b[0], 3);
    EXPECT_EQ(b[1], 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b + 2)), std::string("A player name that is longer than thirty").substr(0, 30));
    EXPECT_EQ(b[32], 0);
    EXPECT_STREQ(reinterpret_cast<char*>(b + 33), "secret");

    r.Set("Bob", "elevenchars");   // 11 characters or more travel as no password
    r.Write(b);
    EXPECT_EQ(b[33], 0);
    r.Set("Bob", "tenchars10");
    r.Write(b);
    EXPECT_STREQ(reinterpret_cast<char*>(b + 33), "tenchars10");

    CConnectRequest back;
    // Fills bytes 2 to 32, terminator included; Read must still stop the name at 30 characters.
    std::memset(b + 2, 'x', 31);   // no terminator in the name field
    EXPECT_EQ(back.Read(b, 44), 1);
    EXPECT_EQ(std::strlen(back.name), 30u);
    EXPECT_EQ(back.Read(b, 43), 0);
}

TEST(NetRecords, ServerInfoLayout) {
    CServerInfo s;
    s.gameType = 2;
    s.flags = 0xFF;   // bits 6 and 7 never leave
    s.players = 0x01020304;
    s.maxPlayers = 16;
    // The level field has 64 bytes from offset 12, so 80 characters are cut to 63.
    s.SetLevel(std::string(80, 'L').c_str());
    unsigned char b[76];
    s.Write(b);
    EXPECT_EQ(b[0], 3);
    EXPECT_EQ(b[2], 2);
    EXPECT_EQ(b[3], 0x3F);
    EXPECT_EQ(b[4], 4);
    EXPECT_EQ(b[7], 1);
    EXPECT_EQ(b[8], 16);
    EXPECT_EQ(b[12 + 62], 'L');
    EXPECT_EQ(b[12 + 63], 0);

    CServerInfo back;
    EXPECT_EQ(back.Read(b, 76), 1);
    EXPECT_EQ(back.players, 0x01020304u);
    EXPECT_EQ(std::strlen(back.level), 63u);
    EXPECT_EQ(back.Read(b, 75), 0);
    EXPECT_EQ(back.Read(b, 77), 0);
}

TEST(NetRecords, ScoreRecordLayout) {
    CScoreRecord r;
    std::strcpy(r.name, "Anna");
    r.ownPlayer = 1;
    r.trophies = 4;
    r.totalPoints = CScoreRecord::VOIDED_POINTS;
    r.bestPoints = 0x0102;
    r.ping = 35;
    unsigned char b[43];
    r.Write(b);
    // The hunter id is left at its default of -1, four bytes of 0xFF.
    EXPECT_EQ(b[0], 0xFF);
    EXPECT_EQ(b[3], 0xFF);
    EXPECT_STREQ(reinterpret_cast<char*>(b + 4), "Anna");
    EXPECT_EQ(b[35], 1);
    EXPECT_EQ(b[36], 4);
    EXPECT_EQ(b[37], 0xFF);
    EXPECT_EQ(b[38], 0xFF);
    EXPECT_EQ(b[39], 0x02);
    EXPECT_EQ(b[40], 0x01);
    EXPECT_EQ(b[41], 35);
    EXPECT_EQ(b[42], 0);

    CScoreRecord back;
    ASSERT_EQ(back.Read(b, 43), 1);
    EXPECT_EQ(back.hunterId, -1);
    // The two bytes read back unsigned: 0xFFFF is 65535, not -1.
    EXPECT_EQ(back.totalPoints, 65535);
    EXPECT_EQ(back.ping, 35);
    EXPECT_EQ(back.Read(b, 42), 0);
}
