/*
 * Converts a player profile to and from one run of bytes, and moves those bytes to and from disk.
 * Encoding checks the list sizes and then sends the fields through Writer, which keeps a running
 * sum. Decoding pulls them through Reader, which builds the same sum, and compares the resulting
 * check word with the stored one. The fields carry no tags, so the write and read functions must
 * go through them in the same order. Decoding ends in an Outcome, which Report turns into a log
 * line and a 1 or 0.
 */
#include "data/PlayerFile.h"
#include <algorithm>
#include <cstring>
#include <string>
#include "data/ControlActions.h"
#include "data/PlayerName.h"
#include "data/PlayerProfile.h"
#include "engine/ByteStream.h"
#include "engine/Disk.h"
#include "engine/Log.h"

namespace {
// Smallest sizes of the repeated records, so that a count can be checked against the bytes
// that are left before a single record is read.
constexpr size_t MIN_HUNTER_BYTES = 4 + 4 + PLAYER_STATS_SIZE + 4 + 4 + 1 + 4 + 4 + 4;
// The smallest trophy has four empty texts, each just a length word, which gives 66 bytes. The
// date adds five single bytes and a year word, making 75. These sums must change together with
// WriteTrophy.
constexpr size_t MIN_TROPHY_BYTES_OLD = 4 + 1 + 4 + 4 + 9 * 4 + 4 + 4 + 4 + 4 + 1;
constexpr size_t MIN_TROPHY_BYTES = MIN_TROPHY_BYTES_OLD + 5 + 4;
constexpr size_t POSITION_BYTES = 12;

// Writes the file's fields into memory; every plain byte goes into the check sum.
class Writer {
public:
    // The vector is emptied because summed starts at 0 and serves as an index into it.
    explicit Writer(std::vector<unsigned char>& out) : out(out), bytes(out) { out.clear(); }
    void Byte(unsigned char b) {
        bytes.U8(b);
        Sum();
    }
    void Int32(uint32_t v) {
        bytes.U32(v);
        Sum();
    }
    void Float(float f) {
        bytes.F32(f);
        Sum();
    }
    // Sums the plain bytes but stores the scrambled ones. The position restarts at 0 for each
    // block, so a block must be read back with the same boundaries it was written with; splitting
    // or joining blocks would change the keys.
    void Block(const unsigned char* plain, size_t size) {
        unsigned char* scrambled = bytes.Reserve(size);
        for (size_t i = 0; i < size && scrambled; ++i) {
            sum += plain[i];
            scrambled[i] = ScramblePlayerByte(plain[i], static_cast<int>(i));
        }
        // Moves the mark past the block; otherwise the next Sum would add its scrambled bytes as
        // well.
        summed = bytes.Size();
    }
    // Longer texts than a reader accepts are cut, so that the file always reads back.
    void String(const std::string& s) {
        const size_t n = std::min(s.size(), static_cast<size_t>(PLAYER_STRING_MAX));
        // The length stays unscrambled and tells the reader how many bytes follow. A text of 300
        // bytes is stored as the length 255 and its first 255 bytes.
        Int32(static_cast<uint32_t>(n));
        Block(reinterpret_cast<const unsigned char*>(s.data()), n);
    }
    // Bypasses Sum, since the word cannot be part of the sum it is made from. Nothing may be
    // written after it.
    void CheckWord() { bytes.U32(PlayerCheckWord(sum)); }

private:
    // Adds the bytes written since the last sum.
    void Sum() {
        for (; summed < bytes.Size(); ++summed) sum += out[summed];
    }
    std::vector<unsigned char>& out;
    CByteWriter bytes;
    // Index of the first byte in out that is not yet in sum.
    size_t summed = 0;
    uint32_t sum = 0;
};

// Reads fields from memory; a read past the end fails and stays failed.
class Reader {
public:
    Reader(const unsigned char* data, size_t size) : bytes(data, size) {}
    // The target is assigned even when the read fails, here and in Int32 and Float, so the result
    // must be tested before the value is used.
    bool Byte(unsigned char* b) {
        *b = bytes.U8();
        return Summed();
    }
    bool Int32(int* v) {
        *v = bytes.I32();
        return Summed();
    }
    bool Float(float* f) {
        *f = bytes.F32();
        return Summed();
    }
    // Unlike the single-value reads, this leaves the output untouched when fewer than n bytes
    // remain. The caller provides room for n bytes.
    bool Block(unsigned char* plain, size_t n) {
        const unsigned char* scrambled = bytes.Take(n);
        if (bytes.Failed()) return false;
        for (size_t i = 0; i < n; ++i) {
            plain[i] = UnscramblePlayerByte(scrambled[i], static_cast<int>(i));
            sum += plain[i];
        }
        summed = bytes.Position();
        return true;
    }
    bool String(std::string* s) {
        int n;
        // The limit must be tested before the text is read, as it keeps the bytes inside the
        // 255-byte buffer.
        if (!Int32(&n) || n < 0 || n > PLAYER_STRING_MAX) return false;
        unsigned char buffer[PLAYER_STRING_MAX];
        if (!Block(buffer, static_cast<size_t>(n))) return false;
        // Assigned by length, so zeros inside the text are kept.
        s->assign(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
        return true;
    }
    // A count in 0..limit whose records (at least minBytes each) fit in what is left.
    bool Count(int* n, int limit, size_t minBytes) {
        if (!Int32(n) || *n < 0 || *n > limit) return false;
        // Dividing avoids the overflow a product could have. With 1000 bytes left and hunters of
        // at least 69 bytes, 1000 / 69 is 14, so a count of 15 fails before any record is built.
        // minBytes must not be 0.
        return static_cast<size_t>(*n) <= bytes.Remaining() / minBytes;
    }
    // Leaves the stored check word out of the sum. The mark stays behind it, so a summed read
    // after this one would add the word too.
    bool RawWord(uint32_t* v) {
        *v = bytes.U32();
        return !bytes.Failed();
    }
    uint32_t Sum() const { return sum; }
    bool AtEnd() const { return bytes.AtEnd(); }

private:
    // Adds the bytes read since the last sum; false when the read failed.
    bool Summed() {
        if (bytes.Failed()) return false;
        for (; summed < bytes.Position(); ++summed) sum += bytes.Data()[summed];
        return true;
    }
    CByteReader bytes;
    size_t summed = 0;
    uint32_t sum = 0;
};

// The options block: the words from campaignHunter to expertMode with the two texts inside.
// The texts end in zeros, so nothing of an older, longer text reaches the file.
void PackOptions(const CPlayerProfile& p, unsigned char block[PLAYER_OPTIONS_SIZE]) {
    CByteWriter(block, PLAYER_OPTIONS_SIZE)
        .I32(p.campaignHunter).I32(p.quickHunter).I32(p.location).I32(p.spare1).I32(p.spare2)
        .I32(p.snowAndRain).I32(p.dangerousAnimals).I32(p.firstDayHour).F32(p.gameTimeMultiplier)
        .I32(p.gameType).I32(p.dedicated).I32(p.showHunters).I32(p.publish).I32(p.randomMaps)
        .I32(p.timeLimit).I32(p.maxPlayers)
        .Text(p.password, PLAYER_PASSWORD_SIZE).Text(p.serverName, PLAYER_SERVER_NAME_SIZE)
        .I32(p.autoKick).I32(p.noVehicles).I32(p.expertMode);
}

// The size decides how far this gets: 16 words and texts of 11 and 33 bytes make the 108 bytes of
// the old form, and three more words make 120. The order must follow PackOptions.
void UnpackOptions(const unsigned char* block, int size, CPlayerProfile* p) {
    CByteReader in(block, static_cast<size_t>(size));
    in.I32(&p->campaignHunter).I32(&p->quickHunter).I32(&p->location).I32(&p->spare1).I32(&p->spare2)
        .I32(&p->snowAndRain).I32(&p->dangerousAnimals).I32(&p->firstDayHour).F32(&p->gameTimeMultiplier)
        .I32(&p->gameType).I32(&p->dedicated).I32(&p->showHunters).I32(&p->publish).I32(&p->randomMaps)
        .I32(&p->timeLimit).I32(&p->maxPlayers);
    // Texts that fill their field are cut, never left without an end.
    in.Text(p->password, PLAYER_PASSWORD_SIZE).Text(p->serverName, PLAYER_SERVER_NAME_SIZE);
    p->autoKick = p->noVehicles = p->expertMode = 0;   // versions 16 to 18 end before them
    in.I32(&p->autoKick).I32(&p->noVehicles).I32(&p->expertMode);
}

// PLAYER_STATS_SIZE has to match the one word and both arrays, and UnpackStats has to take them in
// the same order.
void PackStats(const CHunterRecord& h, unsigned char block[PLAYER_STATS_SIZE]) {
    CByteWriter(block, PLAYER_STATS_SIZE)
        .I32(h.skillPoints).F32s(h.abilities, ABILITY_COUNT).F32s(h.weaponSkills, WEAPON_SKILL_COUNT);
}

void UnpackStats(const unsigned char* block, CHunterRecord* h) {
    CByteReader(block, PLAYER_STATS_SIZE)
        .I32(&h->skillPoints).F32s(h->abilities, ABILITY_COUNT).F32s(h->weaponSkills, WEAPON_SKILL_COUNT);
}

// Tests the same limits that ReadHunterRecord passes to Count, so the writer does not produce a
// list whose count the reader would refuse.
bool CountsFit(const CHunterRecord& h) {
    return h.items.size() <= PLAYER_FILE_MAX_ITEMS && h.selectedItems.size() <= PLAYER_FILE_MAX_SELECTIONS &&
           h.trophies.size() <= PLAYER_FILE_MAX_TROPHIES;
}

// Order and widths are mirrored in ReadTrophy and in the minimum sizes above. Gender and status
// get one byte each, so values outside 0 to 255 are not kept.
void WriteTrophy(Writer& w, const CTrophyRecord& t) {
    w.String(t.species);
    w.Byte(static_cast<unsigned char>(t.gender));
    w.Float(t.weight);
    w.Int32(static_cast<uint32_t>(t.credits));
    for (int b : t.bonuses) w.Int32(static_cast<uint32_t>(b));
    w.String(t.location);
    w.String(t.weapon);
    w.String(t.scope);
    w.Float(t.distance);
    w.Byte(static_cast<unsigned char>(t.status));
    w.Byte(t.day);
    w.Byte(t.month);
    w.Byte(t.hour);
    w.Byte(t.minute);
    w.Byte(t.second);
    w.Int32(static_cast<uint32_t>(t.year));
}

// A count goes before each list. Items come before selections because the reader checks every
// selection against the items it already has.
void WriteHunterRecord(Writer& w, const CHunterRecord& h) {
    w.String(h.name);
    w.String(h.model);
    unsigned char stats[PLAYER_STATS_SIZE];
    PackStats(h, stats);
    w.Block(stats, sizeof(stats));
    w.Int32(static_cast<uint32_t>(h.credits));
    w.Int32(static_cast<uint32_t>(h.hunts));
    w.Byte(static_cast<unsigned char>(h.isQuickHunter));
    w.Int32(static_cast<uint32_t>(h.items.size()));
    for (const std::string& item : h.items) w.String(item);
    w.Int32(static_cast<uint32_t>(h.selectedItems.size()));
    for (int s : h.selectedItems) w.Int32(static_cast<uint32_t>(s));
    w.Int32(static_cast<uint32_t>(h.trophies.size()));
    for (const CTrophyRecord& t : h.trophies) WriteTrophy(w, t);
}

// The map holds each level once and yields the levels in rising order, so equal maps give equal
// bytes.
void WriteStartPositions(Writer& w, const std::map<int, CMapPosition>& positions) {
    w.Int32(static_cast<uint32_t>(positions.size()));
    for (const auto& [level, position] : positions) {
        w.Int32(static_cast<uint32_t>(level));
        w.Float(position.x);
        w.Float(position.z);
    }
}

bool ReadTrophy(Reader& r, int version, CTrophyRecord* t) {
    *t = CTrophyRecord();   // all zero: an old trophy keeps no date
    unsigned char b;
    if (!r.String(&t->species) || !r.Byte(&b)) return false;
    t->gender = b;
    if (!r.Float(&t->weight) || !r.Int32(&t->credits)) return false;
    for (int& bonus : t->bonuses)
        if (!r.Int32(&bonus)) return false;
    if (!r.String(&t->location) || !r.String(&t->weapon) || !r.String(&t->scope) || !r.Float(&t->distance))
        return false;
    if (!r.Byte(&b)) return false;
    t->status = b;
    // Version 16 has no date bytes. Reading them anyway would consume the start of whatever
    // follows and shift every later field.
    if (version >= PLAYER_FILE_DATE_VERSION) {
        if (!r.Byte(&t->day) || !r.Byte(&t->month) || !r.Byte(&t->hour) || !r.Byte(&t->minute) ||
            !r.Byte(&t->second) || !r.Int32(&t->year))
            return false;
    }
    return true;
}

// Replaces the three lists of h. On failure h is left half filled, and ReadHunterList then drops
// it.
bool ReadHunterRecord(Reader& r, int version, CHunterRecord* h) {
    if (!r.String(&h->name) || !r.String(&h->model)) return false;
    unsigned char stats[PLAYER_STATS_SIZE];
    if (!r.Block(stats, sizeof(stats))) return false;
    UnpackStats(stats, h);
    unsigned char quick;
    if (!r.Int32(&h->credits) || !r.Int32(&h->hunts) || !r.Byte(&quick)) return false;
    h->isQuickHunter = quick;

    h->items.clear();
    int count;
    // An empty item name still takes the 4 bytes of its length word.
    if (!r.Count(&count, PLAYER_FILE_MAX_ITEMS, 4)) return false;
    for (int i = 0; i < count; ++i) {
        std::string item;
        if (!r.String(&item)) return false;
        h->items.push_back(std::move(item));
    }
    h->selectedItems.clear();
    if (!r.Count(&count, PLAYER_FILE_MAX_SELECTIONS, 4)) return false;
    for (int i = 0; i < count; ++i) {
        int s;
        if (!r.Int32(&s)) return false;
        // An index outside the items is dropped, not treated as damage: with 3 items, the stored
        // values 0, 3 and -1 leave only 0. Its bytes have been read and summed by then, so the
        // rest of the file still lines up.
        if (s >= 0 && s < static_cast<int>(h->items.size())) h->selectedItems.push_back(s);
    }
    h->trophies.clear();
    // An old trophy can be as short as 66 bytes, so testing version 16 against 75 could refuse an
    // intact file.
    const size_t trophyBytes = version >= PLAYER_FILE_DATE_VERSION ? MIN_TROPHY_BYTES : MIN_TROPHY_BYTES_OLD;
    if (!r.Count(&count, PLAYER_FILE_MAX_TROPHIES, trophyBytes)) return false;
    for (int i = 0; i < count; ++i) {
        CTrophyRecord t;
        if (!ReadTrophy(r, version, &t)) return false;
        h->trophies.push_back(std::move(t));
    }
    return true;
}

// Appends without clearing, so hunters already in the list stay in front. One minimum serves all
// versions, because the smallest hunter has no trophies and only trophies differ by version.
bool ReadHunterList(Reader& r, int version, std::vector<CHunterRecord>* list) {
    int count;
    if (!r.Count(&count, PLAYER_FILE_MAX_HUNTERS, MIN_HUNTER_BYTES)) return false;
    for (int i = 0; i < count; ++i) {
        CHunterRecord h;
        if (!ReadHunterRecord(r, version, &h)) return false;
        list->push_back(std::move(h));
    }
    return true;
}

// Merges into the map: levels it already held stay unless the file names them too.
bool ReadStartPositions(Reader& r, std::map<int, CMapPosition>* positions) {
    int count;
    if (!r.Count(&count, PLAYER_FILE_MAX_POSITIONS, POSITION_BYTES)) return false;
    for (int i = 0; i < count; ++i) {
        int level;
        CMapPosition p;
        if (!r.Int32(&level) || !r.Float(&p.x) || !r.Float(&p.z)) return false;
        (*positions)[level] = p;   // a later triple for the same level wins
    }
    return true;
}

enum Outcome { READ_OK, READ_FAILED, READ_CORRUPTED, READ_TOO_OLD, READ_TOO_NEW, READ_NO_NAME };

// Fills p as it goes, long before the check word is compared, so p counts only after READ_OK. The
// steps follow the byte order of EncodePlayerProfile and cannot be rearranged.
Outcome Decode(const char* path, Reader& r, CPlayerProfile* p, CLog* log) {
    unsigned char version, flags = 0;
    if (!r.Byte(&version)) return READ_FAILED;
    // The flags are read before the range tests, so a file of version 20 that ends after its first
    // byte is reported as unreadable and not as too new.
    if (version >= PLAYER_FILE_FLAGS_VERSION && !r.Byte(&flags)) return READ_FAILED;
    // Versions up to 15 are too old and those from 20 on too new; 16 to 18 go on after a log line.
    if (version < PLAYER_FILE_OLDEST_VERSION) return READ_TOO_OLD;
    if (version > PLAYER_FILE_VERSION) return READ_TOO_NEW;
    if (version < PLAYER_FILE_VERSION && log)
        log->Error("READING(%s): Old profile version. Using defaults for merge.", path);

    std::string name;
    if (!r.Int32(&p->selected) || !r.String(&name)) return READ_FAILED;
    if (name.empty()) return READ_NO_NAME;
    char clean[PLAYER_NAME_SIZE] = {0};
    // The file may hold a name of 255 bytes, but at most 30 are copied; the zeroed buffer supplies
    // the ending NUL.
    std::memcpy(clean, name.data(), name.size() < PLAYER_NAME_SIZE - 1 ? name.size() : PLAYER_NAME_SIZE - 1);
    SanitizeName(clean);
    p->name = clean;   // may be empty when the name starts with a NUL: refused once the file proved whole

    unsigned char options[PLAYER_OPTIONS_SIZE];
    // The long block belongs to version 19, tested here through PLAYER_FILE_VERSION. Raising that
    // constant alone would make version 19 files be read with the short block.
    const int optionsSize = version >= PLAYER_FILE_VERSION ? PLAYER_OPTIONS_SIZE : PLAYER_OPTIONS_OLD_SIZE;
    if (!r.Block(options, static_cast<size_t>(optionsSize))) return READ_FAILED;
    UnpackOptions(options, optionsSize, p);

    unsigned char controlsVersion, controlCount;
    if (!r.Byte(&controlsVersion) || !r.Byte(&controlCount)) return READ_FAILED;
    // The count is a single byte, so 255 pairs of 4-byte codes are the most that can arrive,
    // whatever layout the file has.
    unsigned char controls[255 * 8];
    // Both the layout version and the count must match, since the block is then read with the
    // fixed size of 23 * 8 = 184 bytes.
    if (controlsVersion == CONTROLS_VERSION && controlCount == CONTROL_ACTION_COUNT) {
        if (!r.Block(controls, PLAYER_CONTROLS_SIZE)) return READ_FAILED;
        CByteReader bindings(controls, PLAYER_CONTROLS_SIZE);
        for (int i = 0; i < CONTROL_ACTION_COUNT; ++i) bindings.I32(&p->controls[i][0]).I32(&p->controls[i][1]);
    } else {
        // Bindings of another layout still feed the check sum; the player gets the defaults.
        if (!r.Block(controls, static_cast<size_t>(controlCount) * 8)) return READ_FAILED;
        if (log) log->Warning("READING(%s): Controls with different version. Control settings were lost.", path);
        SetDefaultControls(p->controls);
    }

    if (!ReadHunterList(r, version, &p->campaignHunters)) return READ_FAILED;
    if (!ReadHunterList(r, version, &p->quickHunters)) return READ_FAILED;
    // The characters are added only while the list stays within what a file may hold.
    if (flags && p->quickHunters.size() + 5 <= PLAYER_FILE_MAX_HUNTERS) CreateQuickHunters(p);
    if (!ReadStartPositions(r, &p->startPositions)) return READ_FAILED;

    // By now every byte before the check word is in the sum, scrambled ones in their plain form,
    // just as Writer added them.
    const uint32_t expected = PlayerCheckWord(r.Sum());
    uint32_t check;
    if (!r.RawWord(&check)) return READ_FAILED;
    // Bytes behind the check word mean the file is not the one that was written.
    if (check != expected || !r.AtEnd()) return READ_CORRUPTED;
    return p->name.empty() ? READ_NO_NAME : READ_OK;
}

// A null log silences the message but does not change the result.
int Report(const char* path, Outcome outcome, CLog* log) {
    if (outcome == READ_OK) return 1;
    if (log) {
        switch (outcome) {
        case READ_FAILED: log->Error("READING(%s): Error while reading this file!", path); break;
        case READ_CORRUPTED: log->Error("READING(%s): File corrupted. It could not be read.", path); break;
        case READ_TOO_OLD: log->Error("READING(%s): Old profile version. It could not be read.", path); break;
        case READ_TOO_NEW: log->Error("READING(%s): New profile version. It could not be read.", path); break;
        default: break;   // an empty name fails without a word
        }
    }
    return 0;
}
}

// The key depends on the position and wraps at 256, so position 256 uses the same key as 0. At
// position 1 it is 0xA7 + 31 = 0xC6, and plain 0x41 becomes 0x41 ^ 0xC6 = 0x87, then 0x87 + 0x3D =
// 0xC4.
unsigned char ScramblePlayerByte(unsigned char plain, int position) {
    const unsigned char key = static_cast<unsigned char>(0xA7 + 31 * (position & 0xFF));
    return static_cast<unsigned char>((plain ^ key) + 0x3D);
}

// Undoes the two steps in reverse order, with the same key: 0xC4 at position 1 goes back to 0x87
// and then to 0x41. Swapping the steps would give other bytes.
unsigned char UnscramblePlayerByte(unsigned char scrambled, int position) {
    const unsigned char key = static_cast<unsigned char>(0xA7 + 31 * (position & 0xFF));
    return static_cast<unsigned char>(static_cast<unsigned char>(scrambled - 0x3D) ^ key);
}

// The arithmetic is unsigned and wraps at 32 bits. A sum of 0 gives 0x4B4DA7A3. Changing a
// constant here makes every file already written fail its check.
uint32_t PlayerCheckWord(uint32_t sum) {
    // Odd multiplier, constant and shift: different sums always give different words.
    uint32_t w = sum * 0x9E3779B1u + 0x4B4D3139u;
    return w ^ (w >> 15);
}

// Leaves out empty on failure, including for a null profile. All counts are checked before the
// first byte is written, so no partial result can come out.
int EncodePlayerProfile(const CPlayerProfile* p, std::vector<unsigned char>& out) {
    out.clear();
    if (!p || p->campaignHunters.size() > PLAYER_FILE_MAX_HUNTERS || p->quickHunters.size() > PLAYER_FILE_MAX_HUNTERS ||
        p->startPositions.size() > PLAYER_FILE_MAX_POSITIONS)
        return 0;
    for (const auto* list : {&p->campaignHunters, &p->quickHunters})
        for (const CHunterRecord& h : *list)
            if (!CountsFit(h)) return 0;

    Writer w(out);
    w.Byte(PLAYER_FILE_VERSION);
    // Zero keeps Decode from calling CreateQuickHunters; the quick hunters are stored in full
    // further down.
    w.Byte(0);   // flags
    w.Int32(static_cast<uint32_t>(p->selected));
    w.String(p->name);
    unsigned char options[PLAYER_OPTIONS_SIZE];
    PackOptions(*p, options);
    w.Block(options, sizeof(options));
    w.Byte(CONTROLS_VERSION);
    w.Byte(CONTROL_ACTION_COUNT);
    unsigned char controls[PLAYER_CONTROLS_SIZE];
    // Packs the pairs into one block first, so the scramble positions run across all of them as
    // Decode expects.
    CByteWriter bindings(controls, sizeof(controls));
    for (int i = 0; i < CONTROL_ACTION_COUNT; ++i) bindings.I32(p->controls[i][0]).I32(p->controls[i][1]);
    w.Block(controls, sizeof(controls));
    w.Int32(static_cast<uint32_t>(p->campaignHunters.size()));
    for (const CHunterRecord& h : p->campaignHunters) WriteHunterRecord(w, h);
    w.Int32(static_cast<uint32_t>(p->quickHunters.size()));
    for (const CHunterRecord& h : p->quickHunters) WriteHunterRecord(w, h);
    WriteStartPositions(w, p->startPositions);
    w.CheckWord();
    return 1;
}

// Null data is accepted only with size 0, and then fails at the version byte. A null path becomes
// an empty text for the messages.
int DecodePlayerProfile(const char* path, const unsigned char* data, size_t size, CPlayerProfile* profile, CLog* log) {
    if (!path) path = "";
    if (!profile || (!data && size)) return Report(path, READ_FAILED, log);
    Reader r(data, size);
    return Report(path, Decode(path, r, profile, log), log);
}

// The disk argument is not used, as the writing functions of CDisk are called on the class. A null
// profile makes the encoding fail and so ends in the second error message.
int WritePlayerProfile(const char* path, const CPlayerProfile* profile, CDisk*, CLog* log) {
    if (!path || CDisk::ResolveWrite(path, true).empty()) {
        const std::string why = CDisk::GetWriteError();
        // The joined text is a temporary that lives until the end of this statement, so its
        // pointer is valid during the call only.
        if (log) log->Error("WRITING(%s): Profile not found!%s", path ? path : "", why.empty() ? "" : (" (" + why + ")").c_str());
        return 0;
    }
    std::vector<unsigned char> bytes;
    // Whole or not at all: a temporary file renamed over the old one once it is complete.
    const bool encoded = EncodePlayerProfile(profile, bytes) != 0;
    if (!encoded || !CDisk::WriteFileAtomic(path, bytes.data(), static_cast<int>(bytes.size()))) {
        // The disk is asked for a reason only when it was the disk that failed; a refused profile
        // is logged without one.
        const std::string why = encoded ? CDisk::GetWriteError() : std::string();
        if (log) log->Error("WRITING(%s): Error while writing this file!%s", path, why.empty() ? "" : (" (" + why + ")").c_str());
        return 0;
    }
    return 1;
}

int ReadPlayerProfile(const char* path, CPlayerProfile* profile, CDisk* disk, CLog* log) {
    CDisk own;
    if (!disk) disk = &own;
    const int handle = path ? disk->Open(path, CDisk::MODE_READ) : -1;
    if (handle < 0) {
        if (log) log->Error("READING(%s): Profile not found!", path ? path : "");
        return 0;
    }
    const int size = disk->GetSize(handle);
    std::vector<unsigned char> bytes;
    // The size is checked before the buffer is allocated, so a huge file costs no memory.
    bool ok = size >= 0 && size <= PLAYER_FILE_MAX_SIZE;
    if (ok) {
        bytes.resize(static_cast<size_t>(size));
        ok = disk->Read(handle, bytes.data(), size) != 0;
    }
    // Closed before the result is looked at, so both the failure and the success path release the
    // handle.
    disk->Close(handle);
    if (!ok) return Report(path, READ_FAILED, log);
    return DecodePlayerProfile(path, bytes.data(), bytes.size(), profile, log);
}
