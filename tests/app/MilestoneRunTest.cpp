#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "agents/Animal.h"
#include "agents/Hunter.h"
#include "data/ControlActions.h"
#include "data/PlayerFile.h"
#include "data/PlayerProfile.h"
#include "engine/Input.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelSkeleton.h"
#include "engine/backend/null/NullInput.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/PhysicsBody.h"
#include "items/ItemTypes.h"
#include "items/Weapon.h"
#include "session/GameClient.h"
#include "tests/app/JourneyScript.h"
#include "tests/app/MooseShotPlan.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ProgramRunDetail.h"
#include "tests/support/TempUserFolder.h"

// The milestone: the real program, headless, from the login of a fresh user folder into a
// quick hunt on Moose River Flats and back out, with a moose taken with the rifle on the way.
//
// The menus are a fixed script. The hunt is played once in this process by a small player
// that looks at the moose and steers as a person would (raise the rifle, aim at the chest,
// shoot, walk to the carcass, take the trophy, leave); every key and mouse event it makes is
// written down with its frame. The program binary then replays the menus and those events
// as one input script with the same seed and frame time, and must come out the same.

namespace {
using journey::CScript;

constexpr const char* SEED = "5";
constexpr const char* FRAME_TIME = "0.02";
constexpr const char* TROPHY_OFFER = "AVAILABLE ACTION: Get Moose trophy";
constexpr int KEY_RAISE_FIRST = 2, KEY_W = 17, KEY_ACTION = 11, KEY_ESC = 1, KEY_Y = 0x15;
constexpr int GIVE_UP_FRAME = 40000;

// Events for after the trophy, in frames from the frame it was taken: leave the hunt, then
// the trophy room's BACK, the quick hunt's BACK, the main menu's QUIT and its Y.
struct tagTailStep {
    int after;
    enum { KEY, CLICK, CLOSE } kind;
    int code;   // key, or the design x of a click
    int y;      // design y of a click
};
const tagTailStep TAIL[] = {
    {20, tagTailStep::KEY, KEY_ESC, 0},
    {40, tagTailStep::KEY, KEY_Y, 0},
    {260, tagTailStep::CLICK, 893, 730},   // trophy room: BACK
    {330, tagTailStep::CLICK, 893, 730},   // quick hunt: BACK
    {400, tagTailStep::CLICK, 893, 730},   // main menu: QUIT
    {420, tagTailStep::KEY, KEY_Y, 0},
    {640, tagTailStep::CLOSE, 0, 0},
};

// The in-process player. Acts once a frame, on the first pump of the frame, as the script's
// own events are applied.
struct tagPlayer {
    int mooseId = -1;
    int mouseX = 0, mouseY = 0;
    int last = -1;
    int phase = 0;
    int mark = 0;        // the frame the current phase began
    int shots = 0;
    int walking = 0;
    size_t tail = 0;
    std::string lines;   // what it did, as script lines
    std::string why;     // where it gave up

    void Key(CNullInput* in, int frame, int code, int down) {
        in->SetKey(code, down);
        lines += std::to_string(frame) + " key " + std::to_string(code) + (down ? " down\n" : " up\n");
    }
    void Button(CNullInput* in, int frame, int down) {
        in->SetKey(KEY_MOUSE0, down);
        lines += std::to_string(frame) + " button 0" + (down ? " down\n" : " up\n");
    }
    void Mouse(CNullInput* in, int frame, int x, int y) {
        mouseX = x;
        mouseY = y;
        in->MoveMouse(x, y);
        lines += std::to_string(frame) + " mouse " + std::to_string(x) + " " + std::to_string(y) + "\n";
    }
    void Close(CNullInput*, int frame) { lines += std::to_string(frame) + " close\n"; }
};
tagPlayer* g_player = nullptr;
// Releases pressed before the tail: a key goes up two frames after it went down.
struct tagRelease {
    int frame, code;
};
std::vector<tagRelease> g_releases;

bool ChestOf(CAgent* animal, float out[3]) {
    COrvelSkeleton* skeleton = animal ? animal->GetSkeleton() : nullptr;
    COrvelModelInstance* model = animal ? animal->GetModelInstance() : nullptr;
    if (!skeleton || !model) return false;
    const float* local = skeleton->GetBonePosition(skeleton->FindBone("Chest"));
    if (!local) return false;
    float m[9], t[3];
    model->GetWorldTransform(m, t);
    for (int i = 0; i < 3; ++i) out[i] = t[i] + local[0] * m[i] + local[1] * m[3 + i] + local[2] * m[6 + i];
    return true;
}

CWeapon* RifleOf(CHunter* hunter) {
    for (int i = 0; i < hunter->GetItemCount(); ++i)
        if (hunter->GetItem(i)->GetType(1) == ITEM_WEAPON) return static_cast<CWeapon*>(hunter->GetItem(i));
    return nullptr;
}

// Turns the hunter towards a point with the mouse; answers the heading error left (degrees).
float Steer(tagPlayer* p, CNullInput* in, int frame, CHunter* hunter, const float* target) {
    const float* me = hunter->GetBody()->GetPosition();
    float want = std::atan2(target[0] - me[0], target[2] - me[2]) * 57.2957795f;
    float error = hunter->GetBody()->GetYaw() - want;
    while (error > 180.0f) error -= 360.0f;
    while (error <= -180.0f) error += 360.0f;
    const float perPixel = 0.25f * (static_cast<float>(g_pGame->IsActionActive(ACTION_MOUSE_SPEED)) / 40.0f + 0.1f);
    const int pixels = static_cast<int>(std::lround(error / perPixel));
    if (pixels != 0) p->Mouse(in, frame, p->mouseX + pixels, p->mouseY);
    return std::fabs(error);
}

void Play(CNullInput* in, int frame) {
    tagPlayer* p = g_player;
    if (!p || frame == p->last) return;
    p->last = frame;
    for (auto it = g_releases.begin(); it != g_releases.end();) {
        if (it->frame == frame) {
            if (it->code == KEY_MOUSE0) p->Button(in, frame, 0);
            else p->Key(in, frame, it->code, 0);
            it = g_releases.erase(it);
        } else {
            ++it;
        }
    }
    auto press = [&](int code) {
        if (code == KEY_MOUSE0) p->Button(in, frame, 1);
        else p->Key(in, frame, code, 1);
        g_releases.push_back({frame + 2, code});
    };
    auto next = [&](int phase) {
        p->phase = phase;
        p->mark = frame;
    };
    if (p->phase == 9) {
        // The tail: the menus after the hunt.
        while (p->tail < std::size(TAIL) && p->mark + TAIL[p->tail].after == frame) {
            const tagTailStep& step = TAIL[p->tail++];
            if (step.kind == tagTailStep::KEY) {
                press(step.code);
            } else if (step.kind == tagTailStep::CLICK) {
                p->Mouse(in, frame, CScript::X(step.code), CScript::Y(step.y));
                press(KEY_MOUSE0);
            } else {
                p->Close(in, frame);
            }
        }
        return;
    }
    if (frame > GIVE_UP_FRAME && p->phase < 9) {
        p->why = "gave up in phase " + std::to_string(p->phase);
        next(9);
        p->tail = std::size(TAIL) - 1;
        p->mark = frame - TAIL[p->tail].after;
        return;
    }
    CHunter* hunter = g_pGameClient ? g_pGameClient->GetLocalHunter() : nullptr;
    if (!hunter || !hunter->GetBody() || !g_pGame || g_pGame->GetInterface()) return;
    CAgent* moose = g_pGame->GetAgent(p->mooseId);
    CWeapon* rifle = RifleOf(hunter);
    switch (p->phase) {
    case 0:   // the hunt has begun
        next(1);
        break;
    case 1:   // raise the rifle (the first item key)
        if (frame - p->mark < 10) break;
        if (!rifle || !moose) {
            p->why = !rifle ? "the hunter carries no rifle" : "the moose of the plan is not in the hunt";
            next(8);
            break;
        }
        press(KEY_RAISE_FIRST);
        next(2);
        break;
    case 2: {   // turn to the chest while the rifle comes up, then aim
        float chest[3];
        if (!ChestOf(moose, chest)) break;
        Steer(p, in, frame, hunter, chest);
        if (frame - p->mark > 5 && rifle->IsRaised()) {
            press(KEY_MOUSE0);
            next(3);
        }
        break;
    }
    case 3: {   // on the chest with the aim complete: shoot
        float chest[3];
        if (!ChestOf(moose, chest)) break;
        const float error = Steer(p, in, frame, hunter, chest);
        if (frame - p->mark > 3 && rifle->IsAimComplete() && error < 0.1f) {
            press(KEY_MOUSE0);
            ++p->shots;
            next(4);
        }
        break;
    }
    case 4: {   // hit: wait for it to fall; a miss shoots again once the bolt is back
        CAnimal* animal = static_cast<CAnimal*>(moose);
        if (animal->GetHitCount() > 0) {
            next(5);
        } else if (frame - p->mark > 90) {
            if (p->shots >= 3) {
                p->why = "three shots missed";
                next(8);
            } else {
                next(3);
            }
        }
        break;
    }
    case 5:   // the moose runs and falls
        if (moose->IsDead()) next(6);
        break;
    case 6: {   // walk to the carcass and take the trophy when it is offered
        const float error = Steer(p, in, frame, hunter, moose->GetBody()->GetPosition());
        if (std::string(hunter->actionText) == TROPHY_OFFER && hunter->actionTarget == p->mooseId) {
            if (p->walking) p->Key(in, frame, KEY_W, 0);
            p->walking = 0;
            press(KEY_ACTION);
            next(7);
        } else if (error < 5.0f && !p->walking) {
            p->Key(in, frame, KEY_W, 1);
            p->walking = 1;
        } else if (error > 20.0f && p->walking) {
            p->Key(in, frame, KEY_W, 0);
            p->walking = 0;
        }
        break;
    }
    case 7:   // taken: leave the hunt
        if (!hunter->GetTrophies()->empty()) next(9);
        else if (frame - p->mark > 60) next(6);
        break;
    case 8:   // stuck: leave the hunt all the same, so that the run ends
        next(9);
        break;
    }
}

struct tagMenuRoad {
    std::string script;
    int huntX = 0, huntY = 0;   // where the mouse stands after HUNT
};

// From the login to HUNT: add Ann, quick hunt, the level at 7 am, the locker, the pin.
tagMenuRoad MenusToTheHunt(const journey::CLevelLayout& layout, const journey::tagMooseShotPlan& plan) {
    CScript s;
    s.At(120);
    s.Key("0x1C");   // ADD NEW has the focus on an empty list
    s.Wait(20);
    s.Text("Ann");
    s.Wait(10);
    s.Click(418, 421);   // OK
    s.Wait(20);
    s.Key("0x1C");   // SELECT
    s.Wait(60);
    s.Click(161, 297);   // QUICK HUNT
    s.Wait(60);
    s.Key("0x1C");   // NEXT
    s.Wait(60);
    const int rowY = CScript::Y(154) + layout.rowHeight * layout.level.row + layout.rowHeight / 2;
    s.ClickScreen(CScript::X(150), rowY);   // the level
    s.Wait(5);
    s.Click(595, 540);   // the start hour one up: 7 am
    s.Wait(10);
    s.Click(846, 664);   // NEXT: loading
    s.Wait(200);
    // -- locker: the Firearms category, two presses on the rifle's slot pack it, NEXT --
    for (int i = 0; i < 3; ++i) s.Click(1005, 157);
    s.Click(837, 228);
    s.Click(837, 228);
    s.Wait(5);
    s.Click(846, 664);
    s.Wait(60);
    // -- start position: the pin dragged to the plan's point --
    s.MouseScreen(CScript::X(600), CScript::Y(400));
    s.Wait(2);
    s.Button(1);
    s.Wait(4);
    s.MouseScreen(plan.pinX, plan.pinY);
    s.Wait(4);
    s.Button(0);
    s.Wait(4);
    s.Click(846, 664);   // HUNT
    return {s.text, CScript::X(846), CScript::Y(664)};
}

bool HasLine(const std::string& log, const std::string& text) { return log.find(text) != std::string::npos; }
}  // namespace

TEST(MilestoneRun, AnnTakesAMooseWithTheRifleFromTheLoginToTheTrophyRoomAndQuits) {
    journey::tagMooseShotPlan plan;
    std::string why;
    ASSERT_TRUE(journey::PlanMooseShot("Moose River Flats", SEED, &plan, &why)) << why;
    const journey::CLevelLayout layout("Moose River Flats");
    ASSERT_GE(layout.level.row, 0) << "the bundled data has no Moose River Flats";
    ASSERT_GT(layout.rowHeight, 0);
    const tagMenuRoad menus = MenusToTheHunt(layout, plan);

    // The hunt played in this process.
    tagPlayer player;
    player.mooseId = plan.mooseId;
    player.mouseX = menus.huntX;
    player.mouseY = menus.huntY;
    tagProgramRun played;
    {
        CTempUserFolder user;
        programrun::CScopedEnv env;
        env.Set("KESTRELMARK_FRAME_TIME", FRAME_TIME);
        env.Set("KESTRELMARK_SEED", SEED);
        env.Set("KESTRELMARK_HOME", user.Path());
        env.Set("KESTRELMARK_GAME", KM_GAME_DATA_DIR);
        g_player = &player;
        g_releases.clear();
        CNullInput::SetFramePlayer(&Play);
        played = RunStartUpInProcess(user.Path(), "-debug", menus.script);
        CNullInput::SetFramePlayer(nullptr);
        g_player = nullptr;
    }
    ASSERT_TRUE(player.why.empty()) << player.why << "\n" << played.log;
    ASSERT_EQ(played.exitCode, 0) << played.log;
    ASSERT_TRUE(HasLine(played.log, "Congratulations \"Ann\"!")) << played.log;

    // The program binary on a fresh user folder, with one script: the menus and the hunt.
    CTempUserFolder user;
    tagProgramRun run;
    {
        programrun::CScopedEnv env;
        env.Set("KESTRELMARK_FRAME_TIME", FRAME_TIME);
        env.Set("KESTRELMARK_SEED", SEED);
        run = RunProgramBinary(user.Path(), {"-debug"}, menus.script + player.lines);
    }
    ASSERT_EQ(run.exitCode, 0) << run.log;
    const std::vector<int> expected = {0, 1, 2, 4, 8, 21, 9, 19, 14, 18, 15, 6, 4, 2, 15};
    EXPECT_EQ(journey::ScreensOf(run.log), expected) << run.log;
    EXPECT_TRUE(HasLine(run.log, "Congratulations \"Ann\"!")) << "the replayed hunt went otherwise\n" << run.log;

    // The saved player, read back with the player-file reader.
    const std::string bytes = ReadTextFile(user.Path() + "/Profiles/Ann.pro");
    ASSERT_FALSE(bytes.empty()) << run.log;
    CPlayerProfile ann;
    ASSERT_EQ(DecodePlayerProfile("Ann.pro", reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &ann,
                                  nullptr),
              1);
    EXPECT_EQ(ann.name, "Ann");
    EXPECT_EQ(ann.selected, 1);
    EXPECT_EQ(ann.location, layout.level.index);
    EXPECT_EQ(ann.firstDayHour, 7);
    EXPECT_EQ(ann.gameTimeMultiplier, 10.0f);
    ASSERT_EQ(ann.startPositions.count(layout.level.index), 1u);
    const CMapPosition pin = ann.startPositions.at(layout.level.index);
    float pinX = 0, pinZ = 0;
    CLocationMap::MapToWorld(plan.width, plan.depth, pin.x, pin.z, &pinX, &pinZ);
    EXPECT_NEAR(pinX, plan.startX, 1.0f);
    EXPECT_NEAR(pinZ, plan.startZ, 1.0f);
    ASSERT_GE(ann.quickHunter, 0);
    ASSERT_LT(ann.quickHunter, static_cast<int>(ann.quickHunters.size()));
    const CHunterRecord& hunter = ann.quickHunters[static_cast<size_t>(ann.quickHunter)];
    ASSERT_EQ(hunter.trophies.size(), 1u) << run.log;
    EXPECT_EQ(hunter.trophies[0].species, "Moose");
    EXPECT_EQ(hunter.trophies[0].weapon, "Bolt-Action .30-06");
    EXPECT_GT(hunter.trophies[0].credits, 0);
    EXPECT_GT(hunter.trophies[0].distance, 0.0f);

    // A second start: Ann is the player, and the location screen shows what she chose.
    CScript again;
    again.At(120);
    again.Click(893, 730);   // QUIT
    again.Wait(20);
    again.Key("0x15");   // Y
    again.Wait(200);
    again.Close();
    tagProgramRun second;
    {
        programrun::CScopedEnv env;
        env.Set("KESTRELMARK_FRAME_TIME", FRAME_TIME);
        second = RunProgramBinary(user.Path(), {"-debug"}, again.text);
    }
    ASSERT_EQ(second.exitCode, 0) << second.log;
    const std::vector<int> road = {0, 2, 15};
    EXPECT_EQ(journey::ScreensOf(second.log), road) << second.log;
    const std::string after = ReadTextFile(user.Path() + "/Profiles/Ann.pro");
    CPlayerProfile kept;
    ASSERT_EQ(DecodePlayerProfile("Ann.pro", reinterpret_cast<const unsigned char*>(after.data()), after.size(), &kept,
                                  nullptr),
              1);
    EXPECT_EQ(kept.selected, 1);
    EXPECT_EQ(kept.location, ann.location);
    EXPECT_EQ(kept.firstDayHour, 7);
    EXPECT_EQ(kept.gameTimeMultiplier, 10.0f);
    ASSERT_EQ(kept.startPositions.count(layout.level.index), 1u);
    EXPECT_FLOAT_EQ(kept.startPositions.at(layout.level.index).x, pin.x);
    EXPECT_FLOAT_EQ(kept.startPositions.at(layout.level.index).z, pin.z);
}
