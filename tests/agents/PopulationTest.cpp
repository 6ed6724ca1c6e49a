/*
 * Fills small test levels with animal groups and checks what comes out: how many groups appear,
 * who is in them, which member leads and where they stand. The usual path is to load a level,
 * reseed the random generator, create groups through the game or directly from a prey entry, and
 * then sort the living agents back into groups by their group id. GoogleTest builds a new fixture,
 * and with it a new world harness, for each test. Because sizes, points and places are random, the
 * tests assert ranges or repeat the creation until the wanted cases turn up.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>
#include "agents/Animal.h"
#include "data/PreyEntry.h"
#include "game/PhysicsBody.h"
#include "tests/game/WorldFixture.h"

namespace {
struct tagGroup {
    std::vector<CAnimal*> members;   // in creation (id) order
};

class PopulationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(world.Ok());
        ASSERT_TRUE(world.LoadWorldData());
        game = world.Game();
        OrvelSrand(1234);
    }
    void LoadPond() {
        ASSERT_EQ(world.Load("Test Pond"), 1);
        OrvelSrand(1234);   // the load seeds from the clock
    }
    // Rebuilds the groups from the agent map instead of asking the game for them, so it sees just
    // what is registered now. The animal pointers are borrowed: do not use a result after
    // RemoveAllAgents.
    std::map<int, tagGroup> Groups(const char* species) {
        std::map<int, tagGroup> groups;
        for (auto& [id, agent] : *game->GetAgentMap()) {
            // The type is tested before the cast below, because static_cast would not notice an
            // agent of another kind.
            if (agent->GetType(1) != AGENT_ANIMAL || std::strcmp(agent->GetTypeName(), species) != 0) continue;
            auto* animal = static_cast<CAnimal*>(agent);
            groups[animal->GetGroupId()].members.push_back(animal);
        }
        return groups;
    }
    CPreyEntry Entry(const char* species, int groups = 1) {
        CPreyEntry entry;
        std::strncpy(entry.name, species, sizeof(entry.name) - 1);
        entry.groups = groups;
        return entry;
    }
    void SetSkill(int points) { world.Db()->GetPlayerProfile()->campaignHunters[0].skillPoints = points; }
    // Every member carries the id of the member with the most points, the first one on a tie.
    void ExpectLeaders(const std::map<int, tagGroup>& groups) {
        for (const auto& [groupId, group] : groups) {
            // front() needs no check for emptiness: Groups makes an entry only when it has a
            // member to put in. The strict comparison below keeps the earlier member on a tie, so
            // points of 1, 2, 2 make the second member the leader.
            const CAnimal* leader = group.members.front();
            for (const CAnimal* m : group.members)
                if (m->GetPoints() > leader->GetPoints()) leader = m;
            EXPECT_EQ(groupId, leader->GetId());
        }
    }
    CWorldHarness world;
    CGame* game = nullptr;
};
}  // namespace

TEST_F(PopulationTest, BeginnersMeetTheExtraGroups) {
    // Deer(G:2, E:1): a skill total of 1.0 is no beginner, 0.99 is.
    const struct {
        int skillPoints;
        // With 99 points the one extra group joins the two regular ones: 3 deer groups, and with
        // the single stag group a prey count of 4. With 100 points it is 2 and 3.
        size_t deerGroups;
        int preyCount;
    } table[] = {{100, 2, 3}, {99, 3, 4}};
    LoadPond();
    for (const auto& t : table) {
        SCOPED_TRACE(t.skillPoints);
        SetSkill(t.skillPoints);
        ASSERT_EQ(game->CreateAllAnimalGroups(), 1);
        EXPECT_EQ(Groups("Deer").size(), t.deerGroups);
        EXPECT_EQ(Groups("Stag").size(), 1u);   // Stag(G:1) has no extra groups
        EXPECT_EQ(game->GetLevelPreyCount(), t.preyCount);   // trophy species only: Deer and Stag
        ExpectLeaders(Groups("Deer"));
        // The next row must start from an empty world, or its deer would be counted on top of this
        // row's: 2 + 3 groups instead of 3.
        game->RemoveAllAgents();
    }
}

TEST_F(PopulationTest, GroupSizesAndGendersFollowTheProfile) {
    LoadPond();
    std::set<size_t> sizes;
    // Thirty groups give the three possible sizes room to appear, which the exact comparison of
    // the size set below depends on.
    for (int i = 0; i < 30; ++i) ASSERT_EQ(CreateAnimalGroup(game, Entry("Stag"), nullptr), 1);
    const auto groups = Groups("Stag");
    ASSERT_EQ(groups.size(), 30u);
    for (const auto& [id, group] : groups) {
        sizes.insert(group.members.size());
        for (const CAnimal* m : group.members) {
            EXPECT_EQ(m->GetGender(), GENDER_MALE);   // no female model: no female, whatever the entry says
            // Placed around the "DeerMeadow" mark and kept near it.
            EXPECT_EQ(m->IsKeptNearMark(), 1);
            EXPECT_EQ(m->GetNearbyMark()[0], -900.0f);
            // Both sides are squared distances: 60 units become 3600, and 0.01 allows for float
            // rounding.
            EXPECT_LE(DistanceSq2D(m->GetBody()->GetPosition(), m->GetNearbyMark()), 60.0f * 60.0f + 0.01f);
        }
    }
    EXPECT_EQ(sizes, (std::set<size_t>{1, 2, 3}));   // 1..3, rounded to nearest
    ExpectLeaders(groups);

    // The stags are still in the world here; Groups filters by species, so they do not disturb the
    // deer counts.
    for (int i = 0; i < 20; ++i) ASSERT_EQ(CreateAnimalGroup(game, Entry("Deer"), nullptr), 1);
    for (const auto& [id, group] : Groups("Deer")) {
        int males = 0, females = 0;
        for (const CAnimal* m : group.members) (m->GetGender() == GENDER_MALE ? males : females)++;
        // Two shapes are allowed: one to three females with at most one male, or a male alone. Two
        // males or four females fail both.
        const bool herd = males <= 1 && females >= 1 && females <= 3;
        const bool buck = males == 1 && females == 0;
        EXPECT_TRUE(herd || buck) << males << " males, " << females << " females";
        EXPECT_EQ(group.members.front()->IsKeptNearMark(), 0);
    }
    ExpectLeaders(Groups("Deer"));
}

TEST_F(PopulationTest, TheMostPointsLeadAndTheFirstWinsATie) {
    LoadPond();
    // Hares score 1 or 2 points; over many pairs both orders of a tie and of a win appear.
    ASSERT_EQ(world.Db()->LoadAnimalFiles("Hare"), 1);
    int ties = 0, secondLeads = 0;
    for (int i = 0; i < 40; ++i) ASSERT_EQ(CreateAnimalGroup(game, Entry("Hare"), nullptr), 1);
    for (const auto& [groupId, group] : Groups("Hare")) {
        // Stops the test unless the group is a pair, since both members are indexed directly
        // below.
        ASSERT_EQ(group.members.size(), 2u);
        const CAnimal* first = group.members[0];
        const CAnimal* second = group.members[1];
        if (first->GetPoints() == second->GetPoints()) {
            ++ties;
            EXPECT_EQ(groupId, first->GetId());
        } else {
            EXPECT_EQ(groupId, (first->GetPoints() > second->GetPoints() ? first : second)->GetId());
            if (second->GetPoints() > first->GetPoints()) ++secondLeads;
        }
    }
    // Without these two checks the loop could pass without having met a tie, or a win by the
    // second member, which is where a wrong choice of leader would show.
    EXPECT_GT(ties, 0);
    EXPECT_GT(secondLeads, 0);
}

TEST_F(PopulationTest, WaterSpeciesLiveInTheWaterAndTheOthersOnLand) {
    LoadPond();
    ASSERT_EQ(game->CreateAllAnimalGroups(), 1);
    const CAnimalProfile* trout = world.Db()->GetAnimalProfile("Trout");
    int swimmers = 0;
    for (auto& [id, agent] : *game->GetAgentMap()) {
        // The cast takes every agent for an animal, so this loop needs a world without hunters.
        auto* animal = static_cast<CAnimal*>(agent);
        const float* p = animal->GetBody()->GetPosition();
        if (animal->GetProfile()->createOnWater) {
            ++swimmers;
            EXPECT_EQ(game->IsWaterTooDeep(animal->GetProfile(), p), 1) << animal->GetTypeName();
        } else {
            EXPECT_EQ(game->IsWaterTooDeep(animal->GetProfile(), p), 0) << animal->GetTypeName();
        }
    }
    EXPECT_GE(swimmers, 3);   // two schools of trout and a pair of teal
    EXPECT_EQ(Groups("Trout").size(), 2u);
    EXPECT_NE(trout, nullptr);
}

TEST_F(PopulationTest, WaterSpeciesOnADryLevelAreLeftOut) {
    ASSERT_EQ(world.Load("Dry Flats"), 1);
    world.Db()->GetPlayerProfile()->location = world.LevelIndex("Dry Flats");
    // Lack of water does not count as a failure: the call still returns 1, and the missing trout
    // show only in the log and the count.
    ASSERT_EQ(game->CreateAllAnimalGroups(), 1);
    EXPECT_TRUE(LogHas("CreateAnimalGroup: Could not find a water position for animal \"Trout\"."));
    EXPECT_EQ(world.CountAnimals("Trout"), 0);
    EXPECT_GE(world.CountAnimals("Deer"), 1);
}

TEST_F(PopulationTest, ExpertModeLeavesOutTrophyGroupsByChance) {
    LoadPond();
    world.Db()->GetPlayerProfile()->expertMode = 1;
    // A group left out by chance also returns 1, so the number really made has to be counted from
    // the agents afterwards.
    for (int i = 0; i < 200; ++i) ASSERT_EQ(CreateAnimalGroup(game, Entry("Stag"), nullptr), 1);
    for (int i = 0; i < 20; ++i) ASSERT_EQ(CreateAnimalGroup(game, Entry("Trout"), nullptr), 1);
    const size_t made = Groups("Stag").size();
    // A chance of 0.60 over 200 tries gives 120 on average. The bounds accept 96 to 144, about
    // three and a half standard deviations to either side.
    EXPECT_GT(made, 95u);   // about 6 in 10
    EXPECT_LT(made, 145u);
    EXPECT_EQ(Groups("Trout").size(), 20u);   // not a trophy species: never left out
    EXPECT_TRUE(LogHas("CreateAnimalGroup: Did not create the animal group \"Stag\" because expert settings (0.60)."));
}

TEST_F(PopulationTest, BrokenDataFailsTheGroupAndLeavesNoHalfMadeAnimal) {
    LoadPond();
    EXPECT_EQ(CreateAnimalGroup(game, Entry("Nobody"), nullptr), 0);
    EXPECT_TRUE(LogHas("CreateAnimalGroup: Profile \"Nobody\" not found."));
    // Without its files the species cannot initialise: the animal does not stay registered.
    world.Db()->FreeAnimalFiles();
    // The id counter tells a late failure from an early one: it must have moved on, which shows
    // that an agent was begun, while the agent map and the physics must both end up empty.
    const int before = game->nextAgentId;
    EXPECT_EQ(CreateAnimalGroup(game, Entry("Deer"), nullptr), 0);
    EXPECT_TRUE(LogHas("CreateAnimalGroup: Error while initializing animal behavior type \"Animal\"."));
    EXPECT_GT(game->nextAgentId, before);
    EXPECT_TRUE(game->GetAgentMap()->empty());
    EXPECT_EQ(game->GetPhysics()->GetBodyCount(), 0);
}

TEST_F(PopulationTest, AStartPositionPlacesTheGroupThere) {
    LoadPond();
    const float start[3] = {-200.0f, 0.0f, 250.0f};
    ASSERT_EQ(CreateAnimalGroup(game, Entry("Trout"), start), 1);   // no water rule at a given start
    for (const auto& [id, group] : Groups("Trout"))
        for (const CAnimal* m : group.members) EXPECT_LE(DistanceSq2D(m->GetBody()->GetPosition(), start), 3600.01f);
}

TEST_F(PopulationTest, MembersThatFindNoPlaceStillLeaveALedGroup) {
    LoadPond();
    ASSERT_EQ(world.Db()->LoadAnimalFiles("Loon"), 1);
    // A raft of six spread over 60000 units: each member finds the pond about half the time.
    int partial = 0;
    // Reseeding with the loop's number makes each attempt repeatable. The search ends at the third
    // partly placed raft, or after 60 seeds.
    for (unsigned int seed = 1; seed <= 60 && partial < 3; ++seed) {
        OrvelSrand(seed);
        ASSERT_EQ(CreateAnimalGroup(game, Entry("Loon"), nullptr), 1);
        const auto groups = Groups("Loon");
        size_t members = 0;
        for (const auto& [id, g] : groups) members += g.members.size();
        // Rafts with no member or all six placed say nothing about this case and are passed over.
        if (members > 0 && members < 6) {
            ++partial;
            ASSERT_EQ(groups.size(), 1u);
            ExpectLeaders(groups);
            // The group id must belong to a living agent: an id kept from a member that found no
            // place would lead nowhere.
            EXPECT_NE(game->GetAgent(groups.begin()->first), nullptr);
        }
        // Leftover members would be added to the next seed's count and blur what partly placed
        // means.
        game->RemoveAllAgents();
    }
    EXPECT_EQ(partial, 3);
    EXPECT_TRUE(LogHas("CreateAnimalGroup: Could not find a water position for animal \"Loon\"."));
}
