/*
 * Converts the server status to and from 76 bytes (4 single bytes, two 32-bit counts, 64 of text);
 * both directions must name the fields in the same order.
 */
#include "net/ServerInfo.h"
#include <cstring>
#include "engine/ByteStream.h"

void CServerInfo::SetLevel(const char* description) {
    // The zero fill supplies the terminator, which strncpy omits when it copies all 63 characters.
    std::memset(level, 0, sizeof level);
    if (description) std::strncpy(level, description, sizeof level - 1);
}

void CServerInfo::Write(unsigned char out[SIZE]) const {
    CByteWriter(out, SIZE)
        .U8(major).U8(minor).U8(gameType).U8(flags & 0x3F).U32(players).U32(maxPlayers).Text(level, sizeof level);
}

int CServerInfo::Read(const unsigned char* data, int length) {
    if (!data || length != SIZE) return 0;
    CByteReader in(data, SIZE);
    major = in.U8();
    minor = in.U8();
    gameType = in.U8();
    flags = in.U8();
    players = in.U32();
    maxPlayers = in.U32();
    in.Text(level, sizeof level);
    return 1;
}
