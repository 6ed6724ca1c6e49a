/*
 * Follows a kill from the bag limit through the offered action to the trophy in the hunter's list.
 * The kill itself charges the bag-limit counters and can void the hunt; the trophy action later
 * removes the carcass, adds credits and bonuses to the score and posts the messages. The tests
 * either write the action and its target themselves or let the scan find them, then run DoAction
 * or RemoteDoAction. Limits, score, trophies and the nullified flag live on in the hunter, so
 * tests with several kills clear them or spawn another hunter.
 */
#include <algorithm>
#include <cstring>
#include "engine/OrvelModelInstance.h"
#include "tests/agents/HunterTestSupport.h"
#include "tests/game/WorldFixture.h"

namespace {
// The base credits plus all bonuses: what one trophy adds to the score.
int Total(const CTrophyRecord& t) {
    int total = t.credits;
    for (int b : t.bonuses) total += b;
    return total;
}

// The whole line must match; a line that merely contains the text does not count.
bool HasLine(const std::vector<std::string>& lines, const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}
}  // namespace

class HunterTrophyTest : public HuntTest {
protected:
    void SetUp() override {
        HuntTest::SetUp();
        h = Spawn({}, 0.0f, 0.0f, 0.0f);
        ASSERT_NE(h, nullptr);
        // A positive timer holds the action scan back, so it cannot replace an offer set by hand.
        // The scan test sets the timer to -1 when it wants a scan.
        h->actionScanTimer = 1000.0f;
    }
    // A dead animal of this hunter's (or another killer's) next to him.
    CAnimal* Kill(const char* species, int gender, CHunter* killer, float x = 10.0f, float z = 20.0f) {
        CAnimal* a = hunt.SpawnAnimal(species, gender, 0.5f, x, z);
        // Not an ASSERT: the fatal form returns without a value and cannot be used in a function
        // that returns one. Callers check for null themselves.
        EXPECT_NE(a, nullptr) << species;
        if (a) hunt.KillFor(a, killer, 300.0f);
        return a;
    }
    // Makes the offer by hand, without a scan. When it returns 1 the animal has left the game, so
    // callers read its id, weight and points beforehand.
    int Take(CAnimal* a) {
        h->action = HUNTER_ACTION_TROPHY;
        h->actionTarget = a->GetId();
        return h->DoAction();
    }
    // A weapon of a profile type, carried after the hunter's other items.
    void Carry(const char* name, int profileType, int level1 = ITEM_WEAPON) {
        // Goes into the carried list alone, not among the selectable items. The profile type tells
        // the kind of weapon, while level1 is what GetType(1) answers and separates weapons from
        // scopes.
        h->items.push_back(new CStandInItem(h, AddItemProfile(db, name, profileType, 1), level1));
    }
    CHunter* h = nullptr;
};

TEST_F(HunterTrophyTest, BonusesFollowHitsWeaponsScopeSpeciesAndGender) {
    // The bonus column adds up parts: 25 for a clean kill with one hit and 50 for having no scope,
    // so one shot gives 75, two hits 50 and two hits with a scope 0. The weapon's part comes on
    // top, such as 75 for the shotgun or 150 for a bow. A bow named hand-crafted, in whatever
    // case, gives 250. The bull moose and the brown bear add 100, and the last row shows the
    // bear's part gone with the option off.
    const struct {
        const char* name;
        std::vector<std::pair<std::string, int>> weapons;   // profile name and type; "scope" a scope
        const char* species;
        int gender;
        int dangerousOption;
        int hits;
        int bonus;   // what the nine bonuses add
    } table[] = {
        {"one shot, rifle, no scope", {{"Test Rifle", ITEM_RIFLE}}, "Moose", GENDER_FEMALE, 1, 1, 75},
        {"two hits", {{"Test Rifle", ITEM_RIFLE}}, "Moose", GENDER_FEMALE, 1, 2, 50},
        {"scoped", {{"Test Rifle", ITEM_RIFLE}, {"scope", ITEM_SCOPE}}, "Moose", GENDER_FEMALE, 1, 2, 0},
        {"rifle then shotgun", {{"Test Rifle", ITEM_RIFLE}, {"Test Pump", ITEM_SHOTGUN}}, "Moose", GENDER_FEMALE, 1, 2, 50 + 75},
        {"hand-crafted bow", {{"A hAnD-cRaFtEd Bow", ITEM_BOW}}, "Moose", GENDER_FEMALE, 1, 2, 50 + 250},
        {"compound bow", {{"Test Compound", ITEM_BOW}}, "Moose", GENDER_FEMALE, 1, 2, 50 + 150},
        {"crossbow", {{"Test Crossbow", ITEM_CROSSBOW}}, "Moose", GENDER_FEMALE, 1, 2, 50 + 125},
        {"muzzleloader", {{"Test Muzzle", ITEM_MUZZLELOADER}}, "Moose", GENDER_FEMALE, 1, 2, 50 + 50},
        {"single shot", {{"Test Single", ITEM_SINGLE_SHOT_RIFLE}}, "Moose", GENDER_FEMALE, 1, 2, 50 + 25},
        {"bull moose", {{"Test Rifle", ITEM_RIFLE}}, "Moose", GENDER_MALE, 1, 2, 50 + 100},
        {"brown bear sow", {{"Test Rifle", ITEM_RIFLE}}, "Brown Bear", GENDER_FEMALE, 1, 2, 50 + 100},
        {"no dangerous option", {{"Test Rifle", ITEM_RIFLE}}, "Brown Bear", GENDER_FEMALE, 0, 2, 50},
    };
    for (const auto& t : table) {
        // Clearing a list of pointers frees nothing, so the items are deleted first. The
        // selectable list can point to the same objects and must be emptied along with it, and the
        // selection with that.
        for (CItem* item : h->items) delete item;
        h->items.clear();
        h->selectableItems.clear();
        h->selectedItem = -1;
        // Trophies, best index and score start afresh in each row, which lets the score be
        // compared with a single trophy's total.
        h->trophies.clear();
        h->bestTrophy = -1;
        h->score = 0;
        // With no limits no counter can run out. Otherwise the repeated moose would void the hunt
        // and no trophy would be stored.
        h->bagLimits.clear();
        for (const auto& [name, type] : t.weapons) {
            if (name == "scope") Carry("Test Scope", ITEM_SCOPE, ITEM_SCOPE);
            else Carry(name.c_str(), type);
        }
        // This setting lives in the player profile and not in the hunter, so it outlasts a row and
        // each row has to write it.
        db->GetPlayerProfile()->dangerousAnimals = t.dangerousOption;
        CAnimal* a = hunt.SpawnAnimal(t.species, t.gender, 0.5f, 10.0f, 20.0f);
        ASSERT_NE(a, nullptr);
        // The killing shot counts as a hit itself: one hit adds none here, two add one.
        for (int i = 1; i < t.hits; ++i) a->AddHit();
        hunt.KillFor(a, h, 412.0f);
        // Points and id are read now, because taking the trophy removes the animal.
        const int base = a->GetPoints();
        const int id = a->GetId();
        ASSERT_EQ(Take(a), 1) << t.name;
        EXPECT_EQ(game->GetAgent(id), nullptr) << t.name;
        ASSERT_EQ(h->trophies.size(), 1u) << t.name;
        const CTrophyRecord& r = h->trophies[0];
        // The credits field keeps the bare points. The bonuses are stored beside it, and only the
        // total and the score include them.
        EXPECT_EQ(r.credits, base) << t.name;
        EXPECT_EQ(Total(r), base + t.bonus) << t.name;
        EXPECT_EQ(h->GetScore(), base + t.bonus) << t.name;
        EXPECT_EQ(r.species, t.species);
        EXPECT_EQ(r.gender, t.gender);
        EXPECT_EQ(r.location, "Moose River Flats");
        // The trophy names the first weapon carried, even in the rifle-then-shotgun row, where the
        // extra 75 comes from the second.
        EXPECT_EQ(r.weapon, t.weapons[0].first == "scope" ? "" : t.weapons[0].first);
        EXPECT_EQ(r.status, 0);
        // The year is stored in full, not as an offset from 1900.
        EXPECT_GT(r.year, 2000);
        EXPECT_EQ(h->GetBestTrophyIndex(), 0);
    }
}

TEST_F(HunterTrophyTest, TakingATrophyAnnouncesTheKillAndItsBonuses) {
    // A cow moose earns no species bonus, and the hunter has no scope packed. That leaves the
    // clean kill and the scopeless shot as the two bonuses to announce.
    CAnimal* a = Kill("Moose", GENDER_FEMALE, h);
    ASSERT_NE(a, nullptr);
    const int weight = a->GetWeight(), credits = a->GetPoints();
    ASSERT_EQ(Take(a), 1);
    const std::vector<std::string> lines = hunt.Messages();
    EXPECT_TRUE(HasLine(lines, "Congratulations \"Tester\"!"));
    EXPECT_TRUE(HasLine(lines, "You just bagged a"));
    EXPECT_TRUE(HasLine(lines, std::to_string(weight) + " pound female Moose for " + std::to_string(credits) + " credits."));
    EXPECT_TRUE(HasLine(lines, "BONUS: +25 credits for clean kill!"));
    EXPECT_TRUE(HasLine(lines, "BONUS: +50 credits for scopeless shot!"));
    EXPECT_FALSE(HasLine(lines, "World Record!"));
}

TEST_F(HunterTrophyTest, EqualTotalsMakeTheLaterTrophyTheBest) {
    // Two kills of one species could exceed a limit, and a voided hunt would store neither trophy.
    h->bagLimits.clear();
    CAnimal* a = Kill("Moose", GENDER_FEMALE, h);
    CAnimal* b = Kill("Moose", GENDER_FEMALE, h);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(Take(a), 1);
    ASSERT_EQ(Take(b), 1);
    ASSERT_EQ(h->trophies.size(), 2u);
    ASSERT_EQ(Total(h->trophies[0]), Total(h->trophies[1]));
    // On a tie the index moves on, so the comparison must accept an equal total and not just a
    // greater one.
    EXPECT_EQ(h->GetBestTrophyIndex(), 1);
}

TEST_F(HunterTrophyTest, ANullifiedOrCheatedHuntTakesTheCarcassButStoresNothing) {
    const struct {
        bool cheat;
        const char* reason;
    } table[] = {{false, "No credits because this hunt has been nullified by a hunting infraction."},
                 {true, "No credits because you're using a cheat code."}};
    for (const auto& t : table) {
        // A new hunter for each row, because a voided hunt stays voided. The cheat flag belongs to
        // the game client and is not taken back here, so its row comes last.
        CHunter* hunter = Spawn({});
        ASSERT_NE(hunter, nullptr);
        if (t.cheat) g_pGameClient->SetCheatUsed();
        else hunter->NullifyHunt();
        CAnimal* a = Kill("Caribou", GENDER_MALE, hunter);
        ASSERT_NE(a, nullptr);
        const int id = a->GetId();
        hunter->bagLimits.clear();
        // Voiding has already set the score to -1 in the first row, so the check compares with the
        // earlier value and not with 0.
        const int scoreBefore = hunter->GetScore();
        // Take acts for the fixture's hunter, so this hunter's offer is written out here.
        hunter->action = HUNTER_ACTION_TROPHY;
        hunter->actionTarget = id;
        ASSERT_EQ(hunter->DoAction(), 1);
        EXPECT_EQ(game->GetAgent(id), nullptr);
        EXPECT_TRUE(hunter->trophies.empty());
        EXPECT_EQ(hunter->GetScore(), scoreBefore);
        const std::vector<std::string> lines = hunt.Messages();
        EXPECT_TRUE(HasLine(lines, t.reason)) << t.reason;
        bool hey = false;
        // Finding the text at position 0 makes this a test of how the line begins; the animal's
        // details follow it.
        for (const std::string& line : lines) hey = hey || line.rfind("Hey \"Tester\", you just bagged a", 0) == 0;
        EXPECT_TRUE(hey);
        game->RemoveAgent(hunter->GetId());
    }
}

TEST_F(HunterTrophyTest, WarmUpAndRequestsThatAreNotOwnKillsWithinReachAreRefused) {
    CHunter* other = Spawn({}, 500.0f, 500.0f);
    ASSERT_NE(other, nullptr);
    CAnimal* alive = hunt.SpawnAnimal("Moose", GENDER_MALE, 0.5f, 5.0f, 5.0f);
    // The living animal, the other hunter's kill and the eagle all lie close by, so distance
    // cannot be why they are refused. Reach is tested by the next two own kills: 85 away is too
    // far, 79 is not.
    CAnimal* theirs = Kill("Moose", GENDER_MALE, other, 5.0f, 5.0f);
    CAnimal* noTrophy = Kill("Golden Eagle", GENDER_MALE, h, 5.0f, 5.0f);
    CAnimal* far = Kill("Moose", GENDER_FEMALE, h, 0.0f, 85.0f);
    CAnimal* mine = Kill("Moose", GENDER_FEMALE, h, 0.0f, 79.0f);
    ASSERT_TRUE(alive && theirs && noTrophy && far && mine);
    h->bagLimits.clear();
    // The eagle killed above is protected and has voided the hunt. Without this reset the accepted
    // request at the end would store no trophy.
    h->huntNullified = 0;
    const struct {
        const char* what;
        int id;
    } refused[] = {{"a hunter", other->GetId()}, {"a living animal", alive->GetId()}, {"another's kill", theirs->GetId()},
                   {"no trophy", noTrophy->GetId()}, {"out of reach", far->GetId()}, {"nobody", 123456}};
    for (const auto& t : refused) {
        // An unchanged count shows that a refused request removes nothing from the game. The
        // offer, though, is withdrawn: action and target go back to none.
        const size_t agents = game->GetAgentMap()->size();
        EXPECT_EQ(h->RemoteDoAction(HUNTER_ACTION_TROPHY, t.id), 0) << t.what;
        EXPECT_EQ(game->GetAgentMap()->size(), agents) << t.what;
        EXPECT_EQ(h->actionTarget, -1) << t.what;
        EXPECT_EQ(h->action, HUNTER_ACTION_NONE) << t.what;
    }
    EXPECT_TRUE(h->trophies.empty());
    // Here the target is a valid own kill, so the action code alone is the reason for refusal.
    EXPECT_EQ(h->RemoteDoAction(HUNTER_ACTION_NONE, mine->GetId()), 0);
    EXPECT_EQ(h->RemoteDoAction(7, mine->GetId()), 0);
    EXPECT_EQ(h->RemoteDoAction(-1, mine->GetId()), 0);
    // The warm-up of a network hunt: nothing happens and the offer stays.
    game->huntTime = -30.0f;
    EXPECT_EQ(h->RemoteDoAction(HUNTER_ACTION_TROPHY, mine->GetId()), 0);
    EXPECT_NE(game->GetAgent(mine->GetId()), nullptr);
    EXPECT_EQ(h->action, HUNTER_ACTION_TROPHY);
    // The same request now succeeds, so nothing but the clock held it back.
    game->huntTime = 0.0f;
    EXPECT_EQ(h->RemoteDoAction(HUNTER_ACTION_TROPHY, mine->GetId()), 1);
    EXPECT_EQ(h->trophies.size(), 1u);
}

TEST_F(HunterTrophyTest, TheScanOffersOwnKillsWithTrophiesLowerIdFirst) {
    CHunter* other = Spawn({}, 500.0f, 500.0f);
    ASSERT_NE(other, nullptr);
    // The two kills that must not be offered lie nearest and were spawned first, so the scan has
    // to pass over them to reach the right ones.
    CAnimal* theirs = Kill("Moose", GENDER_MALE, other, 3.0f, 3.0f);
    CAnimal* noTrophy = Kill("Golden Eagle", GENDER_MALE, h, 3.0f, 3.0f);
    CAnimal* first = Kill("Moose", GENDER_FEMALE, h, 0.0f, 30.0f);
    CAnimal* second = Kill("Caribou", GENDER_FEMALE, h, 0.0f, 40.0f);
    ASSERT_TRUE(theirs && noTrophy && first && second);
    // No frame is rendered in this test, so the models are marked visible by hand for the scan.
    for (auto& [id, agent] : *game->GetAgentMap())
        if (agent->GetModelInstance()) agent->GetModelInstance()->SetVisibleFlag(1);
    h->bagLimits.clear();
    // A timer below zero has run out, and the next update scans at once.
    h->actionScanTimer = -1.0f;
    h->UpdateAvailableActions();
    EXPECT_EQ(h->action, HUNTER_ACTION_TROPHY);
    EXPECT_EQ(h->actionTarget, first->GetId());
    EXPECT_STREQ(h->actionText, "AVAILABLE ACTION: Get Moose trophy");
    // The eagle has already voided this hunt, so the carcass is taken without a trophy being
    // stored. That is enough here: the kill is gone and cannot be offered again.
    ASSERT_EQ(h->DoAction(), 1);
    // The next scan comes a second later and offers the other kill.
    h->UpdateAvailableActions();
    // The old offer was used up, and no time has passed since the scan restarted its timer, so
    // none replaces it.
    EXPECT_EQ(h->action, HUNTER_ACTION_NONE);
    h->actionScanTimer = -1.0f;
    h->UpdateAvailableActions();
    EXPECT_EQ(h->actionTarget, second->GetId());
    ASSERT_EQ(h->DoAction(), 1);
    h->actionScanTimer = -1.0f;
    // The action's place comes right after the last item. When the scan finds nothing that place
    // disappears, and the cursor must fall back to the first entry.
    h->inventoryCursor = h->GetSelectableItemCount();
    h->UpdateAvailableActions();
    EXPECT_EQ(h->action, HUNTER_ACTION_NONE);
    EXPECT_EQ(h->inventoryCursor, 0);
}

TEST_F(HunterTrophyTest, BagLimitCountersVoidTheHuntWhenTheyGoBelowZero) {
    // The expected counters follow from the start values below. M1 B1 starts with 2 males, 1
    // female and 2 in total; a kill lowers its own gender and the total. After two males the total
    // is 0, so a female brings it to -1 and voids the hunt although her own counter only reaches
    // 0. Two females instead bring the female counter to -1 while the total stops at 0, and that
    // voids it too.
    const struct {
        const char* name;
        const char* preyName;
        int m, f, b;
        std::vector<int> kills;   // genders, in order
        bool nullified;
        int males, females, total;
    } table[] = {
        {"two males on M1 B1", "Moose", 1, 0, 1, {GENDER_MALE, GENDER_MALE}, false, 0, 1, 0},
        {"a female after two males", "Moose", 1, 0, 1, {GENDER_MALE, GENDER_MALE, GENDER_FEMALE}, true, 0, 0, -1},
        {"a female first", "Moose", 1, 0, 1, {GENDER_FEMALE}, false, 2, 0, 1},
        {"a second female", "Moose", 1, 0, 1, {GENDER_FEMALE, GENDER_FEMALE}, true, 2, -1, 0},
        {"either sex, two", "Moose", 0, 0, 2, {GENDER_MALE, GENDER_FEMALE}, false, 1, 1, 0},
        {"either sex, three", "Moose", 0, 0, 2, {GENDER_MALE, GENDER_FEMALE, GENDER_MALE}, true, 0, 1, -1},
        {"the PREY line says moose", "moose", 0, 0, 1, {GENDER_MALE, GENDER_MALE}, true, -1, 1, -1},
    };
    for (const auto& t : table) {
        h->huntNullified = 0;
        h->bagLimits.clear();
        CBagLimit limit;
        std::strcpy(limit.name, t.preyName);
        // An either-sex place is open to both genders, so it is added to both counters but only
        // once to the total.
        limit.malesLeft = t.m + t.b;
        limit.femalesLeft = t.f + t.b;
        limit.totalLeft = t.m + t.f + t.b;
        h->bagLimits.push_back(limit);
        // The carcasses are left lying: the kill is what counts against the limit, not the trophy.
        for (int gender : t.kills) Kill("Moose", gender, h);
        EXPECT_EQ(h->IsHuntNullified(), t.nullified ? 1 : 0) << t.name;
        EXPECT_EQ(h->bagLimits[0].malesLeft, t.males) << t.name;
        EXPECT_EQ(h->bagLimits[0].femalesLeft, t.females) << t.name;
        EXPECT_EQ(h->bagLimits[0].totalLeft, t.total) << t.name;
    }
}

TEST_F(HunterTrophyTest, VoidingMessagesAndWhatDoesNotCount) {
    // An over-limit male voids and says so; a female of the same species repeats the
    // message, ending in "Female.", because the male counter is still negative.
    h->bagLimits.clear();
    CBagLimit limit;
    std::strcpy(limit.name, "Moose");
    // No male may be shot, so the first one takes this counter to -1 while the total only drops to
    // 0.
    limit.malesLeft = 0;
    limit.femalesLeft = 1;
    limit.totalLeft = 1;
    h->bagLimits.push_back(limit);
    Kill("Moose", GENDER_MALE, h);
    ASSERT_EQ(h->IsHuntNullified(), 1);
    const std::string first = g_pGameClient->GetCenterMessage();
    EXPECT_EQ(first.rfind("You have exceeded your limit for Moose Male.  Please hunt responsibly", 0), 0u) << first;
    // Emptied so that the next check cannot read the first message again.
    g_pGameClient->ClearCenterMessage();
    Kill("Moose", GENDER_FEMALE, h);
    const std::string second = g_pGameClient->GetCenterMessage();
    EXPECT_EQ(second.rfind("You have exceeded your limit for Moose Female.", 0), 0u) << second;
    EXPECT_NE(second.find("but may continue hunting if you wish."), std::string::npos);
    g_pGameClient->ClearCenterMessage();

    // A protected species voids at the first kill, also without a PREY line.
    CHunter* clean = Spawn({});
    ASSERT_NE(clean, nullptr);
    // With no limits left no counter can go below zero, so the voiding must come from the species.
    clean->bagLimits.clear();
    Kill("Golden Eagle", GENDER_MALE, clean);
    EXPECT_EQ(clean->IsHuntNullified(), 1);
    EXPECT_STREQ(g_pGameClient->GetCenterMessage(), "Eagles are protected. Shooting one voids this hunt.");
    g_pGameClient->ClearCenterMessage();

    // A kill that has no trophy for its gender does not count.
    CHunter* third = Spawn({});
    ASSERT_NE(third, nullptr);
    CAnimalProfile* moose = db->GetAnimalProfile("Moose");
    // The profile is shared through the database, so the trophy file is saved here and put back
    // after the kills. Caribou and later moose would otherwise meet a changed profile.
    const std::string femaleTrophy = moose->trophyFiles[GENDER_FEMALE];
    moose->trophyFiles[GENDER_FEMALE].clear();
    // A copy and not a reference, which would follow the counters and make the comparison
    // meaningless.
    const CBagLimit before = third->bagLimits[0];
    Kill("Moose", GENDER_FEMALE, third);
    Kill("Moose", GENDER_FEMALE, third);
    moose->trophyFiles[GENDER_FEMALE] = femaleTrophy;
    EXPECT_EQ(third->bagLimits[0].femalesLeft, before.femalesLeft);
    EXPECT_EQ(third->bagLimits[0].totalLeft, before.totalLeft);
    EXPECT_EQ(third->IsHuntNullified(), 0);

    // Voiding after three trophies throws them and the score away.
    third->bagLimits.clear();
    for (int i = 0; i < 3; ++i) {
        CAnimal* a = Kill("Caribou", GENDER_MALE, third, 0.0f, 10.0f);
        third->action = HUNTER_ACTION_TROPHY;
        third->actionTarget = a->GetId();
        ASSERT_EQ(third->DoAction(), 1);
    }
    ASSERT_EQ(third->trophies.size(), 3u);
    ASSERT_GT(third->GetScore(), 0);
    third->NullifyHunt();
    EXPECT_TRUE(third->trophies.empty());
    // A voided hunt scores -1 and not 0, which keeps it apart from a hunt that simply earned
    // nothing.
    EXPECT_EQ(third->GetScore(), -1);
    EXPECT_EQ(third->GetBestTrophyIndex(), -1);
}
