#include "net/NetProtocol.h"
#include <cmath>
#include <cstring>
#include "engine/Memory.h"
#include "engine/net/LittleEndian.h"

namespace {

// Writes fields one after the other; the first failure sticks and the result is -1.
class CWriteCursor {
public:
    CWriteCursor(unsigned char* buffer, int room) : buffer(buffer), room(buffer ? room : -1) {}

    CWriteCursor& Header(int category, int id) { return Step(CNetProtocol::WriteHeader(category, id, At(), Left())); }
    CWriteCursor& Byte(int v) { return Step(failed ? -1 : CNetProtocol::WriteByte(v, At(), Left())); }
    CWriteCursor& Short(int v) { return Step(failed ? -1 : CNetProtocol::WriteShort(v, At(), Left())); }
    CWriteCursor& Long(int v) { return Step(failed ? -1 : CNetProtocol::WriteLong(v, At(), Left())); }
    CWriteCursor& Float(float v) { return Step(failed ? -1 : CNetProtocol::WriteFloat(v, At(), Left())); }
    CWriteCursor& Vector(const float* v) { return Step(failed ? -1 : CNetProtocol::WriteVector(v, At(), Left())); }
    CWriteCursor& String(const char* s) { return Step(failed ? -1 : CNetProtocol::WriteString(s, At(), Left())); }
    CWriteCursor& Data(const void* d, int n) { return Step(failed ? -1 : CNetProtocol::WriteData(d, n, At(), Left())); }
    CWriteCursor& Items(const CNetProtocol::ItemNames& names, const CNetProtocol::ItemLengths& lengths,
                        const CNetProtocol::ItemStates& states) {
        return Step(failed ? -1 : CNetProtocol::WriteItemStates(names, lengths, states, At(), Left()));
    }
    int Result() const { return failed ? -1 : used; }

private:
    unsigned char* At() const { return buffer ? buffer + used : nullptr; }
    int Left() const { return room - used; }
    CWriteCursor& Step(int n) {
        if (failed || n < 0) failed = 1;
        else used += n;
        return *this;
    }

    unsigned char* buffer;
    int room;
    int used = 0;
    int failed = 0;
};

// Reads fields one after the other; the first failure sticks and the result is -1.
class CReadCursor {
public:
    CReadCursor(const unsigned char* buffer, int length, int category, int id)
        : buffer(buffer), length(buffer ? length : -1) {
        int c = 0, i = 0;
        if (CNetProtocol::ReadHeader(buffer, this->length, &c, &i) < 0 || c != category || i != id) failed = 1;
        else used = 1;
    }

    CReadCursor& Byte(int* v) { return Step(failed ? -1 : CNetProtocol::ReadByte(At(), Left(), v)); }
    CReadCursor& Short(int* v) { return Step(failed ? -1 : CNetProtocol::ReadShort(At(), Left(), v)); }
    CReadCursor& Long(int* v) { return Step(failed ? -1 : CNetProtocol::ReadLong(At(), Left(), v)); }
    CReadCursor& Float(float* v) { return Step(failed ? -1 : CNetProtocol::ReadFloat(At(), Left(), v)); }
    CReadCursor& Vector(float* v) { return Step(failed ? -1 : CNetProtocol::ReadVector(At(), Left(), v)); }
    CReadCursor& String(char* s) { return Step(failed ? -1 : CNetProtocol::ReadString(At(), Left(), s)); }
    CReadCursor& Data(void* d, int n) { return Step(failed ? -1 : CNetProtocol::ReadData(At(), Left(), d, n)); }
    CReadCursor& Items(CNetProtocol::ItemNames& names, CNetProtocol::ItemLengths& lengths,
                       CNetProtocol::ItemStates& states) {
        return Step(failed ? -1 : CNetProtocol::ReadItemStates(At(), Left(), names, lengths, states));
    }
    int Result() const { return failed ? -1 : used; }

private:
    const unsigned char* At() const { return buffer + used; }
    int Left() const { return length - used; }
    CReadCursor& Step(int n) {
        if (failed || n < 0) failed = 1;
        else used += n;
        return *this;
    }

    const unsigned char* buffer;
    int length;
    int used = 0;
    int failed = 0;
};

// Rounds to the nearest integer, halves to even (the processor's default mode).
int NearestInt(float v) { return static_cast<int>(std::nearbyint(v)); }

}   // namespace

// ---- Header ---------------------------------------------------------------------------

int CNetProtocol::PackHeader(int category, int id, unsigned char* out) {
    if (category < 0 || category > 7 || id < 0 || id > 31) return 0;
    if (out) *out = static_cast<unsigned char>(id * 8 + category);
    return 1;
}

int CNetProtocol::UnpackHeader(unsigned char byte, int* category, int* id) {
    if (category) *category = byte & 7;
    if (id) *id = byte >> 3;
    return 1;
}

int CNetProtocol::WriteHeader(int category, int id, unsigned char* buffer, int room) {
    unsigned char byte = 0;
    if (!PackHeader(category, id, &byte) || !buffer || room < 1) return -1;
    buffer[0] = byte;
    return 1;
}

int CNetProtocol::ReadHeader(const unsigned char* buffer, int length, int* category, int* id) {
    if (!buffer || length < 1) return -1;
    return UnpackHeader(buffer[0], category, id);
}

// ---- Fields ---------------------------------------------------------------------------

int CNetProtocol::WriteByte(int value, unsigned char* buffer, int room) {
    if (!buffer || room < 1) return -1;
    buffer[0] = static_cast<unsigned char>(value);
    return 1;
}

int CNetProtocol::WriteShort(int value, unsigned char* buffer, int room) {
    if (!buffer || room < 2) return -1;
    PutU16(buffer, static_cast<std::uint32_t>(value));
    return 2;
}

int CNetProtocol::WriteLong(int value, unsigned char* buffer, int room) {
    if (!buffer || room < 4) return -1;
    PutU32(buffer, static_cast<std::uint32_t>(value));
    return 4;
}

int CNetProtocol::WriteFloat(float value, unsigned char* buffer, int room) {
    if (!buffer || room < 4) return -1;
    PutF32(buffer, value);
    return 4;
}

int CNetProtocol::WriteVector(const float value[3], unsigned char* buffer, int room) {
    if (!value || !buffer || room < 12) return -1;
    for (int i = 0; i < 3; ++i) PutF32(buffer + 4 * i, value[i]);
    return 12;
}

int CNetProtocol::WriteString(const char* text, unsigned char* buffer, int room) {
    if (!text || !buffer) return -1;
    const std::size_t n = strnlen(text, MAX_STRING + 1);
    if (n > MAX_STRING || room < 1 + static_cast<int>(n)) return -1;
    buffer[0] = static_cast<unsigned char>(n);
    std::memcpy(buffer + 1, text, n);
    return 1 + static_cast<int>(n);
}

int CNetProtocol::WriteData(const void* data, int n, unsigned char* buffer, int room) {
    if (n < 0 || !buffer || room < n || (n > 0 && !data)) return -1;
    if (n > 0) std::memcpy(buffer, data, static_cast<std::size_t>(n));
    return n;
}

int CNetProtocol::ReadByte(const unsigned char* buffer, int length, int* value) {
    if (!buffer || length < 1) return -1;
    if (value) *value = buffer[0];
    return 1;
}

int CNetProtocol::ReadShort(const unsigned char* buffer, int length, int* value) {
    if (!buffer || length < 2) return -1;
    if (value) *value = static_cast<int>(GetU16(buffer));
    return 2;
}

int CNetProtocol::ReadLong(const unsigned char* buffer, int length, int* value) {
    if (!buffer || length < 4) return -1;
    if (value) *value = static_cast<int>(GetU32(buffer));
    return 4;
}

int CNetProtocol::ReadFloat(const unsigned char* buffer, int length, float* value) {
    if (!buffer || length < 4) return -1;
    if (value) *value = GetF32(buffer);
    return 4;
}

int CNetProtocol::ReadVector(const unsigned char* buffer, int length, float value[3]) {
    if (!buffer || length < 12) return -1;
    if (value)
        for (int i = 0; i < 3; ++i) value[i] = GetF32(buffer + 4 * i);
    return 12;
}

int CNetProtocol::ReadString(const unsigned char* buffer, int length, char text[256]) {
    if (!buffer || length < 1) return -1;
    const int n = buffer[0];
    if (length < 1 + n) return -1;
    if (text) {
        std::memcpy(text, buffer + 1, static_cast<std::size_t>(n));
        text[n] = 0;
    }
    return 1 + n;
}

int CNetProtocol::ReadData(const unsigned char* buffer, int length, void* data, int n) {
    if (n < 0 || !buffer || length < n) return -1;
    if (data && n > 0) std::memcpy(data, buffer, static_cast<std::size_t>(n));
    return n;
}

// ---- Item-state list --------------------------------------------------------------------

int CNetProtocol::WriteItemStates(const ItemNames& names, const ItemLengths& lengths, const ItemStates& states,
                                  unsigned char* buffer, int room) {
    // The count and each length travel in one byte: a list they cannot describe is refused
    // rather than sent with a length that disagrees with the bytes.
    const std::size_t count = names.size();
    if (count > MAX_ITEMS || lengths.size() != count || states.size() != count) return -1;
    CWriteCursor out(buffer, room);
    out.Byte(static_cast<int>(count));
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned int n = lengths[i];
        if (n > 255 || (n > 0 && !states[i])) return -1;
        out.String(names[i].c_str()).Byte(static_cast<int>(n));
        if (n > 0) out.Data(states[i], static_cast<int>(n));
    }
    return out.Result();
}

int CNetProtocol::ReadItemStates(const unsigned char* buffer, int length, ItemNames& names, ItemLengths& lengths,
                                 ItemStates& states) {
    names.clear();
    lengths.clear();
    states.clear();
    auto fail = [&]() {
        FreeItemStates(states);
        names.clear();
        lengths.clear();
        return -1;
    };
    int count = 0;
    int used = ReadByte(buffer, length, &count);
    if (used < 0) return -1;
    char name[256];
    for (int i = 0; i < count; ++i) {
        int n = ReadString(buffer + used, length - used, name);
        if (n < 0) return fail();
        used += n;
        int size = 0;
        n = ReadByte(buffer + used, length - used, &size);
        if (n < 0) return fail();
        used += n;
        void* state = nullptr;
        if (size > 0) {
            if (length - used < size) return fail();
            state = FastAlloc(static_cast<std::size_t>(size));
            if (!state) return fail();
            std::memcpy(state, buffer + used, static_cast<std::size_t>(size));
            used += size;
        }
        names.emplace_back(name);
        lengths.push_back(static_cast<unsigned int>(size));
        states.push_back(state);
    }
    return used;
}

void CNetProtocol::FreeItemStates(ItemStates& states) {
    for (void* state : states) FastFree(state);
    states.clear();
}

// ---- Hunt session -------------------------------------------------------------------------

int CNetProtocol::WriteLevelStart(const char* level, float viewDistance, float treeDensity, float timeScale,
                                  int firstHour, int gameType, int timeLimit, unsigned char* buffer, int room) {
    return CWriteCursor(buffer, room)
        .Header(0, 1).String(level).Float(viewDistance).Float(treeDensity).Float(timeScale)
        .Byte(firstHour).Byte(gameType).Long(timeLimit).Result();
}

int CNetProtocol::ReadLevelStart(const unsigned char* buffer, int length, char level[256], float* viewDistance,
                                 float* treeDensity, float* timeScale, int* firstHour, int* gameType,
                                 int* timeLimit) {
    return CReadCursor(buffer, length, 0, 1)
        .String(level).Float(viewDistance).Float(treeDensity).Float(timeScale)
        .Byte(firstHour).Byte(gameType).Long(timeLimit).Result();
}

int CNetProtocol::WriteWindState(const float wind[7], unsigned char* buffer, int room) {
    if (!wind) return -1;
    CWriteCursor out(buffer, room);
    out.Header(0, 2);
    for (int i = 0; i < 7; ++i) out.Float(wind[i]);
    return out.Result();
}

int CNetProtocol::ReadWindState(const unsigned char* buffer, int length, float wind[7]) {
    CReadCursor in(buffer, length, 0, 2);
    float scratch = 0.0f;
    for (int i = 0; i < 7; ++i) in.Float(wind ? &wind[i] : &scratch);
    return in.Result();
}

int CNetProtocol::WriteTimeOfDay(int hour, int minute, float second, unsigned char* buffer, int room) {
    // nearest(59.99995 - 0.4999) is 60, which the receiving clock refuses: keep 0..59.
    int s = std::isfinite(second) ? NearestInt(second - 0.4999f) : 0;
    if (s < 0) s = 0;
    if (s > 59) s = 59;
    return CWriteCursor(buffer, room).Header(0, 3).Byte(hour).Byte(minute).Byte(s).Result();
}

int CNetProtocol::ReadTimeOfDay(const unsigned char* buffer, int length, int* hour, int* minute, float* second) {
    int s = 0;
    const int used = CReadCursor(buffer, length, 0, 3).Byte(hour).Byte(minute).Byte(&s).Result();
    if (used >= 0 && second) *second = static_cast<float>(s);
    return used;
}

int CNetProtocol::WriteMatchResults(const std::vector<CPlayerResult>& results, unsigned char* buffer, int room) {
    if (results.size() > 255) return -1;   // the count is one byte
    CWriteCursor out(buffer, room);
    out.Header(0, 4).Byte(static_cast<int>(results.size()));
    for (const CPlayerResult& r : results)
        out.Long(r.id).String(r.name.c_str()).Long(r.trophies).String(r.bestTrophy.c_str())
            .Byte(r.gender).Float(r.weight).Long(r.totalPoints).Long(r.bestTrophyPoints);
    return out.Result();
}

int CNetProtocol::ReadMatchResults(const unsigned char* buffer, int length, std::vector<CPlayerResult>& results) {
    results.clear();
    int count = 0;
    CReadCursor in(buffer, length, 0, 4);
    in.Byte(&count);
    char name[256], species[256];
    for (int i = 0; i < count && in.Result() >= 0; ++i) {
        CPlayerResult r;
        in.Long(&r.id).String(name).Long(&r.trophies).String(species).Byte(&r.gender).Float(&r.weight)
            .Long(&r.totalPoints).Long(&r.bestTrophyPoints);
        if (in.Result() < 0) break;
        r.name = name;
        r.bestTrophy = species;
        results.push_back(std::move(r));
    }
    if (in.Result() < 0) results.clear();
    return in.Result();
}

int CNetProtocol::WriteWelcome(const char* motd, unsigned char* buffer, int room) {
    return CWriteCursor(buffer, room).Header(0, 5).String(motd).Result();
}

int CNetProtocol::ReadWelcome(const unsigned char* buffer, int length, char motd[256]) {
    return CReadCursor(buffer, length, 0, 5).String(motd).Result();
}

int CNetProtocol::WriteMatchTime(float seconds, unsigned char* buffer, int room) {
    return CWriteCursor(buffer, room).Header(0, 6).Float(seconds).Result();
}

int CNetProtocol::ReadMatchTime(const unsigned char* buffer, int length, float* seconds) {
    return CReadCursor(buffer, length, 0, 6).Float(seconds).Result();
}

int CNetProtocol::WriteRefused(unsigned char* buffer, int room) {
    return CWriteCursor(buffer, room).Header(0, 7).Result();
}

int CNetProtocol::ReadRefused(const unsigned char* buffer, int length) {
    return CReadCursor(buffer, length, 0, 7).Result();
}

int CNetProtocol::WriteVoteState(const char* caller, const char* question, int required, int yes, int no,
                                 float secondsLeft, unsigned char* buffer, int room) {
    return CWriteCursor(buffer, room)
        .Header(0, 8).String(caller).String(question).Byte(required).Byte(yes).Byte(no).Float(secondsLeft).Result();
}

int CNetProtocol::ReadVoteState(const unsigned char* buffer, int length, char caller[256], char question[256],
                                int* required, int* yes, int* no, float* secondsLeft) {
    return CReadCursor(buffer, length, 0, 8)
        .String(caller).String(question).Byte(required).Byte(yes).Byte(no).Float(secondsLeft).Result();
}

int CNetProtocol::WriteReady(unsigned char* buffer, int room) {
    return CWriteCursor(buffer, room).Header(0, 9).Result();
}

int CNetProtocol::ReadReady(const unsigned char* buffer, int length) {
    return CReadCursor(buffer, length, 0, 9).Result();
}

// ---- Animals -----------------------------------------------------------------------------

int CNetProtocol::WriteAnimalSpawn(int id, const char* profile, int gender, float size, unsigned char* buffer,
                                   int room) {
    return CWriteCursor(buffer, room).Header(1, 1).Long(id).String(profile).Byte(gender).Float(size).Result();
}

int CNetProtocol::ReadAnimalSpawn(const unsigned char* buffer, int length, int* id, char profile[256], int* gender,
                                  float* size) {
    return CReadCursor(buffer, length, 1, 1).Long(id).String(profile).Byte(gender).Float(size).Result();
}

int CNetProtocol::WriteAnimalRemove(int id, unsigned char* buffer, int room) {
    return CWriteCursor(buffer, room).Header(1, 2).Long(id).Result();
}

int CNetProtocol::ReadAnimalRemove(const unsigned char* buffer, int length, int* id) {
    return CReadCursor(buffer, length, 1, 2).Long(id).Result();
}

int CNetProtocol::WriteAnimalDeath(int id, int killer, int cause, float value, unsigned char* buffer, int room) {
    return CWriteCursor(buffer, room).Header(1, 3).Long(id).Long(killer).Byte(cause).Float(value).Result();
}

int CNetProtocol::ReadAnimalDeath(const unsigned char* buffer, int length, int* id, int* killer, int* cause,
                                  float* value) {
    return CReadCursor(buffer, length, 1, 3).Long(id).Long(killer).Byte(cause).Float(value).Result();
}

int CNetProtocol::WriteAnimalWound(int id, int hunter, int cause, float value, unsigned char* buffer, int room) {
    return CWriteCursor(buffer, room).Header(1, 4).Long(id).Long(hunter).Byte(cause).Float(value).Result();
}

int CNetProtocol::ReadAnimalWound(const unsigned char* buffer, int length, int* id, int* hunter, int* cause,
                                  float* value) {
    return CReadCursor(buffer, length, 1, 4).Long(id).Long(hunter).Byte(cause).Float(value).Result();
}

int CNetProtocol::WriteAnimalState(int id, const float position[3], const float velocity[3], float yaw, float pitch,
                                   int action, unsigned char* buffer, int room) {
    return CWriteCursor(buffer, room)
        .Header(1, 5).Long(id).Vector(position).Vector(velocity).Float(yaw).Float(pitch).Byte(action).Result();
}

int CNetProtocol::ReadAnimalState(const unsigned char* buffer, int length, int* id, float position[3],
                                  float velocity[3], float* yaw, float* pitch, int* action) {
    return CReadCursor(buffer, length, 1, 5)
        .Long(id).Vector(position).Vector(velocity).Float(yaw).Float(pitch).Byte(action).Result();
}

int CNetProtocol::WriteAnimalLookAt(int id, const float point[3], float duration, unsigned char* buffer, int room) {
    return CWriteCursor(buffer, room).Header(1, 6).Long(id).Vector(point).Float(duration).Result();
}

int CNetProtocol::ReadAnimalLookAt(const unsigned char* buffer, int length, int* id, float point[3],
                                   float* duration) {
    return CReadCursor(buffer, length, 1, 6).Long(id).Vector(point).Float(duration).Result();
}

int CNetProtocol::WriteAnimalLookAround(int id, unsigned char* buffer, int room) {
    return CWriteCursor(buffer, room).Header(1, 7).Long(id).Result();
}

int CNetProtocol::ReadAnimalLookAround(const unsigned char* buffer, int length, int* id) {
    return CReadCursor(buffer, length, 1, 7).Long(id).Result();
}

int CNetProtocol::WriteAnimalDroppings(int id, unsigned char* buffer, int room) {
    return CWriteCursor(buffer, room).Header(1, 8).Long(id).Result();
}

int CNetProtocol::ReadAnimalDroppings(const unsigned char* buffer, int length, int* id) {
    return CReadCursor(buffer, length, 1, 8).Long(id).Result();
}

int CNetProtocol::WriteAnimalSound(int id, int sound, unsigned char* buffer, int room) {
    return CWriteCursor(buffer, room).Header(1, 9).Long(id).Byte(sound).Result();
}

int CNetProtocol::ReadAnimalSound(const unsigned char* buffer, int length, int* id, int* sound) {
    return CReadCursor(buffer, length, 1, 9).Long(id).Byte(sound).Result();
}

// ---- Hunters -----------------------------------------------------------------------------

int CNetProtocol::WriteHunterSpawn(int id, const char* name, const char* firstName, const ItemNames& names,
                                   const ItemLengths& lengths, const ItemStates& states, unsigned char* buffer,
                                   int room) {
    return CWriteCursor(buffer, room)
        .Header(2, 1).Long(id).String(name).String(firstName).Items(names, lengths, states).Result();
}

int CNetProtocol::ReadHunterSpawn(const unsigned char* buffer, int length, int* id, char name[256],
                                  char firstName[256], ItemNames& names, ItemLengths& lengths, ItemStates& states) {
    names.clear();
    lengths.clear();
    states.clear();
    return CReadCursor(buffer, length, 2, 1).Long(id).String(name).String(firstName).Items(names, lengths, states)
        .Result();
}

int CNetProtocol::WriteHunterRemove(int id, unsigned char* buffer, int room) {
    return CWriteCursor(buffer, room).Header(2, 2).Long(id).Result();
}

int CNetProtocol::ReadHunterRemove(const unsigned char* buffer, int length, int* id) {
    return CReadCursor(buffer, length, 2, 2).Long(id).Result();
}

int CNetProtocol::WriteKnockOut(int id, unsigned char* buffer, int room) {
    return CWriteCursor(buffer, room).Header(2, 3).Long(id).Result();
}

int CNetProtocol::ReadKnockOut(const unsigned char* buffer, int length, int* id) {
    return CReadCursor(buffer, length, 2, 3).Long(id).Result();
}

int CNetProtocol::WriteHunterItemUse(int id, int item, const float position[3], float yaw, float pitch,
                                     const float viewPosition[3], const float viewDirection[3],
                                     unsigned char* buffer, int room) {
    return CWriteCursor(buffer, room)
        .Header(2, 4).Long(id).Byte(item).Vector(position).Float(yaw).Float(pitch).Vector(viewPosition)
        .Vector(viewDirection).Result();
}

int CNetProtocol::ReadHunterItemUse(const unsigned char* buffer, int length, int* id, int* item, float position[3],
                                    float* yaw, float* pitch, float viewPosition[3], float viewDirection[3]) {
    return CReadCursor(buffer, length, 2, 4)
        .Long(id).Byte(item).Vector(position).Float(yaw).Float(pitch).Vector(viewPosition).Vector(viewDirection)
        .Result();
}

int CNetProtocol::WriteHunterAction(int id, int action, int param, const float position[3], float yaw, float pitch,
                                    unsigned char* buffer, int room) {
    return CWriteCursor(buffer, room)
        .Header(2, 5).Long(id).Byte(action).Long(param).Vector(position).Float(yaw).Float(pitch).Result();
}

int CNetProtocol::ReadHunterAction(const unsigned char* buffer, int length, int* id, int* action, int* param,
                                   float position[3], float* yaw, float* pitch) {
    return CReadCursor(buffer, length, 2, 5)
        .Long(id).Byte(action).Long(param).Vector(position).Float(yaw).Float(pitch).Result();
}

int CNetProtocol::WriteHunterState(int id, const float position[3], const float velocity[3], float yaw,
                                   float pitch, int moveFlags, unsigned char* buffer, int room) {
    return CWriteCursor(buffer, room)
        .Header(2, 6).Long(id).Vector(position).Vector(velocity).Float(yaw).Float(pitch).Short(moveFlags).Result();
}

int CNetProtocol::ReadHunterState(const unsigned char* buffer, int length, int* id, float position[3],
                                  float velocity[3], float* yaw, float* pitch, int* moveFlags) {
    return CReadCursor(buffer, length, 2, 6)
        .Long(id).Vector(position).Vector(velocity).Float(yaw).Float(pitch).Short(moveFlags).Result();
}

int CNetProtocol::WriteHunterSelectItem(int id, int item, unsigned char* buffer, int room) {
    return CWriteCursor(buffer, room).Header(2, 7).Long(id).Byte(item).Result();
}

int CNetProtocol::ReadHunterSelectItem(const unsigned char* buffer, int length, int* id, int* item) {
    return CReadCursor(buffer, length, 2, 7).Long(id).Byte(item).Result();
}

int CNetProtocol::WriteJoinRequest(const char* name, const char* firstName, const ItemNames& names,
                                   const ItemLengths& lengths, const ItemStates& states,
                                   const unsigned char stats[STATS_BLOCK_SIZE], unsigned char* buffer, int room) {
    if (!stats) return -1;
    return CWriteCursor(buffer, room)
        .Header(2, 8).String(name).String(firstName).Items(names, lengths, states).Data(stats, STATS_BLOCK_SIZE)
        .Result();
}

int CNetProtocol::ReadJoinRequest(const unsigned char* buffer, int length, char name[256], char firstName[256],
                                  ItemNames& names, ItemLengths& lengths, ItemStates& states,
                                  unsigned char stats[STATS_BLOCK_SIZE]) {
    names.clear();
    lengths.clear();
    states.clear();
    const int used = CReadCursor(buffer, length, 2, 8)
                         .String(name).String(firstName).Items(names, lengths, states).Data(stats, STATS_BLOCK_SIZE)
                         .Result();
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
    return CWriteCursor(buffer, room)
        .Header(2, 9).Byte(item).Vector(position).Float(yaw).Float(pitch).Vector(viewPosition)
        .Vector(viewDirection).Result();
}

int CNetProtocol::ReadItemUseRequest(const unsigned char* buffer, int length, int* item, float position[3],
                                     float* yaw, float* pitch, float viewPosition[3], float viewDirection[3]) {
    return CReadCursor(buffer, length, 2, 9)
        .Byte(item).Vector(position).Float(yaw).Float(pitch).Vector(viewPosition).Vector(viewDirection).Result();
}

int CNetProtocol::WriteActionRequest(int action, int param, const float position[3], float yaw, float pitch,
                                     unsigned char* buffer, int room) {
    return CWriteCursor(buffer, room)
        .Header(2, 10).Byte(action).Long(param).Vector(position).Float(yaw).Float(pitch).Result();
}

int CNetProtocol::ReadActionRequest(const unsigned char* buffer, int length, int* action, int* param,
                                    float position[3], float* yaw, float* pitch) {
    return CReadCursor(buffer, length, 2, 10).Byte(action).Long(param).Vector(position).Float(yaw).Float(pitch)
        .Result();
}

int CNetProtocol::WriteAnimalHit(int animal, int area, float damage, float distance, unsigned char* buffer,
                                 int room) {
    return CWriteCursor(buffer, room).Header(2, 11).Long(animal).Byte(area).Float(damage).Float(distance).Result();
}

int CNetProtocol::ReadAnimalHit(const unsigned char* buffer, int length, int* animal, int* area, float* damage,
                                float* distance) {
    return CReadCursor(buffer, length, 2, 11).Long(animal).Byte(area).Float(damage).Float(distance).Result();
}

int CNetProtocol::WriteOwnHunterState(const float position[3], const float velocity[3], float yaw, float pitch,
                                      int moveFlags, unsigned char* buffer, int room) {
    return CWriteCursor(buffer, room)
        .Header(2, 12).Vector(position).Vector(velocity).Float(yaw).Float(pitch).Short(moveFlags).Result();
}

int CNetProtocol::ReadOwnHunterState(const unsigned char* buffer, int length, float position[3], float velocity[3],
                                     float* yaw, float* pitch, int* moveFlags) {
    return CReadCursor(buffer, length, 2, 12)
        .Vector(position).Vector(velocity).Float(yaw).Float(pitch).Short(moveFlags).Result();
}

int CNetProtocol::WriteSelectItemRequest(int item, unsigned char* buffer, int room) {
    return CWriteCursor(buffer, room).Header(2, 13).Byte(item).Result();
}

int CNetProtocol::ReadSelectItemRequest(const unsigned char* buffer, int length, int* item) {
    return CReadCursor(buffer, length, 2, 13).Byte(item).Result();
}

// ---- Chat ----------------------------------------------------------------------------------

int CNetProtocol::WriteChatLine(const char* text, int flag, unsigned char* buffer, int room) {
    return CWriteCursor(buffer, room).Header(3, 1).String(text).Byte(flag ? 1 : 0).Result();
}

int CNetProtocol::ReadChatLine(const unsigned char* buffer, int length, char text[256], int* flag) {
    return CReadCursor(buffer, length, 3, 1).String(text).Byte(flag).Result();
}

int CNetProtocol::WriteChatText(const char* text, unsigned char* buffer, int room) {
    return CWriteCursor(buffer, room).Header(3, 2).String(text).Result();
}

int CNetProtocol::ReadChatText(const unsigned char* buffer, int length, char text[256]) {
    return CReadCursor(buffer, length, 3, 2).String(text).Result();
}
