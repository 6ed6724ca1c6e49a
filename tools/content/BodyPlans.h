#pragma once
#include <map>
#include <string>

// Model and animation generators for the bundled art. Each takes a few numbers from a
// recipe line and writes the text of a .j3d model or of a set of .skl animations.
// Units are decimetres; models face +z with +x on their right and y up.
struct tagPlanSize {
    float length = 30;          // body length
    float height = 19;          // shoulder (or total) height
    float width = 0;            // 0: from the length
    int colour[3] = {110, 80, 55};
    int antlers = 0;
    int horns = 0;
    int cameras = 0;            // cameras looking at the model (menu backgrounds)
    float tail = 0;             // 0: from the length
    int wheels = 4;
    int rider = 0;              // a saddle node "@Hunter" and gait cycles long enough for the hoof frames
    std::string texture;
    std::string action;         // one animation of a set (the "animation" recipe)
};

class CBodyPlans {
public:
    // Animals on four legs: bones Root, Hips, Belly, Chest, Neck, Head, Ears, Horns, Tail and
    // {L,R}{Front,Back}{Leg,Foot}; parts named after the hit areas.
    static std::string Quadruped(const tagPlanSize& s);
    // Birds: Root, Body, Neck, Neck1, Neck2, Neck3, Head, Tail, {L,R}Wing, {L,R}Leg.
    static std::string Bird(const tagPlanSize& s);
    // Fish: Root, Head, Body, Tail, with its own "swim" range.
    static std::string Fish(const tagPlanSize& s);
    // The hunter's body (third person) and first-person hands.
    static std::string HunterBody(const tagPlanSize& s);
    static std::string HunterHands(const tagPlanSize& s);
    // Items and scenery.
    static std::string Item(const std::string& kind, const tagPlanSize& s);   // rifle, shotgun, muzzleloader, bow, crossbow, scope,
                                                                                // binoculars, call, vehicle, wheel, horse-saddle, tripod,
                                                                                // blind, treestand, tree, bush, rock, box, ramrod, bolt, casing
    static bool IsItemKind(const std::string& kind);

    // Animation sets, file name (without ".skl") -> text.
    static std::map<std::string, std::string> QuadrupedAnimations(const tagPlanSize& s);
    static std::map<std::string, std::string> BirdAnimations(const tagPlanSize& s);
    static std::map<std::string, std::string> HunterAnimations(const tagPlanSize& s);
    static std::map<std::string, std::string> HandsAnimations(const tagPlanSize& s);
};
