/*
 * Checks that a player profile comes back unchanged after being encoded and decoded, and that
 * damaged, too old, too new or oversized ones are refused with the expected log text. A test
 * starts from a profile built in memory or from a fixture's bytes, sends it through the encoder,
 * the decoder or the disk functions, and compares result code, fields and log lines. DecodeBytes
 * gives each read a log of its own, so an expected list of lines means those lines and no others.
 * Tests that go through the disk keep a CTempUserFolder alive around their reads and writes.
 * Offsets worked out by hand depend on the order of the file's fields and must move with it.
 */
#include <gtest/gtest.h>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "data/ControlActions.h"
#include "data/PlayerFile.h"
#include "data/PlayerProfile.h"
#include "engine/Disk.h"
#include "engine/Log.h"
#include "tests/support/TempUserFolder.h"

// Shared with PlayerDatabaseTest.cpp (same test program).
namespace playertest {
std::string DescribePlayer(const CPlayerProfile& p);
CPlayerProfile MakeRichPlayer();
std::vector<std::string> LogLines(CLog& log);
std::vector<unsigned char> ReadBytes(const std::string& hostPath);
void WriteBytes(const std::string& hostPath, const std::vector<unsigned char>& bytes);
}

namespace playertest {
namespace {
// Hexadecimal float text loses no bits, so two values that differ only in the last bit give
// different strings, which a rounded decimal form could hide.
std::string F(float f) {
    char b[64];
    std::snprintf(b, sizeof(b), "%a", static_cast<double>(f));
    return b;
}

// Two hex digits for each byte, so "ab" gives "6162". The cast to unsigned char matters: a
// negative char would be widened with its sign and print as ffffff.. instead of its own two
// digits.
std::string Bytes(const char* p, size_t n) {
    std::string s;
    char b[8];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof(b), "%02x", static_cast<unsigned char>(p[i]));
        s += b;
    }
    return s;
}

// Texts stand in quotes so that an empty one, such as a trophy without a scope, still shows in a
// failed comparison. A field left out here is a field the round trip test can't check, so new
// record fields belong here too.
std::string DescribeHunter(const CHunterRecord& h) {
    std::string s = "  hunter '" + h.name + "' model '" + h.model + "' points " + std::to_string(h.skillPoints);
    for (float a : h.abilities) s += " " + F(a);
    s += " |";
    for (float w : h.weaponSkills) s += " " + F(w);
    s += " credits " + std::to_string(h.credits) + " hunts " + std::to_string(h.hunts) + " quick " +
         std::to_string(h.isQuickHunter) + "\n    items";
    for (const std::string& i : h.items) s += " '" + i + "'";
    s += "\n    selected";
    for (int i : h.selectedItems) s += " " + std::to_string(i);
    s += "\n";
    for (const CTrophyRecord& t : h.trophies) {
        s += "    trophy '" + t.species + "' g" + std::to_string(t.gender) + " w" + F(t.weight) + " c" +
             std::to_string(t.credits) + " '" + t.location + "' '" + t.weapon + "' '" + t.scope + "' d" +
             F(t.distance) + " s" + std::to_string(t.status) + " bonuses";
        for (int b : t.bonuses) s += " " + std::to_string(b);
        s += " date " + std::to_string(t.day) + "." + std::to_string(t.month) + "." + std::to_string(t.year) + " " +
             std::to_string(t.hour) + ":" + std::to_string(t.minute) + ":" + std::to_string(t.second) + "\n";
    }
    return s;
}
}

// Turns the whole profile into one string so that a single comparison covers it and a failure
// shows where the two differ. The password and server name are measured with strnlen, which stops
// at the array's end when a text fills its field without a NUL.
std::string DescribePlayer(const CPlayerProfile& p) {
    std::string s = "name '" + p.name + "' selected " + std::to_string(p.selected) + "\noptions";
    // A braced list in a range-for needs elements of one type, so a field of another type can't
    // simply be added to it; the float multiplier is printed separately for that reason.
    for (int v : {p.campaignHunter, p.quickHunter, p.location, p.spare1, p.spare2, p.snowAndRain, p.dangerousAnimals,
                  p.firstDayHour})
        s += " " + std::to_string(v);
    s += " " + F(p.gameTimeMultiplier);
    for (int v : {p.gameType, p.dedicated, p.showHunters, p.publish, p.randomMaps, p.timeLimit, p.maxPlayers,
                  p.autoKick, p.noVehicles, p.expertMode})
        s += " " + std::to_string(v);
    // The texts up to their end: what follows is not part of them and goes out as zeros.
    s += "\npassword " + Bytes(p.password, strnlen(p.password, sizeof(p.password))) + "\nserver " +
         Bytes(p.serverName, strnlen(p.serverName, sizeof(p.serverName))) + "\ncontrols";
    for (const auto& pair : p.controls) s += " " + std::to_string(pair[0]) + "/" + std::to_string(pair[1]);
    s += "\ncampaign\n";
    for (const CHunterRecord& h : p.campaignHunters) s += DescribeHunter(h);
    s += "quick\n";
    for (const CHunterRecord& h : p.quickHunters) s += DescribeHunter(h);
    s += "positions";
    for (const auto& [level, pos] : p.startPositions) s += " " + std::to_string(level) + ":" + F(pos.x) + "," + F(pos.z);
    return s + "\n";
}

CPlayerProfile MakeRichPlayer() {
    CPlayerProfile p;
    // The defaults come first because the rest is laid over them. The quick hunters are kept from
    // here, and the code further down needs at least five of them.
    InitDefaultPlayer(&p);
    p.name = "Rich Hunter";
    p.selected = 1;
    p.campaignHunter = 2;
    p.quickHunter = 3;
    p.location = 4;
    // A negative and a large value show that the full signed 32 bits survive, not just small
    // positive numbers.
    p.spare1 = -7;
    p.spare2 = 123456789;
    p.snowAndRain = 0;
    p.dangerousAnimals = 0;
    p.firstDayHour = 9;
    // 0.1 has no exact binary form, so the value returns the same only if its bits are stored and
    // not a rounded text.
    p.gameTimeMultiplier = 0.1f;
    p.gameType = 1;
    p.dedicated = 1;
    p.showHunters = 1;
    p.publish = 0;
    p.randomMaps = 1;
    p.timeLimit = 0;
    p.maxPlayers = 32;
    std::strcpy(p.password, "secret");
    p.password[8] = 'x';   // a tail after the NUL, as an older, longer text leaves it
    std::strcpy(p.serverName, "Deep Woods Lodge");
    p.autoKick = 1;
    p.noVehicles = 1;
    p.expertMode = 1;
    for (int i = 0; i < CONTROL_ACTION_COUNT; ++i) {
        p.controls[i][0] = 0x10 + i;
        // Every third action gets a second key and the others get -1: action 0 becomes 0x10/0x80,
        // action 1 0x11/-1, action 3 0x13/0x83.
        p.controls[i][1] = i % 3 ? -1 : 0x80 + i;
    }
    // Has to follow the loop, which fills this entry like any other.
    p.controls[ACTION_MOUSE_SPEED][0] = p.controls[ACTION_MOUSE_SPEED][1] = 73;

    p.campaignHunters.clear();
    // The three hunters differ in the length of each list, so a reader that loses its place
    // between them is noticed. Hunter 0 has 4 items, 3 selections and 1 trophy; hunter 2 has 2
    // items, 1 selection and 3 trophies.
    for (int k = 0; k < 3; ++k) {
        CHunterRecord h;
        h.name = "Hunter " + std::to_string(k) + " \"Ace\"";
        h.model = k == 1 ? "Sally" : "Bob";
        h.skillPoints = 30 - k;
        for (int i = 0; i < ABILITY_COUNT; ++i) h.abilities[i] = 0.1f * static_cast<float>(i + k);
        for (int i = 0; i < WEAPON_SKILL_COUNT; ++i) h.weaponSkills[i] = 0.3f + 0.05f * static_cast<float>(i);
        h.credits = 1250 * (k + 1) - 1;
        h.hunts = k * 7;
        h.items = {"Rifle 30-06", "Scope 4x", "Compass", "Moose Call"};
        h.items.resize(static_cast<size_t>(4 - k));
        // Selections stay below the item count because an index that points at no item is dropped
        // on the way through the file, and the profile would then not compare equal. The size is
        // cast to int to keep the comparison signed.
        for (int i = 0; i + 1 < static_cast<int>(h.items.size()); ++i) h.selectedItems.push_back(i);
        for (int t = 0; t < k + 1; ++t) {
            CTrophyRecord r;
            r.species = t == 2 ? "GRAND SLAM" : (t ? "Black Bear" : "Moose");
            r.gender = t % 2;
            r.weight = 812.25f + static_cast<float>(t);
            r.credits = 150 + t;
            r.location = "North Ridge";
            r.weapon = "Rifle 30-06";
            // The first trophy has a scope and the later ones an empty text, so zero-length
            // strings go through the file as well.
            r.scope = t ? "" : "Scope 4x";
            r.distance = 123.5f;
            r.status = t == 1 ? 4 : 0;
            for (int b = 0; b < 9; ++b) r.bonuses[b] = b * 10 + t;
            r.day = static_cast<unsigned char>(17 + t);
            r.month = 9;
            r.hour = 6;
            r.minute = 45;
            r.second = 30;
            r.year = 2003 + t;
            h.trophies.push_back(r);
        }
        p.campaignHunters.push_back(h);
    }
    p.quickHunters[1].hunts = 4;
    // Copies a trophy made in the loop above, so it must come after it. It gives a quick hunter a
    // trophy, which covers that list in the second group of hunters too.
    p.quickHunters[4].trophies.push_back(p.campaignHunters[2].trophies[0]);
    // Level numbers with gaps, so the keys themselves must be stored; positions saved by their
    // order alone would come back under the wrong levels.
    p.startPositions[0] = {0.25f, 0.75f};
    p.startPositions[3] = {1.0f, 0.0f};
    p.startPositions[17] = {0.125f, 0.5f};
    return p;
}

// Copies the lines out while the text is locked, so the result stays valid after the unlock. The
// first three characters of each line are cut off and the expected texts in the tests leave them
// out; a line of three characters or fewer becomes an empty string.
std::vector<std::string> LogLines(CLog& log) {
    std::vector<std::string> out;
    CTextBuffer* text = log.LockText();
    for (int i = 0; i < text->GetLineCount(); ++i)
        if (const char* line = text->GetLine(i)) out.emplace_back(std::strlen(line) > 3 ? line + 3 : "");
    log.UnlockText();
    return out;
}

// A file that can't be opened gives an empty vector, not an error, so a caller that needs the file
// must check for that. Binary mode keeps line-end bytes from being translated.
std::vector<unsigned char> ReadBytes(const std::string& hostPath) {
    std::ifstream in(hostPath, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Creates the parent folders first, since opening a stream doesn't make them. The temporary stream
// is closed at the end of the statement, so the file can be read back as soon as this returns.
void WriteBytes(const std::string& hostPath, const std::vector<unsigned char>& bytes) {
    std::filesystem::create_directories(std::filesystem::path(hostPath).parent_path());
    std::ofstream(hostPath, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
}
}

using namespace playertest;

namespace {
// KM_FIXTURES_DIR must be defined by the build as a string. The slash at the end lets a file name
// be appended directly.
const std::string FIXTURES = std::string(KM_FIXTURES_DIR) + "/players/";

// One read of bytes in memory with its log lines.
struct Decoded {
    int result = 0;
    CPlayerProfile profile;
    std::vector<std::string> log;
};

// The name is passed along for the messages, which is why expected lines begin with READING(p.pro)
// unless a test gives another name.
Decoded DecodeBytes(const std::vector<unsigned char>& bytes, const char* name = "p.pro") {
    Decoded d;
    CLog log;
    log.SetOutputMode(LOG_TO_BUFFER);
    // An empty vector may hand over a null pointer with size 0, so the empty-file cases also check
    // that the decoder copes with that.
    d.result = DecodePlayerProfile(name, bytes.data(), bytes.size(), &d.profile, &log);
    d.log = LogLines(log);
    return d;
}

Decoded DecodeFixture(const char* file) {
    const std::vector<unsigned char> bytes = ReadBytes(FIXTURES + file);
    // EXPECT and not ASSERT, because a gtest ASSERT can't be used in a function that returns a
    // value. With a missing fixture the decode still runs and fails on empty bytes, but the file
    // name is already in the output.
    EXPECT_FALSE(bytes.empty()) << file;
    return DecodeBytes(bytes, file);
}

std::vector<unsigned char> Encode(const CPlayerProfile& p) {
    std::vector<unsigned char> bytes;
    EXPECT_EQ(EncodePlayerProfile(&p, bytes), 1);
    return bytes;
}

// Writes the low byte first whatever the host's byte order: 257 becomes 01 01 00 00. The vector
// isn't grown or checked, so offset + 4 must not exceed its size.
void PutInt(std::vector<unsigned char>& bytes, size_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[offset + static_cast<size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
}

// The format must hold exactly one %s. Results longer than 255 characters are cut.
std::string Line(const char* format, const char* path) {
    char b[256];
    std::snprintf(b, sizeof(b), format, path);
    return b;
}

bool HasControlsDefaults(const CPlayerProfile& p) {
    for (int i = 0; i < CONTROL_ACTION_COUNT; ++i)
        if (p.controls[i][0] != CONTROL_ACTION_DEFAULTS[i][0] || p.controls[i][1] != CONTROL_ACTION_DEFAULTS[i][1])
            return false;
    return true;
}
}

TEST(PlayerFile, ScrambleAndCheckWordAreTheDocumentedOnes) {
    // Going past 256 positions shows that the key repeats: position 256 uses the key of position 0
    // again. For byte 0 at position 0 the key is 0xA7 and the stored byte 0xA7 + 0x3D = 0xE4. The
    // formula is written out here so that a change in the real function can't pass by changing
    // both directions alike.
    for (int i = 0; i < 600; ++i) {
        const unsigned char key = static_cast<unsigned char>((0xA7 + 31 * (i % 256)) % 256);
        for (int b = 0; b < 256; ++b) {
            const unsigned char stored = static_cast<unsigned char>(((b ^ key) + 0x3D) % 256);
            ASSERT_EQ(ScramblePlayerByte(static_cast<unsigned char>(b), i), stored) << i << " " << b;
            ASSERT_EQ(UnscramblePlayerByte(stored, i), b);
        }
    }
    for (uint32_t sum : {0u, 1u, 255u, 70000u, 0xFFFFFFFFu}) {
        // Unsigned arithmetic wraps at 32 bits, which the formula relies on for large sums. A sum
        // of 0 leaves w = 0x4B4D3139, and folding in w >> 15 gives 0x4B4DA7A3.
        uint32_t w = sum * 0x9E3779B1u + 0x4B4D3139u;
        EXPECT_EQ(PlayerCheckWord(sum), w ^ (w >> 15));
    }
    EXPECT_NE(PlayerCheckWord(1000), PlayerCheckWord(1001));
}

TEST(PlayerFile, ARichPlayerComesBackTheSameThroughItsFile) {
    CTempUserFolder folder;
    CLog log;
    log.SetOutputMode(LOG_TO_BUFFER);
    const CPlayerProfile rich = MakeRichPlayer();
    ASSERT_EQ(WritePlayerProfile("Profiles\\Rich Hunter.pro", &rich, nullptr, &log), 1);
    const std::vector<unsigned char> bytes = ReadBytes(folder.File("Profiles/Rich Hunter.pro"));
    // Stops the test before the bytes are indexed if the file is missing or far too short.
    ASSERT_GT(bytes.size(), 400u);
    EXPECT_EQ(bytes[0], PLAYER_FILE_VERSION);
    EXPECT_EQ(bytes[1], 0);   // flags

    CPlayerProfile back;
    ASSERT_EQ(ReadPlayerProfile("Profiles\\Rich Hunter.pro", &back, nullptr, &log), 1);
    EXPECT_EQ(DescribePlayer(back), DescribePlayer(rich));
    // A successful write and read must leave no line in the log at all.
    EXPECT_TRUE(LogLines(log).empty());
    // The name and the texts are not readable in the file.
    const std::string raw(bytes.begin(), bytes.end());
    EXPECT_EQ(raw.find("Rich Hunter"), std::string::npos);
    EXPECT_EQ(raw.find("secret"), std::string::npos);
}

TEST(PlayerFile, EveryChangedByteAfterTheVersionIsRefused) {
    const std::vector<unsigned char> good = Encode(MakeRichPlayer());
    ASSERT_EQ(DecodeBytes(good).result, 1);
    const std::string corrupted = "READING(p.pro): File corrupted. It could not be read.";
    const std::string readError = "READING(p.pro): Error while reading this file!";
    int corruptedCount = 0, readErrorCount = 0;
    // Starts at 1 because byte 0 is the version, which has refusal texts of its own. The loop runs
    // to the end and so covers the check word as well.
    for (size_t i = 1; i < good.size(); ++i) {
        for (int change : {1, 0xFF}) {
            std::vector<unsigned char> bad = good;
            // Both changes are sure to alter the byte: adding one wraps 0xFF to 0x00, and the XOR
            // flips all eight bits.
            bad[i] = change == 1 ? static_cast<unsigned char>(bad[i] + 1) : static_cast<unsigned char>(bad[i] ^ 0xFF);
            const Decoded d = DecodeBytes(bad);
            ASSERT_EQ(d.result, 0) << "byte " << i << " change " << change;
            ASSERT_FALSE(d.log.empty()) << "byte " << i;
            // Only the last line is compared, so a warning logged before the refusal doesn't
            // matter. Either text is accepted because a damaged length or count can stop the read
            // before the check word is reached, while other damage shows only there.
            const std::string& last = d.log.back();
            ASSERT_TRUE(last == corrupted || last == readError) << "byte " << i << ": " << last;
            (last == corrupted ? corruptedCount : readErrorCount)++;
        }
    }
    EXPECT_GT(corruptedCount, 0);
    EXPECT_GT(readErrorCount, 0);
    // A cut file and bytes behind the check word are refused too.
    for (size_t cut : {good.size() - 1, good.size() - 4, size_t{1}, size_t{0}}) {
        const Decoded d = DecodeBytes(std::vector<unsigned char>(good.begin(), good.begin() + static_cast<long>(cut)));
        EXPECT_EQ(d.result, 0) << cut;
        EXPECT_EQ(d.log, std::vector<std::string>{readError}) << cut;
    }
    std::vector<unsigned char> longer = good;
    // Surplus bytes count as corruption, while a file that ends too early is a read error.
    longer.push_back(0);
    EXPECT_EQ(DecodeBytes(longer).log, std::vector<std::string>{corrupted});
}

TEST(PlayerFile, HandMadeVersion16LoadsWithTheMergeNote) {
    const Decoded d = DecodeFixture("v16.pro");
    ASSERT_EQ(d.result, 1);
    EXPECT_EQ(d.log, std::vector<std::string>{"READING(v16.pro): Old profile version. Using defaults for merge."});
    const CPlayerProfile& p = d.profile;
    EXPECT_EQ(p.name, "Old Timer");
    EXPECT_EQ(p.selected, 1);
    EXPECT_EQ(p.campaignHunter, 1);
    EXPECT_EQ(p.location, 2);
    EXPECT_EQ(p.spare1, 7);
    EXPECT_EQ(p.snowAndRain, 0);
    EXPECT_EQ(p.firstDayHour, 7);
    // Exact float comparison works here because values such as 5.0, 0.5 and 812.5 have an exact
    // binary form.
    EXPECT_EQ(p.gameTimeMultiplier, 5.0f);
    EXPECT_EQ(p.timeLimit, 45);
    EXPECT_EQ(p.maxPlayers, 6);
    EXPECT_STREQ(p.password, "elk");
    EXPECT_STREQ(p.serverName, "Old Camp");
    // These three options come back as 0 from a version 16 file.
    EXPECT_EQ(p.autoKick, 0);
    EXPECT_EQ(p.noVehicles, 0);
    EXPECT_EQ(p.expertMode, 0);
    EXPECT_EQ(p.controls[0][0], 0x48);
    EXPECT_EQ(p.controls[0][1], -1);
    EXPECT_EQ(p.controls[ACTION_MOUSE_SPEED][0], 40);
    ASSERT_EQ(p.campaignHunters.size(), 2u);
    const CHunterRecord& h = p.campaignHunters[0];
    EXPECT_EQ(h.name, "Elmer");
    EXPECT_EQ(h.skillPoints, 12);
    EXPECT_EQ(h.abilities[1], 0.5f);
    EXPECT_EQ(h.weaponSkills[3], 1.0f);
    EXPECT_EQ(h.credits, 800);
    EXPECT_EQ(h.hunts, 3);
    EXPECT_EQ(h.items, (std::vector<std::string>{"Rifle", "Compass"}));
    EXPECT_EQ(h.selectedItems, std::vector<int>{1});   // 5 and -1 point at no item
    ASSERT_EQ(h.trophies.size(), 1u);
    const CTrophyRecord& t = h.trophies[0];
    EXPECT_EQ(t.species, "Moose");
    EXPECT_EQ(t.weight, 812.5f);
    EXPECT_EQ(t.bonuses[2], 20);
    EXPECT_EQ(t.location, "North Ridge");
    EXPECT_EQ(t.distance, 120.25f);
    EXPECT_EQ(t.year, 0);   // no date in version 16
    EXPECT_EQ(t.day + t.month + t.hour + t.minute + t.second, 0);
    EXPECT_TRUE(p.quickHunters.empty());
    // Asserted before the lookups below, since at() throws when the key is missing.
    ASSERT_EQ(p.startPositions.count(2), 1u);
    EXPECT_EQ(p.startPositions.at(2).x, 0.25f);
    EXPECT_EQ(p.startPositions.at(2).z, 0.75f);
}

TEST(PlayerFile, HandMadeVersion18WithTheFlagGetsTheMissingQuickHunter) {
    const Decoded d = DecodeFixture("v18-flags.pro");
    ASSERT_EQ(d.result, 1);
    EXPECT_EQ(d.log, std::vector<std::string>{"READING(v18-flags.pro): Old profile version. Using defaults for merge."});
    const CPlayerProfile& p = d.profile;
    EXPECT_EQ(p.name, "Flagged");
    // Jim, Ray, Billy and "bob" were there; only Sally is added, at the end.
    ASSERT_EQ(p.quickHunters.size(), 5u);
    // The lower-case "bob" has to count as the Bob already present, so the search for missing
    // models must ignore case; otherwise the list would grow to six.
    EXPECT_EQ(p.quickHunters[3].model, "bob");
    EXPECT_EQ(p.quickHunters[4].model, "Sally");
    EXPECT_EQ(p.quickHunters[4].name, "Sally \"Tracker\" Morrask");
    EXPECT_EQ(p.quickHunters[4].isQuickHunter, 1);
    EXPECT_EQ(p.quickHunters[4].abilities[0], 0.7f);
    ASSERT_EQ(p.campaignHunters.size(), 1u);
    ASSERT_EQ(p.campaignHunters[0].trophies.size(), 1u);
    const CTrophyRecord& t = p.campaignHunters[0].trophies[0];
    EXPECT_EQ(t.gender, 1);
    EXPECT_EQ(t.status, 4);
    EXPECT_EQ(t.scope, "Scope");
    EXPECT_EQ(t.day, 17);
    EXPECT_EQ(t.month, 9);
    EXPECT_EQ(t.hour, 6);
    EXPECT_EQ(t.minute, 45);
    EXPECT_EQ(t.second, 30);
    EXPECT_EQ(t.year, 2003);
    EXPECT_EQ(p.autoKick + p.noVehicles + p.expertMode, 0);
    EXPECT_TRUE(HasControlsDefaults(p));
}

TEST(PlayerFile, ControlsOfAnotherLayoutGiveTheDefaultsAndAWarning) {
    // One fixture has another controls version and the other another number of actions; either
    // difference alone must bring back the defaults.
    for (const char* file : {"v19-controls-version2.pro", "v19-controls-count20.pro"}) {
        SCOPED_TRACE(file);
        const Decoded d = DecodeFixture(file);
        ASSERT_EQ(d.result, 1);
        EXPECT_EQ(d.log,
                  std::vector<std::string>{Line("READING(%s): Controls with different version. Control settings were lost.", file)});
        EXPECT_TRUE(HasControlsDefaults(d.profile));
        // The rest of the file still loads.
        EXPECT_STREQ(d.profile.serverName, "Keys Lost");
        EXPECT_EQ(d.profile.expertMode, 1);
        // The hunters come after the controls in the file, so reading them correctly shows that
        // the foreign block was skipped by its own length and not by the current one.
        ASSERT_EQ(d.profile.campaignHunters.size(), 1u);
        EXPECT_EQ(d.profile.campaignHunters[0].name, "Keeper");
        EXPECT_EQ(d.profile.campaignHunters[0].weaponSkills[3], 0.9f);
        EXPECT_EQ(d.profile.startPositions.size(), 2u);
    }
}

TEST(PlayerFile, RefusalsWithTheirTexts) {
    CTempUserFolder folder;
    CPlayerProfile small;
    InitDefaultPlayer(&small);
    small.name = "Ann";
    // Without hunters the file is short and its offsets depend on the name's length alone, which
    // makes them easy to work out.
    small.campaignHunters.clear();
    small.quickHunters.clear();
    const std::vector<unsigned char> base = Encode(small);
    // Version, flags, selected and the name's length take 10 bytes and the name 3, so options and
    // controls together fill the 306 bytes up to offset 319.
    const size_t campaignCount = 316 + 3;   // behind the controls of a 3-letter name

    // Works on a copy and leaves the check word as it was. A bad count would therefore fail the
    // final check as well; the expected read error shows that the count itself stops the read
    // first.
    auto patched = [&](size_t offset, uint32_t v) {
        std::vector<unsigned char> b = base;
        PutInt(b, offset, v);
        return b;
    };
    CPlayerProfile withHunter = small;
    withHunter.campaignHunters.emplace_back();
    withHunter.campaignHunters[0].name = "H";
    withHunter.campaignHunters[0].model = "M";
    const std::vector<unsigned char> oneHunter = Encode(withHunter);
    // Item count of that hunter: count word, name, model, stats, credits, hunts, quick flag.
    const size_t itemCount = campaignCount + 4 + 5 + 5 + 40 + 4 + 4 + 1;
    auto hunterPatched = [&](size_t offset, uint32_t v) {
        std::vector<unsigned char> b = oneHunter;
        PutInt(b, offset, v);
        return b;
    };

    const std::string readError = "READING(p.pro): Error while reading this file!";
    // Huge counts must be refused before memory is reserved for them. A count of 3 is within the
    // limit, but the file ends before three hunters could be read, so the bytes left have to be
    // checked too.
    struct {
        const char* name;
        std::vector<unsigned char> bytes;
        std::vector<std::string> log;
    } cases[] = {
        {"version 15", ReadBytes(FIXTURES + "v15.pro"), {"READING(p.pro): Old profile version. It could not be read."}},
        {"version 20", ReadBytes(FIXTURES + "v20.pro"), {"READING(p.pro): New profile version. It could not be read."}},
        {"empty file", {}, {readError}},
        {"name length 256", patched(6, 256), {readError}},
        {"name length -1", patched(6, 0xFFFFFFFFu), {readError}},
        {"two billion hunters", patched(campaignCount, 0x7FFFFFFF), {readError}},
        {"257 hunters", patched(campaignCount, 257), {readError}},
        {"negative hunter count", patched(campaignCount, 0xFFFFFFFFu), {readError}},
        {"more hunters than bytes", patched(campaignCount, 3), {readError}},
        {"1025 items", hunterPatched(itemCount, 1025), {readError}},
        {"a million items", hunterPatched(itemCount, 1000000), {readError}},
        {"the check word itself", patched(base.size() - 4, 1), {"READING(p.pro): File corrupted. It could not be read."}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded d = DecodeBytes(c.bytes);
        EXPECT_EQ(d.result, 0);
        EXPECT_EQ(d.log, c.log);
    }

    CLog log;
    log.SetOutputMode(LOG_TO_BUFFER);
    CPlayerProfile p;
    EXPECT_EQ(ReadPlayerProfile("Profiles\\Missing.pro", &p, nullptr, &log), 0);
    EXPECT_EQ(LogLines(log), std::vector<std::string>{"READING(Profiles\\Missing.pro): Profile not found!"});

    // An empty name fails without a word.
    CPlayerProfile nameless = small;
    // The encoder accepts an empty name, so this refusal belongs to the decoder, and it is the one
    // case here with result 0 and no log line.
    nameless.name.clear();
    const Decoded d = DecodeBytes(Encode(nameless));
    EXPECT_EQ(d.result, 0);
    EXPECT_TRUE(d.log.empty());
}

TEST(PlayerFile, WhatTheReaderCleansAndDrops) {
    CPlayerProfile p;
    InitDefaultPlayer(&p);
    // 41 characters come back as 30. The question mark lies behind the cut, so replaced characters
    // are tested separately with the odd name below.
    p.name = std::string(40, 'N') + "?";
    p.campaignHunters[0].items = {"A", "B"};
    p.campaignHunters[0].selectedItems = {1, 2, -1, 0};   // 2 equals the item count
    // This third item makes index 2 valid by the time the profile is encoded, so -1 is the only
    // selection lost. Its 300 characters come back as 255, the longest text a reader takes.
    p.campaignHunters[0].items.push_back(std::string(300, 'L'));
    std::strcpy(p.serverName, "Camp");
    std::memset(p.password, 'p', sizeof(p.password));   // no NUL at all
    const Decoded d = DecodeBytes(Encode(p));
    ASSERT_EQ(d.result, 1);
    EXPECT_EQ(d.profile.name, std::string(30, 'N'));
    EXPECT_EQ(d.profile.campaignHunters[0].selectedItems, (std::vector<int>{1, 2, 0}));
    // Longer texts than a reader takes are written cut, so the file still reads.
    EXPECT_EQ(d.profile.campaignHunters[0].items[2], std::string(255, 'L'));
    EXPECT_EQ(std::string(d.profile.password), std::string(10, 'p'));

    CPlayerProfile odd = p;
    odd.name = "Bad:Name*With|Chars";
    // Each of the three forbidden characters turns into a space, so the name keeps its length.
    EXPECT_EQ(DecodeBytes(Encode(odd)).profile.name, "Bad Name With Chars");
    // The explicit length keeps the leading NUL and the letters behind it. Built from the plain
    // literal the string would be empty and would only repeat the empty-name case.
    odd.name = std::string("\0abc", 4);
    const Decoded nul = DecodeBytes(Encode(odd));
    EXPECT_EQ(nul.result, 0);
}

TEST(PlayerFile, AProfileOverTheLimitsIsNotWrittenAndTheOldFileStays) {
    CTempUserFolder folder;
    CLog log;
    log.SetOutputMode(LOG_TO_BUFFER);
    CPlayerProfile p;
    InitDefaultPlayer(&p);
    ASSERT_EQ(WritePlayerProfile("Profiles\\Player.pro", &p, nullptr, &log), 1);
    const std::vector<unsigned char> before = ReadBytes(folder.File("Profiles/Player.pro"));

    CPlayerProfile big = p;
    // One hunter over the limit, and below one trophy over, so each limit is tested at its edge by
    // itself.
    big.campaignHunters.resize(PLAYER_FILE_MAX_HUNTERS + 1);
    EXPECT_EQ(WritePlayerProfile("Profiles\\Player.pro", &big, nullptr, &log), 0);
    CPlayerProfile trophies = p;
    trophies.campaignHunters[0].trophies.resize(PLAYER_FILE_MAX_TROPHIES + 1);
    EXPECT_EQ(WritePlayerProfile("Profiles\\Player.pro", &trophies, nullptr, &log), 0);
    EXPECT_EQ(LogLines(log), std::vector<std::string>(2, "WRITING(Profiles\\Player.pro): Error while writing this file!"));
    // The same bytes as before show that a refused write leaves the existing file alone instead of
    // emptying or half filling it.
    EXPECT_EQ(ReadBytes(folder.File("Profiles/Player.pro")), before);

    // A path that leaves the user folder is no profile.
    EXPECT_EQ(WritePlayerProfile("..\\Player.pro", &p, nullptr, &log), 0);
    // The log still holds the two earlier write errors, so only the newest line is compared.
    EXPECT_EQ(LogLines(log).back(), "WRITING(..\\Player.pro): Profile not found! (the name is no path inside the user folder)");
}

TEST(PlayerFile, ATextFieldEndsInZerosSoNoOldPasswordRemains) {
    CPlayerProfile p;
    InitDefaultPlayer(&p);
    std::strcpy(p.password, "secret12");
    std::strcpy(p.serverName, "Elk Ridge Autumn Hunt");
    // Copied over the old texts the way the menus do: the old tails stay in memory.
    std::memcpy(p.password, "ab", 3);
    // Four bytes are "Elk" and its NUL, which leaves "Ridge Autumn Hunt" in the array behind it.
    // In the password, "ret12" remains in the same way.
    std::memcpy(p.serverName, "Elk", 4);
    const std::vector<unsigned char> bytes = Encode(p);
    // Version, flags, selected and the name's length and bytes come before the options block.
    const size_t block = 1 + 1 + 4 + 4 + p.name.size();
    // The scramble counts positions from the start of the options block and not of the file: the
    // first password byte lies at block + 64 and is unscrambled with position 64. Using the file
    // offset would give garbage.
    auto plain = [&](size_t offset, size_t n) {
        std::string s;
        for (size_t i = 0; i < n; ++i)
            s += static_cast<char>(UnscramblePlayerByte(bytes[block + offset + i], static_cast<int>(offset + i)));
        return s;
    };
    // Compared as std::string with its full length, because a C string comparison would stop at
    // the first NUL and miss an old tail behind it.
    EXPECT_EQ(plain(64, PLAYER_PASSWORD_SIZE), std::string("ab") + std::string(PLAYER_PASSWORD_SIZE - 2, '\0'));
    EXPECT_EQ(plain(75, PLAYER_SERVER_NAME_SIZE), std::string("Elk") + std::string(PLAYER_SERVER_NAME_SIZE - 3, '\0'));
    const Decoded d = DecodeBytes(bytes);
    ASSERT_EQ(d.result, 1);
    EXPECT_STREQ(d.profile.password, "ab");
    EXPECT_STREQ(d.profile.serverName, "Elk");
}
