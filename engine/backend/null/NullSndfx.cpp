/*
 * Keeps the books of a sound device without making sound. Playback notes the id and returns a
 * channel index, which the other channel methods take; only looping sounds hold their channel,
 * until StopPlayback frees it. A stream is just a remembered file name, with a count of starts.
 */
#include "engine/backend/null/NullSndfx.h"
#include "engine/Disk.h"
#include "engine/SoundTable.h"

int CNullSndfx::Playback(int sound, const tagPlaybackSettings* settings) {
    if (sound < 0) return -1;
    playedSounds.push_back(sound);
    Channel c;
    c.sound = sound;
    if (settings) c.settings = *settings;
    // One-shots end at once headless; loops keep playing until stopped.
    c.playing = c.settings.loop != 0;
    // The first idle slot is reused, so playing channels keep their index. A one-shot's index is
    // idle at once: the next Playback may return the same number for another sound.
    for (size_t i = 0; i < channels.size(); ++i) {
        if (!channels[i].playing) { channels[i] = c; return static_cast<int>(i); }
    }
    channels.push_back(c);
    return static_cast<int>(channels.size() - 1);
}

void CNullSndfx::StopPlayback(int channel) {
    if (channel >= 0 && channel < static_cast<int>(channels.size())) channels[channel].playing = false;
}

int CNullSndfx::GetPlaybackSettings(int channel, tagPlaybackSettings* out) {
    // An ended one-shot answers 0 and leaves *out untouched.
    if (channel < 0 || channel >= static_cast<int>(channels.size()) || !channels[channel].playing) return 0;
    if (out) *out = channels[channel].settings;
    return 1;
}

void CNullSndfx::SetPlaybackSettings(int channel, const tagPlaybackSettings* settings) {
    if (channel < 0 || channel >= static_cast<int>(channels.size()) || !settings) return;
    if (channels[channel].playing) channels[channel].settings = *settings;
}

tagSound* CNullSndfx::GetSound(int sound) {
    if (sound < 0) return nullptr;
    const tagSoundData* data = CSoundTable::Get().Find(sound);
    if (!data) return nullptr;
    // The answer lives in one shared member, so the next successful call overwrites what an
    // earlier pointer shows.
    scratch = tagSound{};
    scratch.resource = sound;
    scratch.bytes = static_cast<unsigned int>(data->samples.size());
    // Channels sit above the low byte: 2 channels of 16 bits give 528.
    scratch.format = static_cast<unsigned int>(data->channels * 256 + data->bits);
    scratch.frequency = data->frequency;
    return &scratch;
}

int CNullSndfx::StartSoundStream(const char* fileName, int loop) {
    // A missing file leaves the current stream as it was.
    if (!fileName || !CDisk::Exists(fileName)) return 0;
    streamFile = fileName;
    streamLoop = loop;
    ++streamStarts;
    return 1;
}

void CNullSndfx::StopSoundStream(int) { streamFile.clear(); }
