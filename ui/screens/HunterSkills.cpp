/*
 * Holds the fixed texts for skills and ready-made hunters, and picks a hunter's description by
 * searching his record name for a known first name. The two skill tables are read by index
 * together with a hunter's ability arrays, while the description table is searched from top to
 * bottom. The texts are string literals, so a returned pointer stays valid and must not be freed.
 */
#include "ui/screens/HunterSkills.h"
#include <cctype>
#include <string>

// Row order is part of the data: the skill bars take the name from row i and the value from
// abilities[i], so moving a row alone would tie a bar to another skill's points.
const tagSkillText HUNTER_SKILL_TEXTS[ABILITY_COUNT] = {
    {"Tracking", "TRACKING", 0,
     "Tracking is the ability of the character to notice animal tracks and signs near him. As the ability increases, "
     "the player will see more of these signs appear on the screen, when entering an area where they exist."},
    {"Hardiness", "HARDINESS", 0,
     "Hardiness is the overall fitness of the character. Hardier characters move faster and will not tire as easily, "
     "especially in the more strenuous hunts."},
    {"Stealth", "STEALTH", 0,
     "Stealth controls the amount of noise (both aural and visual) that a player makes while moving."},
    {"Presence", "PRESENCE", 0,
     "This is the natural ability that comes from lots of hunting.  Presence enhances the hunter's other abilities.  "
     "The character will better distinguish important sounds.  A player with a high presence value will be able to "
     "guess animal weights using a spotting scope."},
    {"Responsibility", "RESPONSIBILITY", 1,
     "It is the duty of every hunter to hunt responsibly.  This skill will increase every time the hunter completes a "
     "fair and responsible hunt."},
};

// The rows follow the order of weaponSkills in the same way. The four are marked fixed, which
// agrees with the bars that get no pool of points.
const tagSkillText WEAPON_SKILL_TEXTS[WEAPON_SKILL_COUNT] = {
    {"Rifle", "RIFLE", 1,
     "A high rifle weapon ability makes the character load quicker and hold steadier.  The hunter will also take less "
     "time to aim the gun and recover after the shot."},
    {"Shotgun", "SHOTGUN", 1,
     "A high shotgun weapon ability makes the character load quicker and hold steadier.  The hunter will also take "
     "less time to aim the gun and recover after the shot."},
    {"Crossbow", "CROSSBOW", 1,
     "A high crossbow weapon ability makes the character load quicker and hold steadier.  The hunter will also take "
     "less time to aim the crossbow and recover after the shot."},
    {"Bow", "BOW", 1,
     "A high bow weapon ability makes the character load quicker and hold steadier.  The hunter will also take less "
     "time to aim the bow and recover after the shot."},
};

namespace {
struct tagDescription {
    const char* firstName;
    const char* text;
};
// Order decides when a name holds several entries: "Jim Bob" gets Jim's text because his row comes
// first.
const tagDescription DESCRIPTIONS[] = {
    {"Jim",
     "Jim is as tough as a bear, and has bagged plenty of them.  He can travel over any terrain, and is better at "
     "taking out an animal from long range than sneaking up on them.  He's great with a gun, but lacks talent with "
     "bows and crossbows."},
    {"Ray",
     "Ray is an old and seasoned hunter, with well-balanced abilities.  He can bag that trophy equally well with bow "
     "or rifle."},
    {"Sally",
     "Sally likes to sneak up on her prey and take them at close range with bow or crossbow, and she's spectacular "
     "with both!"},
    {"Billy",
     "Billy's the new kid on the block.  He still has a lot to learn about hunting, but he's a natural with both "
     "rifle and crossbow."},
    {"Bob", "Bob is a jack-of-all trades.  He's been hunting for years and is skilled in all weapons."},
};

std::string Lowered(const char* text) {
    std::string out = text ? text : "";
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // 8-bit letters can have where char is signed.
    for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return out;
}
}  // namespace

const char* QuickHunterDescription(const char* recordName) {
    const std::string name = Lowered(recordName);
    // Both sides are lowered, so the table can keep its capitals. The match may lie inside a
    // longer word: "BOBBY" finds Bob. A null record name becomes an empty text, which holds none
    // of the names.
    for (const tagDescription& d : DESCRIPTIONS)
        if (name.find(Lowered(d.firstName)) != std::string::npos) return d.text;
    return nullptr;
}
