/*
 * Plays sound effects through a fixed set of software voices and one music stream through
 * SDL_mixer. Playback converts a sound to 16-bit samples, puts it in a voice and returns a channel
 * id; on the audio thread PostMix has MixInto add the playing voices to SDL_mixer's output.
 * voiceMutex guards the voices between the two threads. deviceOpen lets voices be kept even
 * without a device, while mixerOpen tells whether SDL_mixer itself may be called.
 */
#include "engine/backend/sdl/SdlSndfx.h"
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include "engine/Disk.h"
#include "engine/SoundTable.h"

namespace {
constexpr unsigned int MIN_FREQUENCY = 100, MAX_FREQUENCY = 200000;

// When only Mix_OpenAudio fails, the audio subsystem stays initialised; Open shuts it down before
// it tries another driver.
int TryOpen(int rate, int channels) {
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
    if (Mix_OpenAudio(rate, AUDIO_S16SYS, channels, 1024) != 0) return 0;
    return 1;
}
}

CSdlSndfx::CSdlSndfx() = default;

CSdlSndfx::~CSdlSndfx() { Close(); }

// 2000 units are 20 dB, a factor of ten in amplitude: -2000 gives 0.1 and -600 gives about 0.5.
// Values above 0 do not amplify.
float CSdlSndfx::AttenuationToGain(int attenuation) {
    if (attenuation >= 0) return 1.0f;
    if (attenuation <= -10000) return 0.0f;
    return static_cast<float>(std::pow(10.0, attenuation / 2000.0));
}

int CSdlSndfx::Open(int samplingRate, int stereo, float master) {
    Close();
    masterVolume = std::clamp(master, 0.0f, 1.0f);
    // A rate outside 8000 to 96000 Hz is replaced by 44100, not clamped.
    const int rate = samplingRate >= 8000 && samplingRate <= 96000 ? samplingRate : 44100;
    const int channels = stereo ? 2 : 1;
    int ok = TryOpen(rate, channels);
    if (!ok) {
        // No sound card (a build machine): mix into SDL's silent driver so that sounds still
        // play, end and loop as they would be heard.
        std::fprintf(stderr, "Sound device cannot be opened (%s); sound is silent.\n", SDL_GetError());
        // SDL picks its driver when the audio subsystem starts, so it must be stopped for the hint
        // below to count.
        if (SDL_WasInit(SDL_INIT_AUDIO)) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        ok = TryOpen(rate, channels);
    }
    deviceOpen = 1;   // bookkeeping works in any case
    if (!ok) {
        deviceRate = rate;
        deviceChannels = channels;
        return 1;
    }
    int freq = 0, chans = 0;
    Uint16 format = 0;
    // The device may have opened with another rate or channel count than asked for; pitch and
    // frame size must follow the real ones.
    Mix_QuerySpec(&freq, &format, &chans);
    deviceRate = freq > 0 ? freq : rate;
    deviceChannels = chans > 0 ? chans : channels;
    mixerOpen = 1;
    // MixInto writes shorts, so it is hooked in only for this format, and only after the rate and
    // channels that the callback reads are set.
    if (format == AUDIO_S16SYS) Mix_SetPostMix(&CSdlSndfx::PostMix, this);
    else std::fprintf(stderr, "Sound device format %u is not 16-bit; effects are silent.\n", format);
    Mix_VolumeMusic(static_cast<int>(std::lround(streamLevel * masterVolume * MIX_MAX_VOLUME)));
    return 1;
}

int CSdlSndfx::OpenWithoutDevice(int samplingRate, int channels) {
    Close();
    deviceRate = samplingRate > 0 ? samplingRate : 44100;
    deviceChannels = channels > 0 ? channels : 2;
    deviceOpen = 1;
    return 1;
}

// Converted sounds and the generation counter are kept, so ids handed out before a Close do not
// match voices started after the next Open.
void CSdlSndfx::Close() {
    if (mixerOpen) {
        // Unhooked first, so that the audio thread no longer enters this object while it is taken
        // down.
        Mix_SetPostMix(nullptr, nullptr);
        Mix_HaltMusic();
    }
    // Freed before its bytes are cleared, since it may be reading from musicBytes, and before the
    // mixer closes.
    if (music) { Mix_FreeMusic(music); music = nullptr; }
    musicBytes.clear();
    streamFile.clear();
    if (mixerOpen) {
        Mix_CloseAudio();
        mixerOpen = 0;
    }
    {
        std::lock_guard<std::mutex> lock(voiceMutex);
        for (tagVoice& v : voices) v = tagVoice{};
    }
    deviceOpen = 0;
}

// Gives null for an unknown sound or a format other than 8 or 16 bits in one or two channels.
// Voices share ownership of the result, so replacing a cache entry does not disturb a sound that
// is playing.
std::shared_ptr<const CSdlSndfx::tagPcm> CSdlSndfx::GetPcm(int sound) {
    const tagSoundData* data = CSoundTable::Get().Find(sound);
    if (!data) return nullptr;
    std::lock_guard<std::mutex> lock(cacheMutex);
    auto it = pcmCache.find(sound);
    // A cached conversion counts only while the table still gives the same entry with the same
    // byte count.
    if (it != pcmCache.end() && it->second.source == data && it->second.bytes == data->samples.size()) return it->second.pcm;
    if ((data->bits != 8 && data->bits != 16) || data->channels < 1 || data->channels > 2 || !data->frequency) return nullptr;
    auto pcm = std::make_shared<tagPcm>();
    pcm->channels = data->channels;
    pcm->frequency = data->frequency;
    const size_t count = data->bits == 16 ? data->samples.size() / 2 : data->samples.size();
    // An incomplete last frame is dropped: 10 bytes of 16-bit stereo are 5 samples, which make 2
    // frames.
    pcm->frames = static_cast<int>(count / pcm->channels);
    pcm->samples.resize(static_cast<size_t>(pcm->frames) * pcm->channels);
    const unsigned char* s = data->samples.data();
    for (size_t i = 0; i < pcm->samples.size(); ++i) {
        // 16-bit samples are stored low byte first. 8-bit ones are unsigned around 128, so 0
        // becomes -32768, 128 becomes 0 and 255 becomes 32512.
        if (data->bits == 16) pcm->samples[i] = static_cast<short>(s[2 * i] | (s[2 * i + 1] << 8));
        else pcm->samples[i] = static_cast<short>((static_cast<int>(s[i]) - 128) << 8);
    }
    pcmCache[sound] = tagCached{data, data->samples.size(), pcm};
    return pcm;
}

// The caller must hold voiceMutex. The remainder of an id is its slot: 130 is slot 2 of generation
// 2, and once that slot is reused as 194, 130 finds nothing. A voice that has ended is still found
// until then, so callers check playing.
CSdlSndfx::tagVoice* CSdlSndfx::FindVoice(int channel) {
    if (channel < 0) return nullptr;
    tagVoice& v = voices[channel % VOICE_COUNT];
    return v.id == channel ? &v : nullptr;
}

// Returns the channel id, or -1 when closed, when the sound cannot be had or when loops fill all
// voices. The conversion runs before voiceMutex is taken, so it does not hold up the audio thread.
int CSdlSndfx::Playback(int sound, const tagPlaybackSettings* settings) {
    if (!deviceOpen) return -1;
    std::shared_ptr<const tagPcm> pcm = GetPcm(sound);
    if (!pcm || pcm->frames <= 0) return -1;
    std::lock_guard<std::mutex> lock(voiceMutex);
    int slot = -1;
    for (int i = 0; i < VOICE_COUNT && slot < 0; ++i)
        if (!voices[i].playing) slot = i;
    if (slot < 0) {
        // All busy: the one-shot furthest through its sound makes room; loops are kept.
        double best = -1;
        for (int i = 0; i < VOICE_COUNT; ++i) {
            const tagVoice& v = voices[i];
            if (v.settings.loop || !v.pcm) continue;
            // A voice at frame 300 of 400 scores 0.75. Empty sounds are refused above, so the
            // divisor is not zero.
            const double done = v.position / v.pcm->frames;
            if (done > best) { best = done; slot = i; }
        }
        if (slot < 0) return -1;
    }
    // Channel ids carry a generation, so a stale id never stops a newer sound.
    const int generation = nextGeneration;
    // Wrapping here keeps ids within int: the largest is 16777216 * 64 + 63 = 1073741887.
    nextGeneration = nextGeneration >= (1 << 24) ? 1 : nextGeneration + 1;
    tagVoice& v = voices[slot];
    v = tagVoice{};
    v.id = generation * VOICE_COUNT + slot;
    v.pcm = pcm;
    if (settings) v.settings = *settings;
    v.playing = 1;
    return v.id;
}

void CSdlSndfx::StopPlayback(int channel) {
    std::lock_guard<std::mutex> lock(voiceMutex);
    if (tagVoice* v = FindVoice(channel)) { v->playing = 0; v->pcm.reset(); }
}

// Returns 0 once the sound has ended or its slot was reused, so it also tells whether a channel
// still plays; out may be null.
int CSdlSndfx::GetPlaybackSettings(int channel, tagPlaybackSettings* out) {
    std::lock_guard<std::mutex> lock(voiceMutex);
    tagVoice* v = FindVoice(channel);
    if (!v || !v->playing) return 0;
    if (out) *out = v->settings;
    return 1;
}

// Takes effect from the next mixed block; the position is kept, so pitch and volume change without
// a restart.
void CSdlSndfx::SetPlaybackSettings(int channel, const tagPlaybackSettings* settings) {
    if (!settings) return;
    std::lock_guard<std::mutex> lock(voiceMutex);
    if (tagVoice* v = FindVoice(channel); v && v->playing) v->settings = *settings;
}

// The result points to one shared record, which the next successful call overwrites. Its format
// holds channels * 256 + bits, so 16-bit stereo is 528.
tagSound* CSdlSndfx::GetSound(int sound) {
    const tagSoundData* data = CSoundTable::Get().Find(sound);
    if (!data) return nullptr;
    scratch = tagSound{};
    scratch.resource = sound;
    scratch.bytes = static_cast<unsigned int>(data->samples.size());
    scratch.format = static_cast<unsigned int>(data->channels * 256 + data->bits);
    scratch.frequency = data->frequency;
    return &scratch;
}

// Adds to what out already holds, so the caller must fill it first, with silence if nothing else
// plays.
void CSdlSndfx::MixInto(short* out, int frames, int channels, int rate) {
    if (!out || frames <= 0 || channels <= 0 || rate <= 0) return;
    std::lock_guard<std::mutex> lock(voiceMutex);
    for (tagVoice& v : voices) {
        if (!v.playing || !v.pcm) continue;
        const tagPcm& pcm = *v.pcm;
        const float gain = AttenuationToGain(v.settings.volume) * masterVolume;
        float left = gain, right = gain;
        // Pan lowers the far side only: 600 halves the left and leaves the right at full gain.
        if (v.settings.pan > 0) left *= AttenuationToGain(-v.settings.pan);
        if (v.settings.pan < 0) right *= AttenuationToGain(v.settings.pan);
        unsigned int hz = v.settings.frequency ? v.settings.frequency : pcm.frequency;
        hz = std::clamp(hz, MIN_FREQUENCY, MAX_FREQUENCY);
        // Source frames per output frame: a 22050 Hz sound on a 44100 Hz device advances by 0.5.
        const double step = static_cast<double>(hz) / rate;
        double pos = v.position;
        for (int f = 0; f < frames; ++f) {
            if (pos >= pcm.frames) {
                if (!v.settings.loop) { v.playing = 0; break; }
                // Keeps the part by which the position overshot the end, so the loop does not
                // drift.
                pos = std::fmod(pos, static_cast<double>(pcm.frames));
            }
            const int i0 = static_cast<int>(pos);
            // The last frame blends into the first when looping, otherwise into itself, which also
            // keeps the index in range.
            const int i1 = i0 + 1 < pcm.frames ? i0 + 1 : (v.settings.loop ? 0 : i0);
            const float t = static_cast<float>(pos - i0);
            float sl, sr;
            if (pcm.channels == 2) {
                sl = pcm.samples[2 * i0] + (pcm.samples[2 * i1] - pcm.samples[2 * i0]) * t;
                sr = pcm.samples[2 * i0 + 1] + (pcm.samples[2 * i1 + 1] - pcm.samples[2 * i0 + 1]) * t;
            } else {
                sl = sr = pcm.samples[i0] + (pcm.samples[i1] - pcm.samples[i0]) * t;
            }
            short* frame = out + static_cast<size_t>(f) * channels;
            // Mono output takes the mean of both sides; otherwise even channels get the left and
            // odd ones the right.
            if (channels == 1) {
                const int m = frame[0] + static_cast<int>((sl * left + sr * right) * 0.5f);
                // Clamped because a plain cast would wrap: 30000 + 10000 must give 32767, not a
                // negative sample.
                frame[0] = static_cast<short>(std::clamp(m, -32768, 32767));
            } else {
                for (int c = 0; c < channels; ++c) {
                    const float s = (c & 1) ? sr * right : sl * left;
                    frame[c] = static_cast<short>(std::clamp(frame[c] + static_cast<int>(s), -32768, 32767));
                }
            }
            pos += step;
        }
        v.position = pos;
        if (!v.playing) v.pcm.reset();
    }
}

void CSdlSndfx::PostMix(void* self, unsigned char* stream, int len) {
    auto* sndfx = static_cast<CSdlSndfx*>(self);
    const int channels = sndfx->deviceChannels;
    // len is in bytes: 4096 bytes of stereo are 1024 frames.
    const int frames = len / static_cast<int>(sizeof(short) * channels);
    sndfx->MixInto(reinterpret_cast<short*>(stream), frames, channels, sndfx->deviceRate);
}

// The old stream stops first, even when the new one then fails to start.
int CSdlSndfx::StartSoundStream(const char* fileName, int loop) {
    StopSoundStream(0);
    if (!fileName || !*fileName || !mixerOpen) {
        // Headless sound still tells whether the file is there, as a real start would.
        if (fileName && *fileName && deviceOpen && CDisk::Exists(fileName)) { streamFile = fileName; return 1; }
        return 0;
    }
    const std::string host = CDisk::ResolveRead(fileName);
    if (!host.empty()) {
        music = Mix_LoadMUS(host.c_str());
    } else if (CDisk::ReadWholeFile(fileName, musicBytes) && !musicBytes.empty()) {
        // Inside a pack: played from memory, which stays until the stream stops.
        SDL_RWops* rw = SDL_RWFromConstMem(musicBytes.data(), static_cast<int>(musicBytes.size()));
        // The 1 hands rw to SDL_mixer, which frees it, also when loading fails.
        if (rw) music = Mix_LoadMUS_RW(rw, 1);
    }
    if (!music) {
        musicBytes.clear();
        return 0;
    }
    Mix_VolumeMusic(static_cast<int>(std::lround(streamLevel * masterVolume * MIX_MAX_VOLUME)));
    // -1 repeats without end, 1 plays once.
    if (Mix_PlayMusic(music, loop ? -1 : 1) != 0) {
        Mix_FreeMusic(music);
        music = nullptr;
        musicBytes.clear();
        return 0;
    }
    streamFile = fileName;
    return 1;
}

void CSdlSndfx::StopSoundStream(int) {
    if (music) {
        Mix_HaltMusic();
        Mix_FreeMusic(music);
        music = nullptr;
    }
    musicBytes.clear();
    streamFile.clear();
}

int CSdlSndfx::IsStreamPlaying() const {
    // Without a mixer nothing moves the stream on, so it counts as playing until it is stopped,
    // looped or not.
    if (!mixerOpen) return !streamFile.empty();
    return music && Mix_PlayingMusic();
}

void CSdlSndfx::SetSoundStreamVolume(float volume) {
    streamLevel = std::clamp(volume, 0.0f, 1.0f);
    if (mixerOpen) Mix_VolumeMusic(static_cast<int>(std::lround(streamLevel * masterVolume * MIX_MAX_VOLUME)));
}

// MixInto reads masterVolume on the audio thread, hence the lock. It is released before SDL_mixer
// is called, since SDL_mixer's callback takes the same lock.
void CSdlSndfx::SetMasterVolume(float volume) {
    {
        std::lock_guard<std::mutex> lock(voiceMutex);
        masterVolume = std::clamp(volume, 0.0f, 1.0f);
    }
    SetSoundStreamVolume(streamLevel);
}

void CSdlSndfx::Update() {
    // A stream played to its end frees its file.
    if (music && mixerOpen && !Mix_PlayingMusic()) StopSoundStream(0);
}
