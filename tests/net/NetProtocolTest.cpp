/*
 * Checks the CNetProtocol writers, which return the bytes written or -1, and the readers, which
 * return the bytes used or -1. Messages() builds a table with a row for each message: its
 * category, id, exact size and a pair of lambdas that write and read sample values. The table
 * tests run the same checks over all rows: round trip, exact room, cut input and foreign messages.
 * Others pin down headers, strings, byte order and list limits. The last two compare direct
 * writers and a direct reader with the general CByteWriter and CByteReader, byte for byte.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>
#include "engine/ByteStream.h"
#include "engine/Memory.h"
#include "net/NetProtocol.h"

using P = CNetProtocol;

namespace {

// Sample values shared by the table.
const float kPos[3] = {1024.5f, -12.25f, 3.0e4f};
const float kVel[3] = {-1.5f, 0.0f, 250.0f};
const float kView[3] = {1024.5f, 180.0f, 3.0e4f};
// Floats travel as their 32 bits, so even 0.7071, which has no exact binary form, can be compared
// with == after the trip.
const float kDir[3] = {0.0f, -0.7071f, 0.7071f};
const float kWind[7] = {10.0f, 20.0f, 0.5f, 0.75f, 1.0f, 2.0f, 33.5f};
unsigned char kTripod[17] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 1};
const P::ItemNames kNames = {"Rifle", "Tripod"};
const P::ItemLengths kLengths = {0, 17};
// The three item lists run in parallel: entry 0 is the rifle with length 0 and no state, entry 1
// the tripod with 17 bytes. Both kinds are needed, since a zero length and a real block take
// different paths.
const P::ItemStates kStates = {nullptr, kTripod};
// All zero until the round-trip test fills it. The rows write from it and compare with it at call
// time, so they agree whichever test runs first.
unsigned char kStats[40];

// The second player keeps the defaults for most fields, so a message with an empty trophy name
// between other fields is covered as well.
std::vector<CPlayerResult> SampleResults() {
    CPlayerResult a;
    a.id = 12;
    a.name = "Anna";
    a.trophies = 3;
    a.bestTrophy = "Moose";
    a.bestTrophyPoints = 412;
    a.gender = 0;
    a.weight = 812.5f;
    a.totalPoints = 1030;
    CPlayerResult b;
    b.id = 9999999;
    b.name = "Bob";
    return {a, b};
}

void ExpectVec(const float* got, const float* want) {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(got[i], want[i]);
}

// Decoded item lists must match the samples; the reader's blocks are freed here.
void ExpectItems(P::ItemNames& names, P::ItemLengths& lengths, P::ItemStates& states) {
    // A failed ASSERT returns from this helper alone, before the blocks are freed. That is why the
    // callers free the states again afterwards.
    ASSERT_EQ(names, kNames);
    ASSERT_EQ(lengths, kLengths);
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0], nullptr);
    ASSERT_NE(states[1], nullptr);
    EXPECT_EQ(std::memcmp(states[1], kTripod, 17), 0);
    P::FreeItemStates(states);
}

// One row per message. read() decodes; with check set it also compares every field.
struct MessageCase {
    // size is the exact encoded length and room the buffer offered to the writer. write takes a
    // buffer and its room, read a buffer, its length and the check flag; both return a byte count
    // or -1.
    const char* name;
    int category, id, size, room;
    std::function<int(unsigned char*, int)> write;
    std::function<int(const unsigned char*, int, bool)> read;
};

std::vector<MessageCase> Messages() {
    std::vector<MessageCase> t;
    auto add = [&](MessageCase c) { t.push_back(std::move(c)); };
    // Sizes are given as a fixed part plus the characters of each string, here 20 + 10 for "Moose
    // Lake", so another sample text changes just the second number.
    add({"LevelStart", 0, 1, 20 + 10, 1024,
         [](unsigned char* b, int r) { return P::WriteLevelStart("Moose Lake", 0.8f, 0.5f, 12.0f, 6, 2, 45, b, r); },
         [](const unsigned char* b, int n, bool check) {
             char level[256];
             float v, t, s;
             int h, g, l;
             int used = P::ReadLevelStart(b, n, level, &v, &t, &s, &h, &g, &l);
             // Fields are compared on request alone: the tests with cut or foreign bytes expect
             // -1, and then the outputs need not hold anything useful.
             if (check) {
                 EXPECT_STREQ(level, "Moose Lake");
                 EXPECT_EQ(v, 0.8f); EXPECT_EQ(t, 0.5f); EXPECT_EQ(s, 12.0f);
                 EXPECT_EQ(h, 6); EXPECT_EQ(g, 2); EXPECT_EQ(l, 45);
             }
             return used;
         }});
    add({"WindState", 0, 2, 29, 1024, [](unsigned char* b, int r) { return P::WriteWindState(kWind, b, r); },
         [](const unsigned char* b, int n, bool check) {
             float w[7];
             int used = P::ReadWindState(b, n, w);
             if (check) {
                 for (int i = 0; i < 7; ++i) EXPECT_EQ(w[i], kWind[i]);
             }
             return used;
         }});
    // The second is sent as a whole number in one byte, so the 20.2 written here is expected back
    // as 20.0. Header, hour, minute and second make the 4 bytes.
    add({"TimeOfDay", 0, 3, 4, 1024, [](unsigned char* b, int r) { return P::WriteTimeOfDay(14, 35, 20.2f, b, r); },
         [](const unsigned char* b, int n, bool check) {
             int h, m;
             float s;
             int used = P::ReadTimeOfDay(b, n, &h, &m, &s);
             if (check) { EXPECT_EQ(h, 14); EXPECT_EQ(m, 35); EXPECT_EQ(s, 20.0f); }
             return used;
         }});
    // Two bytes for header and count, then 23 fixed bytes a player plus the characters of name and
    // trophy: 2 + 32 + 26 = 60.
    add({"MatchResults", 0, 4, 2 + (23 + 4 + 5) + (23 + 3 + 0), 2048,
         [](unsigned char* b, int r) { return P::WriteMatchResults(SampleResults(), b, r); },
         [](const unsigned char* b, int n, bool check) {
             std::vector<CPlayerResult> got{CPlayerResult{}};   // the reader empties it first
             int used = P::ReadMatchResults(b, n, got);
             if (check) {
                 const auto want = SampleResults();
                 EXPECT_EQ(got.size(), want.size());
                 // The size check above does not stop the test, so the loop is bounded by both
                 // lists and cannot run past a result that is too short.
                 for (std::size_t i = 0; i < got.size() && i < want.size(); ++i) {
                     EXPECT_EQ(got[i].id, want[i].id);
                     EXPECT_EQ(got[i].name, want[i].name);
                     EXPECT_EQ(got[i].trophies, want[i].trophies);
                     EXPECT_EQ(got[i].bestTrophy, want[i].bestTrophy);
                     EXPECT_EQ(got[i].bestTrophyPoints, want[i].bestTrophyPoints);
                     EXPECT_EQ(got[i].gender, want[i].gender);
                     EXPECT_EQ(got[i].weight, want[i].weight);
                     EXPECT_EQ(got[i].totalPoints, want[i].totalPoints);
                 }
             }
             return used;
         }});
    add({"Welcome", 0, 5, 2 + 19, 1024, [](unsigned char* b, int r) { return P::WriteWelcome("Welcome to the hunt", b, r); },
         [](const unsigned char* b, int n, bool check) {
             // A string has at most 255 characters, so 256 bytes hold the longest one with its
             // closing zero.
             char motd[256];
             int used = P::ReadWelcome(b, n, motd);
             if (check) { EXPECT_STREQ(motd, "Welcome to the hunt"); }
             return used;
         }});
    add({"MatchTime", 0, 6, 5, 1024, [](unsigned char* b, int r) { return P::WriteMatchTime(-42.5f, b, r); },
         [](const unsigned char* b, int n, bool check) {
             float s;
             int used = P::ReadMatchTime(b, n, &s);
             if (check) { EXPECT_EQ(s, -42.5f); }
             return used;
         }});
    // The message is its header byte and nothing more, so there is no field to compare and check
    // goes unused.
    add({"Refused", 0, 7, 1, 64, [](unsigned char* b, int r) { return P::WriteRefused(b, r); },
         [](const unsigned char* b, int n, bool) { return P::ReadRefused(b, n); }});
    add({"VoteState", 0, 8, 10 + 4 + 9, 1024,
         [](unsigned char* b, int r) { return P::WriteVoteState("Anna", "Kick Bob?", 3, 2, 1, 27.5f, b, r); },
         [](const unsigned char* b, int n, bool check) {
             char caller[256], question[256];
             int req, yes, no;
             float left;
             int used = P::ReadVoteState(b, n, caller, question, &req, &yes, &no, &left);
             if (check) {
                 EXPECT_STREQ(caller, "Anna"); EXPECT_STREQ(question, "Kick Bob?");
                 EXPECT_EQ(req, 3); EXPECT_EQ(yes, 2); EXPECT_EQ(no, 1); EXPECT_EQ(left, 27.5f);
             }
             return used;
         }});
    add({"Ready", 0, 9, 1, 256, [](unsigned char* b, int r) { return P::WriteReady(b, r); },
         [](const unsigned char* b, int n, bool) { return P::ReadReady(b, n); }});
    add({"AnimalSpawn", 1, 1, 11 + 4, 1024,
         [](unsigned char* b, int r) { return P::WriteAnimalSpawn(501, "Deer", 1, 1.25f, b, r); },
         [](const unsigned char* b, int n, bool check) {
             int id, g;
             char profile[256];
             float size;
             int used = P::ReadAnimalSpawn(b, n, &id, profile, &g, &size);
             if (check) { EXPECT_EQ(id, 501); EXPECT_STREQ(profile, "Deer"); EXPECT_EQ(g, 1); EXPECT_EQ(size, 1.25f); }
             return used;
         }});
    // Builds the row for messages that hold one four-byte number after the header, hence the size
    // 5. The function pointers and the value are captured by copy, because the row is called long
    // after these parameters are gone.
    auto idOnly = [&](const char* name, int cat, int id, int (*w)(int, unsigned char*, int),
                      int (*r)(const unsigned char*, int, int*), int value) {
        add({name, cat, id, 5, 1024, [w, value](unsigned char* b, int room) { return w(value, b, room); },
             [r, value](const unsigned char* b, int n, bool check) {
                 int got;
                 int used = r(b, n, &got);
                 if (check) { EXPECT_EQ(got, value); }
                 return used;
             }});
    };
    idOnly("AnimalRemove", 1, 2, &P::WriteAnimalRemove, &P::ReadAnimalRemove, 502);
    // 1 + 4 + 4 + 1 + 4 = 14 bytes. The killer of -1 must come back negative, which shows that the
    // field is read as a signed number.
    add({"AnimalDeath", 1, 3, 14, 1024, [](unsigned char* b, int r) { return P::WriteAnimalDeath(503, -1, 7, 2.5f, b, r); },
         [](const unsigned char* b, int n, bool check) {
             int id, killer, cause;
             float value;
             int used = P::ReadAnimalDeath(b, n, &id, &killer, &cause, &value);
             if (check) { EXPECT_EQ(id, 503); EXPECT_EQ(killer, -1); EXPECT_EQ(cause, 7); EXPECT_EQ(value, 2.5f); }
             return used;
         }});
    add({"AnimalWound", 1, 4, 14, 1024, [](unsigned char* b, int r) { return P::WriteAnimalWound(504, 77, 3, 0.25f, b, r); },
         [](const unsigned char* b, int n, bool check) {
             int id, hunter, cause;
             float value;
             int used = P::ReadAnimalWound(b, n, &id, &hunter, &cause, &value);
             if (check) { EXPECT_EQ(id, 504); EXPECT_EQ(hunter, 77); EXPECT_EQ(cause, 3); EXPECT_EQ(value, 0.25f); }
             return used;
         }});
    // Header 1, id 4, two vectors of 12, two angles of 4 and an action byte: 1 + 4 + 24 + 8 + 1 =
    // 38.
    add({"AnimalState", 1, 5, 38, 1024,
         [](unsigned char* b, int r) { return P::WriteAnimalState(505, kPos, kVel, 270.0f, -5.0f, 4, b, r); },
         [](const unsigned char* b, int n, bool check) {
             int id, action;
             float pos[3], vel[3], yaw, pitch;
             int used = P::ReadAnimalState(b, n, &id, pos, vel, &yaw, &pitch, &action);
             if (check) {
                 EXPECT_EQ(id, 505); ExpectVec(pos, kPos); ExpectVec(vel, kVel);
                 EXPECT_EQ(yaw, 270.0f); EXPECT_EQ(pitch, -5.0f); EXPECT_EQ(action, 4);
             }
             return used;
         }});
    add({"AnimalLookAt", 1, 6, 21, 1024, [](unsigned char* b, int r) { return P::WriteAnimalLookAt(506, kPos, 4.0f, b, r); },
         [](const unsigned char* b, int n, bool check) {
             int id;
             float point[3], d;
             int used = P::ReadAnimalLookAt(b, n, &id, point, &d);
             if (check) { EXPECT_EQ(id, 506); ExpectVec(point, kPos); EXPECT_EQ(d, 4.0f); }
             return used;
         }});
    idOnly("AnimalLookAround", 1, 7, &P::WriteAnimalLookAround, &P::ReadAnimalLookAround, 507);
    idOnly("AnimalDroppings", 1, 8, &P::WriteAnimalDroppings, &P::ReadAnimalDroppings, 508);
    add({"AnimalSound", 1, 9, 6, 1024, [](unsigned char* b, int r) { return P::WriteAnimalSound(509, 1, b, r); },
         [](const unsigned char* b, int n, bool check) {
             int id, sound;
             int used = P::ReadAnimalSound(b, n, &id, &sound);
             if (check) { EXPECT_EQ(id, 509); EXPECT_EQ(sound, 1); }
             return used;
         }});
    // The 8 fixed bytes are header, id, two string lengths and the item count. An item takes a
    // name length, its name, a state length and its state: 2 + 5 + 0 for the rifle and 2 + 6 + 17
    // for the tripod, 48 bytes in all.
    add({"HunterSpawn", 2, 1, 8 + 4 + 4 + (2 + 5 + 0) + (2 + 6 + 17), 1024,
         [](unsigned char* b, int r) { return P::WriteHunterSpawn(77, "Anna", "Berg", kNames, kLengths, kStates, b, r); },
         [](const unsigned char* b, int n, bool check) {
             int id;
             char name[256], first[256];
             // The lists start with stale entries, so the comparison can succeed only if the
             // reader clears them before it adds its own.
             P::ItemNames names{"stale"};
             P::ItemLengths lengths{9};
             P::ItemStates states{nullptr};
             int used = P::ReadHunterSpawn(b, n, &id, name, first, names, lengths, states);
             if (check) {
                 EXPECT_EQ(id, 77); EXPECT_STREQ(name, "Anna"); EXPECT_STREQ(first, "Berg");
                 ExpectItems(names, lengths, states);
             }
             // Needed when check is off or a comparison stopped early. After a full ExpectItems
             // this is the second call on the same list, so FreeItemStates must leave a list that
             // it can be given again.
             P::FreeItemStates(states);
             return used;
         }});
    idOnly("HunterRemove", 2, 2, &P::WriteHunterRemove, &P::ReadHunterRemove, 78);
    idOnly("KnockOut", 2, 3, &P::WriteKnockOut, &P::ReadKnockOut, -1);
    add({"HunterItemUse", 2, 4, 50, 1024,
         [](unsigned char* b, int r) { return P::WriteHunterItemUse(79, 2, kPos, 90.0f, 10.0f, kView, kDir, b, r); },
         [](const unsigned char* b, int n, bool check) {
             int id, item;
             float pos[3], yaw, pitch, view[3], dir[3];
             int used = P::ReadHunterItemUse(b, n, &id, &item, pos, &yaw, &pitch, view, dir);
             if (check) {
                 EXPECT_EQ(id, 79); EXPECT_EQ(item, 2); ExpectVec(pos, kPos);
                 EXPECT_EQ(yaw, 90.0f); EXPECT_EQ(pitch, 10.0f); ExpectVec(view, kView); ExpectVec(dir, kDir);
             }
             return used;
         }});
    // The parameter 123456 is above 65535, so a field cut to two bytes would fail here. The sum is
    // 1 + 4 + 1 + 4 + 12 + 8 = 30.
    add({"HunterAction", 2, 5, 30, 1024,
         [](unsigned char* b, int r) { return P::WriteHunterAction(80, 3, 123456, kPos, 45.0f, -2.0f, b, r); },
         [](const unsigned char* b, int n, bool check) {
             int id, action, param;
             float pos[3], yaw, pitch;
             int used = P::ReadHunterAction(b, n, &id, &action, &param, pos, &yaw, &pitch);
             if (check) {
                 EXPECT_EQ(id, 80); EXPECT_EQ(action, 3); EXPECT_EQ(param, 123456); ExpectVec(pos, kPos);
                 EXPECT_EQ(yaw, 45.0f); EXPECT_EQ(pitch, -2.0f);
             }
             return used;
         }});
    // One byte longer than AnimalState, because the flags take two bytes. 0xBEEF has its top bit
    // set and must come back as 48879, not as a negative number.
    add({"HunterState", 2, 6, 39, 1024,
         [](unsigned char* b, int r) { return P::WriteHunterState(81, kPos, kVel, 12.0f, 3.0f, 0xBEEF, b, r); },
         [](const unsigned char* b, int n, bool check) {
             int id, flags;
             float pos[3], vel[3], yaw, pitch;
             int used = P::ReadHunterState(b, n, &id, pos, vel, &yaw, &pitch, &flags);
             if (check) {
                 EXPECT_EQ(id, 81); ExpectVec(pos, kPos); ExpectVec(vel, kVel);
                 EXPECT_EQ(yaw, 12.0f); EXPECT_EQ(pitch, 3.0f); EXPECT_EQ(flags, 0xBEEF);
             }
             return used;
         }});
    add({"HunterSelectItem", 2, 7, 6, 1024, [](unsigned char* b, int r) { return P::WriteHunterSelectItem(82, 5, b, r); },
         [](const unsigned char* b, int n, bool check) {
             int id, item;
             int used = P::ReadHunterSelectItem(b, n, &id, &item);
             if (check) { EXPECT_EQ(id, 82); EXPECT_EQ(item, 5); }
             return used;
         }});
    // The 44 fixed bytes are header, two string lengths, the item count and the 40-byte block,
    // which comes last. With 4 + 4 name characters and items of 7 and 25 bytes the message has 84.
    add({"JoinRequest", 2, 8, 44 + 4 + 4 + (2 + 5 + 0) + (2 + 6 + 17), 1024,
         [](unsigned char* b, int r) { return P::WriteJoinRequest("Anna", "Berg", kNames, kLengths, kStates, kStats, b, r); },
         [](const unsigned char* b, int n, bool check) {
             char name[256], first[256];
             unsigned char stats[40];
             P::ItemNames names;
             P::ItemLengths lengths;
             P::ItemStates states;
             int used = P::ReadJoinRequest(b, n, name, first, names, lengths, states, stats);
             if (check) {
                 EXPECT_STREQ(name, "Anna"); EXPECT_STREQ(first, "Berg");
                 EXPECT_EQ(std::memcmp(stats, kStats, 40), 0);
                 ExpectItems(names, lengths, states);
             }
             P::FreeItemStates(states);
             return used;
         }});
    // The same fields as HunterItemUse without the four-byte id, so 46 bytes in place of 50.
    // ActionRequest (26 to 30), OwnHunterState (35 to 39) and SelectItemRequest (2 to 6) differ
    // from their partners in the same way.
    add({"ItemUseRequest", 2, 9, 46, 1024,
         [](unsigned char* b, int r) { return P::WriteItemUseRequest(1, kPos, 33.0f, -8.0f, kView, kDir, b, r); },
         [](const unsigned char* b, int n, bool check) {
             int item;
             float pos[3], yaw, pitch, view[3], dir[3];
             int used = P::ReadItemUseRequest(b, n, &item, pos, &yaw, &pitch, view, dir);
             if (check) {
                 EXPECT_EQ(item, 1); ExpectVec(pos, kPos); EXPECT_EQ(yaw, 33.0f); EXPECT_EQ(pitch, -8.0f);
                 ExpectVec(view, kView); ExpectVec(dir, kDir);
             }
             return used;
         }});
    add({"ActionRequest", 2, 10, 26, 1024,
         [](unsigned char* b, int r) { return P::WriteActionRequest(0, 505, kPos, 1.0f, 2.0f, b, r); },
         [](const unsigned char* b, int n, bool check) {
             int action, param;
             float pos[3], yaw, pitch;
             int used = P::ReadActionRequest(b, n, &action, &param, pos, &yaw, &pitch);
             if (check) {
                 EXPECT_EQ(action, 0); EXPECT_EQ(param, 505); ExpectVec(pos, kPos);
                 EXPECT_EQ(yaw, 1.0f); EXPECT_EQ(pitch, 2.0f);
             }
             return used;
         }});
    add({"AnimalHit", 2, 11, 14, 1024, [](unsigned char* b, int r) { return P::WriteAnimalHit(506, 12, 75.5f, 88.0f, b, r); },
         [](const unsigned char* b, int n, bool check) {
             int animal, area;
             float damage, distance;
             int used = P::ReadAnimalHit(b, n, &animal, &area, &damage, &distance);
             if (check) { EXPECT_EQ(animal, 506); EXPECT_EQ(area, 12); EXPECT_EQ(damage, 75.5f); EXPECT_EQ(distance, 88.0f); }
             return used;
         }});
    add({"OwnHunterState", 2, 12, 35, 1024,
         [](unsigned char* b, int r) { return P::WriteOwnHunterState(kPos, kVel, 359.0f, -89.0f, 0x0102, b, r); },
         [](const unsigned char* b, int n, bool check) {
             int flags;
             float pos[3], vel[3], yaw, pitch;
             int used = P::ReadOwnHunterState(b, n, pos, vel, &yaw, &pitch, &flags);
             if (check) {
                 ExpectVec(pos, kPos); ExpectVec(vel, kVel); EXPECT_EQ(yaw, 359.0f); EXPECT_EQ(pitch, -89.0f);
                 EXPECT_EQ(flags, 0x0102);
             }
             return used;
         }});
    add({"SelectItemRequest", 2, 13, 2, 1024, [](unsigned char* b, int r) { return P::WriteSelectItemRequest(4, b, r); },
         [](const unsigned char* b, int n, bool check) {
             int item;
             int used = P::ReadSelectItemRequest(b, n, &item);
             if (check) { EXPECT_EQ(item, 4); }
             return used;
         }});
    // The flag does not keep its number: the 7 written here must read back as 1.
    add({"ChatLine", 3, 1, 3 + 5, 1024, [](unsigned char* b, int r) { return P::WriteChatLine("hello", 7, b, r); },
         [](const unsigned char* b, int n, bool check) {
             char text[256];
             int flag;
             int used = P::ReadChatLine(b, n, text, &flag);
             if (check) { EXPECT_STREQ(text, "hello"); EXPECT_EQ(flag, 1); }
             return used;
         }});
    add({"ChatText", 3, 2, 2 + 4, 1024, [](unsigned char* b, int r) { return P::WriteChatText("/yes", b, r); },
         [](const unsigned char* b, int n, bool check) {
             char text[256];
             int used = P::ReadChatText(b, n, text);
             if (check) { EXPECT_STREQ(text, "/yes"); }
             return used;
         }});
    return t;
}

// Writes into the row's full room and cuts the buffer to the returned length. A failed write gives
// an empty vector, which the size check of the round-trip test then catches.
std::vector<unsigned char> Encode(const MessageCase& m) {
    std::vector<unsigned char> b(static_cast<std::size_t>(m.room), 0xCC);
    const int n = m.write(b.data(), m.room);
    b.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
    return b;
}

}   // namespace

TEST(NetProtocol, TableHoldsAll33MessagesOnce) {
    const auto table = Messages();
    // A new message needs its row in Messages() and a new count here; without a row the table
    // tests would pass it by.
    ASSERT_EQ(table.size(), 33u);
    for (std::size_t i = 0; i < table.size(); ++i)
        for (std::size_t j = i + 1; j < table.size(); ++j)
            EXPECT_FALSE(table[i].category == table[j].category && table[i].id == table[j].id) << table[i].name;
}

TEST(NetProtocol, EveryMessageRoundTripsAtItsExactSize) {
    // Must come before the loop, since the JoinRequest row reads the array when it is called. The
    // values 200 to 239 are never zero, so a block that was not copied shows up.
    for (int i = 0; i < 40; ++i) kStats[i] = static_cast<unsigned char>(200 + i);
    for (const MessageCase& m : Messages()) {
        SCOPED_TRACE(m.name);
        const auto bytes = Encode(m);
        ASSERT_EQ(static_cast<int>(bytes.size()), m.size);
        // The id sits above the three category bits: JoinRequest, category 2 and id 8, gives 8 * 8
        // + 2 = 66.
        EXPECT_EQ(bytes[0], m.id * 8 + m.category);
        EXPECT_EQ(m.read(bytes.data(), m.size, true), m.size);

        // A reader never looks past its own message.
        auto padded = bytes;
        // The added 0x13 0x00 is itself a whole ChatText message with an empty text. The result
        // must still be the first message's size, or messages packed one after another could not
        // be split.
        padded.insert(padded.end(), {0x13, 0x00, 0xFF});
        EXPECT_EQ(m.read(padded.data(), static_cast<int>(padded.size()), false), m.size);
    }
}

TEST(NetProtocol, ExactRoomFitsAndOneByteLessFails) {
    for (const MessageCase& m : Messages()) {
        SCOPED_TRACE(m.name);
        std::vector<unsigned char> b(static_cast<std::size_t>(m.size));
        EXPECT_EQ(m.write(b.data(), m.size), m.size);
        // A writer must report -1 and not the shorter count it managed, because a caller takes any
        // positive result for a whole message.
        EXPECT_EQ(m.write(b.data(), m.size - 1), -1);
        EXPECT_EQ(m.write(b.data(), 0), -1);
    }
}

TEST(NetProtocol, EveryPrefixFailsItsReader) {
    for (const MessageCase& m : Messages()) {
        SCOPED_TRACE(m.name);
        const auto bytes = Encode(m);
        for (int n = 0; n < m.size; ++n) {
            // A fresh copy of exactly n bytes, so that ASan sees any read past the end.
            std::vector<unsigned char> prefix(bytes.begin(), bytes.begin() + n);
            // At length 0 this passes a null buffer, which has to fail cleanly like any other
            // short input. For longer prefixes the two calls are the same.
            EXPECT_EQ(m.read(n ? prefix.data() : nullptr, n, false), -1) << "prefix " << n;
            EXPECT_EQ(m.read(prefix.data(), n, false), -1) << "prefix " << n;
        }
    }
}

TEST(NetProtocol, ReadersRefuseEveryOtherMessage) {
    const auto table = Messages();
    for (const MessageCase& m : table) {
        const auto bytes = Encode(m);
        for (const MessageCase& other : table) {
            if (&other == &m) continue;
            // Length cannot tell the messages apart: AnimalRemove and AnimalLookAround both have 5
            // bytes with one number. So each reader has to check the category and the id before it
            // accepts anything.
            EXPECT_EQ(other.read(bytes.data(), static_cast<int>(bytes.size()), false), -1)
                << other.name << " took " << m.name;
        }
    }
}

TEST(NetProtocol, HeaderBytes) {
    unsigned char b[4];
    EXPECT_EQ(P::WriteHeader(0, 1, b, 4), 1);
    // The byte is id * 8 + category: 1 * 8 + 0 = 0x08, then 13 * 8 + 2 = 0x6A and 2 * 8 + 3 =
    // 0x13.
    EXPECT_EQ(b[0], 0x08);
    EXPECT_EQ(P::WriteHeader(2, 13, b, 4), 1);
    EXPECT_EQ(b[0], 0x6A);
    EXPECT_EQ(P::WriteHeader(3, 2, b, 4), 1);
    EXPECT_EQ(b[0], 0x13);
    // Three bits hold categories 0 to 7 and five bits ids 0 to 31, so 8 and 32 are the first
    // values refused. Without the check they would spill over and form another message's header.
    EXPECT_EQ(P::WriteHeader(8, 1, b, 4), -1);
    EXPECT_EQ(P::WriteHeader(0, 32, b, 4), -1);
    EXPECT_EQ(P::WriteHeader(-1, 1, b, 4), -1);
    EXPECT_EQ(P::WriteHeader(0, 1, b, 0), -1);
    // The largest category and id together fill the byte: 31 * 8 + 7 = 255.
    EXPECT_EQ(P::PackHeader(7, 31, b), 1);
    EXPECT_EQ(b[0], 0xFF);
    int c = -1, i = -1;
    EXPECT_EQ(P::UnpackHeader(0x6A, &c, &i), 1);
    EXPECT_EQ(c, 2);
    EXPECT_EQ(i, 13);
    EXPECT_EQ(P::ReadHeader(b, 0, &c, &i), -1);
}

TEST(NetProtocol, StringsOf0And255FitAnd256Fails) {
    unsigned char b[300];
    char text[256];
    const std::string s255(255, 'x'), s256(256, 'y');
    // An empty string is just its length byte, and reading it must still close the text with a
    // zero.
    EXPECT_EQ(P::WriteString("", b, 300), 1);
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(P::ReadString(b, 1, text), 1);
    EXPECT_STREQ(text, "");
    // One length byte and 255 characters make 256. The reads below use these bytes, so they have
    // to come before b is written again.
    EXPECT_EQ(P::WriteString(s255.c_str(), b, 300), 256);
    EXPECT_EQ(b[0], 255);
    EXPECT_EQ(P::ReadString(b, 256, text), 256);
    EXPECT_EQ(std::string(text), s255);
    EXPECT_EQ(P::ReadString(b, 255, text), -1);   // length byte promises more than remains
    EXPECT_EQ(P::WriteString(s255.c_str(), b, 255), -1);
    // The room of 300 would be enough. The refusal comes from the length, since 256 does not fit
    // in one byte and would wrap to 0.
    EXPECT_EQ(P::WriteString(s256.c_str(), b, 300), -1);

    // The same limits inside a message.
    EXPECT_EQ(P::WriteWelcome("", b, 300), 2);
    EXPECT_EQ(P::WriteWelcome(s255.c_str(), b, 300), 257);
    EXPECT_EQ(P::ReadWelcome(b, 257, text), 257);
    EXPECT_EQ(P::WriteWelcome(s256.c_str(), b, 300), -1);
}

TEST(NetProtocol, FieldEncodingsAreLittleEndianAndTruncated) {
    unsigned char b[16];
    ASSERT_EQ(P::WriteKnockOut(-1, b, 16), 5);
    // 0x1A is id 3 and category 2: 3 * 8 + 2 = 26. The -1 follows as four bytes of 0xFF.
    EXPECT_EQ(std::vector<unsigned char>(b, b + 5), (std::vector<unsigned char>{0x1A, 0xFF, 0xFF, 0xFF, 0xFF}));
    ASSERT_EQ(P::WriteSelectItemRequest(0x1FF, b, 16), 2);   // u8 keeps the low 8 bits
    EXPECT_EQ(b[1], 0xFF);
    ASSERT_EQ(P::WriteHunterSelectItem(0x01020304, 300, b, 16), 6);
    // The id goes low byte first. The item number 300 is cut to its low 8 bits, 300 - 256 = 44,
    // and the write still succeeds, so callers must keep such values within 0 to 255.
    EXPECT_EQ(std::vector<unsigned char>(b + 1, b + 6), (std::vector<unsigned char>{4, 3, 2, 1, 300 & 0xFF}));
    ASSERT_EQ(P::WriteMatchTime(1.0f, b, 16), 5);
    // 1.0f has the bits 0x3F800000, sent from the low byte up.
    EXPECT_EQ(std::vector<unsigned char>(b + 1, b + 5), (std::vector<unsigned char>{0x00, 0x00, 0x80, 0x3F}));
}

TEST(NetProtocol, MessagesInARowDecodeByOffset) {
    unsigned char b[64];
    const int first = P::WriteAnimalRemove(9, b, 64);
    // The second message starts where the first one ended, and its room shrinks by the same
    // amount.
    const int second = P::WriteChatText("hi", b + first, 64 - first);
    ASSERT_EQ(first, 5);
    ASSERT_EQ(second, 4);
    int id = 0, c = 0, i = 0;
    char text[256];
    // The reader is given all 9 bytes but uses 5, and that result is the offset of the next
    // message.
    const int used = P::ReadAnimalRemove(b, first + second, &id);
    ASSERT_EQ(used, first);
    // ReadHeader only looks ahead to find the kind of message. ReadChatText must then start at the
    // same offset, because it reads and checks the header itself.
    ASSERT_EQ(P::ReadHeader(b + used, second, &c, &i), 1);
    EXPECT_EQ(c, 3);
    EXPECT_EQ(i, 2);
    EXPECT_EQ(P::ReadChatText(b + used, first + second - used, text), second);
    EXPECT_STREQ(text, "hi");
}

TEST(NetProtocol, TimeOfDaySecondIsRoundedDownAndKeptBelow60) {
    // 59.99995 is the delicate row, since rounding to nearest would send 60, which is no valid
    // second. Values outside the range are pulled to its ends: -3 to 0 and 75 to 59.
    struct {
        float second;
        int sent;
    } cases[] = {{59.9f, 59}, {59.99995f, 59}, {0.0f, 0}, {0.2f, 0}, {30.5f, 30}, {31.0f, 31}, {-3.0f, 0}, {75.0f, 59}};
    for (const auto& c : cases) {
        unsigned char b[4];
        ASSERT_EQ(P::WriteTimeOfDay(7, 5, c.second, b, 4), 4);
        EXPECT_EQ(b[3], c.sent) << c.second;
    }
}

TEST(NetProtocol, ItemStateOfLengthZeroReadsAsNull) {
    unsigned char b[64];
    const P::ItemNames names = {"Binoculars"};
    const P::ItemLengths lengths = {0};
    const P::ItemStates states = {nullptr};
    const int n = P::WriteItemStates(names, lengths, states, b, 64);
    // One count byte, a length byte with the 10 characters of the name, and the state length of 0.
    ASSERT_EQ(n, 1 + 11 + 1);
    P::ItemNames gotNames;
    P::ItemLengths gotLengths;
    P::ItemStates gotStates;
    ASSERT_EQ(P::ReadItemStates(b, n, gotNames, gotLengths, gotStates), n);
    ASSERT_EQ(gotStates.size(), 1u);
    // No empty block is allocated for a length of 0, so code that uses the states has to expect
    // null entries.
    EXPECT_EQ(gotStates[0], nullptr);
    EXPECT_EQ(gotLengths[0], 0u);
}

TEST(NetProtocol, WritersRefuseListsTheirLengthBytesCannotDescribe) {
    std::vector<unsigned char> big(256, 7), b(4096);
    unsigned char stats[40] = {};
    // A state longer than 255 bytes: refused, never sent with a wrapped length.
    EXPECT_EQ(P::WriteHunterSpawn(1, "a", "b", {"Food"}, {256}, {big.data()}, b.data(), 4096), -1);
    EXPECT_EQ(P::WriteJoinRequest("a", "b", {"Food"}, {256}, {big.data()}, stats, b.data(), 4096), -1);
    // The longest state that fits: 8 fixed bytes, two name characters, two length bytes for the
    // item, 4 characters and 255 state bytes make 271.
    EXPECT_EQ(P::WriteHunterSpawn(1, "a", "b", {"Food"}, {255}, {big.data()}, b.data(), 4096), 8 + 2 + 2 + 4 + 255);
    // A length without bytes, lists of different sizes, more entries than the count holds.
    EXPECT_EQ(P::WriteItemStates({"Food"}, {3}, {nullptr}, b.data(), 4096), -1);
    // Two names meet one length and one state. The writer must compare the list sizes first, or it
    // would index past the shorter ones.
    EXPECT_EQ(P::WriteItemStates({"Food", "Call"}, {0}, {nullptr}, b.data(), 4096), -1);
    P::ItemNames many(256, "x");
    // 256 items of 3 bytes would fit the room easily, so what fails is the one-byte count, which
    // ends at 255.
    EXPECT_EQ(P::WriteItemStates(many, P::ItemLengths(256, 0), P::ItemStates(256, nullptr), b.data(), 4096), -1);
    std::vector<CPlayerResult> results(256);
    // 256 empty results need 2 + 256 * 23 = 5890 bytes, so with 70000 the refusal can come from
    // the count alone.
    std::vector<unsigned char> wide(70000);
    EXPECT_EQ(P::WriteMatchResults(results, wide.data(), 70000), -1);
}

TEST(NetProtocol, ReadersFreeTheirStatesWhenALaterFieldFails) {
    unsigned char stats[40] = {};
    unsigned char b[1024];
    const int n = P::WriteJoinRequest("Anna", "Berg", kNames, kLengths, kStates, stats, b, 1024);
    ASSERT_GT(n, 40);
    // The lists start filled, so finding them empty afterwards shows that a failed read clears
    // them and leaves no old entries for the caller to use.
    P::ItemNames names{"old"};
    P::ItemLengths lengths{1};
    P::ItemStates states;
    // Every item is complete but the 40-byte block is cut: the tripod's state was allocated
    // and must be gone again (ASan's leak check watches this), the lists empty.
    EXPECT_EQ(P::ReadJoinRequest(b, n - 1, nullptr, nullptr, names, lengths, states, stats), -1);
    EXPECT_TRUE(names.empty());
    EXPECT_TRUE(lengths.empty());
    EXPECT_TRUE(states.empty());

    // A second state whose length promises more than remains, after a first one was read.
    const unsigned char twoStates[] = {2, 1, 'A', 2, 0x11, 0x22, 1, 'B', 9, 0x33};
    EXPECT_EQ(P::ReadItemStates(twoStates, sizeof twoStates, names, lengths, states), -1);
    EXPECT_TRUE(states.empty());
}

// The three states and the item use, written for every connection each frame, are written
// straight into a room that holds them: the same bytes and results as the general writer
// gives, for odd values, and for rooms that are short or missing.
TEST(NetProtocol, DirectWritersGiveTheGeneralWritersBytes) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // The rows hold values that arithmetic or a careless conversion would change: negative zero, a
    // denormal, infinities, NaN and the smallest int. The small value is cut to its field, so
    // 0x1FFFF is sent as 0xFF where one byte is used and as 0xFFFF for the hunter's two-byte
    // flags, while 300 gives 44 and 300.
    const struct {
        int id, small;   // small: the action, flags or item, cut to its field
        float a[3], b[3], c[3], yaw, pitch;
    } values[] = {
        {0, 0, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0, 0},
        {-7, 0x1FFFF, {-0.0f, 1e-40f, 3.5f}, {inf, -inf, nan}, {1, 2, 3}, -90.0f, 359.99f},
        {0x7FFFFFFF, 300, {12345.678f, -5120.0f, 0.1f}, {6, 0, -6}, {-1e30f, 1e30f, 0.5f}, nan, -0.0f},
        {-2147483647 - 1, -1, {1, 1, 1}, {2, 2, 2}, {0, 1, 0}, 45.0f, 1.0f},
    };
    // Starts a message the general way and returns the writer, so each row can chain its fields
    // onto it. A negative room is turned into 0 and marked as failed, because the cast to an
    // unsigned size would make it huge.
    auto general = [](int category, int id, unsigned char* buffer, int room) {
        CByteWriter out(buffer, room > 0 ? static_cast<std::size_t>(room) : 0);
        unsigned char header = 0;
        if (room < 0 || !CNetProtocol::PackHeader(category, id, &header)) out.Fail();
        out.U8(header);
        return out;
    };
    using Writer = std::function<int(const decltype(values[0])&, const float*, unsigned char*, int)>;
    // Each row pairs a direct writer with the same field list spelled out through the general one,
    // so a change to a message's layout has to be made in both.
    const struct {
        const char* name;
        Writer direct, plain;
        int size;
    } writers[] = {
        {"animal state",
         [](const auto& v, const float* a, unsigned char* b, int r) {
             return CNetProtocol::WriteAnimalState(v.id, a, v.b, v.yaw, v.pitch, v.small, b, r);
         },
         [&](const auto& v, const float* a, unsigned char* b, int r) {
             return general(1, 5, b, r).I32(v.id).F32s(a, 3).F32s(v.b, 3).F32(v.yaw).F32(v.pitch).U8(v.small).Result();
         },
         38},
        {"hunter state",
         [](const auto& v, const float* a, unsigned char* b, int r) {
             return CNetProtocol::WriteHunterState(v.id, a, v.b, v.yaw, v.pitch, v.small, b, r);
         },
         [&](const auto& v, const float* a, unsigned char* b, int r) {
             return general(2, 6, b, r).I32(v.id).F32s(a, 3).F32s(v.b, 3).F32(v.yaw).F32(v.pitch).U16(v.small).Result();
         },
         39},
        {"item use",
         [](const auto& v, const float* a, unsigned char* b, int r) {
             return CNetProtocol::WriteHunterItemUse(v.id, v.small, a, v.yaw, v.pitch, v.b, v.c, b, r);
         },
         [&](const auto& v, const float* a, unsigned char* b, int r) {
             return general(2, 4, b, r).I32(v.id).U8(v.small).F32s(a, 3).F32(v.yaw).F32(v.pitch).F32s(v.b, 3)
                 .F32s(v.c, 3).Result();
         },
         50},
    };
    for (const auto& w : writers)
        for (const auto& v : values)
            for (int room : {w.size + 20, w.size, w.size - 1, 1, 0, -1})
                for (bool missing : {false, true}) {
                    // Just the first vector is ever null. The call must then give -1 however large
                    // the room is.
                    const float* a = missing ? nullptr : v.a;
                    std::vector<unsigned char> direct(64, 0xAB), plain(64, 0xAB);
                    const int n = w.direct(v, a, direct.data(), room);
                    EXPECT_EQ(n, w.plain(v, a, plain.data(), room)) << w.name << " room " << room << " missing " << missing;
                    // Whole buffers are compared even when the call failed, so whatever a short
                    // room leaves behind must also be the same in both.
                    EXPECT_EQ(direct, plain) << w.name << " room " << room << " missing " << missing;
                    // States the expected result by itself, since the comparison above would also
                    // hold if both writers were wrong in the same way.
                    EXPECT_EQ(n, room >= w.size && !missing ? w.size : -1) << w.name << " room " << room;
                }
}

TEST(NetProtocol, DirectOwnStateReaderReadsAsTheGeneralReader) {
    // Whole messages with every kind of float bits and flags, then each cut short, padded,
    // with another header, missing outputs, no buffer and bad lengths: the direct reader must
    // give the general reader's result and leave every output as it leaves it.
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // Odd bit patterns again, here on the reading side. Flags of 0xFFFF and 0x8001 have the top
    // bit set and would come out negative if they were read as signed 16-bit values.
    const struct {
        float p[3], v[3], yaw, pitch;
        int flags;
    } values[] = {
        {{0, 0, 0}, {0, 0, 0}, 0, 0, 0},
        {{-0.0f, 1e-40f, 3.5f}, {inf, -inf, nan}, -90.0f, 359.99f, 0xFFFF},
        {{12345.678f, -5120.0f, 0.1f}, {6, 0, -6}, nan, -0.0f, 0x8001},
        {{1, 2, 3}, {-1e30f, 1e30f, 0.5f}, 45.0f, 1.0f, 0x10},
    };
    // Header 1, two vectors of 12, two angles of 4 and two bytes of flags: 1 + 24 + 8 + 2 = 35.
    constexpr int kSize = 35;
    // The model for the direct reader. A negative length or a header other than category 2, id 12
    // marks the stream as failed, and the chained reads still run, so it also settles what the
    // outputs hold after a failure.
    auto general = [](const unsigned char* buffer, int length, float* p, float* v, float* yaw, float* pitch, int* flags) {
        CByteReader in(buffer, length > 0 ? static_cast<std::size_t>(length) : 0);
        if (length < 0) in.Fail();
        int c = 0, i = 0;
        P::UnpackHeader(in.U8(), &c, &i);
        if (c != 2 || i != 12) in.Fail();
        return in.F32s(p, 3).F32s(v, 3).F32(yaw).F32(pitch).U16(flags).Result();
    };
    // Eight floats and an int leave no padding between the fields, so two of these can be compared
    // as plain memory.
    struct Out {
        float p[3], v[3], yaw, pitch;
        int flags;
    };
    for (const auto& value : values) {
        // The 8 filler bytes after the message make the lengths above 35 point at real memory.
        std::vector<unsigned char> m(kSize + 8, 0x5A);
        ASSERT_EQ(P::WriteOwnHunterState(value.p, value.v, value.yaw, value.pitch, value.flags, m.data(), kSize), kSize);
        // The right header first, then one with another id and one with another category. The list
        // is built before the loop starts, so m[0] still holds the written header although the
        // body overwrites it.
        for (unsigned char header : {m[0], static_cast<unsigned char>(P::CAT_HUNTER | (13 << 3)),
                                     static_cast<unsigned char>(1 | (12 << 3))}) {
            m[0] = header;
            // The cuts fall at telling places: 34 splits the flags, 33 ends just before them, 13
            // ends after the first vector, 1 leaves the header alone, and 0 and -1 give nothing to
            // read.
            for (int length : {kSize + 8, kSize + 1, kSize, kSize - 1, kSize - 2, 13, 1, 0, -1})
                for (int missing = 0; missing <= 5; ++missing)
                    for (bool noBuffer : {false, true}) {
                        Out direct, plain;
                        // Both outputs start with the same filler, so a field that one reader
                        // writes and the other leaves alone shows up as a difference.
                        std::memset(&direct, 0xC3, sizeof direct);
                        std::memset(&plain, 0xC3, sizeof plain);
                        // Passes the same arguments to either reader. missing picks the one output
                        // given as null, from 1 for the position to 5 for the flags, and 0 passes
                        // them all.
                        auto call = [&](auto reader, Out& o) {
                            return reader(noBuffer ? nullptr : m.data(), length, missing == 1 ? nullptr : o.p,
                                          missing == 2 ? nullptr : o.v, missing == 3 ? nullptr : &o.yaw,
                                          missing == 4 ? nullptr : &o.pitch, missing == 5 ? nullptr : &o.flags);
                        };
                        const int n = call(P::ReadOwnHunterState, direct);
                        EXPECT_EQ(n, call(general, plain)) << "length " << length << " missing " << missing;
                        // Compared as bytes, because NaN is not equal to itself and -0.0 equals
                        // 0.0, so a comparison by value would fail on good results and miss a lost
                        // sign.
                        EXPECT_EQ(std::memcmp(&direct, &plain, sizeof direct), 0)
                            << "length " << length << " missing " << missing << " no buffer " << noBuffer;
                    }
        }
    }
}
