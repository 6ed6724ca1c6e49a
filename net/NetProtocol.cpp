/*
 * Turns the messages about the session, animals, hunters and chat into bytes and back. Each
 * message is one header byte, with the category in the low three bits and the id in the upper
 * five, followed by fields in a fixed order; nothing in the bytes names a field, so a Write and
 * its Read must list the same ones in the same order. Failures collect in the CByteWriter or
 * CByteReader and surface as a negative Result at the end of the chain. Item states that a Read
 * returns are allocated here and belong to the caller, who releases them with FreeItemStates.
 */
#include "net/NetProtocol.h"
#include <cmath>
#include <cstdint>
#include <cstring>
#include "engine/Memory.h"
#include "engine/ByteStream.h"

namespace {

// A message writer whose first byte is the header; a bad header or room fails it at once.
CByteWriter Message(int category, int id, unsigned char* buffer, int room) {
    // A negative room is passed on as 0, because the cast to size_t would turn it into a huge one;
    // the test below then fails the writer.
    CByteWriter out(buffer, room > 0 ? static_cast<std::size_t>(room) : 0);
    // PackHeader leaves this byte untouched when it refuses the pair, so it needs a value of its
    // own for the U8 below.
    unsigned char header = 0;
    if (room < 0 || !CNetProtocol::PackHeader(category, id, &header)) out.Fail();
    out.U8(header);
    return out;
}

// A message reader past the header, failed when the header is not (category, id).
CByteReader Message(const unsigned char* buffer, int length, int category, int id) {
    // As in the writer, a negative length must not reach the cast; it becomes 0 and fails the
    // reader on the next line.
    CByteReader in(buffer, length > 0 ? static_cast<std::size_t>(length) : 0);
    if (length < 0) in.Fail();
    int c = 0, i = 0;
    CNetProtocol::UnpackHeader(in.U8(), &c, &i);
    // A message of another kind fails here, before its bytes could be taken for the fields the
    // caller chains on.
    if (c != category || i != id) in.Fail();
    return in;
}

// A field writer or reader over a caller's buffer (negative sizes fail).
CByteWriter Field(unsigned char* buffer, int room) {
    CByteWriter out(buffer, room > 0 ? static_cast<std::size_t>(room) : 0);
    if (room < 0) out.Fail();
    return out;
}

// The fixed-size messages the server writes for each connection every frame, written straight
// into a room that holds them: the bytes CByteWriter gives (little-endian, floats by their
// bits, U8 and U16 cut to their low bits). A short room or a missing array goes the general
// way, which fails it as before.
class CFlat {
public:
    // Keeps no end pointer and checks no bounds: the caller compares the room with the full
    // message size first.
    explicit CFlat(unsigned char* buffer) : at(buffer) {}
    CFlat& U8(unsigned int v) {
        *at++ = static_cast<unsigned char>(v);
        return *this;
    }
    CFlat& U16(unsigned int v) {
        // Bits above the sixteenth are dropped: 0x12345 goes out as 45 23.
        at[0] = static_cast<unsigned char>(v);
        at[1] = static_cast<unsigned char>(v >> 8);
        at += 2;
        return *this;
    }
    CFlat& I32(std::int32_t value) {
        // Shifting the unsigned form gives the two's complement bytes for negative values too: -2
        // goes out as FE FF FF FF.
        const auto v = static_cast<std::uint32_t>(value);
        for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(v >> (8 * i));
        at += 4;
        return *this;
    }
    CFlat& F32(float value) {
        std::int32_t bits;
        std::memcpy(&bits, &value, 4);
        // Copying the bits keeps the value exact: 1.0f is 0x3F800000 and goes out as 00 00 80 3F.
        return I32(bits);
    }
    CFlat& F32s(const float* values, int count) {
        for (int i = 0; i < count; ++i) F32(values[i]);
        return *this;
    }

private:
    unsigned char* at;
};

// PackHeader without the range check, for constant pairs in the fast paths: Header(2, 6) is 6 * 8
// + 2 = 50. A category above 7 would spill into the id.
unsigned char Header(int category, int id) { return static_cast<unsigned char>(id * 8 + category); }

// The reading side of CFlat, for the fixed-size state each player sends every frame: the values
// CByteReader gives (little-endian, floats by their bits), read from bytes known to be there.
class CFlatIn {
public:
    // Like CFlat it checks no bounds, and it does not look at the header either; the caller tests
    // both and passes the address of the first field.
    explicit CFlatIn(const unsigned char* buffer) : at(buffer) {}
    CFlatIn& F32(float* out) {
        // Each byte is widened to 32 unsigned bits before its shift; as a plain int, a top byte of
        // 128 or more shifted by 24 would run into the sign bit.
        const std::uint32_t bits = static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
                                   (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
        std::memcpy(out, &bits, 4);
        at += 4;
        return *this;
    }
    CFlatIn& F32s(float* out, int count) {
        for (int i = 0; i < count; ++i) F32(&out[i]);
        return *this;
    }
    CFlatIn& U16(int* out) {
        *out = at[0] | (at[1] << 8);
        // The result is 0..65535 and never negative, so a 16-bit value written from -1 comes back
        // as 65535.
        at += 2;
        return *this;
    }

private:
    const unsigned char* at;
};

CByteReader Field(const unsigned char* buffer, int length) {
    CByteReader in(buffer, length > 0 ? static_cast<std::size_t>(length) : 0);
    // A null buffer fails even with length 0, so the field readers need no null test of their own.
    if (!buffer || length < 0) in.Fail();
    return in;
}

void PutItems(CByteWriter& out, const CNetProtocol::ItemNames& names, const CNetProtocol::ItemLengths& lengths,
              const CNetProtocol::ItemStates& states) {
    // The count and each length travel in one byte: a list they cannot describe is refused
    // rather than sent with a length that disagrees with the bytes.
    const std::size_t count = names.size();
    // The three lists run in parallel, index i describing one item in each, so they must have
    // equal sizes before the loop indexes them together.
    if (count > CNetProtocol::MAX_ITEMS || lengths.size() != count || states.size() != count) {
        out.Fail();
        return;
    }
    out.U8(static_cast<unsigned int>(count));
    for (std::size_t i = 0; i < count && !out.Failed(); ++i) {
        const unsigned int n = lengths[i];
        // A length without bytes behind it is refused as well; a null state is accepted only with
        // length 0.
        if (n > 255 || (n > 0 && !states[i])) {
            out.Fail();
            return;
        }
        // One item is its name, one length byte, then that many state bytes, so an item without
        // state ends after a zero byte.
        out.String8(names[i].c_str()).U8(n);
        if (n > 0) out.Bytes(states[i], n);
    }
}

// On failure the states read so far are freed and the lists are empty.
void GetItems(CByteReader& in, CNetProtocol::ItemNames& names, CNetProtocol::ItemLengths& lengths,
              CNetProtocol::ItemStates& states) {
    // Clearing does not free what old entries in states point to; a caller that reuses its lists
    // calls FreeItemStates first.
    names.clear();
    lengths.clear();
    states.clear();
    const int count = in.U8();
    char name[256];
    for (int i = 0; i < count && !in.Failed(); ++i) {
        int size = 0;
        in.String8(name).U8(&size);
        // Take gives a pointer into the message itself, which is why the state is copied below and
        // why the failure test comes before any use of the pointer.
        const unsigned char* bytes = in.Take(static_cast<std::size_t>(size));
        if (in.Failed()) break;
        // An item of size 0 keeps this null pointer, and still gets its entry, so that the three
        // lists stay in step.
        void* state = nullptr;
        if (size > 0) {
            state = FastAlloc(static_cast<std::size_t>(size));
            if (!state) {
                // Running out of memory is reported like a malformed message: the reader fails and
                // the cleanup after the loop drops the list.
                in.Fail();
                break;
            }
            std::memcpy(state, bytes, static_cast<std::size_t>(size));
        }
        // The lists grow only after the whole item was read and copied, so each state allocated so
        // far is in states when the cleanup runs.
        names.emplace_back(name);
        lengths.push_back(static_cast<unsigned int>(size));
        states.push_back(state);
    }
    if (in.Failed()) {
        CNetProtocol::FreeItemStates(states);
        names.clear();
        lengths.clear();
    }
}

// Rounds to the nearest integer, halves to even (the processor's default mode).
int NearestInt(float v) { return static_cast<int>(std::nearbyint(v)); }

}   // namespace

// ---- Header ---------------------------------------------------------------------------

int CNetProtocol::PackHeader(int category, int id, unsigned char* out) {
    // The ranges are what three and five bits can hold. A null out turns the call into a mere
    // check of the pair.
    if (category < 0 || category > 7 || id < 0 || id > 31) return 0;
    // For example (2, 12) gives 12 * 8 + 2 = 98, and UnpackHeader gets back 98 & 7 = 2 and 98 >> 3
    // = 12.
    if (out) *out = static_cast<unsigned char>(id * 8 + category);
    return 1;
}

// Each of the 256 byte values splits into some valid pair, so this cannot fail; whether the pair
// names a known message is left to the caller. Either output may be null.
int CNetProtocol::UnpackHeader(unsigned char byte, int* category, int* id) {
    if (category) *category = byte & 7;
    if (id) *id = byte >> 3;
    return 1;
}

int CNetProtocol::WriteHeader(int category, int id, unsigned char* buffer, int room) {
    // A message without fields is just its header, so the range and room checks come from Message.
    return Message(category, id, buffer, room).Result();
}

int CNetProtocol::ReadHeader(const unsigned char* buffer, int length, int* category, int* id) {
    CByteReader in = Field(buffer, length);
    const unsigned char byte = in.U8();
    if (in.Failed()) return -1;
    // Here the 1 from UnpackHeader doubles as the number of bytes used, in line with the other
    // readers. The header is not consumed for the caller: the Read functions for whole messages
    // expect it at the front of their buffer again.
    return UnpackHeader(byte, category, id);
}

// ---- Fields ---------------------------------------------------------------------------

int CNetProtocol::WriteByte(int value, unsigned char* buffer, int room) {
    // The value is cut to its low byte rather than refused: 300 goes out as 300 - 256 = 44.
    return Field(buffer, room).U8(static_cast<unsigned int>(value)).Result();
}

int CNetProtocol::WriteShort(int value, unsigned char* buffer, int room) {
    // Cut to the low 16 bits, so 70000 goes out as 70000 - 65536 = 4464.
    return Field(buffer, room).U16(static_cast<unsigned int>(value)).Result();
}

int CNetProtocol::WriteLong(int value, unsigned char* buffer, int room) {
    return Field(buffer, room).I32(value).Result();
}

int CNetProtocol::WriteFloat(float value, unsigned char* buffer, int room) {
    return Field(buffer, room).F32(value).Result();
}

int CNetProtocol::WriteVector(const float value[3], unsigned char* buffer, int room) {
    return Field(buffer, room).F32s(value, 3).Result();
}

int CNetProtocol::WriteString(const char* text, unsigned char* buffer, int room) {
    return Field(buffer, room).String8(text).Result();
}

int CNetProtocol::WriteData(const void* data, int n, unsigned char* buffer, int room) {
    // Tested before the cast, which would make a huge count of a negative n.
    if (n < 0) return -1;
    return Field(buffer, room).Bytes(data, static_cast<std::size_t>(n)).Result();
}

int CNetProtocol::ReadByte(const unsigned char* buffer, int length, int* value) {
    return Field(buffer, length).U8(value).Result();
}

int CNetProtocol::ReadShort(const unsigned char* buffer, int length, int* value) {
    return Field(buffer, length).U16(value).Result();
}

int CNetProtocol::ReadLong(const unsigned char* buffer, int length, int* value) {
    return Field(buffer, length).I32(value).Result();
}

int CNetProtocol::ReadFloat(const unsigned char* buffer, int length, float* value) {
    return Field(buffer, length).F32(value).Result();
}

int CNetProtocol::ReadVector(const unsigned char* buffer, int length, float value[3]) {
    return Field(buffer, length).F32s(value, 3).Result();
}

int CNetProtocol::ReadString(const unsigned char* buffer, int length, char text[256]) {
    return Field(buffer, length).String8(text).Result();
}

int CNetProtocol::ReadData(const unsigned char* buffer, int length, void* data, int n) {
    // n is the number of bytes the caller expects, not one found in the buffer: no length is sent
    // with raw data, so both sides must agree on it beforehand.
    if (n < 0) return -1;
    return Field(buffer, length).Bytes(data, static_cast<std::size_t>(n)).Result();
}

// ---- Item-state list --------------------------------------------------------------------

int CNetProtocol::WriteItemStates(const ItemNames& names, const ItemLengths& lengths, const ItemStates& states,
                                  unsigned char* buffer, int room) {
    // This is the bare list without a header, in the same layout that the spawn and join messages
    // embed.
    CByteWriter out = Field(buffer, room);
    PutItems(out, names, lengths, states);
    return out.Result();
}

int CNetProtocol::ReadItemStates(const unsigned char* buffer, int length, ItemNames& names, ItemLengths& lengths,
                                 ItemStates& states) {
    CByteReader in = Field(buffer, length);
    // After a negative result the lists are empty and there is nothing to free; after success the
    // states are the caller's.
    GetItems(in, names, lengths, states);
    return in.Result();
}

void CNetProtocol::FreeItemStates(ItemStates& states) {
    // Fits states from GetItems, which come from FastAlloc. Emptying the list afterwards keeps a
    // second call from freeing them again.
    for (void* state : states) FastFree(state);
    states.clear();
}

// ---- Hunt session -------------------------------------------------------------------------

int CNetProtocol::WriteLevelStart(const char* level, float viewDistance, float treeDensity, float timeScale,
                                  int firstHour, int gameType, int timeLimit, unsigned char* buffer, int room) {
    // The hour and the game type are cut to one byte each, while the time limit keeps all 32 bits
    // and its sign.
    return Message(0, 1, buffer, room).String8(level).F32(viewDistance).F32(treeDensity).F32(timeScale)
        .U8(firstHour).U8(gameType).I32(timeLimit).Result();
}

int CNetProtocol::ReadLevelStart(const unsigned char* buffer, int length, char level[256], float* viewDistance,
                                 float* treeDensity, float* timeScale, int* firstHour, int* gameType,
                                 int* timeLimit) {
    // The outputs count only when the result is not negative, since a message cut short fails
    // somewhere along the chain.
    return Message(buffer, length, 0, 1)
        .String8(level).F32(viewDistance).F32(treeDensity).F32(timeScale)
        .U8(firstHour).U8(gameType).I32(timeLimit).Result();
}

int CNetProtocol::WriteWindState(const float wind[7], unsigned char* buffer, int room) {
    // The loop below reads the array directly, so a null one has to be refused before it.
    if (!wind) return -1;
    CByteWriter out = Message(0, 2, buffer, room);
    for (int i = 0; i < 7; ++i) out.F32(wind[i]);
    return out.Result();
}

int CNetProtocol::ReadWindState(const unsigned char* buffer, int length, float wind[7]) {
    CByteReader in = Message(buffer, length, 0, 2);
    // Takes the values when the caller passes no array; the message is still read to its end, so
    // its header and length are checked either way.
    float scratch = 0.0f;
    for (int i = 0; i < 7; ++i) in.F32(wind ? &wind[i] : &scratch);
    return in.Result();
}

// Taking 0.4999 off before rounding comes close to cutting the fraction: 12.9 becomes
// nearest(12.4001) = 12, and 0.2 becomes nearest(-0.2999) = 0. A second that is not finite is sent
// as 0, because its conversion to int would be undefined.
int CNetProtocol::WriteTimeOfDay(int hour, int minute, float second, unsigned char* buffer, int room) {
    // nearest(59.99995 - 0.4999) is 60, which the receiving clock refuses: keep 0..59.
    int s = std::isfinite(second) ? NearestInt(second - 0.4999f) : 0;
    // A negative second ends here: -3 rounds to -3 and is sent as 0 instead of as the low byte
    // 253.
    if (s < 0) s = 0;
    if (s > 59) s = 59;
    return Message(0, 3, buffer, room).U8(hour).U8(minute).U8(s).Result();
}

int CNetProtocol::ReadTimeOfDay(const unsigned char* buffer, int length, int* hour, int* minute, float* second) {
    int s = 0;
    const int used = Message(buffer, length, 0, 3).U8(hour).U8(minute).U8(&s).Result();
    // The second travels as a whole number in one byte. The caller's float is written only when
    // the complete message was read, and may be null.
    if (used >= 0 && second) *second = static_cast<float>(s);
    return used;
}

int CNetProtocol::WriteMatchResults(const std::vector<CPlayerResult>& results, unsigned char* buffer, int room) {
    if (results.size() > 255) return -1;   // the count is one byte
    CByteWriter out = Message(0, 4, buffer, room);
    out.U8(static_cast<unsigned int>(results.size()));
    // Two strings make each entry vary in size, so a reader finds the next player only by reading
    // all eight fields of this one.
    for (const CPlayerResult& r : results)
        out.I32(r.id).String8(r.name.c_str()).I32(r.trophies).String8(r.bestTrophy.c_str())
            .U8(r.gender).F32(r.weight).I32(r.totalPoints).I32(r.bestTrophyPoints);
    return out.Result();
}

int CNetProtocol::ReadMatchResults(const unsigned char* buffer, int length, std::vector<CPlayerResult>& results) {
    // Done before the header is checked, so results of an earlier message never survive a failed
    // read.
    results.clear();
    int count = 0;
    CByteReader in = Message(buffer, length, 0, 4);
    in.U8(&count);
    char name[256], species[256];
    // The count comes from the message and may promise more than it holds; testing the reader each
    // time ends the loop at the first entry that is cut short.
    for (int i = 0; i < count && in.Result() >= 0; ++i) {
        CPlayerResult r;
        in.I32(&r.id).String8(name).I32(&r.trophies).String8(species).U8(&r.gender).F32(&r.weight)
            .I32(&r.totalPoints).I32(&r.bestTrophyPoints);
        // Leaves before name and species are used, as a failed read may not have filled them.
        if (in.Result() < 0) break;
        r.name = name;
        r.bestTrophy = species;
        results.push_back(std::move(r));
    }
    // All or nothing: a message that announces 5 players but ends within the fourth gives an empty
    // list and a negative result, not three players.
    if (in.Result() < 0) results.clear();
    return in.Result();
}

int CNetProtocol::WriteWelcome(const char* motd, unsigned char* buffer, int room) {
    return Message(0, 5, buffer, room).String8(motd).Result();
}

int CNetProtocol::ReadWelcome(const unsigned char* buffer, int length, char motd[256]) {
    return Message(buffer, length, 0, 5).String8(motd).Result();
}

int CNetProtocol::WriteMatchTime(float seconds, unsigned char* buffer, int room) {
    return Message(0, 6, buffer, room).F32(seconds).Result();
}

int CNetProtocol::ReadMatchTime(const unsigned char* buffer, int length, float* seconds) {
    return Message(buffer, length, 0, 6).F32(seconds).Result();
}

int CNetProtocol::WriteRefused(unsigned char* buffer, int room) {
    // The header says everything: the whole message is the byte 7 * 8 + 0 = 56.
    return Message(0, 7, buffer, room).Result();
}

int CNetProtocol::ReadRefused(const unsigned char* buffer, int length) {
    // With no fields to read, this is purely a test that the first byte carries category 0 and id
    // 7.
    return Message(buffer, length, 0, 7).Result();
}

int CNetProtocol::WriteVoteState(const char* caller, const char* question, int required, int yes, int no,
                                 float secondsLeft, unsigned char* buffer, int room) {
    // The three vote counts are one byte each, so they arrive intact only within 0..255.
    return Message(0, 8, buffer, room).String8(caller).String8(question).U8(required).U8(yes).U8(no).F32(secondsLeft).Result();
}

int CNetProtocol::ReadVoteState(const unsigned char* buffer, int length, char caller[256], char question[256],
                                int* required, int* yes, int* no, float* secondsLeft) {
    return Message(buffer, length, 0, 8)
        .String8(caller).String8(question).U8(required).U8(yes).U8(no).F32(secondsLeft).Result();
}

int CNetProtocol::WriteReady(unsigned char* buffer, int room) {
    // Again a single byte, 9 * 8 + 0 = 72.
    return Message(0, 9, buffer, room).Result();
}

int CNetProtocol::ReadReady(const unsigned char* buffer, int length) {
    return Message(buffer, length, 0, 9).Result();
}

// ---- Animals -----------------------------------------------------------------------------

int CNetProtocol::WriteAnimalSpawn(int id, const char* profile, int gender, float size, unsigned char* buffer,
                                   int room) {
    // The id leads this and the other animal messages of category 1 as a full 32-bit value; the
    // name of the profile is sent here only.
    return Message(1, 1, buffer, room).I32(id).String8(profile).U8(gender).F32(size).Result();
}

int CNetProtocol::ReadAnimalSpawn(const unsigned char* buffer, int length, int* id, char profile[256], int* gender,
                                  float* size) {
    return Message(buffer, length, 1, 1).I32(id).String8(profile).U8(gender).F32(size).Result();
}

int CNetProtocol::WriteAnimalRemove(int id, unsigned char* buffer, int room) {
    return Message(1, 2, buffer, room).I32(id).Result();
}

int CNetProtocol::ReadAnimalRemove(const unsigned char* buffer, int length, int* id) {
    return Message(buffer, length, 1, 2).I32(id).Result();
}

int CNetProtocol::WriteAnimalDeath(int id, int killer, int cause, float value, unsigned char* buffer, int room) {
    // Same layout as WriteAnimalWound, so the header alone tells them apart: 3 * 8 + 1 = 25 for a
    // death, 4 * 8 + 1 = 33 for a wound.
    return Message(1, 3, buffer, room).I32(id).I32(killer).U8(cause).F32(value).Result();
}

int CNetProtocol::ReadAnimalDeath(const unsigned char* buffer, int length, int* id, int* killer, int* cause,
                                  float* value) {
    return Message(buffer, length, 1, 3).I32(id).I32(killer).U8(cause).F32(value).Result();
}

int CNetProtocol::WriteAnimalWound(int id, int hunter, int cause, float value, unsigned char* buffer, int room) {
    return Message(1, 4, buffer, room).I32(id).I32(hunter).U8(cause).F32(value).Result();
}

int CNetProtocol::ReadAnimalWound(const unsigned char* buffer, int length, int* id, int* hunter, int* cause,
                                  float* value) {
    // Reading a death message here fails on the id, although its remaining bytes would fit these
    // fields exactly.
    return Message(buffer, length, 1, 4).I32(id).I32(hunter).U8(cause).F32(value).Result();
}

int CNetProtocol::WriteAnimalState(int id, const float position[3], const float velocity[3], float yaw, float pitch,
                                   int action, unsigned char* buffer, int room) {
    // 38 bytes: header, id, two vectors of three floats, two angles and the action byte. The sum
    // must follow each change to the fields, because CFlat relies on it as its only bounds check.
    constexpr int SIZE = 1 + 4 + 12 + 12 + 4 + 4 + 1;
    if (buffer && room >= SIZE && position && velocity) {
        CFlat(buffer).U8(Header(1, 5)).I32(id).F32s(position, 3).F32s(velocity, 3).F32(yaw).F32(pitch).U8(action);
        return SIZE;
    }
    // Must name the same fields as the CFlat chain above; otherwise the bytes sent would depend on
    // which path ran.
    return Message(1, 5, buffer, room).I32(id).F32s(position, 3).F32s(velocity, 3).F32(yaw).F32(pitch).U8(action).Result();
}

int CNetProtocol::ReadAnimalState(const unsigned char* buffer, int length, int* id, float position[3],
                                  float velocity[3], float* yaw, float* pitch, int* action) {
    // The reader checks each step and has no shortcut; it accepts the output of either writer path
    // because both give the same bytes.
    return Message(buffer, length, 1, 5)
        .I32(id).F32s(position, 3).F32s(velocity, 3).F32(yaw).F32(pitch).U8(action).Result();
}

int CNetProtocol::WriteAnimalLookAt(int id, const float point[3], float duration, unsigned char* buffer, int room) {
    // The point is sent as absolute float values without rounding, followed by the duration as a
    // float.
    return Message(1, 6, buffer, room).I32(id).F32s(point, 3).F32(duration).Result();
}

int CNetProtocol::ReadAnimalLookAt(const unsigned char* buffer, int length, int* id, float point[3],
                                   float* duration) {
    return Message(buffer, length, 1, 6).I32(id).F32s(point, 3).F32(duration).Result();
}

int CNetProtocol::WriteAnimalLookAround(int id, unsigned char* buffer, int room) {
    // Five bytes in all: the header 7 * 8 + 1 = 57 and the id. WriteAnimalDroppings differs from
    // it only in the header, 65.
    return Message(1, 7, buffer, room).I32(id).Result();
}

int CNetProtocol::ReadAnimalLookAround(const unsigned char* buffer, int length, int* id) {
    return Message(buffer, length, 1, 7).I32(id).Result();
}

int CNetProtocol::WriteAnimalDroppings(int id, unsigned char* buffer, int room) {
    return Message(1, 8, buffer, room).I32(id).Result();
}

int CNetProtocol::ReadAnimalDroppings(const unsigned char* buffer, int length, int* id) {
    return Message(buffer, length, 1, 8).I32(id).Result();
}

int CNetProtocol::WriteAnimalSound(int id, int sound, unsigned char* buffer, int room) {
    // The sound number is cut to one byte, so numbers above 255 would arrive as another one.
    return Message(1, 9, buffer, room).I32(id).U8(sound).Result();
}

int CNetProtocol::ReadAnimalSound(const unsigned char* buffer, int length, int* id, int* sound) {
    return Message(buffer, length, 1, 9).I32(id).U8(sound).Result();
}

// ---- Hunters -----------------------------------------------------------------------------

int CNetProtocol::WriteHunterSpawn(int id, const char* name, const char* firstName, const ItemNames& names,
                                   const ItemLengths& lengths, const ItemStates& states, unsigned char* buffer,
                                   int room) {
    CByteWriter out = Message(2, 1, buffer, room);
    out.I32(id).String8(name).String8(firstName);
    // A list that PutItems refuses fails the whole message, so the strings already written do not
    // count and the result is negative.
    PutItems(out, names, lengths, states);
    return out.Result();
}

int CNetProtocol::ReadHunterSpawn(const unsigned char* buffer, int length, int* id, char name[256],
                                  char firstName[256], ItemNames& names, ItemLengths& lengths, ItemStates& states) {
    CByteReader in = Message(buffer, length, 2, 1);
    in.I32(id).String8(name).String8(firstName);
    // Runs even if the strings failed: it clears the lists first and then reads nothing. The list
    // is the last field, so nothing can fail after it and leave states behind, unlike in
    // ReadJoinRequest.
    GetItems(in, names, lengths, states);
    return in.Result();
}

int CNetProtocol::WriteHunterRemove(int id, unsigned char* buffer, int room) {
    return Message(2, 2, buffer, room).I32(id).Result();
}

int CNetProtocol::ReadHunterRemove(const unsigned char* buffer, int length, int* id) {
    return Message(buffer, length, 2, 2).I32(id).Result();
}

int CNetProtocol::WriteKnockOut(int id, unsigned char* buffer, int room) {
    // Carries the hunter id alone, five bytes with the header 3 * 8 + 2 = 26.
    return Message(2, 3, buffer, room).I32(id).Result();
}

int CNetProtocol::ReadKnockOut(const unsigned char* buffer, int length, int* id) {
    return Message(buffer, length, 2, 3).I32(id).Result();
}

int CNetProtocol::WriteHunterItemUse(int id, int item, const float position[3], float yaw, float pitch,
                                     const float viewPosition[3], const float viewDirection[3],
                                     unsigned char* buffer, int room) {
    // 50 bytes: header, id, item byte, position, two angles, then view position and view
    // direction. It has to match the CFlat chain below field by field.
    constexpr int SIZE = 1 + 4 + 1 + 12 + 4 + 4 + 12 + 12;
    // The three arrays are tested along with the room because CFlat reads them without looking; if
    // one is missing, the general path decides the result.
    if (buffer && room >= SIZE && position && viewPosition && viewDirection) {
        CFlat(buffer).U8(Header(2, 4)).I32(id).U8(item).F32s(position, 3).F32(yaw).F32(pitch).F32s(viewPosition, 3)
            .F32s(viewDirection, 3);
        return SIZE;
    }
    return Message(2, 4, buffer, room).I32(id).U8(item).F32s(position, 3).F32(yaw).F32(pitch).F32s(viewPosition, 3)
        .F32s(viewDirection, 3).Result();
}

int CNetProtocol::ReadHunterItemUse(const unsigned char* buffer, int length, int* id, int* item, float position[3],
                                    float* yaw, float* pitch, float viewPosition[3], float viewDirection[3]) {
    // The order is position, yaw, pitch, then the two view vectors. Swapping the view vectors
    // would go unnoticed, as both are three floats.
    return Message(buffer, length, 2, 4)
        .I32(id).U8(item).F32s(position, 3).F32(yaw).F32(pitch).F32s(viewPosition, 3).F32s(viewDirection, 3)
        .Result();
}

int CNetProtocol::WriteHunterAction(int id, int action, int param, const float position[3], float yaw, float pitch,
                                    unsigned char* buffer, int room) {
    // The action is one byte but its parameter keeps 32 bits, so a negative parameter survives the
    // trip.
    return Message(2, 5, buffer, room).I32(id).U8(action).I32(param).F32s(position, 3).F32(yaw).F32(pitch).Result();
}

int CNetProtocol::ReadHunterAction(const unsigned char* buffer, int length, int* id, int* action, int* param,
                                   float position[3], float* yaw, float* pitch) {
    return Message(buffer, length, 2, 5)
        .I32(id).U8(action).I32(param).F32s(position, 3).F32(yaw).F32(pitch).Result();
}

int CNetProtocol::WriteHunterState(int id, const float position[3], const float velocity[3], float yaw,
                                   float pitch, int moveFlags, unsigned char* buffer, int room) {
    // 39 bytes, one more than the animal state, because moveFlags takes two bytes where the action
    // takes one.
    constexpr int SIZE = 1 + 4 + 12 + 12 + 4 + 4 + 2;
    if (buffer && room >= SIZE && position && velocity) {
        // Flags above bit 15 are lost in the U16, here as in the general path.
        CFlat(buffer).U8(Header(2, 6)).I32(id).F32s(position, 3).F32s(velocity, 3).F32(yaw).F32(pitch).U16(moveFlags);
        return SIZE;
    }
    return Message(2, 6, buffer, room).I32(id).F32s(position, 3).F32s(velocity, 3).F32(yaw).F32(pitch).U16(moveFlags).Result();
}

int CNetProtocol::ReadHunterState(const unsigned char* buffer, int length, int* id, float position[3],
                                  float velocity[3], float* yaw, float* pitch, int* moveFlags) {
    // moveFlags comes back as 0..65535, with the bits above 15 zero.
    return Message(buffer, length, 2, 6)
        .I32(id).F32s(position, 3).F32s(velocity, 3).F32(yaw).F32(pitch).U16(moveFlags).Result();
}

int CNetProtocol::WriteHunterSelectItem(int id, int item, unsigned char* buffer, int room) {
    return Message(2, 7, buffer, room).I32(id).U8(item).Result();
}

int CNetProtocol::ReadHunterSelectItem(const unsigned char* buffer, int length, int* id, int* item) {
    return Message(buffer, length, 2, 7).I32(id).U8(item).Result();
}

int CNetProtocol::WriteJoinRequest(const char* name, const char* firstName, const ItemNames& names,
                                   const ItemLengths& lengths, const ItemStates& states,
                                   const unsigned char stats[STATS_BLOCK_SIZE], unsigned char* buffer, int room) {
    // Refused before anything is written, so the buffer stays as it was.
    if (!stats) return -1;
    CByteWriter out = Message(2, 8, buffer, room);
    out.String8(name).String8(firstName);
    PutItems(out, names, lengths, states);
    // The block has no length in front of it: both sides rely on STATS_BLOCK_SIZE, and a change of
    // that constant changes the message.
    return out.Bytes(stats, STATS_BLOCK_SIZE).Result();
}

int CNetProtocol::ReadJoinRequest(const unsigned char* buffer, int length, char name[256], char firstName[256],
                                  ItemNames& names, ItemLengths& lengths, ItemStates& states,
                                  unsigned char stats[STATS_BLOCK_SIZE]) {
    CByteReader in = Message(buffer, length, 2, 8);
    in.String8(name).String8(firstName);
    GetItems(in, names, lengths, states);
    // The reader remembers an earlier failure, so this one result covers the strings, the list and
    // the block. If the list itself failed, GetItems has already emptied it and the cleanup below
    // finds nothing to free.
    const int used = in.Bytes(stats, STATS_BLOCK_SIZE).Result();
    if (used < 0) {
        // The states of a complete list are the reader's to free when the block is cut short.
        FreeItemStates(states);
        names.clear();
        lengths.clear();
    }
    return used;
}

int CNetProtocol::WriteItemUseRequest(int item, const float position[3], float yaw, float pitch,
                                      const float viewPosition[3], const float viewDirection[3],
                                      unsigned char* buffer, int room) {
    // Same fields in the same order as WriteHunterItemUse but without the hunter id, so the two
    // are not interchangeable despite their likeness.
    return Message(2, 9, buffer, room).U8(item).F32s(position, 3).F32(yaw).F32(pitch).F32s(viewPosition, 3)
        .F32s(viewDirection, 3).Result();
}

int CNetProtocol::ReadItemUseRequest(const unsigned char* buffer, int length, int* item, float position[3],
                                     float* yaw, float* pitch, float viewPosition[3], float viewDirection[3]) {
    return Message(buffer, length, 2, 9)
        .U8(item).F32s(position, 3).F32(yaw).F32(pitch).F32s(viewPosition, 3).F32s(viewDirection, 3).Result();
}

int CNetProtocol::WriteActionRequest(int action, int param, const float position[3], float yaw, float pitch,
                                     unsigned char* buffer, int room) {
    // The counterpart of WriteHunterAction without the hunter id in front; action, parameter,
    // position and angles follow in the same order.
    return Message(2, 10, buffer, room).U8(action).I32(param).F32s(position, 3).F32(yaw).F32(pitch).Result();
}

int CNetProtocol::ReadActionRequest(const unsigned char* buffer, int length, int* action, int* param,
                                    float position[3], float* yaw, float* pitch) {
    return Message(buffer, length, 2, 10).U8(action).I32(param).F32s(position, 3).F32(yaw).F32(pitch)
        .Result();
}

int CNetProtocol::WriteAnimalHit(int animal, int area, float damage, float distance, unsigned char* buffer,
                                 int room) {
    // Although it belongs to category 2, the id it carries is the animal's. The area is one byte;
    // damage and distance are floats.
    return Message(2, 11, buffer, room).I32(animal).U8(area).F32(damage).F32(distance).Result();
}

int CNetProtocol::ReadAnimalHit(const unsigned char* buffer, int length, int* animal, int* area, float* damage,
                                float* distance) {
    return Message(buffer, length, 2, 11).I32(animal).U8(area).F32(damage).F32(distance).Result();
}

int CNetProtocol::WriteOwnHunterState(const float position[3], const float velocity[3], float yaw, float pitch,
                                      int moveFlags, unsigned char* buffer, int room) {
    // This is WriteHunterState without the id: 35 bytes, all written by the checked path, which
    // gives the layout the shortcut in ReadOwnHunterState expects.
    return Message(2, 12, buffer, room).F32s(position, 3).F32s(velocity, 3).F32(yaw).F32(pitch).U16(moveFlags).Result();
}

int CNetProtocol::ReadOwnHunterState(const unsigned char* buffer, int length, float position[3], float velocity[3],
                                     float* yaw, float* pitch, int* moveFlags) {
    // 35 bytes: header, position, velocity, two angles and two bytes of flags. The shortcut reads
    // exactly this many without further checks.
    constexpr int SIZE = 1 + 12 + 12 + 4 + 4 + 2;
    // The shortcut needs the full length, the header 12 * 8 + 2 = 98 and each output present;
    // whatever misses one of these goes to the general reader. Bytes beyond the 35 are left alone
    // and not counted in the result.
    if (buffer && length >= SIZE && buffer[0] == Header(2, 12) && position && velocity && yaw &&
        pitch && moveFlags) {
        // Starts one byte in, as the header was compared above.
        CFlatIn(buffer + 1).F32s(position, 3).F32s(velocity, 3).F32(yaw).F32(pitch).U16(moveFlags);
        return SIZE;
    }
    return Message(buffer, length, 2, 12)
        .F32s(position, 3).F32s(velocity, 3).F32(yaw).F32(pitch).U16(moveFlags).Result();
}

int CNetProtocol::WriteSelectItemRequest(int item, unsigned char* buffer, int room) {
    // Two bytes in all: the header 13 * 8 + 2 = 106 and the item number, cut to one byte.
    return Message(2, 13, buffer, room).U8(item).Result();
}

int CNetProtocol::ReadSelectItemRequest(const unsigned char* buffer, int length, int* item) {
    return Message(buffer, length, 2, 13).U8(item).Result();
}

// ---- Chat ----------------------------------------------------------------------------------

int CNetProtocol::WriteChatLine(const char* text, int flag, unsigned char* buffer, int room) {
    // Reduced to 0 or 1 before the cut to one byte; a flag of 256 would otherwise arrive as 0.
    return Message(3, 1, buffer, room).String8(text).U8(flag ? 1 : 0).Result();
}

int CNetProtocol::ReadChatLine(const unsigned char* buffer, int length, char text[256], int* flag) {
    // The flag is handed over as the byte received, so test it for nonzero rather than for 1.
    return Message(buffer, length, 3, 1).String8(text).U8(flag).Result();
}

int CNetProtocol::WriteChatText(const char* text, unsigned char* buffer, int room) {
    // Text without a flag, told from a chat line by its header: 2 * 8 + 3 = 19 against 1 * 8 + 3 =
    // 11.
    return Message(3, 2, buffer, room).String8(text).Result();
}

int CNetProtocol::ReadChatText(const unsigned char* buffer, int length, char text[256]) {
    // A chat line passed here is refused on its id, so its flag byte is never silently dropped.
    return Message(buffer, length, 3, 2).String8(text).Result();
}
