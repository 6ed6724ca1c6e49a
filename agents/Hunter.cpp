/*
 * Builds a hunter from its spawn data and works out how strongly animals sense it. CreateHunter
 * goes from record and profile to physics state, agent, hands, items, skills and bag limits; the
 * items must exist before the skills, which take in their bonuses. A replica follows the same path
 * without the hands, HUD icons, rank snapshot and two standard items. The skills array then keeps
 * the lasting values, and GetSkills adds the bonuses of active items whenever GetMoverRadius or
 * GetNoiseFactor needs them.
 */
#include "agents/Hunter.h"
#include "agents/Animal.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include "data/AISettings.h"
#include "data/Database.h"
#include "data/HunterProfile.h"
#include "data/HunterRecord.h"
#include "data/ItemProfile.h"
#include "engine/Grfx.h"
#include "engine/Log.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelResource.h"
#include "engine/OrvelWorld.h"
#include "engine/PerlinGradientNoise.h"
#include "engine/Random.h"
#include "engine/Strings.h"
#include "game/AttachmentSet.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/MathHelpers.h"
#include "game/PhysicsBody.h"
#include "items/HunterHolder.h"
#include "items/Item.h"
#include "items/ItemFactory.h"
#include "session/GameClient.h"

namespace {
float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

CDatabase* Db() { return g_pGame ? g_pGame->GetDatabase() : nullptr; }

// Null without a game or a database, so each caller needs its own fallback.
const CAISettings* Ai() {
    CDatabase* db = Db();
    return db ? db->GetAISettings() : nullptr;
}

// The file name of a loaded hunter model resource, or null.
const char* ResourceFile(const std::vector<COrvelResource*>& list, int index) {
    if (index < 0 || index >= static_cast<int>(list.size())) return nullptr;
    COrvelResource* resource = list[static_cast<size_t>(index)];
    return resource ? resource->GetName() : nullptr;
}

// Null text becomes an empty string, and text too long for the buffer is cut but still terminated.
void CopyText(char* out, size_t size, const char* text) {
    std::snprintf(out, size, "%s", text ? text : "");
}
}  // namespace

namespace {
void CreditKill(CAgent* hunter, CAnimal* animal) {
    // The type test is what permits the static_cast: CHunter answers AGENT_HUNTER at level 1.
    if (hunter && hunter->GetType(1) == AGENT_HUNTER) static_cast<CHunter*>(hunter)->OnAnimalKilled(animal);
}

void VoidHunt(CAgent* hunter, const char* message) {
    if (!hunter || hunter->GetType(1) != AGENT_HUNTER) return;
    static_cast<CHunter*>(hunter)->NullifyHunt();
    // The hunt is voided for a replica too, but only the local player gets the message.
    if (message && !hunter->IsRemote() && g_pGameClient) g_pGameClient->SetCenterMessage(message);
}
}  // namespace

// The animals report kills and shots into water to whichever hunter code is there.
CHunter::CHunter() {
    // These pointers are shared by all animals; each new hunter just stores the same two functions
    // again.
    CAnimal::onHunterKill = &CreditKill;
    CAnimal::onNullifyHunt = &VoidHunt;
}

CHunter::~CHunter() { CHunter::Release(); }

int CHunter::GetType(int level) {
    if (level == -1 || level == 1) return AGENT_HUNTER;
    return CAgent::GetType(level);
}

void CHunter::AdvanceTime(float dt) {
    CAgent::AdvanceTime(dt);
    AdvanceItems(dt);
}

void CHunter::PostRender() {
    for (CItem* item : items) item->PostRender();
}

int CHunter::IsQuickHunter() const { return record ? record->isQuickHunter : 0; }

// ---------------------------------------------------------------------------------------------
// Creation

int CHunter::CreateHunter(const CHunterSpawn& spawn) {
    CDatabase* db = Db();
    record = spawn.record;
    spawnX = spawn.x;
    spawnZ = spawn.z;
    spawnHeading = spawn.heading;
    if (!db || !record) return 0;
    profile = db->GetHunterProfile();
    if (!profile) return 0;
    modelLists = db->GetHunterModels();
    // One index serves both the models and the hands list, so the two must stay in the same order.
    modelIndex = profile->FindModel(record->model.c_str());
    if (modelIndex < 0) {
        g_pLog->Error("Hunter model named \"%s\" not found.", record->model.c_str());
        return 0;
    }

    CPhysicsState state;
    state.SetDefaults();
    // The division scales the profile's value up: 18 becomes 50.
    state.maxSpeed = profile->maxVelocity / 0.36f;
    state.acceleration = profile->acceleration;
    state.friction = profile->friction;
    state.position[0] = spawn.x;
    // The body's position is at eye level, not at the feet. eyeHeight comes from SetDefaults,
    // which therefore has to run first.
    state.position[1] = g_pGame->GetTerrainHeight(spawn.x, spawn.z, 0) + state.eyeHeight;
    state.position[2] = spawn.z;
    state.heading = spawn.heading;
    modelHeading = spawn.heading;
    lastModelHeading = spawn.heading;
    state.avoidDeepWater = 1;
    state.maxWaterDepth = profile->maxWaterHeight;
    state.slideOnSlopes = 0;
    if (IsRemote()) state.driven = 1;

    // Rank and grand slam are noted before this hunt can add anything to the record.
    if (!IsRemote()) {
        const CHunterStats stats = record->GetStats();
        initialRank = db->GetHunterRank(&stats);
        hadGrandSlam = 0;
        for (const CTrophyRecord& t : record->trophies)
            if (StrICmp(t.species.c_str(), "GRAND SLAM") == 0) hadGrandSlam = 1;
    }

    if (!CAgent::Create(state, ResourceFile(modelLists->models, modelIndex))) return 0;

    if (!IsRemote()) {
        const char* handsFile = ResourceFile(modelLists->hands, modelIndex);
        // A model without a hands file is accepted and leaves hands null, but a named file that
        // fails to load, or a missing renderer, fails the whole creation.
        if (handsFile) {
            tagModelDesc desc;
            desc.file = handsFile;
            const int handle = g_pRender ? g_pRender->LoadModel(&desc) : -1;
            if (handle < 0) {
                g_pLog->Error("Could not create hunter hands (%s).", handsFile);
                return 0;
            }
            hands = g_pRender->GetModelInstance(handle);
            handsSkeleton = hands ? static_cast<COrvelSkeleton*>(hands->GetComponent(0)) : nullptr;
        }
    }

    // Two cameras at yaw 0, 26 and 44 units away, and a third turned by 180 degrees at 46.
    cameraOffsets = {0.0f, 0.0f, 26.0f, 0.0f, 0.0f, 44.0f, 0.0f, 180.0f, 46.0f};

    std::vector<std::string> names;
    // The selection holds indexes into the record's item names; one out of range is dropped
    // without an error, such as 7 in a list of five.
    for (int index : record->selectedItems)
        if (index >= 0 && index < static_cast<int>(record->items.size())) names.push_back(record->items[static_cast<size_t>(index)]);
    if (!IsRemote()) {
        // Added after the chosen items, so those keep their places in the list.
        names.emplace_back("Watch");
        names.emplace_back("Wind Direction");
    }
    if (!CreateItems(names)) {
        g_pLog->Error("Could not create hunter items!");
        return 0;
    }

    const CHunterStats stats = record->GetStats();
    skills[SKILL_POINTS] = static_cast<float>(stats.skillPoints);
    // The two loops rely on the skill enum's order: five abilities from tracking to
    // responsibility, then four weapon skills from rifle to bow.
    for (int i = 0; i < 5; ++i) skills[SKILL_TRACKING + i] = stats.abilities[i];
    for (int i = 0; i < 4; ++i) skills[SKILL_RIFLE + i] = stats.weaponSkills[i];
    for (CItem* item : items) {
        const CItemProfile* p = item->GetProfile();
        if (!p) continue;
        // Clamping happens after each item, not once at the end, so item order can matter: 0.8
        // with bonuses of +0.4 and then -0.1 goes to 1.0 and ends at 0.9. Responsibility gets no
        // item bonus, as the second loop stops at presence.
        for (int i = 0; i < 4; ++i) skills[SKILL_RIFLE + i] = Clamp01(skills[SKILL_RIFLE + i] + p->weaponSkillBonus[ITEM_BONUS_ALWAYS][i]);
        for (int i = 0; i < 4; ++i) skills[SKILL_TRACKING + i] = Clamp01(skills[SKILL_TRACKING + i] + p->hunterSkillBonus[ITEM_BONUS_ALWAYS][i]);
    }
    // Presence, item bonuses included, lifts tracking, hardiness and stealth: 0.6 adds 0.1 to
    // each, and a full 1.0 adds about 0.17. Presence itself is not raised.
    const float lift = skills[SKILL_PRESENCE] / 6.0f;
    for (int i = SKILL_TRACKING; i <= SKILL_STEALTH; ++i) skills[i] = Clamp01(skills[i] + lift);

    if (!selectableItems.empty()) selectedItem = 0;
    if (!IsRemote()) LoadHudIcons();

    heightOffset = profile->heightAdjust;
    UpdateOrientation();

    // A zero time would make the strength 0 x infinity: the effect then simply ends at once.
    const CAISettings* ai = Ai();
    const float scentTime = ai ? (*ai)[AI_SCENT_KILLER_TIME] : 0.0f;
    scentKillerRate = scentTime > 0.0f ? 1.0f / scentTime : 0.0f;

    if (IsRemote()) firstPerson = 0;
    if (modelInstance) modelInstance->SetCallback(new CAttachmentSet(0));
    if (hands) hands->SetCallback(new CAttachmentSet(0));

    swayNoiseA = new CPerlinGradientNoise(OrvelRand());
    swayNoiseB = new CPerlinGradientNoise(2 * OrvelRand() + 40);

    knockedOut = 0;
    knockOutTimer = -1.0f;
    justCreated = 1;
    g_pGame->ClearNewTrophyCount();
    FillBagLimits();
    // The multiplayer entry announcement goes through the network server, which this build
    // does not have: nothing is sent.
    return 1;
}

int CHunter::CreateItems(const std::vector<std::string>& names) {
    CDatabase* db = Db();
    if (!db) return 0;
    int rule = db->GetLevelVehicleRule(g_pGame->GetLevelIndex());
    // Outside single player, this server flag overrides whatever the level allows.
    if (g_pGame->GetGameType() != GAME_SINGLE && (g_pGame->GetServerFlags() & 8)) rule = VEHICLE_RULE_NO_VEHICLES;
    for (const std::string& name : names) {
        int id = -1;
        CItemProfile* p = db->GetItemProfile(name.c_str(), &id);
        if (!p) {
            g_pLog->Error("Could not find item \"%s\" profile!", name.c_str());
            // Items made before a failure stay in the list, so the hunter is left partly equipped
            // and creation has to be given up.
            return 0;
        }
        // A vehicle needs a level with no rule given, while a horse is refused only by the
        // no-vehicles rule; any other rule lets horses through but not vehicles. A skipped item is
        // no failure, so the result can still be 1.
        if (p->type == ITEM_VEHICLE && rule != VEHICLE_RULE_NONE_GIVEN) continue;
        if (p->type == ITEM_HORSE && rule == VEHICLE_RULE_NO_VEHICLES) continue;
        CItem* item = CreateItem(p, id, this);
        if (!item) {
            g_pLog->Error("Could not create item \"%s\" class! (type = %s)", name.c_str(), GetItemTypeName(p->type));
            return 0;
        }
        items.push_back(item);
        // Both lists hold the same pointer, so an item must be deleted through only one of them.
        if (p->IsSet(ITEM_USEABLE)) selectableItems.push_back(item);
    }
    return 1;
}

void CHunter::GetSkills(float out[SKILL_COUNT]) {
    // Works on a copy, so a bonus ends as soon as its item is no longer active. The presence lift
    // is already in the stored values and is not worked out again, so an active presence bonus
    // does not raise the other skills.
    for (int i = 0; i < SKILL_COUNT; ++i) out[i] = skills[i];
    for (CItem* item : selectableItems) {
        if (!item->IsActive()) continue;
        const CItemProfile* p = item->GetProfile();
        if (!p) continue;
        for (int i = 0; i < 4; ++i) out[SKILL_RIFLE + i] = Clamp01(out[SKILL_RIFLE + i] + p->weaponSkillBonus[ITEM_BONUS_ACTIVE][i]);
        for (int i = 0; i < 4; ++i) out[SKILL_TRACKING + i] = Clamp01(out[SKILL_TRACKING + i] + p->hunterSkillBonus[ITEM_BONUS_ACTIVE][i]);
    }
}

void CHunter::ApplyScentKiller() {
    const CAISettings* ai = Ai();
    // A second use sets strength and timer back to full instead of adding up. With a time of 60,
    // the timer starts at 60 and scentKillerRate is 1/60, so their product starts at 1.
    scentKiller = 1.0f;
    scentKillerTimer = ai ? (*ai)[AI_SCENT_KILLER_TIME] : 0.0f;
    if (scentKillerTimer < 0.0f) scentKillerTimer = 0.0f;
}

void CHunter::ShowMessage(const char* text) {
    if (IsRemote()) return;
    CopyText(message, sizeof(message), text);
    messageStart = clock;
    messageDuration = 4.0f;
}

void CHunter::ShowActionText(const char* text) {
    if (IsRemote()) return;
    CopyText(actionText, sizeof(actionText), text);
    actionTextStart = clock;
    actionTextDuration = 4.0f;
}

void CHunter::LoadHudIcons() {
    // The paths must follow the HUD_ICON order, and a new icon needs one here too, or its entry
    // would be a null pointer.
    static const char* const FILES[HUD_ICON_COUNT] = {
        "Data\\Art2D\\Icons\\BG_size1.tga",     "Data\\Art2D\\Icons\\BG_size2.tga",
        "Data\\Art2D\\Icons\\Unknown.tga",      "Data\\Art2D\\Icons\\Unknown_glow.tga",
        "Data\\Art2D\\Icons\\Overlay_YEP.tga",  "Data\\Art2D\\Icons\\Overlay_NOPE.tga",
    };
    for (int i = 0; i < HUD_ICON_COUNT; ++i) hudIcons[i] = g_pGrfx ? g_pGrfx->GetTextureId(FILES[i]) : -1;
}

void CHunter::FillBagLimits() {
    bagLimits.clear();
    // Cleared before the database test, so the hunt counts as valid again even when no limits can
    // be loaded.
    huntNullified = 0;
    CDatabase* db = Db();
    if (!db) return;
    const int level = g_pGame->GetLevelIndex();
    const int n = db->GetLevelEntryCount(level);
    for (int i = 0; i < n; ++i) {
        CPreyEntry entry;
        // Unreadable entries are skipped, so a position in bagLimits need not match the level's
        // entry index.
        if (!db->GetLevelEntry(level, i, &entry)) continue;
        CBagLimit limit;
        CopyText(limit.name, sizeof(limit.name), entry.name);
        limit.malesLeft = entry.GetMaleLimit();
        limit.femalesLeft = entry.GetFemaleLimit();
        limit.totalLeft = entry.GetTotalLimit();
        bagLimits.push_back(limit);
    }
}

// ---------------------------------------------------------------------------------------------
// What animals sense of the hunter

float CHunter::GetMoverRadius(int useSkill) {
    const CAISettings* ai = Ai();
    if (!ai || !body) return 0.0f;
    int moverState = MOVER_STOPPED;
    // Running is recognised only by a speed control of exactly 1.0; any other value while moving
    // counts as walking.
    if (speedRatio >= 0.001f) moverState = body->GetControl(PHYS_SPEED) == 1.0f ? MOVER_RUNNING : MOVER_WALKING;
    // The settings for the mover states must lie next to each other, in the order of the MOVER
    // values.
    float r = (*ai)[AI_MOVER_RADIUS + moverState];
    if (body->IsCrouched()) r = r * (*ai)[AI_SIGHT_CROUCHED_FACTOR];
    CDatabase* db = Db();
    const CPlayerProfile* player = db ? db->GetPlayerProfile() : nullptr;
    if (player && player->expertMode) r = r * (*ai)[AI_SIGHT_EXPERT_MODE_RADIUS_BOOST];
    // Stealth does not help in a vehicle, though the crouch and expert factors above have already
    // been applied.
    if (holder && holder->GetType(2) == ITEM_VEHICLE) return r * 10.0f;
    if (useSkill) {
        float s[SKILL_COUNT];
        GetSkills(s);
        // Stealth takes away a share of the radius: 50 with stealth 0.5 and a factor of 0.4 loses
        // 10, and the remaining 40 is returned as 400.
        r = r - s[SKILL_STEALTH] * (*ai)[AI_SIGHT_MOVER_RADIUS_STEALTH] * r;
        // A large stealth factor must not turn the radius inside out: nobody sees less than nothing.
        if (r < 0.0f) r = 0.0f;
    }
    return r * 10.0f;
}

float CHunter::GetNoiseFactor(int useSkill) {
    // A vehicle gives the full factor, whatever the stance or skill.
    if (holder && holder->GetType(2) == ITEM_VEHICLE) return 1.0f;
    const CAISettings* ai = Ai();
    float f = 1.0f;
    if (useSkill && ai) {
        float s[SKILL_COUNT];
        GetSkills(s);
        // Stealth 0.5 with a setting of 0.6 gives 0.7; a crouch factor of 0.5 then makes it 0.35.
        // Crouching counts even when useSkill is 0.
        f = 1.0f - s[SKILL_STEALTH] * (*ai)[AI_SOUND_RADIUS_STEALTH];
        if (f < 0.0f) f = 0.0f;
    }
    if (body && body->IsCrouched() && ai) f = f * (*ai)[AI_HEARING_CROUCHED_FACTOR];
    return f;
}

// ---------------------------------------------------------------------------------------------
// Small accessors

void CHunter::SetFirstPersonCamera() {
    // When first person is already on, cameraIndex is left as it is.
    if (IsRemote() || firstPerson) return;
    firstPerson = 1;
    cameraIndex = 0;
}

void CHunter::SetMaxWaterDepth(float depth) {
    if (body) body->GetState()->maxWaterDepth = depth;
}

void CHunter::RestoreMaxWaterDepth() {
    // Goes back to the profile's value, not to the one before the last SetMaxWaterDepth, so such
    // changes do not nest.
    if (body && profile) body->GetState()->maxWaterDepth = profile->maxWaterHeight;
}
