#include "net/ServerInfo.h"
#include <cstring>
#include "engine/net/LittleEndian.h"

void CServerInfo::SetLevel(const char* description) {
    std::memset(level, 0, sizeof level);
    if (description) std::strncpy(level, description, sizeof level - 1);
}

void CServerInfo::Write(unsigned char out[SIZE]) const {
    out[0] = major;
    out[1] = minor;
    out[2] = gameType;
    out[3] = static_cast<unsigned char>(flags & 0x3F);
    PutU32(out + 4, players);
    PutU32(out + 8, maxPlayers);
    std::memcpy(out + 12, level, sizeof level);
}

int CServerInfo::Read(const unsigned char* data, int length) {
    if (!data || length != SIZE) return 0;
    major = data[0];
    minor = data[1];
    gameType = data[2];
    flags = data[3];
    players = GetU32(data + 4);
    maxPlayers = GetU32(data + 8);
    std::memcpy(level, data + 12, sizeof level);
    level[sizeof level - 1] = 0;
    return 1;
}
