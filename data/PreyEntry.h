#pragma once

// One PREY line of a level: the species, what a hunter may bag and how many groups live there.
struct CPreyEntry {
    char name[260] = {0};   // animal profile name
    int males = 0;          // M
    int females = 0;        // F
    int eitherSex = 0;      // B
    int groups = 0;         // G
    int extraGroups = 0;    // E: more groups for a beginner

    int GetMaleLimit() const { return males + eitherSex; }
    int GetFemaleLimit() const { return females + eitherSex; }
    int GetTotalLimit() const { return males + females + eitherSex; }
};

// Parses a PREY value such as "Moose(M:1, F:1, B:0, G:3, E:1)"; letters not given stay 0.
CPreyEntry ParsePreyValue(const char* value);
