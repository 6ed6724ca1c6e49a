#pragma once
#include <cmath>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>
#include "agents/Animal.h"
#include "agents/Hunter.h"
#include "data/ControlActions.h"
#include "engine/Input.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelSkeleton.h"
#include "engine/OrvelRaycaster.h"
#include "engine/OrvelWorld.h"
#include "engine/backend/null/NullInput.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/PhysicsBody.h"
#include "items/ItemTypes.h"
#include "items/Weapon.h"
#include "session/GameClient.h"
#include "tests/app/JourneyScript.h"
#include "tests/app/MooseShotPlan.h"
#include "ui/UserInterface.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ProgramRunDetail.h"

// A player for a hunt of a program run in this process, called by the null input once a
// frame (CNullInput::SetFramePlayer): he raises his weapon, turns to a moose's chest, aims,
// shoots, walks to the carcass, takes the trophy and leaves the hunt and the menus. Every key
// and mouse event he makes is written down with its frame, as an input script.
namespace journey {
inline constexpr const char* TROPHY_OFFER = "AVAILABLE ACTION: Get Moose trophy";
inline constexpr int KEY_RAISE_FIRST = 2, KEY_W = 17, KEY_ACTION = 11, KEY_ESC = 1, KEY_Y = 0x15, KEY_T = 0x14;
inline constexpr int GIVE_UP_FRAME = 20000;
inline constexpr int DEATH_WAIT_FRAMES = 3000;   // a mortal wound kills within a minute
inline constexpr int PLACE_WAIT_FRAMES = 15000;
inline constexpr int GATE_WAIT_FRAMES = 200000;  // a slow machine's other program, within an hour of hunt

// Events for after the trophy, in frames from the frame it was taken: leave the hunt, then
// the trophy room's BACK, the hunter screen's BACK (quick hunt or campaign), the main menu's
// QUIT and its Y.
struct tagTailStep {
    int after;
    enum { KEY, CLICK, CLOSE } kind;
    int code;   // key, or the design x of a click
    int y;      // design y of a click
};
inline const tagTailStep TAIL[] = {
    {20, tagTailStep::KEY, KEY_ESC, 0},
    {40, tagTailStep::KEY, KEY_Y, 0},
    {260, tagTailStep::CLICK, 893, 730},   // trophy room: BACK
    {330, tagTailStep::CLICK, 893, 730},   // quick hunt or campaign: BACK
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
    float shotDistance = 0;   // metres on the ground from the hunter to the chest at the last shot
    int walking = 0;
    size_t tail = 0;
    const tagTailStep* steps = TAIL;   // the tail it plays after the trophy
    size_t stepCount = std::size(TAIL);
    std::string lines;   // what it did, as script lines
    std::string why;     // where it gave up
    // At the carcass, before the trophy: a chat line to say (empty: none), and a file to wait
    // for (a cue of the test; empty: none). The wait is written as a hold of the script, and
    // the frames after it count from the hold, as a replay's clock does.
    std::string say;
    std::string gate;
    // The start-position screen left to the player (placeFrom 0 or more): from that frame on,
    // once the screen has faded in and the warm-up of a multiplayer match is over (or, with a
    // placeGate, once that file exists), it picks a moose of that gender (-1 either) where it
    // stands now, drags the pin within range of it and clicks HUNT.
    int placeFrom = -1;
    int placeGender = -1;
    std::string placeGate;
    int placeStep = -1;
    int placeAt = 0;
    int placeSeen = -1;   // the frame the start-position screen was first seen
    // A hit moose still on its feet after this many frames is shot again (0: never), up to
    // maxShots shots in all.
    int followUpFrames = 0;
    int maxShots = 3;
    int trophyFrame = -1;   // the frame the trophy was taken
    tagMooseShotPlan placed;
    int shift = 0;    // added to the frames it writes
    int waited = 0;   // frames spent waiting for the cue
    // Aims by heading alone at the chest bone, turning as if no scope were up (the campaign
    // run plays so).
    bool levelAim = false;
    // Called on every frame of the tail before its steps, e.g. to read a screen of the menus.
    void (*inTail)(tagPlayer* p, int frame) = nullptr;

    void Key(CNullInput* in, int frame, int code, int down) {
        in->SetKey(code, down);
        lines += std::to_string(frame + shift) + " key " + std::to_string(code) + (down ? " down\n" : " up\n");
    }
    void Button(CNullInput* in, int frame, int down) {
        in->SetKey(KEY_MOUSE0, down);
        lines += std::to_string(frame + shift) + " button 0" + (down ? " down\n" : " up\n");
    }
    void Mouse(CNullInput* in, int frame, int x, int y) {
        mouseX = x;
        mouseY = y;
        in->MoveMouse(x, y);
        lines += std::to_string(frame + shift) + " mouse " + std::to_string(x) + " " + std::to_string(y) + "\n";
    }
    void Close(CNullInput*, int frame) { lines += std::to_string(frame + shift) + " close\n"; }
    // Characters typed; the last character keeps a final Enter ("\r") from being taken for
    // the line's end when the script is read.
    void Type(CNullInput* in, int frame, const std::string& text) {
        in->Type((text + " ").c_str());
        lines += std::to_string(frame + shift) + " text " + text + " \n";
    }
    void Hold(int frame, const std::string& path) { lines += std::to_string(frame + shift) + " hold " + path + "\n"; }
};
inline tagPlayer* g_player = nullptr;
// Releases pressed before the tail: a key goes up two frames after it went down.
struct tagRelease {
    int frame, code;
};
inline std::vector<tagRelease> g_releases;

inline bool ChestOf(CAgent* animal, float out[3]) {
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

// Where to aim at an animal: its chest, or a little above it where a shot from the hunter's eye
// would meet the animal's body first (a bedded animal's body lies above its chest bone).
inline bool AimPointOf(CHunter* hunter, CAgent* animal, float out[3]) {
    if (!ChestOf(animal, out)) return false;
    COrvelRaycaster* ray = g_pRender ? g_pRender->GetRaycaster() : nullptr;
    if (!ray || !hunter->GetModelInstance()) return true;
    const float* eye = hunter->GetViewPosition();
    for (float up : {0.0f, 2.0f, 4.0f, 6.0f, 8.0f, -2.0f}) {
        float to[3] = {out[0], out[1] + up, out[2]};
        for (int i = 0; i < 3; ++i) to[i] += (to[i] - eye[i]) * 0.1f;   // on through the body
        ray->SetMode(1);
        ray->SetFlag(1);
        ray->Exclude(hunter->GetModelInstance()->GetModelHandle(),
                     hunter->GetHandsInstance() ? hunter->GetHandsInstance()->GetModelHandle() : -1);
        if (ray->TraceSegment(eye, to) && ray->GetHitObjectId() == animal->GetModelHandle()) {
            out[1] += up;
            return true;
        }
    }
    return true;
}

inline CWeapon* WeaponOf(CHunter* hunter) {
    for (int i = 0; i < hunter->GetItemCount(); ++i)
        if (hunter->GetItem(i)->GetType(1) == ITEM_WEAPON) return static_cast<CWeapon*>(hunter->GetItem(i));
    return nullptr;
}

// Turns the hunter towards a point with the mouse; answers the heading error left (degrees).
inline float Steer(tagPlayer* p, CNullInput* in, int frame, CHunter* hunter, const float* target) {
    const float* me = hunter->GetBody()->GetPosition();
    float want = std::atan2(target[0] - me[0], target[2] - me[2]) * 57.2957795f;
    float error = hunter->GetBody()->GetYaw() - want;
    while (error > 180.0f) error -= 360.0f;
    while (error <= -180.0f) error += 360.0f;
    // The hunter turns by the mouse times its speed, slowed down as far as the scope is up.
    const float scope = p->levelAim ? 0.0f : hunter->GetScopeProgress();
    const float slowed = scope != 0.0f ? std::clamp(1.0f - 0.9f * scope * scope, 0.1f, 1.0f) : 1.0f;
    const float perPixel =
        0.25f * (static_cast<float>(g_pGame->IsActionActive(ACTION_MOUSE_SPEED)) / 40.0f + 0.1f) * slowed;
    const int pixels = static_cast<int>(std::lround(error / perPixel));
    if (pixels != 0) p->Mouse(in, frame, p->mouseX + pixels, p->mouseY);
    return std::fabs(error);
}

// Raises or lowers the view to a point with the mouse; answers the pitch error left (degrees).
inline float SteerPitch(tagPlayer* p, CNullInput* in, int frame, CHunter* hunter, const float* target) {
    const float* eye = hunter->GetViewPosition();
    // A body's pitch is degrees below the horizon.
    const float want = -std::atan2(target[1] - eye[1], std::hypot(target[0] - eye[0], target[2] - eye[2])) * 57.2957795f;
    const float error = want - hunter->GetBody()->GetPitch();
    const float scope = hunter->GetScopeProgress();
    const float slowed = scope != 0.0f ? std::clamp(1.0f - 0.9f * scope * scope, 0.1f, 1.0f) : 1.0f;
    const float perPixel =
        0.25f * (static_cast<float>(g_pGame->IsActionActive(ACTION_MOUSE_SPEED)) / 40.0f + 0.1f) * slowed;
    const int pixels = static_cast<int>(std::lround(error / perPixel)) * (g_pGame->IsActionActive(ACTION_INVERT_MOUSE) ? -1 : 1);
    if (pixels != 0) p->Mouse(in, frame, p->mouseX, p->mouseY + pixels);
    return std::fabs(error);
}

// The releases due on this frame.
inline void Release(tagPlayer* p, CNullInput* in, int frame) {
    for (auto it = g_releases.begin(); it != g_releases.end();) {
        if (it->frame == frame) {
            if (it->code == KEY_MOUSE0) p->Button(in, frame, 0);
            else p->Key(in, frame, it->code, 0);
            it = g_releases.erase(it);
        } else {
            ++it;
        }
    }
}

inline void Play(CNullInput* in, int frame) {
    tagPlayer* p = g_player;
    if (!p || frame == p->last) return;
    p->last = frame;
    Release(p, in, frame);
    auto press = [&](int code) {
        if (code == KEY_MOUSE0) p->Button(in, frame, 1);
        else p->Key(in, frame, code, 1);
        g_releases.push_back({frame + 2, code});
    };
    auto next = [&](int phase) {
        p->phase = phase;
        p->mark = frame;
    };
    if (p->placeFrom >= 0 && p->placeStep < 1) {
        if (p->placeStep < 0) {
            if (frame < p->placeFrom || !g_pGame) return;
            CUserInterface* ui = g_pGame->GetInterface();
            if (!ui || ui->GetScreen() != SCREEN_CHOOSE_MAP_LOCATION) return;
            if (p->placeSeen < 0) p->placeSeen = frame;
            if (frame - p->placeSeen < 30) return;   // the fade-in takes no clicks
            std::error_code error;
            if (p->placeGate.empty() ? g_pGame->GetHuntTime() < 0.0f : !std::filesystem::exists(p->placeGate, error))
                return;
            if (p->placeAt == 0) p->placeAt = frame;   // the first frame it looks
            // The animals go on: one that stands in the open now may come a little later.
            if (PlanShotInGame(g_pGame, p->placeGender, &p->placed, {400.0f, 350.0f, 450.0f, 300.0f}, true))
                p->mooseId = p->placed.mooseId;
            else if (frame - p->placeAt < PLACE_WAIT_FRAMES)
                return;
            else
                p->why = "no moose stood within range of open level ground after the warm-up";
            p->placeStep = 0;
            p->placeAt = frame;
            // The frames spent in the menus and waiting here are not the hunt's.
            p->waited += frame;
        }
        const int t = frame - p->placeAt;
        if (t == 0) p->Mouse(in, frame, CScript::X(600), CScript::Y(400));
        if (t == 2) p->Button(in, frame, 1);
        if (t == 6 && p->mooseId >= 0) p->Mouse(in, frame, p->placed.pinX, p->placed.pinY);
        if (t == 10) p->Button(in, frame, 0);
        if (t == 14) p->Mouse(in, frame, CScript::X(846), CScript::Y(664));   // HUNT
        if (t == 16) p->Button(in, frame, 1);
        if (t == 18) {
            p->Button(in, frame, 0);
            p->placeStep = 1;
        }
        return;
    }
    if (p->phase == 9) {
        if (p->inTail) p->inTail(p, frame);
        // The tail: the menus after the hunt.
        while (p->tail < p->stepCount && p->mark + p->steps[p->tail].after == frame) {
            const tagTailStep& step = p->steps[p->tail++];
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
    if (frame - p->waited - (p->phase == 11 ? frame - p->mark : 0) > GIVE_UP_FRAME && p->phase < 9) {
        p->why = "gave up in phase " + std::to_string(p->phase);
        next(9);
        if (p->stepCount == 0) return;   // the run's own script goes on after the hunt
        p->tail = p->stepCount - 1;
        p->mark = frame - p->steps[p->tail].after;
        return;
    }
    CHunter* hunter = g_pGameClient ? g_pGameClient->GetLocalHunter() : nullptr;
    if (!hunter || !hunter->GetBody() || !g_pGame || g_pGame->GetInterface()) return;
    CAgent* moose = g_pGame->GetAgent(p->mooseId);
    CWeapon* weapon = WeaponOf(hunter);
    auto aimPoint = [&](float out[3]) { return p->levelAim ? ChestOf(moose, out) : AimPointOf(hunter, moose, out); };
    switch (p->phase) {
    case 0:   // the hunt has begun
        next(1);
        break;
    case 1:   // raise the weapon (the first item key)
        if (frame - p->mark < 10) break;
        if (!weapon || !moose) {
            p->why = !weapon ? "the hunter carries no weapon" : "the moose of the plan is not in the hunt";
            next(8);
            break;
        }
        press(KEY_RAISE_FIRST);
        next(2);
        break;
    case 2: {   // turn to the chest while the weapon comes up, then aim (draw a bow)
        float chest[3];
        if (!aimPoint(chest)) break;
        Steer(p, in, frame, hunter, chest);
        if (!p->levelAim) SteerPitch(p, in, frame, hunter, chest);
        if (frame - p->mark > 5 && weapon->IsRaised()) {
            press(KEY_MOUSE0);
            next(3);
        }
        break;
    }
    case 3: {   // on the chest with the aim complete: shoot
        float chest[3];
        if (!aimPoint(chest)) break;
        const float error = p->levelAim ? Steer(p, in, frame, hunter, chest)
                                        : std::max(Steer(p, in, frame, hunter, chest), SteerPitch(p, in, frame, hunter, chest));
        if (frame - p->mark > 3 && weapon->IsAimComplete() && error < 0.1f) {
            const float* me = hunter->GetBody()->GetPosition();
            p->shotDistance = std::hypot(chest[0] - me[0], chest[2] - me[2]) * 0.1f;
            press(KEY_MOUSE0);
            ++p->shots;
            next(4);
        }
        break;
    }
    case 4: {   // hit: wait for it to fall; a miss shoots again once the weapon is ready
        CAnimal* animal = static_cast<CAnimal*>(moose);
        if (animal->GetHitCount() > 0) {
            next(5);
        } else if (frame - p->mark > 90) {
            if (p->shots >= p->maxShots) {
                p->why = std::to_string(p->shots) + " shots missed";
                next(8);
            } else {
                next(3);
            }
        }
        break;
    }
    case 5:   // the moose runs and falls; one still up is shot again
        if (moose->IsDead()) {
            next(6);
        } else if (p->followUpFrames > 0 && frame - p->mark > p->followUpFrames && p->shots < p->maxShots) {
            next(3);
        } else if (frame - p->mark > DEATH_WAIT_FRAMES) {
            p->why = "the moose was hit but did not die";
            next(8);
        }
        break;
    case 6: {   // walk to the carcass and take the trophy when it is offered
        const float error = Steer(p, in, frame, hunter, moose->GetBody()->GetPosition());
        if (std::string(hunter->actionText) == TROPHY_OFFER && hunter->actionTarget == p->mooseId) {
            if (p->walking) p->Key(in, frame, KEY_W, 0);
            p->walking = 0;
            if (!p->say.empty()) {
                next(10);
            } else if (!p->gate.empty()) {
                next(11);
            } else {
                press(KEY_ACTION);
                next(7);
            }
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
        if (!hunter->GetTrophies()->empty()) {
            p->trophyFrame = frame;
            next(9);
        }
        else if (frame - p->mark > 60) next(6);
        break;
    case 8:   // stuck: leave the hunt all the same, so that the run ends
        next(9);
        break;
    case 10:   // at the carcass: say the line (the chat key, then the line and Enter)
        if (frame - p->mark == 10) press(KEY_T);
        if (frame - p->mark == 20) {
            p->Type(in, frame, p->say + "\r");
            next(p->gate.empty() ? 12 : 11);
        }
        break;
    case 11: {   // wait for the test's cue; the replay's script holds here
        if (frame == p->mark) break;   // the hold goes after this frame's lines
        if (frame - p->mark > GATE_WAIT_FRAMES) {
            p->why = "the cue at the carcass never came";
            next(8);
            break;
        }
        std::error_code error;
        if (!std::filesystem::exists(p->gate, error)) break;
        p->waited += frame - p->mark;
        const int at = p->mark + p->shift + 1;
        p->shift = at - frame;
        p->Hold(frame, p->gate);
        next(12);
        break;
    }
    case 12:   // take the trophy
        if (frame - p->mark < 10) break;
        if (std::string(hunter->actionText) == TROPHY_OFFER && hunter->actionTarget == p->mooseId) {
            press(KEY_ACTION);
            next(7);
        } else {
            next(6);
        }
        break;
    }
}

}  // namespace journey

namespace journey {
// The program in this process on the given menus script, played by the player from the hunt
// on, with the seed and frame time of the run it is to be replayed by.
inline tagProgramRun PlayInProcess(const std::string& userFolder, const std::string& menus, tagPlayer* player,
                                   const char* seed, const char* frameTime, const char* commandLine = "-debug") {
    programrun::CScopedEnv env;
    env.Set("KESTRELMARK_FRAME_TIME", frameTime);
    env.Set("KESTRELMARK_SEED", seed);
    env.Set("KESTRELMARK_HOME", userFolder);
    env.Set("KESTRELMARK_GAME", KM_GAME_DATA_DIR);
    g_player = player;
    g_releases.clear();
    CNullInput::SetFramePlayer(&Play);
    const tagProgramRun run = RunStartUpInProcess(userFolder, commandLine, menus);
    CNullInput::SetFramePlayer(nullptr);
    g_player = nullptr;
    return run;
}
}  // namespace journey
