#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>
#include "data/ConfigBlock.h"
#include "engine/Log.h"
#include "engine/OrvelWorld.h"
#include "engine/backend/null/NullSndfx.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "tests/support/HeadlessEngine.h"
#include "tests/support/SteppedClock.h"

namespace {
const char* const TRACKS[3] = {"Media/Overture Country Blues.wav", "Media/Trophy Room Waltz.wav", "Media/Bonus Banjo.wav"};
const char* const TRACK_NAMES[4] = {"Media\\Overture Country Blues.wav", "Media\\Trophy Room Waltz.wav",
                                    "Media\\Bonus Banjo.wav", ""};

// A short silent 16-bit mono wave file.
void WriteWave(const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const uint32_t samples = 64, bytes = samples * 2;
    std::vector<unsigned char> b = {'R', 'I', 'F', 'F'};
    auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i))); };
    auto put16 = [&](uint16_t v) { b.push_back(static_cast<unsigned char>(v)); b.push_back(static_cast<unsigned char>(v >> 8)); };
    put32(36 + bytes);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(16); put16(1); put16(1); put32(22050); put32(44100); put16(2); put16(16);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    put32(bytes);
    b.resize(b.size() + bytes, 0);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

std::string EmptyGameFolder() {
    char pattern[] = "/tmp/kmmusic-game-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    return made ? made : "/tmp";
}

// One row of a music script: what happens before the frame, and the state after it.
struct tagMusicRow {
    int frame;        // frames of 0.1 s since the start of the script
    int select;       // track to select before this frame; -1 none, -2 StopMusic(1)
    int track;        // musicTrack afterwards
    float level;      // musicLevel afterwards
    int stream;       // the track whose file the stream plays (3: none)
    int starts;       // stream starts so far
};

// The game in front of the headless engine, with the three tracks and the keep-alive
// sound in the user folder; frames of 0.1 s.
class MusicTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(engine.Ok());
        sound = dynamic_cast<CNullSndfx*>(g_pSndfx);
        ASSERT_NE(sound, nullptr);
        for (const char* track : TRACKS) WriteWave(engine.Folder().File(track));
        WriteWave(engine.Folder().File("Data/Sounds/Interface/Void.wav"));
        ASSERT_GE(g_pRender->LoadResource("Data\\Sounds\\Interface\\Void.wav"), 0);
        voidSound = g_pRender->GetSoundIdByName("Data\\Sounds\\Interface\\Void.wav");
        ASSERT_GE(voidSound, 0);
        savedVolume = g_Config.musicVolume;
        g_Config.musicVolume = 50;
        game = std::make_unique<CGame>();
        g_pGame = game.get();
        ASSERT_EQ(game->Frame(), 1);   // the first frame: no time passes
    }
    void TearDown() override {
        game.reset();
        g_pGame = nullptr;
        g_Config.musicVolume = savedVolume;
        std::error_code ec;
        std::filesystem::remove_all(gameFolder, ec);
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            clock.Advance(0.2);   // clamped to a frame of exactly 0.1 s
            ASSERT_EQ(game->Frame(), 1);
        }
    }
    int KeepAliveSounds() const { return static_cast<int>(std::count(sound->playedSounds.begin(), sound->playedSounds.end(), voidSound)); }
    // Runs the rows in order, stepping the frames between them.
    void Run(const std::vector<tagMusicRow>& rows) {
        int frame = 0;
        for (const tagMusicRow& row : rows) {
            SCOPED_TRACE(testing::Message() << "frame " << row.frame);
            if (row.frame > frame + 1) Frames(row.frame - frame - 1);
            if (row.select >= 0) game->SelectMusic(row.select, 1);
            if (row.select == -2) game->StopMusic(1);
            Frames(1);
            frame = row.frame;
            EXPECT_EQ(game->musicTrack, row.track);
            EXPECT_NEAR(game->musicLevel, row.level, 1e-5);
            EXPECT_EQ(sound->streamFile, TRACK_NAMES[row.stream]);
            EXPECT_EQ(sound->streamStarts, row.starts);
        }
    }
    void RemoveTrack(int track) { std::filesystem::remove(engine.Folder().File(TRACKS[track])); }

    std::string gameFolder = EmptyGameFolder();
    CHeadlessEngine engine{gameFolder};
    CSteppedClock clock{100.0};
    std::unique_ptr<CGame> game;
    CNullSndfx* sound = nullptr;
    int voidSound = -1;
    int savedVolume = 0;
};
}

TEST_F(MusicTest, ASwitchFadesTheOldTrackOutForTwoSeconds) {
    Run({
        {1, 0, 0, 1.0f, 0, 1},     // nothing played: the new track starts at full level at once
        {2, 1, 0, 0.95f, 0, 1},    // another track: the current one fades first
        {11, -1, 0, 0.5f, 0, 1},
        {20, -1, 0, 0.05f, 0, 1},
        {21, -1, 1, 1.0f, 1, 2},   // 2 s later: switched, the new track at full level
        {25, -1, 1, 1.0f, 1, 2},
    });
    EXPECT_FLOAT_EQ(sound->GetFadeStart(), 1.0f);
    EXPECT_FLOAT_EQ(sound->GetFadeEnd(), 0.0f);
    EXPECT_EQ(sound->streamLoop, 1);
}

TEST_F(MusicTest, SelectingThePlayingTrackAgainBringsItBack) {
    Run({
        {1, 0, 0, 1.0f, 0, 1},
        {2, 1, 0, 0.95f, 0, 1},
        {11, -1, 0, 0.5f, 0, 1},
        {12, 0, 0, 0.55f, 0, 1},   // after 1 s of fading, track 0 again: it climbs back
        {20, -1, 0, 0.95f, 0, 1},
        {21, -1, 0, 1.0f, 0, 1},   // no restart
        {30, -1, 0, 1.0f, 0, 1},
    });
}

TEST_F(MusicTest, AFadeOutEndsTheKeepAliveSound) {
    game->SelectMusic(0, 1);
    Frames(20);   // 2 s of music
    EXPECT_EQ(game->musicPlaying, 1);
    const int duringMusic = KeepAliveSounds();
    EXPECT_GE(duringMusic, 3);   // every half second of run time
    EXPECT_LE(duringMusic, 4);

    Run({
        {1, -2, 0, 0.95f, 0, 1},
        {20, -1, 3, 1.0f, 3, 1},   // faded out: stream stopped, no track, level and target 1.0
    });
    EXPECT_EQ(game->musicTarget, 1.0f);
    EXPECT_EQ(game->musicPlaying, 0);
    // No stream, no keep-alive: also not during the hunt that follows.
    const int afterMusic = KeepAliveSounds();
    Frames(100);
    EXPECT_EQ(KeepAliveSounds(), afterMusic);
}

TEST_F(MusicTest, TheStreamFollowsTheMusicVolume) {
    game->SelectMusic(0, 1);
    Frames(1);
    EXPECT_FLOAT_EQ(sound->streamLevel, 0.5f);   // 50 at level 1.0
    game->SelectMusic(1, 1);
    Frames(10);
    EXPECT_NEAR(sound->streamLevel, 0.25f, 1e-5);   // 50 at level 0.5

    // Volume 0 outside the settings screen stops the stream; it stays off when the volume
    // comes back, until another track is chosen.
    game->SelectMusic(0, 1);
    Frames(10);
    g_Config.musicVolume = 0;
    Frames(1);
    EXPECT_EQ(sound->streamFile, "");
    EXPECT_EQ(game->musicPlaying, 0);
    const int played = KeepAliveSounds();
    g_Config.musicVolume = 80;
    Frames(10);
    EXPECT_EQ(sound->streamFile, "");
    EXPECT_EQ(sound->streamStarts, 1);
    EXPECT_EQ(KeepAliveSounds(), played);
    game->SelectMusic(2, 0);
    Frames(21);
    EXPECT_EQ(sound->streamFile, TRACK_NAMES[2]);
    EXPECT_EQ(sound->streamLoop, 0);
    EXPECT_FLOAT_EQ(sound->streamLevel, 0.8f);
}

TEST_F(MusicTest, AlwaysOnKeepsTheStreamAtVolumeZeroAndLogsAFailingStreamOnce) {
    // Volume 0 outside the settings screen stopped the stream; the screen's flag runs it again
    // at volume 0, so that the slider raising it is heard at once.
    game->SelectMusic(0, 1);
    Frames(1);
    g_Config.musicVolume = 0;
    Frames(1);
    EXPECT_EQ(sound->streamFile, "");
    game->SetMusicAlwaysOn(1);
    Frames(1);
    EXPECT_EQ(sound->streamFile, TRACK_NAMES[0]);
    EXPECT_EQ(sound->streamStarts, 2);
    EXPECT_EQ(game->musicPlaying, 1);
    EXPECT_FLOAT_EQ(sound->streamLevel, 0.0f);
    g_Config.musicVolume = 40;
    Frames(1);
    EXPECT_EQ(sound->streamStarts, 2);
    EXPECT_FLOAT_EQ(sound->streamLevel, 0.4f);

    // The settings screen starts a new track even at volume 0.
    g_Config.musicVolume = 0;
    game->StopMusic(0);
    game->SelectMusic(1, 1);
    Frames(1);
    EXPECT_EQ(sound->streamFile, TRACK_NAMES[1]);
    g_Config.musicVolume = 40;

    // A track that cannot start is tried every frame, and logged once.
    RemoveTrack(2);
    const int errors = g_pLog->GetErrorCount();
    game->StopMusic(0);
    game->SelectMusic(2, 0);
    Frames(10);
    EXPECT_EQ(g_pLog->GetErrorCount(), errors + 1);
    EXPECT_EQ(game->musicPlaying, 0);
    EXPECT_EQ(game->musicTrack, 2);
    EXPECT_FLOAT_EQ(game->musicLevel, 1.0f);   // the state goes on as if it played
    EXPECT_NE(engine.Log().find("*** Could not start sound stream \"Media\\Bonus Banjo.wav\"!"), std::string::npos);

    WriteWave(engine.Folder().File(TRACKS[2]));
    Frames(1);
    EXPECT_EQ(sound->streamFile, TRACK_NAMES[2]);
    EXPECT_EQ(game->musicPlaying, 1);

    // A new failure is worth a new line.
    RemoveTrack(0);
    game->StopMusic(0);
    game->SelectMusic(0, 1);
    Frames(5);
    EXPECT_EQ(g_pLog->GetErrorCount(), errors + 2);
}

TEST_F(MusicTest, TheTrackOfEachScreen) {
    struct tagCase {
        int screen, award;
        int request, loop;
    };
    const tagCase cases[] = {
        {14, 0, 3, -1}, {15, 0, 3, -1}, {18, 0, 3, -1}, {22, 1, 3, -1},   // fade out
        {6, 0, 1, 1},   {10, 0, 1, 1},  {16, 0, 1, 1},                    // trophy room, statistics, credits
        {4, 0, 0, 1},   {11, 0, 0, 1},  {17, 0, 0, 1},
        {6, 1, 2, 0},   {17, 1, 2, 0},                                    // an award box: the banjo, once
    };
    for (const tagCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "screen " << c.screen << " award " << c.award);
        game->musicLoop = -1;
        game->SelectMusicForScreen(c.screen, c.award);
        EXPECT_EQ(game->musicRequest, c.request);
        EXPECT_EQ(game->musicLoop, c.loop);
    }
}
