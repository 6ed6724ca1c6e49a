/*
 * Implements the sound interface by keeping what callers asked for in public fields that can be
 * read back afterwards. Both volume setters store the value as given, without clamping, and
 * neither touches the other's field, so stream level and master volume stay independent.
 */
#pragma once
#include <string>
#include <vector>
#include "engine/Sndfx.h"

// Headless sound: nothing is heard; playbacks and streams are recorded for tests.
class CNullSndfx : public CSndfx {
public:
    int Playback(int sound, const tagPlaybackSettings* settings) override;
    void StopPlayback(int channel) override;
    int GetPlaybackSettings(int channel, tagPlaybackSettings* out) override;
    void SetPlaybackSettings(int channel, const tagPlaybackSettings* settings) override;
    tagSound* GetSound(int sound) override;
    int StartSoundStream(const char* fileName, int loop) override;
    void StopSoundStream(int flags) override;
    void SetSoundStreamVolume(float volume) override { streamLevel = volume; }
    void SetMasterVolume(float volume) override { masterVolume = volume; }
    float GetMasterVolume() override { return masterVolume; }

    // A fresh channel holds sound -1 and is not playing, so a slot never used can be told from one
    // that holds sound 0.
    struct Channel { int sound = -1; tagPlaybackSettings settings; bool playing = false; };
    std::vector<Channel> channels;
    std::vector<int> playedSounds;         // every Playback, in order
    std::string streamFile;                // the stream playing, empty when none
    int streamLoop = 0;
    int streamStarts = 0;
    float streamLevel = 1.0f;
    float masterVolume = 1.0f;
    float GetFadeStart() const { return fadeStart; }
    float GetFadeEnd() const { return fadeEnd; }
private:
    tagSound scratch;
};
