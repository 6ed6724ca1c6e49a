#pragma once
#include <string>
#include <vector>
#include "tools/music/MusicSynth.h"

// A bundled music track: its file below the game folder and how it is played.
struct tagTune {
    std::string file;          // below the game folder, with slashes
    double beatsPerMinute;
    double seconds;
    std::vector<tagNote> notes;
};

// The menus' three tracks: the looping overture, the trophy room's waltz and the short
// award tune.
std::vector<tagTune> MusicTunes();
