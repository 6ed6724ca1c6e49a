#pragma once

// The server's 76-byte status record: handed to the transport, pushed to clients and put
// in search answers. Written and read field by field, little-endian.
struct CServerInfo {
    static constexpr int SIZE = 76;
    enum : unsigned char {
        FLAG_GPS_HUNTERS = 0x01,
        FLAG_DEDICATED = 0x02,
        FLAG_PASSWORD = 0x04,
        FLAG_NO_VEHICLES = 0x08,
        FLAG_AUTO_KICK = 0x10,
        FLAG_EXPERT = 0x20,
    };

    unsigned char major = 3;
    unsigned char minor = 0;
    unsigned char gameType = 0;   // 0 single player, 1..3 the multiplayer hunts
    unsigned char flags = 0;      // bits 6 and 7 always zero
    unsigned int players = 0;
    unsigned int maxPlayers = 0;
    char level[64] = {};          // level description or "(not loaded)", NUL-terminated

    void SetLevel(const char* description);   // cut to 63 characters, rest zero
    void Write(unsigned char out[SIZE]) const;
    int Read(const unsigned char* data, int length);   // 1 when length is SIZE
};
