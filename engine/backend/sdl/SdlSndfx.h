#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>
#include "engine/Sndfx.h"

struct _Mix_Music;
struct SDL_RWops;
struct tagSoundData;

// Sound on SDL_mixer. The music stream is SDL_mixer's music; sound effects are mixed by
// our own voices after SDL_mixer's mix, because a playing sound's frequency and volume
// change every frame (wind) and SDL_mixer's channels cannot change pitch.
// Without an audio device everything is still kept, silently, on SDL's dummy driver or,
// failing that, by bookkeeping alone.
class CSdlSndfx : public CSndfx {
public:
    CSdlSndfx();
    ~CSdlSndfx() override;
    CSdlSndfx(const CSdlSndfx&) = delete;
    CSdlSndfx& operator=(const CSdlSndfx&) = delete;

    // Opens the device: rate in Hz, stereo 0/1. 1 when sound is heard or mixed silently.
    int Open(int samplingRate, int stereo, float masterVolume);
    // No device at all: sounds are kept, mixed only by MixInto (tools and tests).
    int OpenWithoutDevice(int samplingRate, int channels);
    void Close();
    int IsOpen() const { return deviceOpen; }
    int GetDeviceRate() const { return deviceRate; }

    int Playback(int sound, const tagPlaybackSettings* settings) override;
    void StopPlayback(int channel) override;
    int GetPlaybackSettings(int channel, tagPlaybackSettings* out) override;
    void SetPlaybackSettings(int channel, const tagPlaybackSettings* settings) override;
    tagSound* GetSound(int sound) override;

    int StartSoundStream(const char* fileName, int loop) override;
    void StopSoundStream(int flags) override;
    void SetSoundStreamVolume(float volume) override;
    void SetMasterVolume(float volume) override;
    float GetMasterVolume() override { return masterVolume; }

    void Update();   // once a frame: the stream's end, finished voices
    int IsStreamPlaying() const;

    // Mixes the playing voices into len bytes of signed 16-bit interleaved samples.
    // The audio thread calls it; tests call it to check what would be heard.
    void MixInto(short* samples, int frames, int channels, int rate);

    // Gain of an attenuation in 1/100 dB (0 full, -10000 silence).
    static float AttenuationToGain(int attenuation);

private:
    struct tagPcm {
        std::vector<short> samples;   // interleaved
        int channels = 1;
        unsigned int frequency = 22050;
        int frames = 0;
    };
    struct tagVoice {
        int id = -1;                  // channel id; -1 free
        std::shared_ptr<const tagPcm> pcm;
        tagPlaybackSettings settings;
        double position = 0;          // in source frames
        int playing = 0;
    };
    struct tagCached { const tagSoundData* source = nullptr; size_t bytes = 0; std::shared_ptr<const tagPcm> pcm; };

    std::shared_ptr<const tagPcm> GetPcm(int sound);
    static void PostMix(void* self, unsigned char* stream, int len);
    tagVoice* FindVoice(int channel);

    static constexpr int VOICE_COUNT = 64;
    mutable std::mutex voiceMutex;    // voices are shared with the audio thread
    tagVoice voices[VOICE_COUNT];
    int nextGeneration = 1;
    std::mutex cacheMutex;
    std::unordered_map<int, tagCached> pcmCache;
    tagSound scratch;

    int deviceOpen = 0;
    int mixerOpen = 0;
    int deviceRate = 44100, deviceChannels = 2;
    float masterVolume = 1.0f;
    float streamLevel = 1.0f;

    _Mix_Music* music = nullptr;
    std::vector<unsigned char> musicBytes;   // a stream read from a pack lives here
    std::string streamFile;
};
