#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class CDisk;
class CLog;
class CPlayerProfile;

// The binary player file "Profiles\<name>.pro" (layout in docs/formats.md): version 19
// written, 16 to 19 read; names, options, controls and hunter stats scrambled; every byte
// summed into a check word at the end.
enum : int {
    PLAYER_FILE_VERSION = 19,
    PLAYER_FILE_OLDEST_VERSION = 16,
    PLAYER_FILE_FLAGS_VERSION = 18,          // the flags byte exists from this version on
    PLAYER_FILE_DATE_VERSION = 17,           // trophies carry a date from this version on
    PLAYER_OPTIONS_SIZE = 120,
    PLAYER_OPTIONS_OLD_SIZE = 108,           // versions 16 to 18: without the last three words
    PLAYER_CONTROLS_SIZE = 184,              // 23 actions x 2 int32
    PLAYER_STATS_SIZE = 40,
    PLAYER_STRING_MAX = 255,
};

// Counts a file may hold. A larger count is a damaged file: the read fails before anything
// is allocated for it, and the writer refuses a profile that exceeds them.
enum : int {
    PLAYER_FILE_MAX_HUNTERS = 256,           // per list (campaign, quick hunt)
    PLAYER_FILE_MAX_ITEMS = 1024,            // item names per hunter
    PLAYER_FILE_MAX_SELECTIONS = 1024,       // packed items per hunter
    PLAYER_FILE_MAX_TROPHIES = 10000,        // per hunter
    PLAYER_FILE_MAX_POSITIONS = 4096,        // start positions (one per level)
    PLAYER_FILE_MAX_SIZE = 64 << 20,         // bytes
};

// 1 written, 0 failed ("WRITING(%s): ..." logged). The file is replaced whole or not at all.
int WritePlayerProfile(const char* path, const CPlayerProfile* profile, CDisk* disk, CLog* log);
// 1 read, 0 failed with at most one "READING(%s): ..." line (none for an empty name). The
// profile is filled in place; after a failure it is partly filled and must be thrown away.
// disk may be null (a disk of its own is used).
int ReadPlayerProfile(const char* path, CPlayerProfile* profile, CDisk* disk, CLog* log);

// The same on bytes in memory. Encode answers 0 when a count is over its limit; path only
// names the file in the messages of Decode.
int EncodePlayerProfile(const CPlayerProfile* profile, std::vector<unsigned char>& out);
int DecodePlayerProfile(const char* path, const unsigned char* data, size_t size, CPlayerProfile* profile, CLog* log);

// The scramble of block byte i (counted from 0 at the start of each block) and its inverse.
unsigned char ScramblePlayerByte(unsigned char plain, int position);
unsigned char UnscramblePlayerByte(unsigned char scrambled, int position);
// The check word closing a file whose other bytes sum (as plain unsigned bytes) to sum.
uint32_t PlayerCheckWord(uint32_t sum);
