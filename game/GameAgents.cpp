/*
 * Keeps the game's registry of agents, runs their per-frame passes, answers searches by id, model
 * and distance, and fills a level with animal groups and network replicas. An agent enters through
 * AddAgent, which gives it an id and records it in an id map, an id-ordered slot list and a model
 * index; these must change together. Frame passes and distance searches read the slots, while
 * GetFirstAgent and GetNextAgent share one cursor over the map. Once registered, an agent is owned
 * by the registry and is deleted on removal. The spawning functions rely on this to undo
 * half-finished work with RemoveAgent.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <map>
#include <vector>
#include "agents/Animal.h"
#include "agents/Hunter.h"
#include "data/HunterRecord.h"
#include "data/Database.h"
#include "engine/Log.h"
#include "engine/Memory.h"
#include "engine/OrvelModelInstance.h"
#include "engine/Random.h"
#include "engine/EngineTypes.h"
#include "game/Agent.h"
#include "game/FPSPhysics.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/MathHelpers.h"
#include "game/PhysicsBody.h"
#include "session/GameServer.h"

namespace {
// Scales a draw linearly: 0 gives 0.0 and 32767 gives exactly 1.0, so code that uses the result as
// a fraction must allow for the upper end being reached.
float Rand01() { return static_cast<float>(OrvelRand()) / 32767.0f; }
// Stretches the unit draw to both sides of zero: 0.25 becomes -0.5 and 0.75 becomes 0.5.
float RandSigned() { return Rand01() * 2.0f - 1.0f; }

// Visits every agent in ascending id order. Each step finds the next id afresh, so an agent
// may add or remove others (itself included) while it is visited, and a visit may walk the
// registry itself. The walk goes over the registry's slots (the same agents in the same
// order): while the slot visited stays where it was, the next is the one after it.
template <typename Slots, typename Visit>
void ForEachAgent(Slots& slots, Visit visit) {
    for (size_t i = 0; i < slots.size();) {
        // The id is copied before the visit because the visit may erase or move this slot, after
        // which index i can hold another agent.
        const int id = slots[i].id;
        visit(slots[i].agent);
        // If the slot moved, the walk resumes at the first larger id. With ids 3, 5, 8 and the
        // visit to 5 removing 3, index 1 now holds 8; the search for 5 yields index 1, so 8 is
        // neither skipped nor visited twice. An agent added during the walk gets a larger id and
        // is reached in the same pass.
        if (i < slots.size() && slots[i].id == id) ++i;
        else i = static_cast<size_t>(std::upper_bound(slots.begin(), slots.end(), id, [](int key, const auto& slot) { return key < slot.id; }) - slots.begin());
    }
}

// With no database or no current hunt the answer is false, so callers then add no novice extras.
bool IsNovice(CDatabase* db) {
    const CHunterRecord* hunter = db ? db->GetCurrentHunt() : nullptr;
    // The limit is strict: a skill total of 0.99 is a novice, 1.0 is not.
    return hunter && hunter->GetSkillTotal() < 1.0f;
}

bool IsExpert(CDatabase* db) {
    const CPlayerProfile* player = db ? db->GetPlayerProfile() : nullptr;
    return player && player->expertMode;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Registry

namespace {
int ModelHandleOf(const CAgent* agent) {
    const COrvelModelInstance* model = agent->GetModelInstance();
    return model ? model->GetModelHandle() : -1;
}

// Binary search that depends on the slots being in ascending id order. It returns end() when the
// id is absent, so callers must test before dereferencing.
template <typename Slots>
auto SlotOf(Slots& slots, int id) {
    auto it = std::lower_bound(slots.begin(), slots.end(), id, [](const auto& slot, int key) { return slot.id < key; });
    return it != slots.end() && it->id == id ? it : slots.end();
}
}  // namespace

// From a successful return on, the registry owns the agent and deletes it in RemoveAgent or
// RemoveAllAgents. A null agent gives -1 and uses up no id.
int CGame::AddAgent(CAgent* agent) {
    if (!agent) return -1;
    const int id = nextAgentId++;
    agents[id] = agent;
    agent->SetId(id);
    // Ids only grow, so the slots stay in id order.
    agentSlots.push_back({id, agent, nullptr, -1});
    agent->SetRegistry(this);
    // This must follow both SetId and the push of the slot, because NoteAgentParts finds the slot
    // through the agent's id.
    NoteAgentParts(agent);
    agent->SetServerSide(g_pGameServer ? 1 : 0);
    return id;
}

// Copies the agent's body pointer and model handle into its slot, where the distance searches and
// the model index use them. After either changes on the agent, the slot holds the old value until
// this runs again.
void CGame::NoteAgentParts(CAgent* agent) {
    if (!agent) return;
    auto slot = SlotOf(agentSlots, agent->GetId());
    // Comparing the pointer as well as the id ignores an agent that is not the one registered
    // under that id.
    if (slot == agentSlots.end() || slot->agent != agent) return;
    slot->body = agent->GetBody();
    const int handle = ModelHandleOf(agent);
    if (handle == slot->modelHandle) return;
    if (slot->modelHandle >= 0) {
        auto it = agentsByModel.find(slot->modelHandle);
        // Another agent noted later with the same handle may have taken over the entry, so it is
        // erased only while it still names this agent. RemoveAgent makes the same test.
        if (it != agentsByModel.end() && it->second == agent) agentsByModel.erase(it);
    }
    slot->modelHandle = handle;
    if (handle < 0) return;
    // If two agents share a handle, the one noted last is the one FindAgentByModelId returns.
    agentsByModel[handle] = agent;
}

// Unlinks the agent from the map, the slots and the model index, then deletes it, so pointers to
// it are dead after a return of 1. An unknown id returns 0 and changes nothing.
int CGame::RemoveAgent(int id) {
    auto it = agents.find(id);
    if (it == agents.end()) return 0;
    CAgent* agent = it->second;
    // Erasing a map element invalidates iterators to it, so a cursor standing on this agent steps
    // on first. A walk with GetNextAgent can therefore go on after the removal.
    if (agentCursor == it) ++agentCursor;
    // Out of the map first: while it is deleted nobody finds it any more.
    agents.erase(it);
    auto slot = SlotOf(agentSlots, id);
    if (slot != agentSlots.end()) {
        if (slot->modelHandle >= 0) {
            auto byModel = agentsByModel.find(slot->modelHandle);
            if (byModel != agentsByModel.end() && byModel->second == agent) agentsByModel.erase(byModel);
        }
        agentSlots.erase(slot);
    }
    agent->SetRegistry(nullptr);
    delete agent;
    return 1;
}

void CGame::RemoveAllAgents() {
    // The map is swapped into a local one and the other indexes are emptied before the first
    // delete, so a lookup made from an agent's destructor finds no agent instead of one already
    // deleted.
    std::map<int, CAgent*> gone;
    gone.swap(agents);
    // After the swap the old cursor may still point into the local map, so it is set to the end of
    // the member map.
    agentCursor = agents.end();
    agentSlots.clear();
    agentsByModel.clear();
    for (auto& [id, agent] : gone) {
        agent->SetRegistry(nullptr);
        delete agent;
    }
}

// Restarts the single cursor kept in the game object, so a second walk begun inside a first one
// disturbs it. The ForEachAgent passes do not use this cursor.
CAgent* CGame::GetFirstAgent() {
    agentCursor = agents.begin();
    return GetNextAgent();
}

CAgent* CGame::GetNextAgent() {
    if (agentCursor == agents.end()) return nullptr;
    CAgent* agent = agentCursor->second;
    // The cursor moves on before the agent is handed out, so the caller may remove the returned
    // agent and still ask for the next.
    ++agentCursor;
    return agent;
}

CAgent* CGame::GetAgent(int id) {
    auto it = agents.find(id);
    return it == agents.end() ? nullptr : it->second;
}

CAgent* CGame::FindAgentByModelId(int modelHandle) {
    auto it = agentsByModel.find(modelHandle);
    return it == agentsByModel.end() ? nullptr : it->second;
}

// Leaves the result in two member lists matched by index: collectedAgents and the squared
// distances in collectedDistances. The next call overwrites both, and a null point leaves them
// empty.
void CGame::CollectAgentsInRadius(const float point[3], float radius) {
    collectedAgents.clear();
    collectedDistances.clear();
    if (!point) return;
    // Squared values are compared to avoid a root per agent: a radius of 30 gives a limit of 900,
    // and an agent at exactly 30 is included.
    const float limit = radius * radius;
    for (const tagAgentSlot& slot : agentSlots) {
        if (!slot.body) continue;
        const float d = DistanceSq2D(slot.body->GetPosition(), point);
        if (d <= limit) {
            collectedAgents.push_back(slot.agent);
            collectedDistances.push_back(d);
        }
    }
}

// Finds the nearest agent with a body that the callback accepts. The callback is asked only about
// agents nearer than the best so far, so it must not count on seeing each one, and it must not add
// or remove agents, because the loop holds iterators into the slots.
CAgent* CGame::FindNearestAgent(const float point[3], const CAgent* exclude, int (*accept)(void*, CAgent*), void* context) {
    // Ends a walk in progress: the next GetNextAgent returns null until GetFirstAgent is called
    // again.
    agentCursor = agents.end();
    if (!point || !accept) return nullptr;
    CAgent* nearest = nullptr;
    float best = 0.0f;
    for (const tagAgentSlot& slot : agentSlots) {
        if (slot.agent == exclude || !slot.body) continue;
        const float d = DistanceSq2D(slot.body->GetPosition(), point);
        // The comparison is strict, so at equal distance the agent with the lower id stays. Until
        // a first agent is accepted, best has no meaning and is not consulted.
        if (nearest && !(d < best)) continue;
        if (!accept(context, slot.agent)) continue;
        best = d;
        nearest = slot.agent;
    }
    return nearest;
}

void CGame::MakeNoise(const float point[3], int soundType, CAgent* source) {
    if (!point || soundType < 0 || soundType >= AI_SOUND_TYPE_COUNT || !database) return;
    const CAISettings* ai = database->GetAISettings();
    if (!ai) return;
    // The radius settings are indexed by sound type from AI_SOUND_RADIUS on, which is why
    // soundType is range-checked first. A setting of 20 gives a radius of 200.
    float radius = (*ai)[AI_SOUND_RADIUS + soundType] * 10.0f;
    if (IsExpert(database)) radius = radius * (*ai)[AI_EXPERT_MODE_SOUND_RADIUS_BOOST];
    // Animals up to half as far again as the radius are told too: a radius of 200 collects out to
    // 300. Each gets its distance along with the sound.
    CollectAgentsInRadius(point, 1.5f * radius);
    // The hearers are told by id from a copy: a hearer may collect agents itself, or remove one.
    std::vector<std::pair<int, float>> hearers;
    hearers.reserve(collectedAgents.size());
    for (size_t i = 0; i < collectedAgents.size(); ++i) hearers.emplace_back(collectedAgents[i]->GetId(), collectedDistances[i]);
    const int sourceId = source ? source->GetId() : -1;
    for (const auto& [id, distanceSq] : hearers) {
        // The agent is looked up again because an earlier hearer may have removed it; its id then
        // gives null and it is passed over.
        CAgent* agent = GetAgent(id);
        if (!agent || agent == source || (sourceId >= 0 && id == sourceId)) continue;
        // The type test is what makes the cast below valid, so it must stay ahead of it.
        if (agent->GetType(1) != AGENT_ANIMAL || agent->IsDead()) continue;
        static_cast<CAnimal*>(agent)->HearSound(point, soundType, source, std::sqrt(distanceSq));
    }
}

void CGame::AdvanceAgents(float time) {
    ForEachAgent(agentSlots, [time](CAgent* agent) { agent->AdvanceTime(time); });
}

void CGame::ThinkAgents() {
    ForEachAgent(agentSlots, [](CAgent* agent) { agent->UpdateBeforePhysics(); });
}

void CGame::MoveAgents() {
    ForEachAgent(agentSlots, [](CAgent* agent) { agent->UpdateAfterPhysics(); });
}

// Each pass finishes for all agents before the next begins: clocks advance, agents act before
// physics, physics steps once, then agents take up the results. Merging the passes would let some
// agents act on bodies others had already moved.
void CGame::UpdateAgents(float time) {
    AdvanceAgents(time);
    ThinkAgents();
    if (physics) physics->Update(time);
    MoveAgents();
}

void CGame::DrawAgents() {
    ForEachAgent(agentSlots, [](CAgent* agent) { agent->DrawHUD(); });
}

void CGame::PostRenderAgents() {
    ForEachAgent(agentSlots, [](CAgent* agent) { agent->PostRender(); });
}

int CGame::GetUIBaseWidth() { return CDatabase::GetUIBaseWidth(); }

// Builds and registers an animal that stands in for one run elsewhere. The result belongs to the
// registry; on failure the return is null and nothing stays registered.
CAnimal* CGame::SpawnRemoteAnimal(int remoteId, const char* profileName, int gender, float sizeFactor) {
    if (!database || !profileName) return nullptr;
    // The gender and the size come from the network: only what a server can send is taken.
    if (gender != GENDER_MALE && gender != GENDER_FEMALE) return nullptr;
    const CAISettings* ai = database->GetAISettings();
    const float maxIncrease = ai && (*ai)[AI_EXPERT_BIGGER_ANIMALS_MAX_INCREASE] > 0.0f ? (*ai)[AI_EXPERT_BIGGER_ANIMALS_MAX_INCREASE] : 0.0f;
    // The finite test comes first because NaN would pass both comparisons. With a maximum increase
    // of 0.25, factors from 0 to 1.25 are accepted; without a positive setting the top is 1.
    if (!std::isfinite(sizeFactor) || sizeFactor < 0.0f || sizeFactor > 1.0f + maxIncrease) return nullptr;
    int profileId = -1;
    const CAnimalProfile* profile = database->GetAnimalProfile(profileName, &profileId);
    if (!profile) return nullptr;
    CPhysicsLimits limits;
    if (physics) physics->GetLimits(&limits);
    // The start is random, kept 500 inside the limits: an extent of 5000 gives x between -4500 and
    // 4500.
    const float x = RandSigned() * (limits.xExtent - 500.0f);
    const float z = RandSigned() * (limits.zExtent - 500.0f);
    CAnimal* animal = CreateAnimal(profile->agentType);
    if (!animal) return nullptr;
    // Marked a replica before its initialisation, so that its body is driven from the start.
    animal->SetRemote(1);
    animal->SetRemoteId(remoteId);
    CAnimalInitRecord record;
    record.profileId = profileId;
    record.gender = gender;
    record.sizeFactor = sizeFactor;
    record.x = x;
    record.z = z;
    // Initialisation comes before registration here, so a failure needs only a plain delete.
    // CreateAnimalGroup registers first and must undo through RemoveAgent.
    if (!animal->Init(record)) {
        delete animal;
        return nullptr;
    }
    if (AddAgent(animal) < 0) {
        delete animal;
        return nullptr;
    }
    return animal;
}

namespace {
// The received item states on a fresh replica's items; 0 when a list or a state does not fit.
int ApplyReplicaItemStates(CHunter* hunter, const std::vector<unsigned>& sizes, const std::vector<void*>& blobs) {
    // The sizes, the blocks and the hunter's items must agree in number, since entry i of each
    // belongs to item i.
    if (!hunter || sizes.size() != blobs.size() || sizes.size() != static_cast<size_t>(hunter->GetItemCount())) return 0;
    // The items take the blocks they are handed and free them; the caller's stay its own,
    // so each item gets a copy.
    std::vector<void*> copies(blobs.size(), nullptr);
    std::vector<unsigned> lengths(sizes.size(), 0u);
    for (size_t i = 0; i < blobs.size(); ++i) {
        // An item without state keeps a null block and length 0, so the later entries stay lined
        // up with their items.
        if (!blobs[i] || sizes[i] == 0) continue;
        copies[i] = FastAlloc(sizes[i]);
        if (!copies[i]) {
            // No item has taken a block yet at this point, so the copies are still this function's
            // to release.
            for (void* c : copies) FastFree(c);
            return 0;
        }
        std::memcpy(copies[i], blobs[i], sizes[i]);
        lengths[i] = sizes[i];
    }
    return hunter->SetItemStates(lengths, copies);
}
}  // namespace

CHunter* CGame::SpawnRemoteHunter(int scoreKey, int remoteId, const char* name, const char* model,
                                  const std::vector<std::string>& items, const std::vector<unsigned>& stateSizes,
                                  const std::vector<void*>& stateBlobs, const int32_t* stats) {
    auto* record = new (std::nothrow) CHunterRecord;
    if (!record) return nullptr;
    record->name = name ? name : "";
    record->model = model ? model : "";
    record->items = items;
    // Selects every item by index: three items give 0, 1, 2.
    for (size_t i = 0; i < items.size(); ++i) record->selectedItems.push_back(static_cast<int>(i));
    if (stats) {
        // The block as the join request carries it: skill points, then nine floats.
        CHunterStats block;
        block.skillPoints = stats[0];
        // The floats travel inside 32-bit integers, so their bytes are copied; an assignment would
        // convert the integer value instead. Abilities start at word 1 and weapon skills at word
        // 6, so the layout of both arrays must match the block.
        std::memcpy(block.abilities, stats + 1, sizeof(block.abilities));
        std::memcpy(block.weaponSkills, stats + 6, sizeof(block.weaponSkills));
        record->SetStats(block);
    }
    auto* hunter = new (std::nothrow) CHunter;
    if (!hunter) {
        // The hunter does not exist yet to own the record, so it is deleted by hand here.
        delete record;
        return nullptr;
    }
    // The record is the replica's from here on: it goes when the hunter goes.
    hunter->record = record;
    hunter->ownsRecord = 1;
    // Registered before CreateHunter, so both failure paths below go through RemoveAgent, which
    // deletes the hunter and with it the record.
    AddAgent(hunter);
    hunter->SetScoreKey(scoreKey);
    hunter->SetRemote(1);
    hunter->SetRemoteId(remoteId);
    CHunterSpawn spawn;
    spawn.record = record;
    if (!hunter->CreateHunter(spawn)) {
        // A half-made replica is not left in the registry to be stepped.
        RemoveAgent(hunter->GetId());
        return nullptr;
    }
    if (!ApplyReplicaItemStates(hunter, stateSizes, stateBlobs)) {
        if (g_pLog)
            g_pLog->Error("SpawnRemoteHunter: the item states of \"%s\" do not fit its items; the hunter is not made.",
                          record->name.c_str());
        // The removal follows the log call because the message reads the name from the record,
        // which goes away with the hunter.
        RemoveAgent(hunter->GetId());
        return nullptr;
    }
    return hunter;
}

// ---------------------------------------------------------------------------------------------
// Population

namespace {
// Each text is a format string with one %s, to be filled with the animal's name.
const char* WaterMessage(const CAnimalProfile& profile) {
    return profile.createOnWater ? "CreateAnimalGroup: Could not find a water position for animal \"%s\"."
                                 : "CreateAnimalGroup: Could not find a non-water position for animal \"%s\".";
}

// A water species needs an answer of exactly 1 and a land species exactly 0, so any other result
// makes the point unsuitable for both.
bool SuitsWaterRule(CGame* game, const CAnimalProfile& profile, const float point[3]) {
    const int deep = game->IsWaterTooDeep(&profile, point);
    return profile.createOnWater ? deep == 1 : deep == 0;
}
}  // namespace

// Makes one group around a shared centre and links its members to a leader. A return of 1 can also
// mean that no animal was made, when the expert draw skips the group or no suitable place is
// found; 0 marks an error and makes CreateAllAnimalGroups stop.
int CreateAnimalGroup(CGame* game, const CPreyEntry& entry, const float* start) {
    CDatabase* db = game ? game->GetDatabase() : nullptr;
    if (!db) return 0;
    int profileId = -1;
    CAnimalProfile* profile = db->GetAnimalProfile(entry.name, &profileId);
    if (!profile) {
        g_pLog->Error("CreateAnimalGroup: Profile \"%s\" not found.", entry.name);
        return 0;
    }
    const bool trophySpecies = !profile->trophyFiles[GENDER_MALE].empty();
    if (IsExpert(db)) {
        const CAISettings* ai = db->GetAISettings();
        const float chance = ai ? (*ai)[AI_EXPERT_GROUP_CREATION_CHANCE] : 1.0f;
        const float r = Rand01();
        // Only species with a male trophy file can be skipped: with a chance of 0.7, a draw of 0.8
        // drops such a group, while other species go on.
        if (r > chance && trophySpecies) {
            g_pLog->Debug("CreateAnimalGroup: Did not create the animal group \"%s\" because expert settings (%.02f).",
                          entry.name, chance);
            return 1;
        }
    }
    const int n = static_cast<int>(profile->groups.size());
    if (n == 0) {
        g_pLog->Error("CreateAnimalGroup: No groups defined for animal \"%s\".", entry.name);
        return 0;
    }
    const CAnimalGroupEntry& group = profile->groups[static_cast<size_t>(OrvelRand() % n)];

    CPhysicsLimits limits;
    if (game->GetPhysics()) game->GetPhysics()->GetLimits(&limits);
    auto randomCentre = [&](float c[3]) {
        c[0] = RandSigned() * (limits.xExtent - 500.0f);
        c[1] = 0.0f;
        c[2] = RandSigned() * (limits.zExtent - 500.0f);
    };

    float centre[3] = {0, 0, 0};
    bool atMark = false;
    float markPosition[3] = {0, 0, 0};
    // A given start is taken as it is: neither the centre nor the members are tested against the
    // water rule.
    if (start) {
        centre[0] = start[0];
        centre[2] = start[2];
    } else {
        COrvelModelInstance* level = game->GetWorld();
        if (!profile->nearbyMark.empty() && level) {
            for (COrvelModelInstance* child = level->GetFirstChild(); child; child = level->GetNextChild()) {
                // The first child of the level that carries the property named by nearbyMark
                // becomes the centre. That centre is not tested for water, but the members placed
                // around it are.
                if (!child->GetProperty(profile->nearbyMark.c_str(), nullptr)) continue;
                child->GetPosition(markPosition);
                centre[0] = markPosition[0];
                centre[2] = markPosition[2];
                atMark = true;
                break;
            }
        }
        if (!atMark) {
            randomCentre(centre);
            bool suits = false;
            // The first pass tests the centre already drawn, so up to 1000 further draws follow
            // before the group is given up.
            for (int draw = 0; draw < 1001 && !suits; ++draw) {
                if (draw > 0) randomCentre(centre);
                suits = SuitsWaterRule(game, *profile, centre);
            }
            if (!suits) {
                g_pLog->Error(WaterMessage(*profile), entry.name);
                return 1;
            }
        }
    }

    std::vector<CAnimal*> members;
    bool placementFailed = false;
    for (int g = GENDER_MALE; g <= GENDER_FEMALE && !placementFailed; ++g) {
        if (profile->modelFiles[g].empty()) continue;
        // Draws a head count between the group's limits for this gender: with 2 and 5, a draw of
        // 0.5 gives 3.5, which FloatToInt makes whole.
        const int count = FloatToInt(Rand01() * static_cast<float>(group.maxCount[g] - group.minCount[g]) +
                                     static_cast<float>(group.minCount[g]));
        for (int i = 0; i < count; ++i) {
            CAnimal* animal = CreateAnimal(profile->agentType);
            if (!animal) {
                const int type = profile->agentType;
                g_pLog->Error("CreateAnimalGroup: Animal behavior type \"%s\" without a defined animal-derivated class.",
                              type >= 0 && type < ANIMAL_AGENT_TYPE_COUNT ? ANIMAL_AGENT_TYPE_NAMES[type] : "");
                return 0;
            }
            const int id = game->AddAgent(animal);
            if (id < 0) {
                delete animal;
                g_pLog->Error("CreateAnimalGroup: Error while adding the agent!");
                return 0;
            }
            float position[3] = {0, 0, 0};
            // Offsets the member in a random direction by a random share of groupRadius: a radius
            // of 100 and a draw of 0.3 give 30. Since the distance itself is drawn evenly, members
            // gather more densely near the centre.
            auto place = [&]() {
                float o[3] = {RandSigned(), 0.0f, RandSigned()};
                VectorNormalize(o);
                VectorScale(o, Rand01() * profile->groupRadius);
                position[0] = centre[0] + o[0];
                position[2] = centre[2] + o[2];
            };
            place();
            if (!start) {
                bool suits = SuitsWaterRule(game, *profile, position);
                // Together with the placement above, a member gets at most 101 tries.
                for (int draw = 1; draw < 101 && !suits; ++draw) {
                    place();
                    suits = SuitsWaterRule(game, *profile, position);
                }
                if (!suits) {
                    g_pLog->Error(WaterMessage(*profile), entry.name);
                    game->RemoveAgent(id);
                    // The members made so far still form a group.
                    placementFailed = true;
                    break;
                }
            }
            CAnimalInitRecord record;
            record.profileId = profileId;
            record.gender = g;
            record.sizeFactor = -1.0f;
            record.x = position[0];
            record.z = position[2];
            if (!animal->Init(record)) {
                // Never left half-made in the registry, stepped every frame.
                game->RemoveAgent(id);
                g_pLog->Error("CreateAnimalGroup: Error while initializing animal behavior type \"%s\".",
                              ANIMAL_AGENT_TYPE_NAMES[profile->agentType]);
                return 0;
            }
            members.push_back(animal);
        }
    }

    if (members.empty()) {
        // Running out of suitable places is not an error, so the remaining groups of the level are
        // still made.
        if (placementFailed) return 1;
        g_pLog->Error("CreateAnimalGroup: Animal named \"%s\", group \"%s\", without any instances.", entry.name,
                      group.name.c_str());
        return 0;
    }
    CAnimal* leader = members.front();
    for (CAnimal* member : members)
        if (member->GetPoints() > leader->GetPoints()) leader = member;
    for (CAnimal* member : members) {
        // The leader's agent id serves as the group id and is set on the leader too. This needs a
        // finished member list, because the leader may be the last one made.
        member->SetGroupId(leader->GetId());
        if (atMark) member->SetNearbyMark(markPosition);
    }
    return 1;
}

// Fills the player's current location from its level entries. The first group to return 0 ends the
// work with 0, and groups already made stay; without a player profile nothing is made and the
// result is 1.
int CGame::CreateAllAnimalGroups() {
    const CPlayerProfile* player = database ? database->GetPlayerProfile() : nullptr;
    if (!player) return 1;
    const int level = player->location;
    const bool novice = IsNovice(database);
    const int n = database->GetLevelEntryCount(level);
    for (int i = 0; i < n; ++i) {
        CPreyEntry entry;
        if (!database->GetLevelEntry(level, i, &entry)) continue;
        // A novice hunter gets the extra groups as well: 3 groups and 2 extra make 5.
        // GetLevelPreyCount uses the same sum, so the two must change together.
        const int groups = entry.groups + (novice ? entry.extraGroups : 0);
        for (int k = 0; k < groups; ++k)
            if (!CreateAnimalGroup(this, entry, nullptr)) return 0;
    }
    return 1;
}

// Counts groups, not animals, and works from the level entries, not from the agents alive, so
// kills do not lower it.
int CGame::GetLevelPreyCount() {
    const CPlayerProfile* player = database ? database->GetPlayerProfile() : nullptr;
    if (!player) return 0;
    const bool novice = IsNovice(database);
    int count = 0;
    const int n = database->GetLevelEntryCount(player->location);
    for (int i = 0; i < n; ++i) {
        CPreyEntry entry;
        if (!database->GetLevelEntry(player->location, i, &entry)) continue;
        const CAnimalProfile* profile = database->GetAnimalProfile(entry.name);
        // Species without a male trophy file do not count as prey; this is the same test that
        // CreateAnimalGroup uses for its expert draw.
        if (!profile || profile->trophyFiles[GENDER_MALE].empty()) continue;
        count += entry.groups + (novice ? entry.extraGroups : 0);
    }
    return count;
}
