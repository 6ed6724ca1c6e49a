#pragma once

// The 40-byte stats block of a hunter as the player file and the join request carry it.
struct CHunterStats {
    int skillPoints = 0;
    float abilities[5] = {0, 0, 0, 0, 0};      // Tracking, Hardiness, Stealth, Presence, Responsibility
    float weaponSkills[4] = {0, 0, 0, 0};      // Rifle, Shotgun, Crossbow, Bow
};
