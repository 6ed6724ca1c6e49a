#pragma once

// One scoreboard line, 43 bytes, carried in the channel-2 record list under the engine
// client id (9999999 for the listen server's player). Written and read field by field.
struct CScoreRecord {
    static constexpr int SIZE = 43;
    static constexpr unsigned short VOIDED_POINTS = 65535;

    int hunterId = -1;               // -1: the player has no hunter
    char name[31] = {};              // NUL-terminated
    unsigned char ownPlayer = 0;     // 1 on the reader's own record
    unsigned char trophies = 0;      // low 8 bits of the count
    unsigned short totalPoints = 0;  // VOIDED_POINTS when the score is negative
    unsigned short bestPoints = 0;   // best trophy's points plus its bonuses; 0 for none
    unsigned short ping = 0;         // milliseconds

    void Write(unsigned char out[SIZE]) const;
    int Read(const unsigned char* data, int length);   // 1 when length is at least SIZE
};
