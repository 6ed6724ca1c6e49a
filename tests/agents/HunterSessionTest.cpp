// The hunter's side of the session: the movement word, replayed actions and item states,
// the books a leaving hunter closes, and the scoreboard's order and cells.
#include <cmath>
#include <cstring>
#include <list>
#include "agents/Scoreboard.h"
#include "data/HunterRecord.h"
#include "data/HunterProfile.h"
#include "data/PlayerProfile.h"
#include "engine/Memory.h"
#include "session/GameServer.h"
#include "tests/agents/HunterTestSupport.h"

namespace {
// Unlike HuntTest, this fixture lets a test hand its own record to the hunter and inspect it after
// he has left.
class HunterSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp also keeps the test body from running, so the tests can rely on
        // a loaded level.
        ASSERT_TRUE(hunt.Ok()) << hunt.Why();
        ASSERT_TRUE(hunt.LoadLevel("Moose River Flats"));
    }
    // The hunter plays on a copy of the record that outlives the hunt.
    CHunterRecord* Keep(const CHunterRecord& record) {
        // The list matters: push_back never moves earlier elements, so a pointer handed out before
        // stays valid. In a vector a later Keep could leave a hunter with a dangling record.
        records.push_back(record);
        return &records.back();
    }
    CHunter* Spawn(CHunterRecord* record) { return hunt.SpawnLocalHunter(2000.0f, 2000.0f, 0.0f, record); }
    CTrophyRecord Trophy(const char* species) {
        CTrophyRecord t;
        t.species = species;
        t.credits = 50;
        return t;
    }
    std::list<CHunterRecord> records;   // before the harness: the hunters go first
    CHuntHarness hunt;
};
}  // namespace

// Running forward and left, crouched: 0x0033; standing still, tired: 0x0100. The word applied
// to a replica sets the same channels.
TEST_F(HunterSessionTest, MoveWord) {
    CHunter* hunter = Spawn(nullptr);
    ASSERT_NE(hunter, nullptr);
    CPhysicsBody* body = hunter->GetBody();
    // The first word has four bits set, for forward, left, crouched and full speed. The last row
    // shows that half speed with nothing pressed adds no bit, and the second that tiredness shows
    // up without movement.
    struct { float fwd, left, crouch, speed; int tired; unsigned short word; } cases[] = {
        {1, 1, 1, 1.0f, 0, 0x0033}, {0, 0, 0, 0.5f, 1, 0x0100}, {0, 0, 0, 0.5f, 0, 0x0000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        // Clears the channels an earlier row left set. The loop relies on PHYS_FORWARD to
        // PHYS_SPEED being consecutive values.
        for (int ch = PHYS_FORWARD; ch <= PHYS_SPEED; ++ch) body->SetControl(ch, 0.0f);
        body->SetControl(PHYS_FORWARD, c.fwd);
        body->SetControl(PHYS_LEFT, c.left);
        body->SetControl(PHYS_CROUCH, c.crouch);
        body->SetControl(PHYS_SPEED, c.speed);
        // A member of the hunter and no control channel, so the clearing loop does not reach it
        // and each row must set it.
        hunter->tired = c.tired;
        EXPECT_EQ(hunter->GetMoveFlags(), c.word);
    }
    hunter->SetMoveFlags(0x0033 | 0x0400);   // steering bits are ignored on foot
    EXPECT_EQ(body->GetControl(PHYS_FORWARD), 1.0f);
    EXPECT_EQ(body->GetControl(PHYS_LEFT), 1.0f);
    EXPECT_EQ(body->GetControl(PHYS_RIGHT), 0.0f);
    EXPECT_EQ(body->GetControl(PHYS_SPEED), 1.0f);
    EXPECT_EQ(hunter->crouched, 1);
    EXPECT_EQ(hunter->IsMoving(), 1);
    // The mask covers the 0x0400 sent above and 0x0200 as well, so neither bit may come back.
    EXPECT_EQ(hunter->GetMoveFlags() & 0x0600, 0);
    hunter->SetMoveFlags(0x0000);
    // Standing still leaves the walking factor in the speed channel, not zero. Whether the hunter
    // moves must therefore be asked of IsMoving and not read from the speed.
    EXPECT_EQ(body->GetControl(PHYS_SPEED), hunter->profile->walkSpeedFactor);
    EXPECT_EQ(hunter->IsMoving(), 0);
}

// Action 5 and codes outside 0..4 are refused; item state lists must fit the carried items.
TEST_F(HunterSessionTest, ReceivedActionsAndItemStatesAreChecked) {
    // A copy, so the changed pack does not reach the database's own record.
    CHunterRecord* record = Keep(*hunt.Db()->GetCurrentHunt());
    record->items = {"Semi-Auto .308", "Compass", "Watch", "Binoculars 10x42"};
    // Indexes into the items list above: all four are packed.
    record->selectedItems = {0, 1, 2, 3};
    CHunter* hunter = Spawn(record);
    ASSERT_NE(hunter, nullptr);
    // The hunter may carry more than the four packed items, so the list sizes below are taken from
    // him.
    const size_t n = static_cast<size_t>(hunter->GetItemCount());
    ASSERT_GE(n, 4u);
    for (int code : {5, -1, 6, 100}) EXPECT_EQ(hunter->RemoteDoAction(code, 0), 0) << code;
    std::vector<std::string> names;
    std::vector<void*> blobs;
    std::vector<unsigned> sizes;
    // Fills three parallel lists with one entry per carried item. The blobs belong to the caller,
    // who frees them with FastFree; an entry may be null.
    hunter->GetItemStates(names, blobs, sizes);
    ASSERT_EQ(names.size(), n);
    EXPECT_EQ(names[0], "Semi-Auto .308");
    std::vector<unsigned> fewer(sizes.begin(), sizes.end() - 1);
    // Holds the same pointers as blobs. SetItemStates must leave them with the caller, whether it
    // refuses or accepts, because the loop at the end frees each one once.
    std::vector<void*> fewerBlobs(blobs.begin(), blobs.end() - 1);
    EXPECT_EQ(hunter->SetItemStates(fewer, fewerBlobs), 0);
    EXPECT_EQ(hunter->SetItemStates(sizes, blobs), 1);
    for (void* b : blobs)
        if (b) FastFree(b);
}

// A received use names the item in the owner's hand: a copy whose selection never arrived
// takes that item as its selection, and a later selection puts it down again.
TEST_F(HunterSessionTest, AUseSelectsTheItemItNames) {
    CHunterRecord* record = Keep(*hunt.Db()->GetCurrentHunt());
    record->items = {"Semi-Auto .308", "Compass", "Binoculars 10x42"};
    record->selectedItems = {0, 1, 2};
    CHunter* hunter = Spawn(record);
    ASSERT_NE(hunter, nullptr);
    ASSERT_GE(hunter->GetSelectableItemCount(), 3);
    ASSERT_EQ(hunter->selectedItem, 0);
    hunter->RemoteUseItem(1);
    EXPECT_EQ(hunter->selectedItem, 1);
    // Checked straight after the call with no time advanced, so a received use must switch the two
    // items at once and not start a slow raise.
    EXPECT_NE(hunter->selectableItems[1]->IsRaised(), 0);
    EXPECT_NE(hunter->selectableItems[0]->IsLowered(), 0);
    hunter->SelectItem(2);
    EXPECT_EQ(hunter->selectedItem, 2);
    // An ordinary selection lowers the old item over time. The loop gives it up to 300 steps of
    // 0.01, three seconds in all, and stops as soon as the item is down.
    for (int i = 0; i < 300 && !hunter->selectableItems[1]->IsLowered(); ++i) {
        hunter->AdvanceItems(0.01f);
        hunter->UpdateCarriedItems();
    }
    EXPECT_NE(hunter->selectableItems[1]->IsLowered(), 0) << "the used item stays up";
}

// What a leaving local hunter banks: a table of hunts.
TEST_F(HunterSessionTest, LeavingBanksTheHunt) {
    // Inputs come first, from trophies to abilities, then the expected record. One trophy with a
    // score of 100 gives 10 skill points and 100 credits; three trophies with the same score
    // change just the rifle skill and the trophy count. The ceiling row gains 5 points, from 15 to
    // 20. A hunt without trophies still counts as a hunt, and so does a nullified one, which banks
    // nothing else. A quick hunter keeps his trophy but gains no points, credits or skill.
    struct Case {
        const char* name;
        int trophies, score, skillPoints, quick, nullified;
        float abilities[4];
        int hunts, points, credits;
        float responsibility, rifle;
        size_t recordTrophies;
    } cases[] = {
        {"one trophy", 1, 100, 30, 0, 0, {0, 0, 0, 0}, 1, 40, 1350, 0.05f, 0.05f, 1},
        {"three trophies", 3, 100, 30, 0, 0, {0, 0, 0, 0}, 1, 40, 1350, 0.05f, 0.1f, 3},
        {"ceiling", 1, 0, 15, 0, 0, {0.7f, 0.7f, 0.7f, 0.7f}, 1, 20, 1250, 0.05f, 0.05f, 1},
        {"no trophy", 0, 0, 30, 0, 0, {0, 0, 0, 0}, 1, 30, 1250, 0.0f, 0.0f, 0},
        {"nullified", 1, 100, 30, 0, 1, {0, 0, 0, 0}, 1, 30, 1250, 0.0f, 0.0f, 0},
        {"quick hunter", 1, 100, 30, 1, 0, {0, 0, 0, 0}, 1, 30, 1250, 0.0f, 0.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CHunterRecord fresh;
        InitDefaultHunter(&fresh);
        CHunterRecord& record = *Keep(fresh);
        record.items = {"Semi-Auto .308"};
        record.selectedItems = {0};
        record.skillPoints = c.skillPoints;
        record.isQuickHunter = c.quick;
        // Sets the first four abilities. Responsibility is still expected at 0.05 in the row that
        // puts these at 0.7.
        for (int i = 0; i < 4; ++i) record.abilities[i] = c.abilities[i];
        // Read before the hunter leaves, because leaving adds to the same record.
        const int credits = record.credits;
        CHunter* hunter = Spawn(&record);
        ASSERT_NE(hunter, nullptr);
        for (int i = 0; i < c.trophies; ++i) hunter->GetTrophies()->push_back(Trophy("Moose"));
        // Set apart from the trophies pushed above, which do not raise it by themselves.
        hunter->score = c.score;
        // The flag is set directly. NullifyHunt would also throw away the trophies and the score,
        // and the row could not show that leaving refuses to bank them.
        hunter->huntNullified = c.nullified;
        hunt.Game()->ClearNewTrophyCount();
        // Removing the agent does the banking. The hunter must not be used afterwards, but the
        // kept record can be.
        hunt.Game()->RemoveAgent(hunter->GetId());
        EXPECT_EQ(record.hunts, c.hunts);
        EXPECT_EQ(record.skillPoints, c.points);
        // The table gives credits as if the hunter had started with 1250, so 1350 means a gain of
        // 100. Subtracting 1250 keeps the rows right if the default changes.
        EXPECT_EQ(record.credits, credits + c.credits - 1250);
        EXPECT_NEAR(record.abilities[ABILITY_RESPONSIBILITY], c.responsibility, 1e-6);
        EXPECT_NEAR(record.weaponSkills[WEAPON_SKILL_RIFLE], c.rifle, 1e-6);
        EXPECT_EQ(record.trophies.size(), c.recordTrophies);
        EXPECT_EQ(hunt.Game()->GetNewTrophyCount(), static_cast<int>(c.nullified ? 0 : c.trophies));
    }
}

// The awards come once: MASTER HUNTER at rank 9 (announced), GRAND SLAM when just earned.
TEST_F(HunterSessionTest, AwardsOnce) {
    CHunterRecord fresh;
    InitDefaultHunter(&fresh);
    CHunterRecord& record = *Keep(fresh);
    for (float& a : record.abilities) a = 1.0f;
    for (float& w : record.weaponSkills) w = 1.0f;
    record.skillPoints = 0;
    // Both rounds use one record. The second hunter starts with the award already in it and must
    // add no other and announce no rank.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        CHunter* hunter = Spawn(&record);
        ASSERT_NE(hunter, nullptr);
        hunter->GetTrophies()->push_back(Trophy("Moose"));
        hunt.Game()->ClearNewRank();
        hunt.Game()->RemoveAgent(hunter->GetId());
        int masters = 0;
        // Adds the comparison as 0 or 1. A count, unlike a search, also catches a second award.
        for (const CTrophyRecord& t : record.trophies) masters += t.species == "MASTER HUNTER";
        EXPECT_EQ(masters, 1);
        EXPECT_EQ(hunt.Game()->newRank, round == 0 ? 9 : -1);
    }
}

// A replica on a machine that does not host changes no record and frees its own.
TEST_F(HunterSessionTest, ReplicaReleaseOnAClient) {
    delete g_pGameServer;
    // The null pointer is what makes this machine one that does not host; without it the global
    // would point to a deleted server.
    g_pGameServer = nullptr;
    const std::vector<std::string> items;
    const std::vector<unsigned> sizes;
    const std::vector<void*> blobs;
    CHunter* replica = hunt.Game()->SpawnRemoteHunter(7, 42, "Other", "Bob", items, sizes, blobs, nullptr);
    ASSERT_NE(replica, nullptr);
    // Gives the replica something to bank, so that a wrongly banked hunt would show in the counts
    // below.
    replica->GetTrophies()->push_back(Trophy("Moose"));
    const int hunts = hunt.Db()->GetCurrentHunt()->hunts;
    hunt.Game()->ClearNewTrophyCount();
    hunt.Game()->RemoveAgent(replica->GetId());   // ASan: the made record goes with it
    EXPECT_EQ(hunt.Db()->GetCurrentHunt()->hunts, hunts);
    EXPECT_EQ(hunt.Game()->GetNewTrophyCount(), 0);
}

// Scoreboard order and cells per game type.
TEST(Scoreboard, OrderAndCells) {
    auto row = [](int key, const char* name, unsigned short points, unsigned short best, int hunter = 1) {
        CScoreboardRow r;
        r.key = key;
        std::strncpy(r.record.name, name, sizeof(r.record.name) - 1);
        r.record.totalPoints = points;
        r.record.bestPoints = best;
        r.record.hunterId = hunter;
        return r;
    };
    // 65535 is -1 in sixteen unsigned bits, and -1 is the score of a voided hunt. B must therefore
    // come after C with its 0 points, and its cell shows 0.
    std::vector<CScoreboardRow> most = {row(1, "A", 120, 0), row(2, "B", 65535, 0), row(3, "C", 0, 0)};
    SortScoreboardRows(GAME_MOST_POINTS, most);
    EXPECT_EQ(ScoreboardName(most[0].record) + ScoreboardName(most[1].record) + ScoreboardName(most[2].record), "ACB");
    EXPECT_EQ(ScoreboardCells(GAME_MOST_POINTS, most[2].record)[1], "0");

    // All points are equal, and the expected order is c, B, a. Descending byte order would give c,
    // a, B instead, since capitals sort before small letters.
    std::vector<CScoreboardRow> first = {row(1, "a", 0, 0), row(2, "B", 0, 0), row(3, "c", 0, 0)};
    SortScoreboardRows(GAME_FIRST_TROPHY, first);
    EXPECT_EQ(ScoreboardName(first[0].record) + ScoreboardName(first[1].record) + ScoreboardName(first[2].record), "cBa");

    // Sorted by the best trophy: Z with 60 comes before X with 30. Y has the highest, 90, but its
    // voided total still puts it last.
    std::vector<CScoreboardRow> best = {row(1, "X", 10, 30), row(2, "Y", 65535, 90), row(3, "Z", 10, 60)};
    SortScoreboardRows(GAME_BEST_TROPHY, best);
    EXPECT_EQ(ScoreboardName(best[0].record) + ScoreboardName(best[1].record) + ScoreboardName(best[2].record), "ZXY");

    // A hunterId of -1 reads as Locker and 0 as Ready. A ping of 10000 is shown as dashes, one of
    // 35 as it is.
    CScoreboardRow locker = row(4, "L", 0, 0, -1);
    locker.record.ping = 10000;
    EXPECT_EQ(ScoreboardCells(GAME_FIRST_TROPHY, locker.record), (std::vector<std::string>{"---", "Locker"}));
    locker.record.hunterId = 0;
    locker.record.ping = 35;
    EXPECT_EQ(ScoreboardCells(GAME_BEST_TROPHY, locker.record), (std::vector<std::string>{"0", "35", "Ready"}));
    EXPECT_EQ(ScoreboardColumns(GAME_MOST_POINTS).size(), 5u);
    EXPECT_TRUE(ScoreboardColumns(GAME_SINGLE).empty());

    // A name from the network reads at most 30 characters, whatever byte 31 holds.
    CScoreRecord full;
    // Leaves no terminating zero in the field, so the name has to be cut by length and not by
    // looking for its end.
    std::memset(full.name, '%', sizeof(full.name));
    EXPECT_EQ(ScoreboardName(full), std::string(30, '%'));
}
