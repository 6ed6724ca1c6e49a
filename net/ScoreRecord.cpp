/*
 * Packs a scoreboard line into 43 bytes (4+31+1+1+2+2+2) and back; Write and Read must keep the
 * same field order and widths, and Read ignores bytes beyond SIZE.
 */
#include "net/ScoreRecord.h"
#include "engine/ByteStream.h"

void CScoreRecord::Write(unsigned char out[SIZE]) const {
    CByteWriter(out, SIZE)
        .I32(hunterId).Text(name, sizeof name).U8(ownPlayer).U8(trophies).U16(totalPoints).U16(bestPoints).U16(ping);
}

int CScoreRecord::Read(const unsigned char* data, int length) {
    if (!data || length < SIZE) return 0;
    CByteReader in(data, SIZE);
    hunterId = in.I32();
    in.Text(name, sizeof name);
    ownPlayer = in.U8();
    trophies = in.U8();
    totalPoints = in.U16();
    bestPoints = in.U16();
    ping = in.U16();
    return 1;
}
