/*
 * Checks the SDL sound mixer by its numbers, mostly without an audio device: a test puts a sound
 * in the shared sound table, opens the mixer with OpenWithoutDevice, starts playback and pulls
 * frames through MixInto. Since the sounds hold one constant level, each expected sample is plain
 * arithmetic on level, volume, pan and master volume. Time passes only by the frames mixed, so a
 * test decides exactly when a sound ends. The last test instead opens a real device on SDL's dummy
 * driver and streams a WAV file written to a temporary user folder.
 */
#include <gtest/gtest.h>
#include <SDL2/SDL.h>
#include <cstdio>
#include <vector>
#include "tests/support/TempUserFolder.h"
#include "engine/Disk.h"
#include "engine/SoundTable.h"
#include "engine/backend/sdl/SdlSndfx.h"

namespace {
// A sound of constant level, removed from the table again at the end of the test.
struct CTestSound {
    int id = -1;
    CTestSound(unsigned int frequency, int frames, short level, int channels = 1) {
        tagSoundData s;
        // The name carries only the frequency, so two of these with the same frequency would share
        // a name; each test holds just one at a time.
        s.name = "Data\\Sounds\\Test" + std::to_string(frequency) + ".wav";
        s.frequency = frequency;
        s.channels = channels;
        s.bits = 16;
        for (int i = 0; i < frames * channels; ++i) {
            // Samples are 16-bit, low byte first: level 10000 (0x2710) is stored as 0x10, 0x27.
            s.samples.push_back(static_cast<unsigned char>(level & 0xFF));
            s.samples.push_back(static_cast<unsigned char>((level >> 8) & 0xFF));
        }
        id = CSoundTable::Get().Add(std::move(s));
    }
    ~CTestSound() { CSoundTable::Get().Remove(id); }
};

// The result is interleaved stereo: frame n has its left sample at out[2 * n] and its right one at
// out[2 * n + 1]. Each call moves the playing sounds on by the given number of frames.
std::vector<short> Mix(CSdlSndfx& s, int frames) {
    std::vector<short> out(static_cast<size_t>(frames) * 2, 0);
    s.MixInto(out.data(), frames, 2, 1000);
    return out;
}

// A frequency of 0 plays the sound at its own rate.
tagPlaybackSettings Settings(int loop, int volume, unsigned int frequency = 0, int pan = 0) {
    tagPlaybackSettings p;
    p.loop = loop; p.volume = volume; p.frequency = frequency; p.pan = pan;
    return p;
}
}

TEST(SdlSndfx, AttenuationIsHundredthsOfADecibel) {
    EXPECT_FLOAT_EQ(CSdlSndfx::AttenuationToGain(0), 1.0f);
    EXPECT_FLOAT_EQ(CSdlSndfx::AttenuationToGain(500), 1.0f);
    // The gain is 10 to the power of volume / 2000, so -2000 (20 dB down) gives 0.1 and -600 gives
    // about 0.501. Values above 0 don't amplify, and -10000 or less is full silence.
    EXPECT_NEAR(CSdlSndfx::AttenuationToGain(-2000), 0.1f, 1e-6);
    EXPECT_NEAR(CSdlSndfx::AttenuationToGain(-600), 0.501f, 1e-3);
    EXPECT_FLOAT_EQ(CSdlSndfx::AttenuationToGain(-10000), 0.0f);
    EXPECT_FLOAT_EQ(CSdlSndfx::AttenuationToGain(-20000), 0.0f);
}

TEST(SdlSndfx, VolumePanAndMasterShapeWhatIsMixed) {
    // Declared before the mixer, so it is destroyed after it and the table keeps the sound for the
    // mixer's whole life.
    CTestSound sound(1000, 100, 10000);
    CSdlSndfx s;
    s.OpenWithoutDevice(1000, 2);
    struct Case { int volume, pan; float master; int left, right; } cases[] = {
        {0, 0, 1.0f, 10000, 10000},
        {-2000, 0, 1.0f, 1000, 1000},
        {-10000, 0, 1.0f, 0, 0},
        {0, 0, 0.5f, 5000, 5000},
        {0, 2000, 1.0f, 1000, 10000},     // to the right: the left side is attenuated
        {0, -10000, 1.0f, 10000, 0},
    };
    for (const Case& c : cases) {
        s.SetMasterVolume(c.master);
        tagPlaybackSettings p = Settings(0, c.volume, 0, c.pan);
        const int channel = s.Playback(sound.id, &p);
        ASSERT_GE(channel, 0);
        std::vector<short> out = Mix(s, 10);
        EXPECT_NEAR(out[0], c.left, 2) << c.volume << " " << c.pan;
        EXPECT_NEAR(out[1], c.right, 2) << c.volume << " " << c.pan;
        // The sound lasts 100 frames and only 10 were mixed; left running, it would add to the
        // next case's samples.
        s.StopPlayback(channel);
    }
    EXPECT_FLOAT_EQ(s.GetMasterVolume(), 1.0f);
}

TEST(SdlSndfx, OneShotsEndLoopsGoOnAndFrequencyChangesLength) {
    CTestSound sound(1000, 100, 8000);
    CSdlSndfx s;
    s.OpenWithoutDevice(1000, 2);
    tagPlaybackSettings once = Settings(0, 0);
    tagPlaybackSettings fast = Settings(0, 0, 2000);
    tagPlaybackSettings loop = Settings(1, 0);
    const int a = s.Playback(sound.id, &once);
    const int b = s.Playback(sound.id, &fast);
    const int c = s.Playback(sound.id, &loop);
    ASSERT_GE(a, 0); ASSERT_GE(b, 0); ASSERT_GE(c, 0);
    EXPECT_NE(a, b);

    std::vector<short> out = Mix(s, 60);
    EXPECT_NEAR(out[2 * 10], 24000, 3);   // all three
    // At 2000 Hz the 100 frames last 50 output frames, so at frame 55 only two sounds of 8000 are
    // left.
    EXPECT_NEAR(out[2 * 55], 16000, 3);   // twice as fast: done after 50 frames
    EXPECT_EQ(s.GetPlaybackSettings(b, nullptr), 0);
    EXPECT_EQ(s.GetPlaybackSettings(a, nullptr), 1);
    // 120 frames in all, past the 100 of the one-shot at its own rate; the loop goes on.
    Mix(s, 60);
    EXPECT_EQ(s.GetPlaybackSettings(a, nullptr), 0);
    tagPlaybackSettings read;
    ASSERT_EQ(s.GetPlaybackSettings(c, &read), 1);
    EXPECT_EQ(read.loop, 1);

    // The wind's road: read, change volume and frequency, write back.
    read.volume = -2000;
    read.frequency = 500;
    s.SetPlaybackSettings(c, &read);
    tagPlaybackSettings again;
    ASSERT_EQ(s.GetPlaybackSettings(c, &again), 1);
    EXPECT_EQ(again.volume, -2000);
    EXPECT_EQ(again.frequency, 500u);
    out = Mix(s, 1000);
    // 8000 at gain 0.1 is 800. At half speed 1000 output frames use 500 of the sound's, so it has
    // wrapped several times and is still heard.
    EXPECT_NEAR(out[2 * 999], 800, 2);
    s.StopPlayback(c);
    EXPECT_EQ(s.GetPlaybackSettings(c, nullptr), 0);
    out = Mix(s, 5);
    EXPECT_EQ(out[0], 0);
}

TEST(SdlSndfx, StaleChannelNeverTouchesANewerSound) {
    CTestSound sound(1000, 10, 1000);
    CSdlSndfx s;
    s.OpenWithoutDevice(1000, 2);
    tagPlaybackSettings once = Settings(0, 0);
    const int old = s.Playback(sound.id, &once);
    Mix(s, 20);   // ended
    const int fresh = s.Playback(sound.id, &once);
    ASSERT_GE(fresh, 0);
    // The ended playback's number must not come back at once, or the stop and the settings sent to
    // it below would reach the new sound.
    EXPECT_NE(fresh, old);
    s.StopPlayback(old);
    EXPECT_EQ(s.GetPlaybackSettings(fresh, nullptr), 1);
    tagPlaybackSettings quiet = Settings(0, -10000);
    s.SetPlaybackSettings(old, &quiet);
    tagPlaybackSettings read;
    ASSERT_EQ(s.GetPlaybackSettings(fresh, &read), 1);
    EXPECT_EQ(read.volume, 0);
}

TEST(SdlSndfx, BadIdsAndFormats) {
    CSdlSndfx s;
    EXPECT_LT(s.Playback(0, nullptr), 0);      // not open
    s.OpenWithoutDevice(1000, 2);
    EXPECT_LT(s.Playback(-1, nullptr), 0);
    EXPECT_LT(s.Playback(1 << 20, nullptr), 0);
    EXPECT_EQ(s.GetSound(-1), nullptr);
    EXPECT_EQ(s.GetPlaybackSettings(-1, nullptr), 0);
    s.StopPlayback(12345);
    s.SetPlaybackSettings(12345, nullptr);

    tagSoundData odd;
    odd.name = "odd.wav";
    odd.frequency = 1000;
    odd.bits = 12;
    odd.samples.assign(100, 0);
    const int id = CSoundTable::Get().Add(odd);
    // The table accepts the 12-bit sound and gives it an id; it is Playback that refuses the
    // format.
    EXPECT_LT(s.Playback(id, nullptr), 0);
    CSoundTable::Get().Remove(id);

    // 8-bit sounds are unsigned around 128.
    tagSoundData eight;
    eight.name = "eight.wav";
    eight.frequency = 1000;
    eight.bits = 8;
    eight.samples.assign(50, 128 + 64);
    const int id8 = CSoundTable::Get().Add(eight);
    ASSERT_GE(s.Playback(id8, nullptr), 0);
    std::vector<short> out = Mix(s, 5);
    // 192 lies 64 above the middle, and scaled to 16 bits that is 64 * 256 = 16384.
    EXPECT_EQ(out[0], 64 << 8);
    tagSound* info = s.GetSound(id8);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->frequency, 1000u);
    EXPECT_EQ(info->format, 1u * 256 + 8);
    CSoundTable::Get().Remove(id8);
}

TEST(SdlSndfx, MusicStreamFromTheGameFolders) {
    CTempUserFolder folder;
    // A short WAV in the user folder, case folded as the game names it.
    std::vector<unsigned char> wav;
    auto put32 = [&](unsigned v) { for (int i = 0; i < 4; ++i) wav.push_back(static_cast<unsigned char>(v >> (8 * i))); };
    auto put16 = [&](unsigned v) { wav.push_back(v & 0xFF); wav.push_back((v >> 8) & 0xFF); };
    const unsigned frames = 22050;
    // The RIFF size leaves out its own 8 bytes: 4 for WAVE, 24 for the fmt chunk and 8 for the
    // data header make 36, plus 2 bytes a frame.
    wav.insert(wav.end(), {'R', 'I', 'F', 'F'}); put32(36 + frames * 2);
    wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '}); put32(16);
    // PCM, one channel, 22050 Hz, 44100 bytes a second, 2 bytes a frame, 16 bits.
    put16(1); put16(1); put32(22050); put32(44100); put16(2); put16(16);
    wav.insert(wav.end(), {'d', 'a', 't', 'a'}); put32(frames * 2);
    for (unsigned i = 0; i < frames; ++i) put16((i % 50) * 200);
    ASSERT_TRUE(CDisk::WriteFileAtomic("Media\\Test Tune.wav", wav.data(), static_cast<int>(wav.size())));

    // Must come before Open starts the audio; the override priority also beats an SDL_AUDIODRIVER
    // set in the environment.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    CSdlSndfx s;
    ASSERT_EQ(s.Open(22050, 1, 1.0f), 1);
    // The case differs from the name written above, so the lookup has to ignore it even on a
    // case-sensitive file system.
    EXPECT_EQ(s.StartSoundStream("media\\TEST TUNE.WAV", 1), 1);
    EXPECT_TRUE(s.IsStreamPlaying());
    s.SetStreamFade(1.0f, 0.0f);
    s.ChangeStreamVolume(0.5f);
    s.StopSoundStream(0);
    EXPECT_FALSE(s.IsStreamPlaying());
    EXPECT_EQ(s.StartSoundStream("Media\\Missing.wav", 0), 0);
    EXPECT_EQ(s.StartSoundStream(nullptr, 0), 0);
    EXPECT_FALSE(s.IsStreamPlaying());
    s.Close();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
