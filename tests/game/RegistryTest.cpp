/*
 * Tests the game's agent registry: how ids are given out, how agents are stepped in id order while
 * some remove others, how noises are delivered, and how agents are found by radius, nearest
 * distance or model handle. SetUp loads the world data and keeps the game pointer; tests that need
 * models load the Test Pond themselves. The probe and listener agents write to logs owned by the
 * test, so results can be compared as exact lists. An agent given to AddAgent belongs to the
 * registry, which deletes it on removal.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <set>
#include <vector>
#include "agents/Animal.h"
#include "engine/OrvelModelInstance.h"
#include "game/Agent.h"
#include "game/PhysicsBody.h"
#include "tests/game/WorldFixture.h"

namespace {
// An agent that says which type it is and records its visits.
class CProbeAgent : public CAgent {
public:
    explicit CProbeAgent(int agentType = AGENT_HUNTER, std::vector<int>* visits = nullptr) : type(agentType), order(visits) {}
    ~CProbeAgent() override {
        if (deleted) ++*deleted;
    }
    int GetType(int level) override { return level < 0 || level == 1 ? type : AGENT_BASE; }
    // The id is logged before onThink runs, so an agent that removes itself in its think still
    // shows up in order.
    int UpdateBeforePhysics() override {
        if (order) order->push_back(id);
        if (onThink) onThink(this);
        return 1;
    }
    void PostRender() override {
        if (order) order->push_back(1000 + id);
    }
    int type;
    std::vector<int>* order;
    std::function<void(CProbeAgent*)> onThink;
    int* deleted = nullptr;
};

// An animal that only listens.
class CListener : public CAnimal {
public:
    explicit CListener(std::vector<std::pair<int, float>>* log) : heard(log) {}
    void HearSound(const float*, int, CAgent*, float distance) override { heard->emplace_back(id, distance); }
    std::vector<std::pair<int, float>>* heard;
};

CPhysicsState StateAt(float x, float z) {
    CPhysicsState s;
    s.position[0] = x;
    s.position[1] = 17.0f;
    s.position[2] = z;
    return s;
}

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(world.Ok());
        ASSERT_TRUE(world.LoadWorldData());
        game = world.Game();
    }
    // A registered agent with a body (no model) at (x, z).
    template <typename T>
    T* Place(T* agent, float x, float z) {
        // The agent is registered first and gets its body afterwards, so the registry has to
        // notice parts made later. The check below is an EXPECT because ASSERT can't stand in a
        // function that returns a value.
        game->AddAgent(agent);
        EXPECT_EQ(agent->Create(StateAt(x, z), nullptr), 1);
        return agent;
    }
    CWorldHarness world;
    CGame* game = nullptr;
};
}  // namespace

TEST_F(RegistryTest, IdsStartAtZeroAndAreNeverReused) {
    EXPECT_EQ(game->AddAgent(nullptr), -1);
    EXPECT_EQ(game->nextAgentId, 0);
    auto* a = new CProbeAgent;
    EXPECT_EQ(a->GetServerSide(), 2);
    EXPECT_EQ(game->AddAgent(a), 0);
    EXPECT_EQ(a->GetId(), 0);
    EXPECT_EQ(a->GetServerSide(), 0);   // no server: a client's replica
    world.StartLocalHunt();
    auto* b = new CProbeAgent;
    EXPECT_EQ(game->AddAgent(b), 1);
    EXPECT_EQ(b->GetServerSide(), 1);
    EXPECT_EQ(game->GetAgent(1), b);
    EXPECT_EQ(game->GetAgent(5), nullptr);
    EXPECT_EQ(game->RemoveAgent(5), 0);
    EXPECT_EQ(game->RemoveAgent(0), 1);
    EXPECT_EQ(game->GetAgent(0), nullptr);
    game->RemoveAllAgents();
    EXPECT_TRUE(game->GetAgentMap()->empty());
    // Ids 0 and 1 are gone, but the counter goes on, so an id kept from before does not name the
    // new agent.
    EXPECT_EQ(game->AddAgent(new CProbeAgent), 2);
}

TEST_F(RegistryTest, StepsEveryAgentInIdOrderAndSurvivesRemovals) {
    std::vector<int> order;
    int deleted = 0;
    std::vector<CProbeAgent*> agents;
    for (int i = 0; i < 5; ++i) {
        agents.push_back(new CProbeAgent(AGENT_HUNTER, &order));
        agents.back()->deleted = &deleted;
        game->AddAgent(agents.back());
    }
    // Agent 1 takes agent 2's trophy (removes it) and walks the registry in its think;
    // agent 3 removes itself.
    int walked = 0;
    // Both happen inside UpdateAgents, so its loop must survive losing the next agent and must not
    // lean on the shared cursor, which this walk runs to its end.
    agents[1]->onThink = [&](CProbeAgent*) {
        game->RemoveAgent(2);
        for (CAgent* a = game->GetFirstAgent(); a; a = game->GetNextAgent()) ++walked;
    };
    agents[3]->onThink = [&](CProbeAgent* self) { game->RemoveAgent(self->GetId()); };
    game->UpdateAgents(0.05f);
    // 2 was gone before its turn came, while 3 had its think and was then removed; the walk made
    // by 1 saw 0, 1, 3 and 4.
    EXPECT_EQ(order, (std::vector<int>{0, 1, 3, 4}));
    EXPECT_EQ(walked, 4);
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(game->GetAgentMap()->size(), 3u);
    EXPECT_FLOAT_EQ(game->GetAgent(4)->GetClock(), 0.05f);
    order.clear();
    game->PostRenderAgents();
    EXPECT_EQ(order, (std::vector<int>{1000, 1001, 1004}));
    game->RemoveAllAgents();
    EXPECT_EQ(deleted, 5);
}

TEST_F(RegistryTest, TheSharedWalkSurvivesTheRemovalOfItsNextAgent) {
    for (int i = 0; i < 4; ++i) game->AddAgent(new CProbeAgent);
    std::vector<int> seen;
    // The cursor stands one ahead of the agent returned. Removing 2 while 1 is in hand must
    // therefore move it on to 3, or GetNextAgent would follow an entry that is gone.
    for (CAgent* a = game->GetFirstAgent(); a; a = game->GetNextAgent()) {
        seen.push_back(a->GetId());
        if (a->GetId() == 1) game->RemoveAgent(2);   // the entry under the cursor
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 3}));
    game->RemoveAllAgents();
    EXPECT_EQ(game->GetFirstAgent(), nullptr);
    EXPECT_EQ(game->GetNextAgent(), nullptr);
}

TEST_F(RegistryTest, CollectsAgentsInAHorizontalRadius) {
    auto* on = Place(new CProbeAgent, 300.0f, 0.0f);   // exactly on the radius
    auto* inside = Place(new CProbeAgent, 0.0f, -120.0f);
    Place(new CProbeAgent, 300.5f, 0.0f);
    game->AddAgent(new CProbeAgent);   // no body: never collected
    const float centre[3] = {0.0f, 900.0f, 0.0f};   // height does not count
    game->CollectAgentsInRadius(centre, 300.0f);
    ASSERT_EQ(game->collectedAgents.size(), 2u);
    // The two lists run side by side in id order, not by distance, and hold squared distances: 300
    // gives 90000 and comes ahead of 120 with 14400.
    EXPECT_EQ(game->collectedAgents[0], on);
    EXPECT_EQ(game->collectedDistances[0], 90000.0f);
    EXPECT_EQ(game->collectedAgents[1], inside);
    EXPECT_EQ(game->collectedDistances[1], 14400.0f);
    game->CollectAgentsInRadius(centre, 10.0f);
    EXPECT_TRUE(game->collectedAgents.empty());
    EXPECT_TRUE(game->collectedDistances.empty());
}

TEST_F(RegistryTest, NoisesReachTheAnimalsWithinOneAndAHalfTheirRadius) {
    // SoundRadius[t] is 10 (t + 1) metres here: 150 (t + 1) units of hearing, or 1.5 times that
    // for an expert-mode player.
    for (int expert = 0; expert <= 1; ++expert) {
        world.Db()->GetPlayerProfile()->expertMode = expert;
        const float boost = expert ? 1.5f : 1.0f;
        for (int type = 0; type < AI_SOUND_TYPE_COUNT; ++type) {
            SCOPED_TRACE(type);
            std::vector<std::pair<int, float>> heard;
            // Type 0 reaches 150, or 225 in expert mode; type 3 reaches 600 or 900. The listeners
            // stand one unit inside and one outside, so a small error in the reach shows.
            const float reach = 150.0f * static_cast<float>(type + 1) * boost;
            CListener* near = Place(new CListener(&heard), reach - 1.0f, 0.0f);
            Place(new CListener(&heard), reach + 1.0f, 0.0f);
            const float at[3] = {0, 0, 0};
            game->MakeNoise(at, type, nullptr);
            ASSERT_EQ(heard.size(), 1u);
            EXPECT_EQ(heard[0].first, near->GetId());
            EXPECT_NEAR(heard[0].second, reach - 1.0f, 1e-3f);
            // These listeners write to heard, which dies at the end of this pass, and they would
            // also hear the next type, which reaches farther.
            game->RemoveAllAgents();
        }
    }
    world.Db()->GetPlayerProfile()->expertMode = 0;
}

TEST_F(RegistryTest, TheSourceHuntersAndTheDeadAreNotTold) {
    std::vector<std::pair<int, float>> heard;
    // All four stand well inside the reach of type 5, 150 * 6 = 900, so distance can't be what
    // keeps the first three silent.
    CListener* source = Place(new CListener(&heard), 10.0f, 0.0f);
    CListener* dead = Place(new CListener(&heard), 20.0f, 0.0f);
    dead->SetAction(ANIMAL_ACTION_DIE);
    Place(new CProbeAgent(AGENT_HUNTER), 30.0f, 0.0f);
    CListener* hearer = Place(new CListener(&heard), 40.0f, 0.0f);
    const float at[3] = {0, 0, 0};
    game->MakeNoise(at, 5, source);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].first, hearer->GetId());
    heard.clear();
    game->MakeNoise(at, 11, nullptr);   // no such sound
    game->MakeNoise(at, -1, nullptr);
    EXPECT_TRUE(heard.empty());
}

TEST_F(RegistryTest, AHearerMayCollectAndRemoveOthers) {
    std::vector<std::pair<int, float>> heard;
    // Disturbs the delivery from within: it logs the sound, then empties the shared lists with a
    // search that finds nobody, and removes another hearer. MakeNoise must therefore not depend on
    // those lists once it has begun telling agents, nor touch an agent that has gone in the
    // meantime.
    struct CBusyListener : CListener {
        using CListener::CListener;
        void HearSound(const float* p, int t, CAgent* s, float d) override {
            CListener::HearSound(p, t, s, d);
            const float far[3] = {5000, 0, 5000};
            g_pGame->CollectAgentsInRadius(far, 1.0f);   // empties the shared lists
            g_pGame->RemoveAgent(victim);
        }
        int victim = -1;
    };
    auto* first = Place(new CBusyListener(&heard), 10.0f, 0.0f);
    auto* second = Place(new CListener(&heard), 20.0f, 0.0f);
    auto* third = Place(new CListener(&heard), 30.0f, 0.0f);
    first->victim = second->GetId();
    const float at[3] = {0, 0, 0};
    game->MakeNoise(at, 0, nullptr);
    // second stood between the two and within reach, but was removed before its turn; third must
    // still hear, although the shared lists are empty by then.
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].first, first->GetId());
    EXPECT_EQ(heard[1].first, third->GetId());
}

TEST_F(RegistryTest, FindsTheAgentOfAModel) {
    ASSERT_EQ(world.Load("Test Pond"), 1);
    auto* a = new CProbeAgent;
    game->AddAgent(a);
    ASSERT_EQ(a->Create(StateAt(0, 0), "Data\\Models\\Animal.j3d"), 1);
    EXPECT_EQ(game->FindAgentByModelId(a->GetModelHandle()), a);
    EXPECT_EQ(game->FindAgentByModelId(-1), nullptr);
    EXPECT_EQ(game->FindAgentByModelId(game->GetLevelModel()), nullptr);
}

// The lookups against walks of the whole registry, after each step of a long mixed sequence:
// agents added bare or with their parts made before, parts made, released and made again
// while registered (a model file that fails, a body alone), agents removed one by one and all
// at once, on a coarse grid where many distances come out equal.
TEST_F(RegistryTest, TheLookupsAnswerAsWalksOfTheWholeRegistry) {
    ASSERT_EQ(world.Load("Test Pond"), 1);
    unsigned seed = 2024u;
    auto next = [&seed](unsigned n) {
        // A generator written out here gives the same sequence with any standard library, since
        // unsigned arithmetic wraps. The high bits are used because the low bits of such a
        // generator repeat quickly.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    auto spot = [&]() { return StateAt((static_cast<float>(next(7)) - 3.0f) * 40.0f, (static_cast<float>(next(7)) - 3.0f) * 40.0f); };
    auto make = [&](CAgent* agent) {
        // Leaves the agent in one of four states: model and body, body alone, body with a model
        // that failed to load, or nothing made.
        switch (next(4)) {
        case 0: return agent->Create(spot(), "Data\\Models\\Animal.j3d");
        case 1: return agent->Create(spot(), nullptr);
        case 2: return agent->Create(spot(), "Data\\Models\\Missing.j3d");   // the body stays, no model
        default: return 1;
        }
    };
    // Handles are only added, so those of released or removed agents are asked for again and must
    // lead to nobody, or to whoever has them now.
    std::set<int> handles = {-1, game->GetLevelModel()};   // with every handle an agent ever had
    auto oddId = [](void*, CAgent* a) { return a->GetId() % 2; };
    auto anyAgent = [](void*, CAgent*) { return 1; };
    auto check = [&](int step) {
        SCOPED_TRACE(step);
        const auto& all = *game->GetAgentMap();
        for (const auto& [id, a] : all)
            if (a->GetModelInstance()) handles.insert(a->GetModelHandle());
        for (int handle : handles) {
            CAgent* walked = nullptr;
            for (const auto& [id, a] : all)
                if (a->GetModelInstance() && a->GetModelInstance()->GetModelHandle() == handle) {
                    walked = a;
                    break;
                }
            ASSERT_EQ(game->FindAgentByModelId(handle), walked) << handle;
        }
        const float points[][3] = {{0, 0, 0}, {40, 50, -80}, {-120, 0, 120}};
        for (const auto& point : points) {
            std::vector<CAgent*> inside;
            std::vector<float> distances;
            for (const auto& [id, a] : all) {
                if (!a->GetBody()) continue;
                const float d = DistanceSq2D(a->GetBody()->GetPosition(), point);
                // 80 is two grid steps, so agents can sit exactly on the rim, and the rim counts:
                // 80 * 80 = 6400 is in.
                if (d <= 80.0f * 80.0f) {
                    inside.push_back(a);
                    distances.push_back(d);
                }
            }
            game->CollectAgentsInRadius(point, 80.0f);
            ASSERT_EQ(game->GetCollectedAgents(), inside);
            ASSERT_EQ(game->GetCollectedDistances(), distances);
            const CAgent* exclude = all.empty() ? nullptr : all.begin()->second;
            // The plus turns each lambda into a plain function pointer; without it the two have
            // different types and can't share a list.
            for (auto accept : {+oddId, +anyAgent}) {
                CAgent* nearest = nullptr;
                float best = 0.0f;
                for (const auto& [id, a] : all) {
                    if (a == exclude || !a->GetBody()) continue;
                    const float d = DistanceSq2D(a->GetBody()->GetPosition(), point);
                    // Strictly nearer only, so of two agents at the same distance the lower id is
                    // kept; accept is asked just about one that would win.
                    if ((!nearest || d < best) && accept(nullptr, a)) {
                        nearest = a;
                        best = d;
                    }
                }
                ASSERT_EQ(game->FindNearestAgent(point, exclude, accept, nullptr), nearest);
            }
        }
    };
    for (int step = 0; step < 300; ++step) {
        const auto& all = *game->GetAgentMap();
        auto any = [&]() {
            auto it = all.begin();
            std::advance(it, static_cast<long>(next(static_cast<unsigned>(all.size()))));
            return it->second;
        };
        // An empty registry gets an add, since any() can't pick from nothing and next(0) would
        // divide by zero.
        const unsigned op = all.empty() ? 0 : next(12);
        if (op < 4) {
            game->AddAgent(new CProbeAgent);
        } else if (op < 6) {
            // Its parts made before it is registered, as a replica animal's are.
            auto* agent = new CProbeAgent;
            make(agent);
            game->AddAgent(agent);
        } else if (op < 8) {
            CAgent* agent = any();
            // The agent stays registered throughout, so the lookups must forget its old handle and
            // place and take up whatever make gives, which may be nothing.
            agent->Release();
            make(agent);
        } else if (op < 9) {
            any()->Release();
        } else if (op < 11) {
            game->RemoveAgent(any()->GetId());
        } else if (next(4) == 0) {
            game->RemoveAllAgents();
        } else {
            // One made and released outside the registry changes nothing in it.
            CProbeAgent outside;
            make(&outside);
        }
        check(step);
    }
}

TEST_F(RegistryTest, RemoteAnimalsTakeOnlyWhatAServerCanSend) {
    ASSERT_EQ(world.Load("Test Pond"), 1);
    // NaN has a row of its own because it compares false with any bound: a check that only asks
    // for too small or too large lets it through.
    struct {
        const char* name;
        int gender;
        float size;
    } refused[] = {
        {"Deer", 2, 0.5f},
        {"Deer", -1, 0.5f},
        {"Stag", GENDER_FEMALE, 0.5f},   // no female model
        {"Deer", GENDER_MALE, std::numeric_limits<float>::quiet_NaN()},
        {"Deer", GENDER_MALE, std::numeric_limits<float>::infinity()},
        {"Deer", GENDER_MALE, -0.5f},
        {"Deer", GENDER_MALE, 1.31f},   // above the largest expert increase
        {"Nobody", GENDER_MALE, 0.5f},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(game->SpawnRemoteAnimal(7, r.name, r.gender, r.size), nullptr);
    }
    EXPECT_EQ(game->SpawnRemoteAnimal(7, nullptr, 0, 0.5f), nullptr);
    EXPECT_TRUE(game->GetAgentMap()->empty());

    // The name matches without regard to case, and 1.3 is still allowed while 1.31 above is not.
    CAnimal* animal = game->SpawnRemoteAnimal(42, "deer", GENDER_FEMALE, 1.3f);
    ASSERT_NE(animal, nullptr);
    EXPECT_EQ(animal->IsRemote(), 1);
    // 42 is the number passed in for the remote side; the id in this registry is given out
    // separately, and GetAgent below goes by that one.
    EXPECT_EQ(animal->GetRemoteId(), 42);
    EXPECT_EQ(animal->GetGender(), GENDER_FEMALE);
    EXPECT_FLOAT_EQ(animal->GetSizeFactor(), 1.3f);
    EXPECT_EQ(animal->GetBody()->GetState()->driven, 1);   // moved by the server's state
    EXPECT_EQ(game->GetAgent(animal->GetId()), animal);
    const float* p = animal->GetBody()->GetPosition();
    EXPECT_LE(std::fabs(p[0]), 1310.0f - 500.0f);
    EXPECT_LE(std::fabs(p[2]), 1310.0f - 500.0f);
}
