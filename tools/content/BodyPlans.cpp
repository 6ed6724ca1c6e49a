/*
 * Turns a handful of sizes into model and animation text for animals, a hunter, his first-person
 * hands, and items. Each builder fills a CModelText with bones, shapes and nodes and returns its
 * text; the animation builders return a map from animation name to a separate text, filled through
 * Animation and a pose callback. Model and animations meet only in the bone names and in the
 * proportions, so a bone renamed in one must be renamed in the other, and both need the same
 * tagPlanSize. Left is -x, up is +y and forward is +z throughout. Fish and some items put their
 * keys in the model text itself.
 */
#include "tools/content/BodyPlans.h"
#include <cmath>
#include <functional>
#include "tools/content/ModelText.h"

namespace {
const float kPi = 3.14159265358979f;

struct tagColour {
    int c[3];
};
// Multiplies three channels by k and clamps each to 0..255, so a factor above 1 saturates instead
// of wrapping. A channel of 200 at k 0.7 gives 140. The pointer must reach three ints.
tagColour Shade(const int* base, float k) {
    tagColour o;
    for (int i = 0; i < 3; ++i) {
        // lround takes halves away from zero: 255 at 0.5 is 127.5 and becomes 128, where a plain
        // cast would give 127.
        const int v = static_cast<int>(std::lround(base[i] * k));
        o.c[i] = v < 0 ? 0 : (v > 255 ? 255 : v);
    }
    return o;
}
tagColour Rgb(int r, int g, int b) { return tagColour{{r, g, b}}; }

// Fills a scratch vector. The builders reuse the same few arrays for many shapes, so each fill has
// to stand before the call that reads it, and moving one of the pair alone gives a shape the
// previous values.
void P(float* v, float x, float y, float z) { v[0] = x; v[1] = y; v[2] = z; }

// One animation: keys every `step` frames from a pose function of the phase 0..1.
using Emit = std::function<void(const std::string& bone, float rx, float ry, float rz, const float* move)>;
// Writes keys at 0, step, 2 * step and so on, with the last one pulled onto frames - 1. For 32
// frames and step 2 that is 0, 2, ... 30, 31. The step must be positive, or the last frame is
// never reached. The pose runs entirely inside this call, so it may refer to the caller's locals.
std::string Animation(int frames, float rate, int step, const std::function<void(float phase, int frame, const Emit&)>& pose) {
    CModelText t("SKL");
    t.Frames(frames, rate);
    for (int f = 0;; f += step) {
        // Clamping keeps the end pose exact when the step doesn't divide the length: 40 frames at
        // step 4 would stop at 36, but 40 is cut to 39 and keyed as well.
        if (f > frames - 1) f = frames - 1;
        // Dividing by frames - 1 makes the last key phase exactly 1, which is what lets a cyclic
        // pose end where it began. A single frame gets phase 0 rather than a division by zero.
        const float phase = frames > 1 ? static_cast<float>(f) / (frames - 1) : 0.0f;
        pose(phase, f, [&](const std::string& bone, float rx, float ry, float rz, const float* move) { t.Key(bone, f, rx, ry, rz, move); });
        if (f == frames - 1) break;
    }
    return t.Text();
}

// One full sine per unit of phase, with the offset as a fraction of the cycle: 0.25 makes it a
// cosine and 0.5 flips the sign. Phases 0 and 1 agree, so loops close; a multiplied phase keeps
// this only for whole factors.
float Wave(float phase, float offset) { return std::sin(2 * kPi * (phase + offset)); }

// ---------------------------------------------------------------- quadruped

struct tagQuad {
    // Proportions shared by the four-legged model and its animations. For a height of 10, legH is
    // 5.5, bodyRy 2, yb 7.5 and headY 12.5, so the head rises above the nominal height. The
    // underside of the body, yb - bodyRy, equals legH.
    float L, H, W, legH, bodyRy, yb, headY, headZ, tail;
    explicit tagQuad(const tagPlanSize& s) {
        L = s.length;
        H = s.height;
        // Zero or less means not given, and the width falls back to 0.3 of the length. Length and
        // height have no such fallback, so they must be set by the caller.
        W = s.width > 0 ? s.width : 0.3f * L;
        legH = 0.55f * H;
        bodyRy = 0.2f * H;
        yb = legH + bodyRy;
        headY = yb + bodyRy + 0.3f * H;
        headZ = 0.6f * L;
        // The same rule as for the width: without a tail length, 0.08 of the body length is used.
        tail = s.tail > 0 ? s.tail : 0.08f * L;
    }
};

// The order carries meaning: an even index is left, an index below 2 is front. The position
// formulas, the choice of parent bone and the gait phase arrays all index by it, so reordering
// needs all of them changed.
const char* kLegs[4] = {"LFront", "RFront", "LBack", "RBack"};
}  // namespace

// Bones come first, then shapes, nodes and cameras. Bone positions are in the same model space as
// the shapes, not relative to the parent: Hips repeats the height yb already given to Root. Front
// legs hang from Chest and back legs from Hips, so they follow those parts.
std::string CBodyPlans::Quadruped(const tagPlanSize& s) {
    const tagQuad q(s);
    CModelText t;
    t.Comment("four-legged animal, generated");
    t.Bone("Root", "", 0, q.yb, 0);
    t.Bone("Hips", "Root", 0, q.yb, -0.3f * q.L);
    t.Bone("Belly", "Root", 0, q.yb - 0.4f * q.bodyRy, 0);
    t.Bone("Chest", "Root", 0, q.yb, 0.3f * q.L);
    t.Bone("Neck", "Chest", 0, q.yb + 0.5f * q.bodyRy, 0.42f * q.L);
    t.Bone("Head", "Neck", 0, q.headY, q.headZ);
    t.Bone("Ears", "Head", 0, q.headY + 0.08f * q.H, q.headZ);
    t.Bone("Horns", "Head", 0, q.headY + 0.1f * q.H, q.headZ + 0.02f * q.L);
    t.Bone("Tail", "Hips", 0, q.yb + 0.5f * q.bodyRy, -0.5f * q.L);
    for (int i = 0; i < 4; ++i) {
        const float x = (i % 2 == 0 ? -0.3f : 0.3f) * q.W;
        const float z = (i < 2 ? 0.34f : -0.34f) * q.L;
        const std::string leg = std::string(kLegs[i]) + "Leg", foot = std::string(kLegs[i]) + "Foot";
        // The leg joint lies inside the body and the foot joint halfway up the leg. At height 10
        // they are at 6.5 and 2.75. The foot bone therefore works as the knee and carries
        // everything below it.
        t.Bone(leg, i < 2 ? "Chest" : "Hips", x, q.legH + 0.5f * q.bodyRy, z);
        t.Bone(foot, leg, x, 0.5f * q.legH, z);
    }
    const tagColour body = Shade(s.colour, 1.0f), dark = Shade(s.colour, 0.7f), head = Shade(s.colour, 0.9f);
    const tagColour bone = Rgb(205, 190, 160);
    float c[3], r[3], a[3], b[3];
    // The trunk is three ellipsoids on separate bones, overlapped so that bending opens no gap.
    // Along the length they cover -0.52 to -0.04, -0.2 to 0.2 and 0.04 to 0.5 of L, which leaves
    // 0.16 L shared at each join.
    P(c, 0, q.yb + 0.05f * q.bodyRy, -0.28f * q.L); P(r, 0.5f * q.W, 1.05f * q.bodyRy, 0.24f * q.L);
    t.Ellipsoid("Hindquarters", "Hips", c, r, body.c);
    P(c, 0, q.yb - 0.1f * q.bodyRy, 0); P(r, 0.48f * q.W, q.bodyRy, 0.2f * q.L);
    t.Ellipsoid("Abdomen", "Belly", c, r, body.c);
    P(c, 0, q.yb + 0.1f * q.bodyRy, 0.27f * q.L); P(r, 0.52f * q.W, 1.15f * q.bodyRy, 0.23f * q.L);
    t.Ellipsoid("Lungs", "Chest", c, r, body.c);
    P(a, 0, q.yb + 0.4f * q.bodyRy, 0.4f * q.L); P(b, 0, q.headY - 0.02f * q.H, q.headZ);
    t.Cylinder("Neck", "Neck", a, b, 0.09f * q.H, 0.06f * q.H, body.c);
    P(c, 0, q.headY - 0.02f * q.H, q.headZ + 0.08f * q.L); P(r, 0.055f * q.L, 0.09f * q.H, 0.12f * q.L);
    t.Ellipsoid("Head", "Head", c, r, head.c);
    // Stepping by 2 visits just -1 and 1, the left and right sides, and the value doubles as the
    // mirror factor for x.
    for (int side = -1; side <= 1; side += 2) {
        P(c, side * 0.07f * q.L, q.headY + 0.08f * q.H, q.headZ); P(r, 0.03f * q.L, 0.05f * q.H, 0.015f * q.L);
        t.Ellipsoid("Ears", "Ears", c, r, dark.c, "segments 6");
    }
    // Antlers take precedence: when both flags are set, the horns branch is skipped.
    if (s.antlers) {
        for (int side = -1; side <= 1; side += 2) {
            float mn[3], mx[3];
            // Centre of one flat antler plate. Its half width is 0.12 L, so each plate spans 0.04
            // L to 0.28 L from the middle and the two don't touch. A thin beam joins the head to
            // this centre.
            const float cx = side * 0.16f * q.L, cy = q.headY + 0.15f * q.H, cz = q.headZ + 0.02f * q.L;
            P(mn, cx - 0.12f * q.L, cy - 0.015f * q.H, cz - 0.07f * q.L);
            P(mx, cx + 0.12f * q.L, cy + 0.015f * q.H, cz + 0.07f * q.L);
            t.Box("Horns", "Horns", mn, mx, bone.c);
            P(a, side * 0.03f * q.L, q.headY + 0.07f * q.H, q.headZ); P(b, cx, cy, cz);
            t.Cylinder("Horns", "Horns", a, b, 0.012f * q.L, 0.01f * q.L, bone.c, "sides 5");
            P(c, cx, cy, cz);
            // Both sides write a node with this same name, one at the centre of each plate. The
            // size of 0.14 L is slightly more than the plate's half width.
            t.Node("@exclude", "Horns", c, nullptr, nullptr, 0.14f * q.L);
        }
    } else if (s.horns) {
        for (int side = -1; side <= 1; side += 2) {
            P(a, side * 0.03f * q.L, q.headY + 0.07f * q.H, q.headZ); P(b, side * 0.09f * q.L, q.headY + 0.2f * q.H, q.headZ - 0.06f * q.L);
            t.Cylinder("Horns", "Horns", a, b, 0.015f * q.L, 0.003f * q.L, bone.c, "sides 5");
        }
    }
    // The centre is half a tail behind -0.5 L, so the ellipsoid starts at the rump and ends one
    // tail length further back, at -0.58 L with the fallback length.
    P(c, 0, q.yb + 0.3f * q.bodyRy, -0.5f * q.L - 0.5f * q.tail); P(r, 0.03f * q.L, 0.04f * q.H, 0.5f * q.tail);
    t.Ellipsoid("Tail", "Tail", c, r, dark.c, "segments 6");
    for (int i = 0; i < 4; ++i) {
        // These positions repeat the formulas of the leg bones above. Change both loops together,
        // or the legs will turn about points outside their own meshes.
        const float x = (i % 2 == 0 ? -0.3f : 0.3f) * q.W;
        const float z = (i < 2 ? 0.34f : -0.34f) * q.L;
        const std::string leg = std::string(kLegs[i]) + "Leg", foot = std::string(kLegs[i]) + "Foot";
        // The upper cylinder starts a little above its joint, hidden in the body, and meets the
        // lower one at half the leg height, exactly where the foot bone sits, so the knee stays
        // closed when it bends.
        P(a, x, q.legH + 0.6f * q.bodyRy, z); P(b, x, 0.5f * q.legH, z);
        t.Cylinder(leg, leg, a, b, 0.06f * q.H, 0.04f * q.H, body.c, "sides 6");
        P(a, x, 0.5f * q.legH, z); P(b, x, 0.04f * q.H, z);
        t.Cylinder(foot, foot, a, b, 0.035f * q.H, 0.028f * q.H, dark.c, "sides 6");
        float mn[3], mx[3];
        // The hoof rests on the ground at y 0 and its top, at 0.05 H, overlaps the shin, which
        // ends at 0.04 H. It reaches further forward than back.
        P(mn, x - 0.035f * q.H, 0, z - 0.04f * q.H); P(mx, x + 0.035f * q.H, 0.05f * q.H, z + 0.05f * q.H);
        t.Box(foot, foot, mn, mx, Rgb(40, 35, 30).c);
    }
    const float fwd[3] = {0, -0.3f, 1}, back[3] = {0, 0, -1};
    // This is the tip of the nose: the head ellipsoid is centred 0.08 L ahead of headZ and extends
    // another 0.12 L. The direction points forward and slightly down and isn't of unit length.
    P(c, 0, q.headY - 0.05f * q.H, q.headZ + 0.2f * q.L);
    t.Node("@breath", "Head", c, fwd);
    P(c, 0, q.yb, -0.5f * q.L);
    t.Node("@ass", "Hips", c, back);
    P(c, 0, q.headY, q.headZ + 0.08f * q.L);
    t.Node("blood_head", "Head", c);
    P(c, 0, q.yb - q.bodyRy, 0.3f * q.L);
    t.Node("blood_front", "Chest", c);
    P(c, 0, q.yb, 0);
    t.Node("@interface", "", c);
    if (s.rider) {
        // A rider's feet go here; his seated pose brings his hips down onto the back.
        const float ahead[3] = {0, 0, 1}, upward[3] = {0, 1, 0};
        // At height 10 this is 6.3, below the body centre at 7.5, because it marks the feet and
        // not the hips. An up vector goes with the forward one to fix the rider's full
        // orientation.
        P(c, 0, q.legH + 0.4f * q.bodyRy, 0);
        t.Node("@Hunter", "Root", c, ahead, upward);
    }
    // Cameras stand on an arc in front, at -0.6, -0.1, 0.4 radians and onward, 3.2 lengths from
    // the middle. A count of zero writes none, and names start at Camera1.
    for (int i = 0; i < s.cameras; ++i) {
        const float ang = -0.6f + i * 0.5f;
        const float dist = 3.2f * q.L;
        float p[3], d[3];
        P(p, std::sin(ang) * dist, q.yb + 0.3f * q.H, std::cos(ang) * dist);
        // Target minus position, where the target is the body centre at (0, yb, 0). The camera
        // stands 0.3 H above that, so it looks slightly down. The vector isn't normalised.
        P(d, -p[0], q.yb - p[1], -p[2]);
        t.Camera("Camera" + std::to_string(i + 1), p, d, 30);
    }
    return t.Text();
}

// All poses are rotations in degrees about the bones made by Quadruped; offsets on Root are in
// model units. Positive rx tips an upright part forward and swings a hanging leg back, so negative
// leg angles reach forward.
std::map<std::string, std::string> CBodyPlans::QuadrupedAnimations(const tagPlanSize& s) {
    const tagQuad q(s);
    std::map<std::string, std::string> out;
    // Leg phases of the gaits: left front, right front, left back, right back.
    auto gait = [&](int frames, float swing, float knee, const float phases[4], float bob, float nod) {
        // The phases parameter is really a pointer, and the capture copies just that pointer. The
        // array has to outlive the Animation call, which it does here as a local of the enclosing
        // function.
        return Animation(frames, 30, 2, [=](float p, int, const Emit& e) {
            for (int i = 0; i < 4; ++i) {
                const float w = Wave(p, phases[i]);
                e(std::string(kLegs[i]) + "Leg", -swing * w, 0, 0, nullptr);
                // The knee follows the leg wave a quarter cycle ahead, clipped at zero, so it
                // bends only while the leg travels forward and is straight on the push. For the
                // left back leg in the walk, phase 0 gives leg 0 and foot -25; phase 0.25 gives
                // leg -18 and foot 0. Hind legs fold the opposite way, hence the sign.
                e(std::string(kLegs[i]) + "Foot", knee * std::max(0.0f, Wave(p, phases[i] + 0.25f)) * (i < 2 ? 1.0f : -1.0f), 0, 0, nullptr);
            }
            // The absolute value lifts the body twice per cycle and never drops it below its
            // resting height, which would push the hooves into the ground.
            const float mv[3] = {0, bob * std::fabs(Wave(p, 0)), 0};
            e("Root", 0, 0, 0, mv);
            e("Neck", nod * Wave(p, 0.1f), 0, 0, nullptr);
            e("Tail", 8 * Wave(p, 0.3f), 0, 0, nullptr);
        });
    };
    // In the walk the legs follow each other a quarter cycle apart. In the trot diagonal pairs
    // share a phase: left front with right back. In the run the two back legs move almost together
    // and the front pair about half a cycle later.
    const float walk[4] = {0.25f, 0.75f, 0.0f, 0.5f}, trot[4] = {0.0f, 0.5f, 0.5f, 0.0f}, run[4] = {0.45f, 0.55f, 0.0f, 0.1f};
    // A mount's hoof frames reach 32 in the walk and 24 in the trot.
    out["Walk"] = gait(s.rider ? 40 : 32, 18, 25, walk, 0.02f * q.H, 3);
    // Frames count from 0, so the ordinary 32-frame walk ends at 31 and the 20-frame trot at 19,
    // short of those hoof frames. The longer rider cycles end at 39 and 29 and contain them.
    out["Trot"] = gait(s.rider ? 30 : 20, 26, 35, trot, 0.04f * q.H, 4);
    out["Run"] = gait(16, 38, 50, run, 0.07f * q.H, 6);
    out["Stop"] = Animation(40, 30, 4, [](float p, int, const Emit& e) {
        e("Neck", 2 * Wave(p, 0), 3 * Wave(p, 0.2f), 0, nullptr);
        e("Ears", 0, 6 * Wave(p, 0.1f), 0, nullptr);
        e("Tail", 6 * Wave(p, 0.4f), 0, 0, nullptr);
    });
    out["Rest"] = Animation(40, 30, 4, [=](float p, int, const Emit& e) {
        // Lowering by 0.85 of the leg height brings the belly near the ground: at height 10 the
        // underside ends at about 0.8. The legs must fold in the same pose, or they would go
        // through the ground.
        const float mv[3] = {0, -0.85f * q.legH, 0};
        e("Root", 0, 0, 0, mv);
        for (int i = 0; i < 4; ++i) {
            e(std::string(kLegs[i]) + "Leg", i < 2 ? -75.0f : 75.0f, 0, 0, nullptr);
            e(std::string(kLegs[i]) + "Foot", i < 2 ? 140.0f : -140.0f, 0, 0, nullptr);
        }
        e("Neck", -10 + 2 * Wave(p, 0), 0, 0, nullptr);
    });
    // Shared by eating and drinking: depth is the mean neck angle and spread moves the front legs
    // forward and, mirrored, sideways. With spread 0 the front legs are still keyed, at zero.
    auto graze = [=](float depth, float spread) {
        return Animation(40, 30, 4, [=](float p, int, const Emit& e) {
            e("Neck", depth + 3 * Wave(p, 0), 0, 0, nullptr);
            // The head nods three times per neck cycle. The factor is whole, so the loop still
            // closes at phase 1.
            e("Head", 15 + 4 * Wave(p * 3, 0), 0, 0, nullptr);
            e("LFrontLeg", -spread, 0, spread * 0.5f, nullptr);
            e("RFrontLeg", -spread, 0, -spread * 0.5f, nullptr);
        });
    };
    out["Eat"] = graze(70, 0);
    out["Drink"] = graze(75, 12);
    out["Attack"] = Animation(20, 30, 2, [=](float p, int, const Emit& e) {
        // Half a sine goes 0, 1, 0, so the lunge starts and ends in the rest pose and is at its
        // furthest, 0.15 L forward, in the middle. The other one-off moves use the same curve.
        const float lunge = std::sin(kPi * p);
        const float mv[3] = {0, 0, 0.15f * q.L * lunge};
        e("Root", 8 * lunge, 0, 0, mv);
        e("Neck", 30 * lunge, 0, 0, nullptr);
        e("Head", 20 * lunge, 0, 0, nullptr);
        e("LBackLeg", 20 * lunge, 0, 0, nullptr);
        e("RBackLeg", 20 * lunge, 0, 0, nullptr);
    });
    out["Fight"] = Animation(30, 30, 2, [=](float p, int, const Emit& e) {
        const float up = std::sin(kPi * p);
        const float mv[3] = {0, 0.2f * q.H * up, 0};
        e("Root", -30 * up, 0, 0, mv);
        // The two front legs get different angles so that they don't move as one while the animal
        // rears.
        e("LFrontLeg", -60 * up, 0, 0, nullptr);
        e("RFrontLeg", -50 * up, 0, 0, nullptr);
        e("LFrontFoot", 70 * up, 0, 0, nullptr);
        e("RFrontFoot", 60 * up, 0, 0, nullptr);
        e("Neck", -20 * up, 0, 0, nullptr);
    });
    out["Swim"] = Animation(30, 30, 2, [=](float p, int, const Emit& e) {
        const float mv[3] = {0, -0.5f * q.legH, 0};
        e("Root", 0, 0, 0, mv);
        // The walk's leg order is reused with a wider swing of 30 degrees instead of 18; the knees
        // aren't keyed. The body sits half a leg height lower for the whole loop.
        for (int i = 0; i < 4; ++i) e(std::string(kLegs[i]) + "Leg", -30 * Wave(p, walk[i]), 0, 0, nullptr);
        e("Neck", -25, 0, 0, nullptr);
    });
    // Copies finished text, so Run has to be filled before this line; operator[] on a missing name
    // would insert an empty string without complaint.
    out["Fly"] = out["Run"];
    out["Dive"] = Animation(20, 30, 2, [=](float p, int, const Emit& e) {
        // Grows with the phase and doesn't return: the last frame is the deepest and steepest, so
        // this isn't a loop.
        const float mv[3] = {0, -0.6f * q.H * p, 0};
        e("Root", 25 * p, 0, 0, mv);
        e("Neck", 20 * p, 0, 0, nullptr);
    });
    // The sign of side picks the direction of the roll and of the sideways shift; slide is the
    // forward travel in body lengths.
    auto die = [=](float side, float slide) {
        return Animation(30, 30, 2, [=](float p, int, const Emit& e) {
            // The fall is complete at a phase of about 0.71 and the pose then holds. Squaring
            // makes it speed up like a real fall: at phase 0.5, k is 0.7, fall is 0.49 and the
            // roll is about 44 of its 90 degrees.
            const float k = std::min(1.0f, p * 1.4f);
            const float fall = k * k;
            // The body centre ends at half the width above the ground, the right height for a body
            // lying on its side. The slide follows the phase instead of the fall, so it goes on to
            // the last frame after the body is down.
            const float mv[3] = {side * 0.3f * q.W * fall, -(q.yb - 0.5f * q.W) * fall, slide * q.L * p};
            e("Root", 0, 0, side * 90 * fall, mv);
            for (int i = 0; i < 4; ++i) e(std::string(kLegs[i]) + "Leg", (i < 2 ? -20.0f : 20.0f) * fall, 0, 0, nullptr);
            e("Neck", 30 * fall, 0, side * 20 * fall, nullptr);
            e("Head", 10 * fall, 0, 0, nullptr);
        });
    };
    out["Die"] = die(1, 0);
    out["DieLeft"] = die(-1, 0);
    out["DieSlideLeft"] = die(-1, 0.15f);
    out["DieSlideRight"] = die(1, 0.15f);
    out["Look"] = Animation(30, 30, 3, [](float p, int, const Emit& e) {
        // Head is a child of Neck, so the turns add up: 35 and 15 make 50 degrees at the middle
        // frame, always to the same side, then back.
        e("Neck", -5, 35 * std::sin(kPi * p), 0, nullptr);
        e("Head", 0, 15 * std::sin(kPi * p), 0, nullptr);
        e("Ears", -10, 0, 0, nullptr);
    });
    return out;
}

// ---------------------------------------------------------------- bird

std::string CBodyPlans::Bird(const tagPlanSize& s) {
    // Only length and height shape the bird; width, tail and the flags aren't read. The body
    // centre lies at 0.45 of the height, and a chain of four neck bones carries the head from
    // there.
    const float L = s.length, H = s.height;
    const float yb = 0.45f * H;
    CModelText t;
    t.Comment("bird, generated");
    t.Bone("Root", "", 0, yb, 0);
    t.Bone("Body", "Root", 0, yb, 0);
    t.Bone("Neck", "Body", 0, yb + 0.1f * H, 0.3f * L);
    t.Bone("Neck1", "Neck", 0, yb + 0.2f * H, 0.35f * L);
    t.Bone("Neck2", "Neck1", 0, yb + 0.3f * H, 0.38f * L);
    t.Bone("Neck3", "Neck2", 0, yb + 0.4f * H, 0.4f * L);
    t.Bone("Head", "Neck3", 0, yb + 0.5f * H, 0.42f * L);
    t.Bone("Tail", "Body", 0, yb, -0.4f * L);
    t.Bone("LWing", "Body", -0.15f * L, yb + 0.1f * H, 0.05f * L);
    t.Bone("RWing", "Body", 0.15f * L, yb + 0.1f * H, 0.05f * L);
    t.Bone("LLeg", "Body", -0.08f * L, yb - 0.15f * H, 0);
    t.Bone("RLeg", "Body", 0.08f * L, yb - 0.15f * H, 0);
    const tagColour body = Shade(s.colour, 1.0f), dark = Shade(s.colour, 0.6f);
    float c[3], r[3], a[3], b[3], mn[3], mx[3];
    P(c, 0, yb, 0); P(r, 0.17f * L, 0.2f * H, 0.4f * L);
    t.Ellipsoid("Body", "Body", c, r, body.c);
    const char* neck[4] = {"Neck", "Neck1", "Neck2", "Neck3"};
    for (int i = 0; i < 4; ++i) {
        // Each segment climbs 0.1 H, starting near its own bone and ending close to the start of
        // the next. The fourth goes from 0.4 to 0.5 H above the body centre and ends inside the
        // head.
        P(a, 0, yb + (0.1f + 0.1f * i) * H, (0.3f + 0.04f * i) * L);
        P(b, 0, yb + (0.2f + 0.1f * i) * H, (0.34f + 0.03f * i) * L);
        t.Cylinder(neck[i], neck[i], a, b, 0.05f * L, 0.045f * L, body.c, "sides 6");
    }
    P(c, 0, yb + 0.52f * H, 0.45f * L); P(r, 0.07f * L, 0.09f * H, 0.1f * L);
    t.Ellipsoid("Head", "Head", c, r, dark.c, "segments 8");
    P(a, 0, yb + 0.5f * H, 0.52f * L); P(b, 0, yb + 0.48f * H, 0.66f * L);
    t.Cylinder("Head", "Head", a, b, 0.025f * L, 0.01f * L, Rgb(220, 170, 40).c, "sides 5");
    for (int side = -1; side <= 1; side += 2) {
        // The corners are written out for each side because multiplying by side would swap the
        // smaller and larger x on the left. The wing starts at 0.12 L, inside the body's half
        // width of 0.17 L, so its root stays covered while it flaps.
        P(mn, side < 0 ? -0.7f * L : 0.12f * L, yb + 0.08f * H, -0.15f * L);
        P(mx, side < 0 ? -0.12f * L : 0.7f * L, yb + 0.12f * H, 0.2f * L);
        t.Box(side < 0 ? "LWing" : "RWing", side < 0 ? "LWing" : "RWing", mn, mx, dark.c);
        P(a, side * 0.08f * L, yb - 0.15f * H, 0); P(b, side * 0.08f * L, 0.02f * H, 0);
        t.Cylinder(side < 0 ? "LLeg" : "RLeg", side < 0 ? "LLeg" : "RLeg", a, b, 0.015f * L, 0.012f * L, Rgb(200, 120, 40).c, "sides 4");
    }
    P(mn, -0.12f * L, yb - 0.02f * H, -0.6f * L); P(mx, 0.12f * L, yb + 0.03f * H, -0.35f * L);
    t.Box("Tail", "Tail", mn, mx, dark.c);
    P(c, 0, 0.02f * H, 0);
    t.Node("@die", "", c);
    P(c, 0, 0.05f * H, 0.05f * L);
    t.Node("@fish", "Body", c);
    P(c, 0, yb, 0);
    t.Node("@interface", "", c);
    return t.Text();
}

// Keeps the same kinds of names as the four-legged set, several of them as copies of one motion.
// The size is used just for the height offsets.
std::map<std::string, std::string> CBodyPlans::BirdAnimations(const tagPlanSize& s) {
    std::map<std::string, std::string> out;
    const float H = s.height;
    // The wings are mirror images, so they need opposite signs to beat together; equal signs would
    // tilt them like a plank. The same helper makes the gliding tremble with 4 degrees in place of
    // 45.
    auto flap = [](float amp, int frames) {
        return Animation(frames, 30, 2, [=](float p, int, const Emit& e) {
            e("LWing", 0, 0, amp * Wave(p, 0), nullptr);
            e("RWing", 0, 0, -amp * Wave(p, 0), nullptr);
            e("LLeg", 60, 0, 0, nullptr);
            e("RLeg", 60, 0, 0, nullptr);
        });
    };
    out["Fly"] = flap(45, 16);
    out["Glide"] = flap(4, 30);
    // The eagle takes its catch at frame 55 of the swoop.
    out["Attack"] = Animation(80, 30, 2, [](float p, int, const Emit& e) {
        // Of 80 frames, number 55 is at phase 55 / 79, about 0.7, where the wings stand near 49
        // degrees and the legs near -28. Changing the length moves the catch to another part of
        // the pose.
        e("LWing", 0, 0, 60 * std::sin(kPi * p), nullptr);
        e("RWing", 0, 0, -60 * std::sin(kPi * p), nullptr);
        e("LLeg", -40 * p, 0, 0, nullptr);
        e("RLeg", -40 * p, 0, 0, nullptr);
    });
    out["Hit"] = Animation(12, 30, 2, [](float p, int, const Emit& e) { e("Root", 40 * p, 0, 30 * p, nullptr); });
    out["Fall"] = Animation(20, 30, 2, [](float p, int, const Emit& e) {
        e("Root", 60 * p, 0, 90 * p, nullptr);
        // Two flutters over the fall, with the right wing out of step so that it looks limp.
        // Doubling the phase still brings both wings to the same angle at the end as at the start.
        e("LWing", 0, 0, 30 * Wave(p * 2, 0), nullptr);
        e("RWing", 0, 0, -30 * Wave(p * 2, 0.3f), nullptr);
    });
    // A held pose: the phase is unused and every key is the same. The roll of 90 degrees matches
    // the end of Fall, and the body centre sinks from 0.45 H to 0.15 H.
    out["Ground"] = Animation(10, 30, 3, [=](float, int, const Emit& e) {
        const float mv[3] = {0, -0.3f * H, 0};
        e("Root", 0, 0, 90, mv);
        e("Neck", 40, 0, 0, nullptr);
    });
    out["Walk"] = Animation(20, 30, 2, [](float p, int, const Emit& e) {
        e("LLeg", -25 * Wave(p, 0), 0, 0, nullptr);
        e("RLeg", -25 * Wave(p, 0.5f), 0, 0, nullptr);
        e("Body", 0, 0, 5 * Wave(p, 0), nullptr);
        e("Neck", 8 * Wave(p, 0.25f), 0, 0, nullptr);
    });
    // These two reuse the walk, so they must follow it.
    out["Run"] = out["Walk"];
    out["Trot"] = out["Walk"];
    out["Stop"] = Animation(30, 30, 3, [](float p, int, const Emit& e) { e("Neck1", 3 * Wave(p, 0), 10 * Wave(p, 0.2f), 0, nullptr); });
    out["Rest"] = out["Stop"];
    out["Eat"] = Animation(30, 30, 3, [](float p, int, const Emit& e) {
        // Neck1 hangs from Neck, so its fixed 30 degrees add to the 40 of the base and the upper
        // neck bends about 70 in total.
        e("Neck", 40 + 5 * Wave(p, 0), 0, 0, nullptr);
        e("Neck1", 30, 0, 0, nullptr);
    });
    out["Drink"] = out["Eat"];
    out["Swim"] = Animation(20, 30, 2, [=](float p, int, const Emit& e) {
        const float mv[3] = {0, -0.3f * H, 0};
        e("Root", 0, 0, 0, mv);
        e("LLeg", -40 * Wave(p, 0), 0, 0, nullptr);
        e("RLeg", -40 * Wave(p, 0.5f), 0, 0, nullptr);
    });
    out["Dive"] = Animation(20, 30, 2, [=](float p, int, const Emit& e) {
        const float mv[3] = {0, -0.5f * H * p, 0};
        e("Root", 70 * p, 0, 0, mv);
    });
    // These copies likewise need Attack and Fall to be filled already.
    out["Fight"] = out["Attack"];
    out["Die"] = out["Fall"];
    return out;
}

// ---------------------------------------------------------------- fish

std::string CBodyPlans::Fish(const tagPlanSize& s) {
    // The fish is centred on the origin, not set on the ground, and its head points along +z. Its
    // swim keys go into this same text after the shapes.
    const float L = s.length, H = s.height;
    CModelText t;
    t.Comment("fish, generated; its own animation \"swim\"");
    t.Bone("Root", "", 0, 0, 0);
    t.Bone("Head", "Root", 0, 0, 0.3f * L);
    t.Bone("Body", "Root", 0, 0, 0);
    t.Bone("Tail", "Body", 0, 0, -0.3f * L);
    const tagColour body = Shade(s.colour, 1.0f), fin = Shade(s.colour, 0.7f);
    float c[3], r[3], mn[3], mx[3];
    P(c, 0, 0, 0.05f * L); P(r, 0.12f * L, 0.5f * H, 0.35f * L);
    t.Ellipsoid("Body", "Body", c, r, body.c);
    P(c, 0, 0, 0.35f * L); P(r, 0.1f * L, 0.4f * H, 0.12f * L);
    t.Ellipsoid("Head", "Head", c, r, body.c, "segments 8");
    P(mn, -0.01f * L, -0.5f * H, -0.55f * L); P(mx, 0.01f * L, 0.5f * H, -0.3f * L);
    t.Box("Tail", "Tail", mn, mx, fin.c);
    P(c, 0, 0, 0);
    t.Node("@interface", "", c);
    t.Frames(20, 15);
    // Even frames run to 18, so the final frame, 19, is keyed separately below. The sine is
    // divided by 19 to fit that end, and the explicit zeros there match frame 0 and close the
    // loop. The head swings a fifth as far as the tail, the opposite way.
    for (int f = 0; f < 20; f += 2) {
        const float w = std::sin(2 * kPi * f / 19.0f);
        t.Key("Tail", f, 0, 30 * w, 0);
        t.Key("Head", f, 0, -6 * w, 0);
    }
    t.Key("Tail", 19, 0, 0, 0);
    t.Key("Head", 19, 0, 0, 0);
    t.Range("swim", 0, 19);
    return t.Text();
}

// ---------------------------------------------------------------- hunter

namespace {
// Body measures as fractions of one height, used for widths and depths too, so the hunter scales
// evenly. A height of zero or less becomes 18; model and animations share this rule and stay in
// proportion.
struct tagBiped {
    float H;
    explicit tagBiped(const tagPlanSize& s) : H(s.height > 0 ? s.height : 18) {}
    float Y(float k) const { return k * H; }
};
}  // namespace

// Pelvis is the root, with the spine, arms and head above and the legs below. Spine1 has no shape
// of its own, but it is the joint that bends the whole upper body.
std::string CBodyPlans::HunterBody(const tagPlanSize& s) {
    const tagBiped b(s);
    CModelText t;
    t.Comment("hunter body, generated");
    t.Bone("Pelvis", "", 0, b.Y(0.53f), 0);
    t.Bone("Spine1", "Pelvis", 0, b.Y(0.58f), 0);
    t.Bone("Spine2", "Spine1", 0, b.Y(0.66f), 0);
    t.Bone("Spine3", "Spine2", 0, b.Y(0.74f), 0);
    t.Bone("Neck", "Spine3", 0, b.Y(0.84f), 0);
    t.Bone("Head", "Neck", 0, b.Y(0.9f), 0);
    for (int side = -1; side <= 1; side += 2) {
        // The trailing space belongs to the bone name, as in "L Hand"; HunterAnimations spells
        // these names out in full and must match.
        const std::string n = side < 0 ? "L " : "R ";
        const std::string up = n + "UpperArm", fore = n + "Forearm", hand = n + "Hand";
        t.Bone(up, "Spine3", side * b.Y(0.12f), b.Y(0.81f), 0);
        t.Bone(fore, up, side * b.Y(0.13f), b.Y(0.64f), 0);
        t.Bone(hand, fore, side * b.Y(0.13f), b.Y(0.48f), 0.01f * b.H);
        const std::string thigh = n + "Thigh", calf = n + "Calf", foot = n + "Foot";
        t.Bone(thigh, "Pelvis", side * b.Y(0.06f), b.Y(0.51f), 0);
        t.Bone(calf, thigh, side * b.Y(0.06f), b.Y(0.28f), 0);
        t.Bone(foot, calf, side * b.Y(0.06f), b.Y(0.04f), 0);
    }
    const tagColour cloth = Shade(s.colour, 1.0f), dark = Shade(s.colour, 0.6f), skin = Rgb(220, 180, 150);
    // Here e is the second end point of a cylinder, because b already holds the proportions.
    float mn[3], mx[3], c[3], r[3], a[3], e[3];
    P(mn, -b.Y(0.1f), b.Y(0.5f), -b.Y(0.06f)); P(mx, b.Y(0.1f), b.Y(0.6f), b.Y(0.06f));
    t.Box("Pelvis", "Pelvis", mn, mx, dark.c);
    // The torso boxes meet edge to edge at 0.6 and 0.7 of the height, each fixed to its own bone.
    // The chest box goes up to 0.83, where the neck cylinder starts.
    P(mn, -b.Y(0.11f), b.Y(0.6f), -b.Y(0.065f)); P(mx, b.Y(0.11f), b.Y(0.7f), b.Y(0.07f));
    t.Box("Spine2", "Spine2", mn, mx, cloth.c);
    P(mn, -b.Y(0.12f), b.Y(0.7f), -b.Y(0.07f)); P(mx, b.Y(0.12f), b.Y(0.83f), b.Y(0.075f));
    t.Box("Spine3", "Spine3", mn, mx, cloth.c);
    P(c, 0, b.Y(0.93f), 0.005f * b.H); P(r, b.Y(0.055f), b.Y(0.07f), b.Y(0.06f));
    t.Ellipsoid("Head", "Head", c, r, skin.c, "segments 8");
    P(a, 0, b.Y(0.83f), 0); P(e, 0, b.Y(0.88f), 0);
    t.Cylinder("Neck", "Neck", a, e, b.Y(0.03f), b.Y(0.03f), skin.c, "sides 6");
    for (int side = -1; side <= 1; side += 2) {
        const std::string n = side < 0 ? "L " : "R ";
        // Limb ends repeat the joint positions of the bones above, so a turning limb stays
        // attached. Keep both sets of fractions equal.
        P(a, side * b.Y(0.12f), b.Y(0.81f), 0); P(e, side * b.Y(0.13f), b.Y(0.64f), 0);
        t.Cylinder(n + "UpperArm", n + "UpperArm", a, e, b.Y(0.032f), b.Y(0.028f), cloth.c, "sides 6");
        P(a, side * b.Y(0.13f), b.Y(0.64f), 0); P(e, side * b.Y(0.13f), b.Y(0.49f), 0);
        t.Cylinder(n + "Forearm", n + "Forearm", a, e, b.Y(0.027f), b.Y(0.022f), cloth.c, "sides 6");
        P(c, side * b.Y(0.13f), b.Y(0.46f), 0.01f * b.H); P(r, b.Y(0.02f), b.Y(0.03f), b.Y(0.025f));
        t.Ellipsoid(n + "Hand", n + "Hand", c, r, skin.c, "segments 6");
        P(a, side * b.Y(0.06f), b.Y(0.51f), 0); P(e, side * b.Y(0.06f), b.Y(0.28f), 0);
        t.Cylinder(n + "Thigh", n + "Thigh", a, e, b.Y(0.045f), b.Y(0.035f), dark.c, "sides 6");
        P(a, side * b.Y(0.06f), b.Y(0.28f), 0); P(e, side * b.Y(0.06f), b.Y(0.04f), 0);
        t.Cylinder(n + "Calf", n + "Calf", a, e, b.Y(0.034f), b.Y(0.028f), dark.c, "sides 6");
        // The foot reaches 0.03 H behind the ankle and 0.08 H ahead of it, which gives the toe its
        // +z direction. Its top is at the ankle joint.
        P(mn, side * b.Y(0.06f) - b.Y(0.03f), 0, -b.Y(0.03f)); P(mx, side * b.Y(0.06f) + b.Y(0.03f), b.Y(0.04f), b.Y(0.08f));
        t.Box(n + "Foot", n + "Foot", mn, mx, Rgb(50, 40, 30).c);
    }
    const float up[3] = {0, 1, 0}, fwd[3] = {0, 0, 1};
    P(c, b.Y(0.13f), b.Y(0.46f), b.Y(0.02f));
    t.Node("RightHand", "R Hand", c, fwd, up);
    P(c, -b.Y(0.13f), b.Y(0.46f), b.Y(0.02f));
    t.Node("LeftHand", "L Hand", c, fwd, up);
    // The two line points are 0.1 H apart, above and below the left hand's centre at 0.46 H, and
    // move with that hand.
    P(c, -b.Y(0.13f), b.Y(0.52f), b.Y(0.02f));
    t.Node("line_top_mao", "L Hand", c);
    P(c, -b.Y(0.13f), b.Y(0.42f), b.Y(0.02f));
    t.Node("line_bottom_mao", "L Hand", c);
    // Just behind the back of the chest box, which ends at -0.07 H, so something placed here stays
    // clear of the body.
    P(c, 0, b.Y(0.75f), -b.Y(0.08f));
    t.Node("Back", "Spine3", c, fwd, up);
    P(c, 0, b.Y(0.5f), 0);
    t.Node("@interface", "", c);
    return t.Text();
}

std::string CBodyPlans::HunterHands(const tagPlanSize& s) {
    (void)s;
    // First person: the origin is the eye, +z the view.
    CModelText t;
    // Sizes are fixed in model units and ignore the plan, since these arms are seen from the eye
    // and needn't match a body height.
    t.Comment("first-person hands, generated");
    t.Bone("Root", "", 0, 0, 0);
    for (int side = -1; side <= 1; side += 2) {
        const std::string n = side < 0 ? "L " : "R ";
        // The arms start wide and below the eye and come together 4.6 ahead. The arm bones are
        // named as in the full body but hang from Root; there is no spine or pelvis, so a pose
        // that keys those has nothing to move here.
        t.Bone(n + "UpperArm", "Root", side * 2.2f, -2.5f, -0.5f);
        t.Bone(n + "Forearm", n + "UpperArm", side * 1.6f, -3.2f, 2.2f);
        t.Bone(n + "Hand", n + "Forearm", side * 0.7f, -2.4f, 4.6f);
    }
    const int sleeve[3] = {70, 80, 50}, skin[3] = {220, 180, 150};
    float a[3], e[3], c[3], r[3];
    for (int side = -1; side <= 1; side += 2) {
        const std::string n = side < 0 ? "L " : "R ";
        P(a, side * 2.2f, -2.5f, -0.5f); P(e, side * 1.6f, -3.2f, 2.2f);
        t.Cylinder(n + "UpperArm", n + "UpperArm", a, e, 0.5f, 0.45f, sleeve, "sides 6 solid 0");
        P(a, side * 1.6f, -3.2f, 2.2f); P(e, side * 0.7f, -2.4f, 4.6f);
        t.Cylinder(n + "Forearm", n + "Forearm", a, e, 0.42f, 0.35f, sleeve, "sides 6 solid 0");
        P(c, side * 0.65f, -2.35f, 5.0f); P(r, 0.3f, 0.4f, 0.45f);
        t.Ellipsoid(n + "Hand", n + "Hand", c, r, skin, "segments 6 solid 0");
    }
    const float up[3] = {0, 1, 0}, fwd[3] = {0, 0, 1};
    P(c, 0.7f, -2.3f, 5.0f);
    t.Node("RightHand", "R Hand", c, fwd, up);
    P(c, -0.7f, -2.3f, 5.0f);
    t.Node("LeftHand", "L Hand", c, fwd, up);
    P(c, 0.6f, -2.8f, 4.6f);
    t.Node("clip", "R Hand", c, fwd, up);
    P(c, -0.7f, -1.6f, 5.0f);
    t.Node("line_top_mao", "L Hand", c);
    P(c, -0.7f, -3.0f, 5.0f);
    t.Node("line_bottom_mao", "L Hand", c);
    return t.Text();
}

// Angles follow the same signs as for the animals: a negative thigh or arm angle reaches forward.
// Offsets are on Pelvis, the top bone, so they carry the whole figure.
std::map<std::string, std::string> CBodyPlans::HunterAnimations(const tagPlanSize& s) {
    const tagBiped b(s);
    std::map<std::string, std::string> out;
    auto stride = [=](int frames, float swing, float arms, float bob, float lean) {
        return Animation(frames, 30, 2, [=](float p, int, const Emit& e) {
            // Left and right are half a cycle apart. The calf bends only while its thigh moves
            // forward, as in the animal gait. Each arm has the opposite sign to the thigh on its
            // side, so they swing against each other.
            e("L Thigh", -swing * Wave(p, 0), 0, 0, nullptr);
            e("R Thigh", -swing * Wave(p, 0.5f), 0, 0, nullptr);
            e("L Calf", swing * 1.2f * std::max(0.0f, Wave(p, 0.25f)), 0, 0, nullptr);
            e("R Calf", swing * 1.2f * std::max(0.0f, Wave(p, 0.75f)), 0, 0, nullptr);
            e("L UpperArm", arms * Wave(p, 0), 0, 0, nullptr);
            e("R UpperArm", arms * Wave(p, 0.5f), 0, 0, nullptr);
            const float mv[3] = {0, bob * std::fabs(Wave(p, 0)), 0};
            e("Pelvis", 0, 0, 0, mv);
            e("Spine1", lean, 0, 0, nullptr);
        });
    };
    out["Walk"] = stride(30, 22, 15, 0.01f * b.H, 3);
    out["Run"] = stride(18, 40, 35, 0.03f * b.H, 12);
    auto crouch = [=](int frames, float swing) {
        return Animation(frames, 30, 2, [=](float p, int, const Emit& e) {
            // The hips drop 0.18 H, about 3.2 at height 18, to go with the bent legs. With swing 0
            // the thighs stay at -60 and the pose is held, which gives the still crouch.
            const float mv[3] = {0, -0.18f * b.H, 0};
            e("Pelvis", 0, 0, 0, mv);
            e("L Thigh", -60 - swing * Wave(p, 0), 0, 0, nullptr);
            e("R Thigh", -60 - swing * Wave(p, 0.5f), 0, 0, nullptr);
            e("L Calf", 90, 0, 0, nullptr);
            e("R Calf", 90, 0, 0, nullptr);
            e("Spine1", 20, 0, 0, nullptr);
        });
    };
    out["Crouch"] = crouch(30, 15);
    out["CrouchStop"] = crouch(30, 0);
    out["Stop"] = Animation(40, 30, 4, [](float p, int, const Emit& e) {
        e("Spine2", 1.5f * Wave(p, 0), 0, 0, nullptr);
        e("Head", 0, 3 * Wave(p, 0.3f), 0, nullptr);
    });
    out["Turn"] = Animation(20, 30, 2, [](float p, int, const Emit& e) {
        e("L Thigh", -15 * Wave(p, 0), 0, 0, nullptr);
        e("R Thigh", -15 * Wave(p, 0.5f), 0, 0, nullptr);
        e("Pelvis", 0, 10 * Wave(p, 0), 0, nullptr);
    });
    out["Die"] = Animation(30, 30, 2, [=](float p, int, const Emit& e) {
        // The fall ends at two thirds of the time, then holds. The drop and the backward tilt grow
        // with the square and speed up, while the backward shift is even. The hips end at 0.08 H,
        // since they start at 0.53 H.
        const float k = std::min(1.0f, p * 1.5f);
        const float mv[3] = {0, -0.45f * b.H * k * k, -0.3f * b.H * k};
        e("Pelvis", -85 * k * k, 0, 0, mv);
        e("L UpperArm", -60 * k, 0, -20 * k, nullptr);
        e("R UpperArm", -60 * k, 0, 20 * k, nullptr);
    });
    // Upper-body poses for the items (played from "Spine1").
    auto hold = [](float aimRaise, float recoil) {
        return Animation(20, 30, 2, [=](float p, int, const Emit& e) {
            const float kick = recoil * std::sin(kPi * p);
            e("R UpperArm", -70 - kick, 0, 10, nullptr);
            e("R Forearm", -30, 0, 0, nullptr);
            e("L UpperArm", -80 - aimRaise - kick, 0, -25, nullptr);
            e("L Forearm", -10, 0, 0, nullptr);
            e("Spine3", -kick * 0.3f, 0, 0, nullptr);
            e("Head", 10, 0, 0, nullptr);
        });
    };
    out["Aim"] = hold(0, 0);
    out["Shoot"] = hold(0, 12);
    out["Reload"] = Animation(40, 30, 4, [](float p, int, const Emit& e) {
        e("R UpperArm", -40, 0, 10, nullptr);
        e("L UpperArm", -50 - 20 * std::sin(kPi * p), 0, -10, nullptr);
        e("Head", 25, 0, 0, nullptr);
    });
    out["Sit"] = Animation(10, 30, 3, [=](float, int, const Emit& e) {
        // Thighs turned level and calves turned back by the same 90 degrees leave the lower legs
        // hanging straight down. The hips come down 0.25 H, 4.5 at height 18.
        const float mv[3] = {0, -0.25f * b.H, 0};
        e("Pelvis", 0, 0, 0, mv);
        e("L Thigh", -90, 0, 0, nullptr);
        e("R Thigh", -90, 0, 0, nullptr);
        e("L Calf", 90, 0, 0, nullptr);
        e("R Calf", 90, 0, 0, nullptr);
    });
    return out;
}

// The plan isn't read, because the hands model has fixed sizes. Only the two upper arms are keyed;
// forearms and hands follow as their children.
std::map<std::string, std::string> CBodyPlans::HandsAnimations(const tagPlanSize&) {
    std::map<std::string, std::string> out;
    auto arms = [](int frames, float rDown, float lDown, float spread) {
        return Animation(frames, 30, 2, [=](float p, int, const Emit& e) {
            // Arms leave the rest pose, are furthest at the middle and return, so any of these can
            // follow another without a jump. Positive angles lower the arms, which point forward,
            // and negative ones raise them.
            const float k = std::sin(kPi * p);
            e("R UpperArm", rDown * k, 0, 0, nullptr);
            e("L UpperArm", lDown * k, 0, spread * k, nullptr);
        });
    };
    out["ChangeItem"] = arms(20, 40, 40, 0);
    out["Reload"] = arms(40, 10, 30, 10);
    // The crossbow's cocking: long enough for its string and bolt looks at frames 43, 63 and 98.
    out["CrossbowReload"] = arms(120, 20, 35, 15);
    out["Scope"] = arms(10, -5, -5, 0);
    out["Sit"] = arms(10, 5, 5, 0);
    out["Aim"] = arms(20, -8, -10, 0);
    // Keyed on each frame because the kick lasts just two of them: about 4.2 degrees on frame 1,
    // 2.0 on frame 2 and 0 from frame 3. A step of 2 would lose the peak.
    out["Shoot"] = Animation(12, 30, 1, [](float p, int, const Emit& e) {
        // The sine covers the first quarter of the phase and then stays at zero through the min,
        // while the exponential makes the rise sharper than the return.
        const float kick = 8 * std::exp(-6 * p) * std::sin(kPi * std::min(1.0f, p * 4));
        // The backward push is tied to the kick, so both vanish together; a full kick of 8 degrees
        // would give 0.4 units.
        const float mv[3] = {0, 0, -0.4f * kick / 8};
        e("R UpperArm", -kick, 0, 0, mv);
        e("L UpperArm", -kick, 0, 0, mv);
    });
    return out;
}

// ---------------------------------------------------------------- items and scenery

bool CBodyPlans::IsItemKind(const std::string& k) {
    // An exact, case-sensitive list. It has to be kept in step with the branches of Item, which
    // doesn't consult it.
    static const char* kinds[] = {"rifle", "shotgun", "muzzleloader", "bow", "crossbow", "scope", "binoculars", "call", "vehicle", "wheel",
                                  "tripod", "blind", "treestand", "tree", "pine", "bush", "rock", "box", "ramrod", "bolt", "casing", "saddle", "gps"};
    for (const char* x : kinds)
        if (k == x) return true;
    return false;
}

// One branch per family of kinds, each with its own origin: guns at the grip, scenery and stands
// on the ground, a wheel at its axle. A name that no branch knows ends in the last one and becomes
// a box. The length has no fallback.
std::string CBodyPlans::Item(const std::string& kind, const tagPlanSize& s) {
    CModelText t;
    t.Comment(kind + ", generated");
    const tagColour base = Shade(s.colour, 1.0f), dark = Shade(s.colour, 0.5f);
    const tagColour metal = Rgb(70, 72, 78), wood = Rgb(120, 80, 45);
    const float up[3] = {0, 1, 0}, fwd[3] = {0, 0, 1};
    float mn[3], mx[3], a[3], b[3], c[3], r[3];
    const float L = s.length;
    if (kind == "rifle" || kind == "shotgun" || kind == "muzzleloader") {
        // Held at the grip (origin); the barrel points along +z.
        t.Bone("Root", "", 0, 0, 0);
        // Bolt, trigger and lever have bones of their own so that the timeline below can move them
        // against the fixed stock.
        t.Bone("Bolt", "Root", 0.3f, 0.6f, 0.5f);
        t.Bone("Trigger", "Root", 0, -0.4f, 0.6f);
        t.Bone("Lever", "Root", 0, -0.6f, 0.2f);
        // Lengths scale with L and thickness doesn't. The stock covers -0.45 L to 0, the receiver
        // 0 to 0.25 L and the barrel 0.25 to 0.55 L, so the whole gun is exactly L long.
        P(mn, -0.35f, -0.8f, -0.45f * L); P(mx, 0.35f, 0.4f, 0.0f);
        t.Box("Stock", "Root", mn, mx, wood.c);
        P(mn, -0.4f, -0.2f, 0.0f); P(mx, 0.4f, 0.6f, 0.25f * L);
        t.Box("Receiver", "Root", mn, mx, metal.c);
        P(a, 0, 0.3f, 0.25f * L); P(b, 0, 0.3f, 0.55f * L);
        t.Cylinder("Barrel", "Root", a, b, kind == "shotgun" ? 0.35f : 0.22f, kind == "shotgun" ? 0.35f : 0.18f, metal.c, "sides 8");
        P(mn, 0.35f, 0.4f, 0.05f); P(mx, 0.6f, 0.7f, 0.2f * L);
        t.Box("Bolt", "Bolt", mn, mx, metal.c);
        P(mn, -0.05f, -0.7f, 0.5f); P(mx, 0.05f, -0.2f, 0.7f);
        t.Box("Trigger", "Trigger", mn, mx, metal.c, "solid 0");
        P(c, 0, 0.85f, 0.15f * L);
        t.Node("@scope", "Root", c, fwd, up);
        // Slightly past the muzzle at 0.55 L, so the effects don't start inside the barrel. Both
        // nodes below share this point.
        P(c, 0, 0.3f, 0.56f * L);
        t.Node("@smoke", "Root", c, fwd, up);
        t.Node("@fire", "Root", c, fwd, up);
        P(c, 0.5f, 0.5f, 0.12f * L);
        t.Node("@bullet", "Bolt", c, fwd, up);
        // To the right, up and a little back. This node has the same place as the one before it
        // and differs in direction alone; both sit on the bolt and travel with it.
        const float eject[3] = {1, 0.6f, -0.2f};
        t.Node("@bullet_dir", "Bolt", c, eject, up);
        P(c, 0, -0.1f, 0.4f * L);
        t.Node("@stick", "Root", c, fwd, up);
        P(c, 0, 0.2f, 0.05f * L);
        t.Node("@interface", "", c, fwd, up);
        // Own animations: one timeline, named ranges.
        t.Frames(40, 30);
        // Frames 0 to 39 are split among five ranges that neither overlap nor leave a gap. Each
        // moving part is back at rest at the end of its last range, so playing one range doesn't
        // show another's movement.
        const float back[3] = {0, 0, -0.18f * L}, none[3] = {0, 0, 0};
        t.Key("Bolt", 0, 0, 0, 0, none);
        t.Key("Bolt", 4, 0, 0, -80, none);
        t.Key("Bolt", 9, 0, 0, -80, back);
        // Repeats frame 9 because "open" ends there and "close" begins here; without it the bolt
        // would already be sliding at the start of the closing range.
        t.Key("Bolt", 10, 0, 0, -80, back);
        t.Key("Bolt", 15, 0, 0, -80, none);
        t.Key("Bolt", 19, 0, 0, 0, none);
        t.Key("Trigger", 20, 0, 0, 0);
        t.Key("Trigger", 22, 25, 0, 0);
        t.Key("Trigger", 24, 0, 0, 0);
        t.Key("Lever", 25, 0, 0, 0);
        t.Key("Lever", 30, 50, 0, 0);
        t.Key("Lever", 34, 0, 0, 0);
        t.Key("Root", 35, 0, 0, 0);
        // The kick reaches its full 6 degrees within one frame and takes three to settle.
        t.Key("Root", 36, -6, 0, 0);
        t.Key("Root", 39, 0, 0, 0);
        t.Range("open", 0, 9);
        t.Range("close", 10, 19);
        t.Range("trigger", 20, 24);
        t.Range("lever", 25, 34);
        t.Range("shoot", 35, 39);
    } else if (kind == "bow") {
        t.Bone("Grip", "", 0, 0, 0);
        t.Bone("Top", "Grip", 0, 1.0f, 0);
        t.Bone("Bottom", "Grip", 0, -1.0f, 0);
        P(mn, -0.2f, -1.0f, -0.2f); P(mx, 0.2f, 1.0f, 0.2f);
        t.Box("Grip", "Grip", mn, mx, wood.c);
        // The grip has a fixed size and the limbs reach half of L up and down, with the tips set
        // back by 0.1 L. The string nodes below repeat those tips and belong to the limb bones, so
        // the string follows when they bend.
        P(a, 0, 1.0f, 0); P(b, 0, 0.5f * L, -0.1f * L);
        t.Cylinder("Top", "Top", a, b, 0.18f, 0.08f, base.c, "sides 5");
        P(a, 0, -1.0f, 0); P(b, 0, -0.5f * L, -0.1f * L);
        t.Cylinder("Bottom", "Bottom", a, b, 0.18f, 0.08f, base.c, "sides 5");
        P(c, 0, 0.5f * L, -0.1f * L);
        t.Node("line_top", "Top", c);
        P(c, 0, -0.5f * L, -0.1f * L);
        t.Node("line_bottom", "Bottom", c);
        P(c, 0, 0, 0);
        t.Node("@interface", "", c, fwd, up);
        t.Frames(10, 30);
        // The limbs mirror each other vertically, so they turn by opposite angles. Frame 0 is at
        // rest and frame 9 fully bent, with no named range.
        t.Key("Top", 0, 0, 0, 0);
        t.Key("Top", 9, 25, 0, 0);
        t.Key("Bottom", 0, 0, 0, 0);
        t.Key("Bottom", 9, -25, 0, 0);
    } else if (kind == "crossbow") {
        t.Bone("Root", "", 0, 0, 0);
        t.Bone("LArm", "Root", -0.5f, 0.3f, 0.5f * L);
        t.Bone("RArm", "Root", 0.5f, 0.3f, 0.5f * L);
        P(mn, -0.3f, -0.6f, -0.3f * L); P(mx, 0.3f, 0.4f, 0.55f * L);
        t.Box("Stock", "Root", mn, mx, wood.c);
        P(a, -0.5f, 0.3f, 0.5f * L); P(b, -0.35f * L, 0.3f, 0.42f * L);
        t.Cylinder("LArm", "LArm", a, b, 0.2f, 0.1f, metal.c, "sides 5");
        P(a, 0.5f, 0.3f, 0.5f * L); P(b, 0.35f * L, 0.3f, 0.42f * L);
        t.Cylinder("RArm", "RArm", a, b, 0.2f, 0.1f, metal.c, "sides 5");
        // The outer line nodes sit on the arm tips and ride on the arm bones; the middle one below
        // stays on the stock. The arms turn by opposite angles, as they mirror each other left to
        // right.
        P(c, -0.35f * L, 0.3f, 0.42f * L);
        t.Node("@lineB01", "LArm", c);
        P(c, 0.35f * L, 0.3f, 0.42f * L);
        t.Node("@lineB03", "RArm", c);
        P(c, 0, 0.45f, 0.1f * L);
        t.Node("@lineB2", "Root", c, fwd, up);
        P(c, 0, 0.6f, 0.2f * L);
        t.Node("@scope", "Root", c, fwd, up);
        P(c, 0, 0, 0.1f * L);
        t.Node("@interface", "", c, fwd, up);
        t.Frames(10, 30);
        t.Key("LArm", 0, 0, 0, 0);
        t.Key("LArm", 9, 0, -20, 0);
        t.Key("RArm", 0, 0, 0, 0);
        t.Key("RArm", 9, 0, 20, 0);
    } else if (kind == "scope" || kind == "binoculars") {
        const int tubes = kind == "scope" ? 1 : 2;
        for (int i = 0; i < tubes; ++i) {
            // A single tube is centred; a pair stands 0.5 to each side, whatever the length.
            const float x = tubes == 1 ? 0.0f : (i ? 0.5f : -0.5f);
            P(a, x, 0.4f, -0.5f * L); P(b, x, 0.4f, 0.5f * L);
            t.Cylinder("Tube", "", a, b, 0.3f, 0.4f, metal.c, "sides 8");
        }
        P(c, 0, 0.4f, 0);
        t.Node("@interface", "", c, fwd, up);
    } else if (kind == "call" || kind == "gps" || kind == "casing" || kind == "bolt" || kind == "ramrod") {
        if (kind == "ramrod" || kind == "bolt" || kind == "casing") {
            P(a, 0, 0, 0); P(b, 0, 0, L);
            // The three rods run from the origin forward for the full length L and differ in
            // thickness and taper: the bolt narrows from 0.06 to 0.02, the casing from 0.12 to
            // 0.1, and the ramrod stays at 0.06.
            t.Cylinder("Body", "", a, b, kind == "casing" ? 0.12f : 0.06f, kind == "bolt" ? 0.02f : (kind == "casing" ? 0.1f : 0.06f), base.c, "sides 6");
        } else {
            P(mn, -0.1f * L, -0.3f * L, -0.5f * L); P(mx, 0.1f * L, 0.3f * L, 0.5f * L);
            t.Box("Body", "", mn, mx, base.c);
        }
        if (kind == "ramrod") {
            t.Bone("Root", "", 0, 0, 0);
            t.Frames(20, 30);
            // The stroke goes back 0.6 of the length by frame 10 and returns by 19, so a repeated
            // "Use" joins without a jump.
            const float in[3] = {0, 0, 0}, outv[3] = {0, 0, -0.6f * L};
            t.Key("Root", 0, 0, 0, 0, in);
            t.Key("Root", 10, 0, 0, 0, outv);
            t.Key("Root", 19, 0, 0, 0, in);
            t.Range("Use", 0, 19);
        }
        P(c, 0, 0, 0);
        t.Node("@interface", "", c, fwd, up);
    } else if (kind == "vehicle") {
        // Width and height follow from the length alone: a length of 40 gives 22 and 18. The
        // plan's own width and height aren't read here.
        const float W = 0.55f * L, H = 0.45f * L;
        P(mn, -0.5f * W, 0.25f * H, -0.5f * L); P(mx, 0.5f * W, 0.7f * H, 0.5f * L);
        t.Box("Body", "", mn, mx, base.c);
        P(mn, -0.2f * W, 0.7f * H, -0.25f * L); P(mx, 0.2f * W, 0.85f * H, 0.05f * L);
        t.Box("Seat", "", mn, mx, dark.c);
        // The middle of the seat's top: the seat box spans -0.25 L to 0.05 L and ends at 0.85 H.
        P(c, 0, 0.85f * H, -0.1f * L);
        t.Node("@hunter", "", c, fwd, up);
        P(c, 0.3f * W, 0.4f * H, -0.5f * L);
        const float backv[3] = {0, 0.3f, -1};
        t.Node("smoke", "", c, backv, up);
        // Order matters as with the legs: an odd index is right, an index below 2 is front. No
        // wheel shape is drawn; these nodes mark the places, just outside the body's sides.
        const char* wheels[4] = {"Wheel_FL", "Wheel_FR", "Wheel_RL", "Wheel_RR"};
        for (int i = 0; i < 4; ++i) {
            P(c, (i % 2 ? 0.55f : -0.55f) * W, 0.22f * H, (i < 2 ? 0.35f : -0.35f) * L);
            t.Node(wheels[i], "", c, fwd, up);
        }
        P(c, 0, 0.5f * H, 0);
        t.Node("@interface", "", c, fwd, up);
    } else if (kind == "wheel") {
        // Axle along x; the radius is the length / 2.
        P(a, -0.15f * L, 0, 0); P(b, 0.15f * L, 0, 0);
        t.Cylinder("Tyre", "", a, b, 0.5f * L, 0.5f * L, Rgb(30, 30, 30).c, "sides 12");
        P(c, 0, 0, 0);
        t.Node("@interface", "", c, fwd, up);
    } else if (kind == "saddle") {
        // The saddle has a fixed size and ignores the length; the rider's node is in the middle of
        // its top face.
        P(mn, -2, -1, -3); P(mx, 2, 1, 3);
        t.Box("Saddle", "", mn, mx, wood.c);
        P(c, 0, 1, 0);
        t.Node("@Hunter", "", c, fwd, up);
    } else if (kind == "tripod" || kind == "blind" || kind == "treestand") {
        const float H = s.height > 0 ? s.height : 30;
        if (kind == "blind") {
            P(mn, -0.5f * L, 0, -0.5f * L); P(mx, 0.5f * L, H, 0.5f * L);
            t.Box("Walls", "", mn, mx, base.c);
        } else {
            for (int i = 0; i < 3; ++i) {
                // Three feet 120 degrees apart on a circle of 0.4 L, leaning in to meet at height
                // H under the seat.
                const float ang = i * 2 * kPi / 3;
                P(a, std::sin(ang) * 0.4f * L, 0, std::cos(ang) * 0.4f * L); P(b, 0, H, 0);
                t.Cylinder("Leg", "", a, b, 0.4f, 0.3f, metal.c, "sides 5");
            }
            P(mn, -0.25f * L, H, -0.25f * L); P(mx, 0.25f * L, H + 1.5f, 0.25f * L);
            t.Box("Seat", "", mn, mx, dark.c);
        }
        // In a blind the hunter is inside the walls, below half height; on the other two he is on
        // top of the seat, which is 1.5 thick.
        P(c, 0, kind == "blind" ? 0.45f * H : H + 1.5f, 0);
        t.Node("hunter", "", c, fwd, up);
        P(c, 0, 0.5f * H, 0);
        t.Node("@interface", "", c, fwd, up);
    } else if (kind == "tree" || kind == "pine" || kind == "bush") {
        const float H = s.height > 0 ? s.height : 150;
        P(a, 0, 0, 0); P(b, 0, 0.45f * H, 0);
        t.Cylinder("Trunk", "", a, b, 0.04f * H, 0.03f * H, wood.c, "sides 7");
        // The crown starts at 0.3 H, below the trunk's end at 0.45 H, so the two overlap, and its
        // upper radius of 0 makes it a cone.
        P(a, 0, 0.3f * H, 0); P(b, 0, H, 0);
        t.Cylinder("Crown", "", a, b, 0.22f * H, 0.0f, base.c, "sides 8");
        // A tree stand goes against the trunk, facing away from it; a bush carries none.
        if (kind == "bush") return t.Text();
        // The trunk is at most 0.04 H thick in radius, so this point is just outside its surface
        // on the -z side.
        P(c, 0, 0.2f * H, -0.05f * H);
        const float out[3] = {0, 0, -1};
        t.Node("treestand", "", c, out, up);
        P(c, 0, 0.2f * H, -0.12f * H);
        t.Node("treestand_bound", "", c, out, up, 0.1f * H);
    } else if (kind == "rock") {
        // The centre is lower than the vertical radius, so the rock goes from -0.1 L to 0.7 L and
        // is partly sunk, leaving no gap beneath it on uneven ground.
        P(c, 0, 0.3f * L, 0); P(r, 0.6f * L, 0.4f * L, 0.5f * L);
        t.Ellipsoid("Rock", "", c, r, base.c, "segments 7");
    } else {   // box
        // Without a height or width both take the length, which gives a cube standing on the
        // ground.
        const float H = s.height > 0 ? s.height : L;
        const float W = s.width > 0 ? s.width : L;
        P(mn, -0.5f * W, 0, -0.5f * L); P(mx, 0.5f * W, H, 0.5f * L);
        t.Box("Body", "", mn, mx, base.c, s.texture.empty() ? "" : "texture " + CModelText::Quote(s.texture));
        P(c, 0, 0.5f * H, 0);
        t.Node("@interface", "", c, fwd, up);
        for (int i = 0; i < s.cameras; ++i) {
            // The cameras stand in a row behind the box at 3, 4, 5 lengths and so on, level with
            // its middle and looking along +z, so each sees it smaller than the one before.
            P(c, 0, 0.5f * H, -3.0f * L - i * L);
            t.Camera("Camera" + std::to_string(i + 1), c, fwd, 30);
        }
    }
    return t.Text();
}
