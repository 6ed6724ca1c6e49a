// What a carcass and the weather show of an animal, and how it meets water: the pool that
// spreads under a carcass, the thud of the fall, breath clouds in snow, and swimming at the
// surface of a water area.
#include <cctype>
#include <cstring>
#include <new>
#include <string>
#include "agents/Animal.h"
#include "agents/BloodPoolGrowth.h"
#include "data/BoneTranslation.h"
#include "engine/EngineTypes.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelResource.h"
#include "engine/OrvelWorld.h"
#include "engine/VectorMath.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/MathHelpers.h"
#include "game/PhysicsBody.h"
#include "session/GameClient.h"

namespace {
// Tries each start position in turn and compares without regard to case; the check on p[i] stops a
// try at the end of the text. "Node@BREATH01" contains "@breath" from position 4. A null or empty
// text answers false.
bool ContainsNoCase(const char* text, const char* part) {
    if (!text) return false;
    const size_t n = std::strlen(part);
    for (const char* p = text; *p; ++p) {
        size_t i = 0;
        while (i < n && p[i] &&
               std::tolower(static_cast<unsigned char>(p[i])) == std::tolower(static_cast<unsigned char>(part[i])))
            ++i;
        if (i == n) return true;
    }
    return false;
}
}  // namespace

// Answers 2 for SNOW, 0 for NONE or while client, game or world is absent, and 1 for any other
// value or a level without the property. UpdateBreath acts only on 2.
int ClientWeatherKind() {
    if (!g_pGameClient || !g_pGame || !g_pGame->GetWorld()) return 0;
    // Read once per level: every living animal asks each frame.
    static const COrvelModelInstance* cachedWorld = nullptr;
    static int cachedModel = -1;
    static int cachedKind = 1;
    COrvelModelInstance* world = g_pGame->GetWorld();
    // World and level model must both match: the pointer alone could not tell two levels apart if
    // a later world came to lie at the same address.
    if (world == cachedWorld && g_pGame->GetLevelModel() == cachedModel) return cachedKind;
    cachedWorld = world;
    cachedModel = g_pGame->GetLevelModel();
    CTextFile value;
    // Set before the lookup, so that a level without the property gets 1 and not the kind of the
    // level before it.
    cachedKind = 1;
    if (world->GetProperty("WEATHER", &value) && value.text) {
        std::string w;
        for (const char* p = value.text; *p; ++p) w += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
        if (w == "SNOW") cachedKind = 2;
        else if (w == "NONE") cachedKind = 0;
    }
    return cachedKind;
}

// The death fall has played to its last frame (or past a share of it).
static bool DeathFallAt(CAnimal* animal, const CBoneTranslation* bones, const CAnimationState& die, float share,
                        bool exactEnd) {
    if (!bones || bones->resources[ANIMAL_ACTION_DIE].empty() || !animal->IsDead()) return false;
    // The entry comes from the death cause, so sound and blood pool are timed by the same fall
    // that the hit area selects.
    const size_t entry = static_cast<size_t>(animal->GetDeathFallEntry());
    const auto& list = bones->resources[ANIMAL_ACTION_DIE];
    if (entry >= list.size() || !list[entry]) return false;
    // Frames count from 0: a fall of 41 frames ends at 40, and a share of 0.75 is passed once the
    // position is beyond 30. With exactEnd the share plays no part and the position must equal 40.
    const float last = static_cast<float>(list[entry]->GetCount() - 1);
    return exactEnd ? die.framePosition == last : die.framePosition > share * last;
}

// Runs until it has tried once: bloodPool is -1 before the try, the child's index after a success
// and -2 after a failure. The pool waits for the last frame of the fall, when the carcass lies
// still.
void CAnimal::UpdateBloodPool() {
    if (bloodPool != -1 || !modelInstance) return;
    if (!DeathFallAt(this, boneRecord, primaryStates[ANIMAL_ACTION_DIE], 1.0f, true)) return;
    const char* node = deathCause == HIT_AREA_HEAD || deathCause == HIT_AREA_NECK ? "blood_head" : "blood_front";
    int index = -1;
    // A model without the wanted node gets the layer attached with index -1 instead of a node's
    // index.
    if (!modelInstance->GetNodePosition(node, nullptr, &index)) index = -1;
    const int child = modelInstance->AttachChild("Data\\CommonFX\\Blood\\Blood.lay", index, 24);
    // A layer that cannot be made is not tried again every frame.
    bloodPool = child >= 0 ? child : -2;
    if (COrvelModelInstance* pool = child >= 0 ? modelInstance->GetChild(child) : nullptr)
        pool->SetCallback(new (std::nothrow) CBloodPoolGrowth(modelInstance->GetBoundingRadius()));
}

// Plays once, when three quarters of the fall have passed, which puts the thud before the
// animation's end.
void CAnimal::UpdateFallSound() {
    if (fallSoundPlayed || !profile || !body) return;
    if (!DeathFallAt(this, boneRecord, primaryStates[ANIMAL_ACTION_DIE], 0.75f, false)) return;
    // An animal still moving at a tenth of its speed ratio or more gets the moving fall's sound, a
    // slower one the standing fall's.
    const std::string& file = profile->soundFiles[speedRatio >= 0.1f ? ANIMAL_SOUND_FALL_MOVE : ANIMAL_SOUND_FALL_STOP];
    if (!file.empty() && g_pRender) {
        tagModelDesc desc;
        desc.file = file.c_str();
        VectorCopy(desc.pos, body->GetPosition());
        g_pRender->LoadModel(&desc);
    }
    // Set even when there is no sound file or renderer, so the noise below is made once for each
    // carcass and not on every update.
    fallSoundPlayed = 1;
    if (g_pGame) g_pGame->MakeNoise(body->GetPosition(), 3, this);
}

void CAnimal::UpdateBreath() {
    if (!breathEnabled || IsDead() || ClientWeatherKind() != 2) return;
    // Seconds between two clouds, shorter the harder the animal works; actions not listed keep
    // 3.5.
    float interval = 3.5f;
    switch (currentAction) {
    case ANIMAL_ACTION_WALK: interval = 3.0f; break;
    case ANIMAL_ACTION_TROT:
    case ANIMAL_ACTION_SWIM: interval = 2.0f; break;
    case ANIMAL_ACTION_RUN:
    case ANIMAL_ACTION_ATTACK: interval = 1.0f; break;
    default: break;
    }
    if (!(lastBreathTime + interval < clock)) return;
    // The stamp is set back by up to a quarter second, so a running animal breathes every 0.75 to
    // 1 second and a herd does not puff in step. It is taken before the visibility check, so the
    // rhythm goes on out of view.
    lastBreathTime = clock - 0.25f * Rand01();
    // The agent's visibility holds the instance's own flag and, where the renderer leaves that
    // unset, whether the model lies in the view.
    if (!modelInstance || !visible) return;
    int found = 0;
    const int count = modelInstance->GetNodeCount();
    for (int i = 0; i < count; ++i) {
        if (!ContainsNoCase(modelInstance->GetNodeName(i), "@breath")) continue;
        ++found;
        modelInstance->AttachChild("Data\\CommonFX\\Breath\\Breath.par", i, 0);
    }
    // A model without a breath node is not searched again.
    if (!found) breathEnabled = 0;
}

// Decides afresh on each call whether the animal swims; the old answer in "was" is needed to see
// the moments of entering and leaving the water, where the body's physics flags change over.
void CAnimal::UpdateSwimming() {
    const int was = swimming;
    swimming = 0;
    onWater = 0;
    waterHeightToGround = -1.0f;
    if (!modelInstance || !g_pGame || !body) return;
    CPhysicsState* state = body->GetState();
    float p[3] = {0, 0, 0};
    modelInstance->GetPosition(p);
    const float g = g_pGame->GetTerrainHeight(p[0], p[2], 0);
    // Water is looked for just above the ground under the animal, not at its own height, so a body
    // lifted to the surface still finds the area it swims in.
    p[1] = g + 0.01f;
    const int w = g_pGame->FindWaterAt(p, 0.0f);
    const bool alive = !IsDead();
    if (w >= 0) {
        onWater = 1;
        if (alive) {
            state->gravity = 1;
            state->freeMoving = 0;
            state->noCollision = 0;
            COrvelModelInstance* area = g_pGame->GetWorld() ? g_pGame->GetWorld()->GetChild(w) : nullptr;
            if (area) {
                const float h = area->GetSurfaceHeight();
                waterHeightToGround = h - g;
                // With ground at 10, a surface at 9.5 counts as swimming and one at 9 does not.
                if (h > g - 0.99f) {
                    float b[3];
                    VectorCopy(b, body->GetPosition());
                    // Taken only on entering. Measured again while afloat, it would include the
                    // lift already given and the body would climb with each update.
                    if (!was) swimHeightOffset = b[1] - (g + 0.01f);
                    swimming = 1;
                    b[1] = h + swimHeightOffset;
                    // In shallow water the body is kept at least eyeHeight above the ground.
                    if (b[1] < g + state->eyeHeight) b[1] = g + state->eyeHeight;
                    body->SetPosition(b);
                    // The height is set by hand on each update, so gravity and ground snapping are
                    // off; they would work against it.
                    state->gravity = 0;
                    state->snapToGround = 0;
                    state->freeMoving = 1;
                    state->noCollision = 1;
                }
            }
        }
    }
    // Below is only the change from swimming to not swimming: the animal has left the water or
    // died in it, as a dead one never sets the flag above.
    if (swimming || !was) return;
    state->gravity = 1;
    state->freeMoving = 0;
    state->noCollision = 0;
    if (alive) {
        state->snapToGround = 1;
        const float* b = body->GetPosition();
        // A living animal is put straight back on the terrain, as its swimming height no longer
        // fits.
        const float q[3] = {b[0], g_pGame->GetTerrainHeight(b[0], b[2], 0) + state->eyeHeight, b[2]};
        body->SetPosition(q);
    } else {
        // A carcass is not snapped to the bottom; it is left to a gravity scaled to a twentieth.
        state->snapToGround = 0;
        state->gravityScale = 0.05f;
    }
}
