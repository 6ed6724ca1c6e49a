/*
 * Turns game events into byte messages and back, with a static function pair for each message and
 * no object or shared state behind them. A sender passes values, a buffer and its room to a writer
 * and gets back the length to send; a receiver splits the header byte into category and id, then
 * picks the matching reader. Fields are packed without tags, so a reader can only follow the exact
 * order and widths its writer used, and the two must change together. Item lists are the one place
 * where memory changes hands, from reader to caller.
 */
#pragma once
#include <string>
#include <vector>
#include "net/PlayerResult.h"

// The game protocol's wire format: the header byte, the field encodings and one writer and
// one reader per message. Stateless: writers fill the caller's buffer, readers the caller's
// variables. Every writer and reader answers the number of bytes used, or -1.
//
// Header byte: id * 8 + category (category 0..7 in bits 0-2, id 0..31 in bits 3-7).
// Fields are little-endian and packed. A string is u8 n + n bytes (n <= 255, no NUL on the
// wire); text out-parameters are caller buffers of at least 256 bytes.
//
// Item-state lists are three parallel vectors: profile names, state lengths (0..255) and
// state blocks (null for length 0). Readers allocate the blocks with FastAlloc; on success
// the caller owns them (FreeItemStates), on failure the reader has freed them already.
class CNetProtocol {
public:
    // Categories.
    enum : int { CAT_SESSION = 0, CAT_ANIMAL = 1, CAT_HUNTER = 2, CAT_CHAT = 3 };

    // Room callers give each message; every other message uses DEFAULT_ROOM.
    static constexpr int DEFAULT_ROOM = 1024;
    // Larger than the default because the message grows with the number of results. The constant
    // is not applied by the writer, which knows only the room argument it is handed, so that
    // argument must never exceed the real size of the buffer.
    static constexpr int MATCH_RESULTS_ROOM = 2048;
    static constexpr int READY_ROOM = 256;
    static constexpr int REFUSED_ROOM = 64;
    // Both ends must agree on these 40 bytes. The array parameters that use the constant decay to
    // pointers, so the compiler does not reject a smaller block.
    static constexpr int STATS_BLOCK_SIZE = 40;   // JoinRequest's statistics block
    // The largest count one length byte can hold. With the terminator it gives the 256 bytes asked
    // of text buffers, so raising it would break both the wire format and every caller's buffer.
    static constexpr int MAX_STRING = 255;
    // A limit on the count, not a promise that the list fits: 255 entries with three-letter names
    // need 255 * 4 = 1020 bytes for the names alone, which leaves too little of a 1024-byte room
    // for the rest.
    static constexpr int MAX_ITEMS = 255;

    using ItemNames = std::vector<std::string>;
    using ItemLengths = std::vector<unsigned int>;
    using ItemStates = std::vector<void*>;

    // Header.
    static int PackHeader(int category, int id, unsigned char* out);   // 1, or 0 when out of range
    // Cannot fail because each of the 256 byte values splits into some pair: 106 gives category
    // 106 & 7 = 2 and id 106 >> 3 = 13. Categories 4 to 7 therefore come out as well, though the
    // enum names only 0 to 3, and the caller has to deal with them. Packing reports failure as 0,
    // unlike the -1 used by the writers.
    static int UnpackHeader(unsigned char byte, int* category, int* id);   // always 1
    static int WriteHeader(int category, int id, unsigned char* buffer, int room);
    // Lets a receiver learn which message it holds before choosing a reader. An empty buffer has
    // no header byte and gives -1.
    static int ReadHeader(const unsigned char* buffer, int length, int* category, int* id);

    // Field writers: bytes written, -1 (nothing written) when the room is short.
    static int WriteByte(int value, unsigned char* buffer, int room);    // low 8 bits
    // Higher bits are dropped without an error: 70000 goes out as 70000 - 65536 = 4464. The low
    // byte comes first, so 0x1234 is sent as 34 12.
    static int WriteShort(int value, unsigned char* buffer, int room);   // low 16 bits
    // Keeps all 32 bits, so negative values survive the trip, which they do not through the byte
    // and short forms.
    static int WriteLong(int value, unsigned char* buffer, int room);    // -1 as FFFFFFFF
    static int WriteFloat(float value, unsigned char* buffer, int room);
    // Needs room for all three floats, 12 bytes, before it writes the first one, so a short buffer
    // never ends up with part of a vector.
    static int WriteVector(const float value[3], unsigned char* buffer, int room);
    // Uses one byte more than the text: "abc" becomes 03 61 62 63 and returns 4, an empty string
    // returns 1, and the longest text needs 256 bytes of room.
    static int WriteString(const char* text, unsigned char* buffer, int room);   // -1 above 255 chars
    // Copies n bytes as they are. The count is not part of the encoding, so the reader must
    // already know it, from a constant or from an earlier field.
    static int WriteData(const void* data, int n, unsigned char* buffer, int room);

    // Field readers: bytes consumed, -1 when fewer bytes remain than the encoding needs.
    static int ReadByte(const unsigned char* buffer, int length, int* value);    // 0..255
    // The result is not sign-extended: a -1 written as a short comes back as 65535, so a test for
    // a negative value after reading would never match.
    static int ReadShort(const unsigned char* buffer, int length, int* value);   // 0..65535
    static int ReadLong(const unsigned char* buffer, int length, int* value);
    static int ReadFloat(const unsigned char* buffer, int length, float* value);
    static int ReadVector(const unsigned char* buffer, int length, float value[3]);
    // The declared size is not enforced, since the parameter is really a plain pointer. A smaller
    // buffer compiles and can be overrun by a long string from the wire.
    static int ReadString(const unsigned char* buffer, int length, char text[256]);
    // The caller supplies n, and data must have space for that many bytes. When reads are chained,
    // test for -1 before adding the result to the position, or the position moves back by one.
    static int ReadData(const unsigned char* buffer, int length, void* data, int n);

    // Item-state list alone (the two hunter messages embed it).
    static int WriteItemStates(const ItemNames& names, const ItemLengths& lengths, const ItemStates& states,
                               unsigned char* buffer, int room);
    // Index i refers to the same item in all three vectors, so they must be kept in step; removing
    // an entry from only one pairs later names with the wrong blocks.
    static int ReadItemStates(const unsigned char* buffer, int length, ItemNames& names, ItemLengths& lengths,
                              ItemStates& states);
    // Takes only the block vector, so the names and lengths keep their entries. Clear those too
    // before using the lists again, as their indexes no longer match any block.
    static void FreeItemStates(ItemStates& states);   // FastFree each block, then empty

    // (0,1) .. (0,9): hunt session.
    static int WriteLevelStart(const char* level, float viewDistance, float treeDensity, float timeScale,
                               int firstHour, int gameType, int timeLimit, unsigned char* buffer, int room);
    // The three float pointers stand side by side, as do the three int pointers, so arguments
    // given in the wrong order compile and silently swap settings.
    static int ReadLevelStart(const unsigned char* buffer, int length, char level[256], float* viewDistance,
                              float* treeDensity, float* timeScale, int* firstHour, int* gameType, int* timeLimit);
    static int WriteWindState(const float wind[7], unsigned char* buffer, int room);
    static int ReadWindState(const unsigned char* buffer, int length, float wind[7]);
    // The second goes as nearest(second - 0.4999), kept within 0..59 so that the receiver's
    // clock takes it.
    static int WriteTimeOfDay(int hour, int minute, float second, unsigned char* buffer, int room);
    // The second arrives as a whole number, nearly always the sent value rounded down: 12.7 -
    // 0.4999 = 12.2001 gives 12, and 13.0 gives 12.5001, so 13. The limits matter at the edges:
    // 59.99995 would round to 60 and is held at 59.
    static int ReadTimeOfDay(const unsigned char* buffer, int length, int* hour, int* minute, float* second);
    // The size depends on the list, so a long one can exceed the room and return -1; check the
    // result before using it as a send length.
    static int WriteMatchResults(const std::vector<CPlayerResult>& results, unsigned char* buffer, int room);
    static int ReadMatchResults(const unsigned char* buffer, int length, std::vector<CPlayerResult>& results);
    static int WriteWelcome(const char* motd, unsigned char* buffer, int room);
    static int ReadWelcome(const unsigned char* buffer, int length, char motd[256]);
    static int WriteMatchTime(float seconds, unsigned char* buffer, int room);
    static int ReadMatchTime(const unsigned char* buffer, int length, float* seconds);
    static int WriteRefused(unsigned char* buffer, int room);
    static int ReadRefused(const unsigned char* buffer, int length);
    static int WriteVoteState(const char* caller, const char* question, int required, int yes, int no,
                              float secondsLeft, unsigned char* buffer, int room);
    // Each text needs its own 256-byte buffer, because both strings may be at full length in the
    // same message.
    static int ReadVoteState(const unsigned char* buffer, int length, char caller[256], char question[256],
                             int* required, int* yes, int* no, float* secondsLeft);
    // Takes no values from the caller, so the message tells the receiver nothing beyond its
    // category and id.
    static int WriteReady(unsigned char* buffer, int room);
    static int ReadReady(const unsigned char* buffer, int length);

    // (1,1) .. (1,9): animals.
    static int WriteAnimalSpawn(int id, const char* profile, int gender, float size, unsigned char* buffer, int room);
    static int ReadAnimalSpawn(const unsigned char* buffer, int length, int* id, char profile[256], int* gender,
                               float* size);
    static int WriteAnimalRemove(int id, unsigned char* buffer, int room);
    static int ReadAnimalRemove(const unsigned char* buffer, int length, int* id);
    static int WriteAnimalDeath(int id, int killer, int cause, float value, unsigned char* buffer, int room);
    static int ReadAnimalDeath(const unsigned char* buffer, int length, int* id, int* killer, int* cause,
                               float* value);
    // Has the same parameter types as the death message, so the compiler cannot catch a mix-up;
    // the header id is what tells the two apart.
    static int WriteAnimalWound(int id, int hunter, int cause, float value, unsigned char* buffer, int room);
    static int ReadAnimalWound(const unsigned char* buffer, int length, int* id, int* hunter, int* cause,
                               float* value);
    static int WriteAnimalState(int id, const float position[3], const float velocity[3], float yaw, float pitch,
                                int action, unsigned char* buffer, int room);
    static int ReadAnimalState(const unsigned char* buffer, int length, int* id, float position[3],
                               float velocity[3], float* yaw, float* pitch, int* action);
    static int WriteAnimalLookAt(int id, const float point[3], float duration, unsigned char* buffer, int room);
    static int ReadAnimalLookAt(const unsigned char* buffer, int length, int* id, float point[3], float* duration);
    static int WriteAnimalLookAround(int id, unsigned char* buffer, int room);
    static int ReadAnimalLookAround(const unsigned char* buffer, int length, int* id);
    static int WriteAnimalDroppings(int id, unsigned char* buffer, int room);
    static int ReadAnimalDroppings(const unsigned char* buffer, int length, int* id);
    static int WriteAnimalSound(int id, int sound, unsigned char* buffer, int room);
    static int ReadAnimalSound(const unsigned char* buffer, int length, int* id, int* sound);

    // (2,1) .. (2,13): hunters.
    static int WriteHunterSpawn(int id, const char* name, const char* firstName, const ItemNames& names,
                                const ItemLengths& lengths, const ItemStates& states, unsigned char* buffer,
                                int room);
    // After a successful read the blocks belong to the caller even if the hunter is then not
    // created, so every such path must reach FreeItemStates.
    static int ReadHunterSpawn(const unsigned char* buffer, int length, int* id, char name[256], char firstName[256],
                               ItemNames& names, ItemLengths& lengths, ItemStates& states);
    static int WriteHunterRemove(int id, unsigned char* buffer, int room);
    static int ReadHunterRemove(const unsigned char* buffer, int length, int* id);
    static int WriteKnockOut(int id, unsigned char* buffer, int room);
    static int ReadKnockOut(const unsigned char* buffer, int length, int* id);
    static int WriteHunterItemUse(int id, int item, const float position[3], float yaw, float pitch,
                                  const float viewPosition[3], const float viewDirection[3], unsigned char* buffer,
                                  int room);
    static int ReadHunterItemUse(const unsigned char* buffer, int length, int* id, int* item, float position[3],
                                 float* yaw, float* pitch, float viewPosition[3], float viewDirection[3]);
    static int WriteHunterAction(int id, int action, int param, const float position[3], float yaw, float pitch,
                                 unsigned char* buffer, int room);
    static int ReadHunterAction(const unsigned char* buffer, int length, int* id, int* action, int* param,
                                float position[3], float* yaw, float* pitch);
    static int WriteHunterState(int id, const float position[3], const float velocity[3], float yaw, float pitch,
                                int moveFlags, unsigned char* buffer, int room);
    static int ReadHunterState(const unsigned char* buffer, int length, int* id, float position[3],
                               float velocity[3], float* yaw, float* pitch, int* moveFlags);
    static int WriteHunterSelectItem(int id, int item, unsigned char* buffer, int room);
    static int ReadHunterSelectItem(const unsigned char* buffer, int length, int* id, int* item);
    static int WriteJoinRequest(const char* name, const char* firstName, const ItemNames& names,
                                const ItemLengths& lengths, const ItemStates& states,
                                const unsigned char stats[STATS_BLOCK_SIZE], unsigned char* buffer, int room);
    // A caller that turns the join down after a successful read still owns the state blocks and
    // has to free them.
    static int ReadJoinRequest(const unsigned char* buffer, int length, char name[256], char firstName[256],
                               ItemNames& names, ItemLengths& lengths, ItemStates& states,
                               unsigned char stats[STATS_BLOCK_SIZE]);
    // Carries the same values as the hunter item-use message except the hunter id, so the receiver
    // must know from elsewhere which hunter is meant. The action, state and select-item pairs
    // differ in the same way.
    static int WriteItemUseRequest(int item, const float position[3], float yaw, float pitch,
                                   const float viewPosition[3], const float viewDirection[3], unsigned char* buffer,
                                   int room);
    static int ReadItemUseRequest(const unsigned char* buffer, int length, int* item, float position[3], float* yaw,
                                  float* pitch, float viewPosition[3], float viewDirection[3]);
    static int WriteActionRequest(int action, int param, const float position[3], float yaw, float pitch,
                                  unsigned char* buffer, int room);
    static int ReadActionRequest(const unsigned char* buffer, int length, int* action, int* param,
                                 float position[3], float* yaw, float* pitch);
    // Grouped with the hunter messages although its id is an animal's, so a receiver must look for
    // it under CAT_HUNTER, not CAT_ANIMAL.
    static int WriteAnimalHit(int animal, int area, float damage, float distance, unsigned char* buffer, int room);
    static int ReadAnimalHit(const unsigned char* buffer, int length, int* animal, int* area, float* damage,
                             float* distance);
    static int WriteOwnHunterState(const float position[3], const float velocity[3], float yaw, float pitch,
                                   int moveFlags, unsigned char* buffer, int room);
    static int ReadOwnHunterState(const unsigned char* buffer, int length, float position[3], float velocity[3],
                                  float* yaw, float* pitch, int* moveFlags);
    static int WriteSelectItemRequest(int item, unsigned char* buffer, int room);
    static int ReadSelectItemRequest(const unsigned char* buffer, int length, int* item);

    // (3,1), (3,2): chat.
    static int WriteChatLine(const char* text, int flag, unsigned char* buffer, int room);   // flag sent as 0/1
    // Only 0 or 1 comes back, so a flag written as 5 reads as 1; the parameter cannot carry a
    // larger code.
    static int ReadChatLine(const unsigned char* buffer, int length, char text[256], int* flag);
    static int WriteChatText(const char* text, unsigned char* buffer, int room);
    // Returns no flag, unlike the chat line reader, so the two message forms are not
    // interchangeable even when the text is the same.
    static int ReadChatText(const unsigned char* buffer, int length, char text[256]);
};
