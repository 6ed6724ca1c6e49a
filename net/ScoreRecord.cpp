#include "net/ScoreRecord.h"
#include <cstring>
#include "engine/net/LittleEndian.h"

void CScoreRecord::Write(unsigned char out[SIZE]) const {
    PutU32(out, static_cast<unsigned int>(hunterId));
    std::memcpy(out + 4, name, sizeof name);
    out[35] = ownPlayer;
    out[36] = trophies;
    PutU16(out + 37, totalPoints);
    PutU16(out + 39, bestPoints);
    PutU16(out + 41, ping);
}

int CScoreRecord::Read(const unsigned char* data, int length) {
    if (!data || length < SIZE) return 0;
    hunterId = static_cast<int>(GetU32(data));
    std::memcpy(name, data + 4, sizeof name);
    name[sizeof name - 1] = 0;
    ownPlayer = data[35];
    trophies = data[36];
    totalPoints = static_cast<unsigned short>(GetU16(data + 37));
    bestPoints = static_cast<unsigned short>(GetU16(data + 39));
    ping = static_cast<unsigned short>(GetU16(data + 41));
    return 1;
}
