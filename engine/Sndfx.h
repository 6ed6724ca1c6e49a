#pragma once

// Playback record: the game zero-fills it and sets loop, volume and frequency.
struct tagPlaybackSettings {
    int loop = 0;
    int volume = 0;              // attenuation in 1/100 dB: 0 full, -10000 silence
    unsigned int frequency = 0;  // Hz; 0 = the sample's own
    int pan = 0;
    int reserved = 0;
};

// A loaded sound; the fourth field is the sample's base frequency.
struct tagSound {
    int resource = -1;
    unsigned int bytes = 0;
    unsigned int format = 0;     // channels * 256 + bits
    unsigned int frequency = 0;
};

class CSndfx {
public:
    virtual ~CSndfx() = default;

    virtual int Playback(int sound, const tagPlaybackSettings* settings) = 0;   // channel >= 0
    virtual void StopPlayback(int channel) = 0;
    virtual int GetPlaybackSettings(int channel, tagPlaybackSettings* out) = 0;  // nonzero when playing
    virtual void SetPlaybackSettings(int channel, const tagPlaybackSettings* settings) = 0;
    virtual tagSound* GetSound(int sound) = 0;

    // The one music stream.
    virtual int StartSoundStream(const char* fileName, int loop) = 0;            // 1 on success
    virtual void StopSoundStream(int flags) = 0;
    virtual void SetSoundStreamVolume(float volume) = 0;                        // 0..1
    void SetStreamFade(float start, float end) { fadeStart = start; fadeEnd = end; }
    void ChangeStreamVolume(float volume) { streamVolume = volume; SetSoundStreamVolume(volume); }

    virtual void SetMasterVolume(float volume) = 0;   // 0..1, the output device's level
    virtual float GetMasterVolume() = 0;
protected:
    float fadeStart = 1.0f, fadeEnd = 0.0f, streamVolume = 1.0f;
};
