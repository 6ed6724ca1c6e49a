#include <cstdio>
#include <filesystem>
#include <string>
#include "tools/music/MusicSynth.h"
#include "tools/music/Tunes.h"
#include "tools/music/WaveFile.h"

// Writes the bundled music tracks and the music's keep-alive sound:
// kmmusic <recipes folder> <game folder>. The tunes are written out in Tunes.cpp.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: kmmusic <recipes folder> <game folder>\n");
        return 2;
    }
    const std::string game = argv[2];
    int failures = 0;
    for (const tagTune& tune : MusicTunes()) {
        CMusicSynth synth(tune.beatsPerMinute, tune.seconds);
        for (const tagNote& note : tune.notes) synth.Add(note);
        if (!WriteWaveFile(game + "/" + tune.file, synth.Finish(), CMusicSynth::RATE)) ++failures;
    }
    // A few milliseconds of silence: the stream's keep-alive sound. Another tool's copy wins.
    const std::string keepAlive = game + "/Data/Sounds/Interface/Void.wav";
    std::error_code error;
    if (!std::filesystem::exists(keepAlive, error) &&
        !WriteWaveFile(keepAlive, std::vector<int16_t>(CMusicSynth::RATE / 20, 0), CMusicSynth::RATE))
        ++failures;
    return failures ? 1 : 0;
}
