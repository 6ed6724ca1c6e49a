// A scripted hunter walks at a moose in the game's own frame on "Moose River Flats": with the
// wind at his back she flees soonest, into the wind later, crouched into the wind last.
#include <cmath>
#include <string>
#include "data/ControlActions.h"
#include "data/PlayerProfile.h"
#include "engine/Random.h"
#include "engine/VectorMath.h"
#include "game/MathHelpers.h"
#include "tests/agents/HunterTestSupport.h"

namespace {
struct CApproach {
    bool windAtBack;
    bool crouched;
};

// The heading whose wind vector blows along +z or -z.
float WindHeadingAlongZ(CGame* game, float sign) {
    for (float heading = 0.0f; heading < 360.0f; heading += 90.0f) {
        game->SetWindState(heading, heading, 1.0f, 1.0f, 0.0f, 0.0f, 1.0e6f);
        if (game->GetWindVector()[2] * sign > 0.99f) return heading;
    }
    return -1.0f;
}

// A dry stretch from (x, z) that far north, inside the playing area; the ground may rise and fall.
bool FindDryStretch(CGame* game, float length, float* x, float* z) {
    for (float px = -3000.0f; px <= 3000.0f; px += 100.0f)
        for (float pz = -3000.0f; pz + length <= 3000.0f; pz += 100.0f) {
            bool dry = true;
            for (float t = 0.0f; t <= length && dry; t += 10.0f) {
                const float p[3] = {px, game->GetTerrainHeight(px, pz + t, 0), pz + t};
                dry = game->FindWaterAt(p, 0.0f) < 0;
            }
            if (dry) {
                *x = px;
                *z = pz;
                return true;
            }
        }
    return false;
}

float HeadingOf(float x, float z) {
    const float d[3] = {x, 0.0f, z};
    float pitch = 0.0f, heading = 0.0f;
    VectorToAngles(d, &pitch, &heading);
    return heading;
}

// How far the hunter was from the moose when she began to flee; -1 when she never did.
float FleeDistance(const CApproach& run, std::string* why) {
    CHuntHarness hunt;
    if (!hunt.Ok()) {
        *why = hunt.Why();
        return -1.0f;
    }
    if (!hunt.LoadLevel("Moose River Flats")) {
        *why = "the level did not load";
        return -1.0f;
    }
    CPlayerProfile* player = hunt.Db()->GetPlayerProfile();
    player->dangerousAnimals = 0;
    float x = 0.0f, z = 0.0f;
    constexpr float kStart = 2200.0f;
    if (!FindDryStretch(hunt.Game(), kStart, &x, &z)) {
        *why = "no dry ground long enough";
        return -1.0f;
    }
    OrvelSrand(2024);
    CHunter* hunter = hunt.SpawnLocalHunter(x, z, HeadingOf(0.0f, 1.0f));
    CAnimal* moose = hunt.SpawnAnimal("Moose", GENDER_FEMALE, 0.5f, x, z + kStart);
    if (!hunter || !moose) {
        *why = "the hunter or the moose was not made";
        return -1.0f;
    }
    // She stands facing him, so that the walk alone decides when she notices him.
    moose->GetBody()->SetYaw(HeadingOf(0.0f, -1.0f));
    CHuntHarness::HoldStill(moose, 1);
    // Wind at his back blows from him to her (+z); into the wind it blows at him.
    if (WindHeadingAlongZ(hunt.Game(), run.windAtBack ? 1.0f : -1.0f) < 0.0f) {
        *why = "no wind heading along z";
        return -1.0f;
    }
    const int forward = player->controls[ACTION_MOVE_FORWARD][0];
    const int crouch = player->controls[ACTION_CROUCH_TOGGLE][0];
    // The keys come once the hunter stands in the hunt, some frames in.
    std::string script;
    if (run.crouched) script += "20 key " + std::to_string(crouch) + " down\n30 key " + std::to_string(crouch) + " up\n";
    script += "40 key " + std::to_string(forward) + " down\n";
    if (!hunt.SetScript(script)) {
        *why = "the script was not written";
        return -1.0f;
    }
    for (int frame = 0; frame < 30 * 1200; ++frame) {
        hunt.Step(1);
        if (moose->IsEscaping()) return Distance2D(hunter->GetBody()->GetPosition(), moose->GetBody()->GetPosition());
        if (hunter->GetBody()->GetPosition()[2] > z + kStart) break;
    }
    *why = "the moose never fled";
    return -1.0f;
}
}  // namespace

TEST(AnimalApproach, TheMooseFleesSoonestDownwindAndLastFromACrouchIntoTheWind) {
    const CApproach runs[] = {{true, false}, {false, false}, {false, true}};
    float distances[3];
    for (int i = 0; i < 3; ++i) {
        std::string why;
        distances[i] = FleeDistance(runs[i], &why);
        ASSERT_GT(distances[i], 0.0f) << "run " << i << ": " << why;
    }
    EXPECT_GT(distances[0], distances[1]) << "downwind against into the wind";
    EXPECT_GT(distances[1], distances[2]) << "standing against crouched, both into the wind";
    RecordProperty("flee_distances", std::to_string(distances[0]) + " " + std::to_string(distances[1]) + " " +
                                         std::to_string(distances[2]));
}
