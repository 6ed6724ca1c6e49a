#include <gtest/gtest.h>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>
#include "data/ConfigBlock.h"
#include "data/PlayerFile.h"
#include "data/PlayerProfile.h"
#include "engine/Grfx.h"
#include "engine/Input.h"
#include "engine/Systems.h"
#include "engine/backend/null/NullGrfx.h"
#include "engine/backend/null/NullInput.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ProgramRunDetail.h"
#include "tests/support/TempUserFolder.h"

namespace {
constexpr int KEY_W = 0x11, KEY_I = 0x17;
// The error box wraps its line after "old".
constexpr const char* ERROR_TEXT = "Could not use your settings. Using old";

// An input script in design pixels of the 1024 x 768 grid; the screen size it maps onto
// changes when the settings change the video mode.
class CSettingsScript {
public:
    void At(int frame) { now = frame; }
    void Wait(int frames) { now += frames; }
    void Screen(int w, int h) {
        width = w;
        height = h;
    }
    void Key(int code) {
        Line(now, "key " + std::to_string(code) + " down");
        Line(now + 2, "key " + std::to_string(code) + " up");
        now += 3;
    }
    void Text(const char* text) {
        Line(now, std::string("text ") + text);
        now += 3;
    }
    void Mouse(int x, int y) { Line(now, "mouse " + std::to_string(X(x)) + " " + std::to_string(Y(y))); }
    void Click(int x, int y) {
        Mouse(x, y);
        now += 2;
        Line(now, "button 0 down");
        now += 2;
        Line(now, "button 0 up");
        now += 2;
    }
    void Close() { Line(now, "close"); }
    int X(int design) const { return static_cast<int>(std::lround(design * width / 1024.0)); }
    int Y(int design) const { return static_cast<int>(std::lround(design * height / 768.0)); }
    int now = 0;
    std::string text;

private:
    void Line(int frame, const std::string& event) { text += std::to_string(frame) + " " + event + "\n"; }
    int width = 800, height = 600;
};

// A new player "Ann" from the login, then SETTINGS.
void ToSettings(CSettingsScript& s) {
    s.At(120);
    s.Key(0x1C);   // ADD NEW
    s.Wait(20);
    s.Text("Ann");
    s.Wait(10);
    s.Click(418, 421);   // OK
    s.Wait(20);
    s.Key(0x1C);   // SELECT
    s.Wait(60);
    s.Click(161, 370);   // SETTINGS
    s.Wait(60);
}

void Quit(CSettingsScript& s) {
    s.Click(893, 730);   // QUIT
    s.Wait(20);
    s.Key(0x15);   // Y
    s.Wait(200);
    s.Close();
}

// What the program shows, frame by frame, read from the null backend's drawing record.
struct tagWatch {
    int width = 0, height = 0;        // the video mode at the last frame
    int resolution = -1;              // the settings block's resolution at the last frame
    int errorFrames = 0;              // frames that drew the error text
    int errorWithPointer = 0;         // ... and the pointer at the mouse
    int writtenWhileError = 0;        // a settings file existed while the error box was up
    std::string folder;
};
tagWatch g_watch;

// The start writes "Orvel.cfg" with its defaults on a fresh folder; the settings screen's save
// would put the new size into it and write the settings block beside it.
int Written(const std::string& folder) {
    std::error_code e;
    return ReadTextFile(folder + "/Orvel.cfg").find("width = 1024") != std::string::npos ||
           std::filesystem::exists(folder + "/Profiles/Cfg.dat", e);
}

void Watch(CNullInput* input, int) {
    auto* grfx = dynamic_cast<CNullGrfx*>(g_pGrfx);
    if (!grfx) return;
    grfx->GetVideoMode(&g_watch.width, &g_watch.height, nullptr);
    g_watch.resolution = g_Config.resolution;
    std::string shown;
    int mx = -1, my = -1;
    input->GetMousePosition(&mx, &my);
    int pointer = 0;
    for (const tagGrfxCall& call : grfx->calls) {
        if (call.kind == tagGrfxCall::TEXT || call.kind == tagGrfxCall::TEXT_FS) shown += call.text + " ";
        if (call.kind == tagGrfxCall::BLIT && call.alpha == 255 && std::lround(call.x) == mx && std::lround(call.y) == my)
            pointer = 1;
    }
    if (shown.find(ERROR_TEXT) != std::string::npos) {
        ++g_watch.errorFrames;
        g_watch.errorWithPointer += pointer;
        g_watch.writtenWhileError |= Written(g_watch.folder);
    }
    grfx->ClearCalls();
}

tagProgramRun RunGame(const std::string& folder, const std::string& script, const char* refused = nullptr) {
    programrun::CScopedEnv env;
    env.Set("KESTRELMARK_FRAME_TIME", "0.02");
    env.Set("KESTRELMARK_SEED", "3");
    if (refused) env.Set("KESTRELMARK_REFUSE_MODES", refused);
    g_watch = tagWatch{};
    g_watch.folder = folder;
    CNullInput::SetFramePlayer(&Watch);
    tagProgramRun run = RunStartUpInProcess(folder, "-debug", script);
    CNullInput::SetFramePlayer(nullptr);
    return run;
}

std::vector<int> ScreensOf(const std::string& log) {
    std::vector<int> screens;
    const std::string mark = "Screen ";
    for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
        const size_t end = log.find(" entered.", at);
        if (end == std::string::npos || end - at > 10) continue;
        screens.push_back(std::atoi(log.c_str() + at + mark.size()));
    }
    return screens;
}

CPlayerProfile ReadAnn(const std::string& folder) {
    CPlayerProfile player;
    const std::string bytes = ReadTextFile(folder + "/Profiles/Ann.pro");
    EXPECT_FALSE(bytes.empty());
    EXPECT_EQ(DecodePlayerProfile("Ann.pro", reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                  &player, nullptr),
              1);
    return player;
}

// PERFORMANCE, HIGH, BACK and YES; the mouse then rests at a known place at the new size.
void HighAndYes(CSettingsScript& s) {
    s.Click(573, 261);   // PERFORMANCE
    s.Wait(5);
    s.Click(572, 493);   // HIGH
    s.Wait(5);
    s.Click(893, 730);   // BACK: the question
    s.Wait(30);
    s.Click(419, 438);   // YES
    s.Screen(1024, 768);
    s.Wait(10);
    s.Mouse(300, 200);
    s.Wait(20);
}
}  // namespace

// The real program's start-up, headless: HIGH on the PERFORMANCE tab and YES apply 1024 x 768
// and write both settings files; the next start comes up at that size.
TEST(SettingsProgramRun, HighAndYesApplyTheModeAndTheNextStartReadsIt) {
    CTempUserFolder user;
    CSettingsScript s;
    ToSettings(s);
    HighAndYes(s);
    s.Wait(60);
    Quit(s);
    const tagProgramRun first = RunGame(user.Path(), s.text);
    ASSERT_EQ(first.exitCode, 0) << first.log;
    EXPECT_EQ(ScreensOf(first.log), (std::vector<int>{0, 1, 2, 3, 2, 15})) << first.log;
    EXPECT_EQ(g_watch.width, 1024);
    EXPECT_EQ(g_watch.height, 768);
    EXPECT_EQ(g_watch.errorFrames, 0) << first.log;
    const std::string engineFile = ReadTextFile(user.Path() + "/Orvel.cfg");
    EXPECT_NE(engineFile.find("width = 1024"), std::string::npos) << engineFile;
    EXPECT_NE(engineFile.find("height = 768"), std::string::npos) << engineFile;
    EXPECT_TRUE(std::filesystem::exists(user.Path() + "/Profiles/Cfg.dat"));

    CSettingsScript again;
    again.Screen(1024, 768);
    again.At(120);
    Quit(again);
    const tagProgramRun second = RunGame(user.Path(), again.text);
    ASSERT_EQ(second.exitCode, 0) << second.log;
    EXPECT_EQ(ScreensOf(second.log), (std::vector<int>{0, 2, 15})) << second.log;
    EXPECT_EQ(g_watch.width, 1024);
    EXPECT_EQ(g_watch.height, 768);
    EXPECT_EQ(g_watch.resolution, 2);
}

// The engine refuses the texture reload: the error box stands with the pointer drawn over it,
// nothing is written, and OK leads to the main menu.
TEST(SettingsProgramRun, ARefusedTextureReloadShowsTheErrorWithThePointerAndWritesNothing) {
    CTempUserFolder user;
    CSettingsScript s;
    ToSettings(s);
    HighAndYes(s);
    s.Key(0x1C);   // OK has the focus
    s.Wait(60);
    s.Mouse(300, 300);
    s.Wait(5);
    s.Close();
    const tagProgramRun run = RunGame(user.Path(), s.text, "textures");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(ScreensOf(run.log), (std::vector<int>{0, 1, 2, 3, 2})) << run.log;
    EXPECT_GT(g_watch.errorFrames, 10) << run.log;
    EXPECT_EQ(g_watch.errorWithPointer, g_watch.errorFrames);
    EXPECT_EQ(g_watch.writtenWhileError, 0);
    EXPECT_EQ(Written(user.Path()), 0);
    EXPECT_NE(ReadTextFile(user.Path() + "/Orvel.cfg").find("width = 800"), std::string::npos);
}

// On CONTROLS a key captured for "Move Forward" is kept in the player file, Load Defaults
// puts W back, and BACK leaves without a question either time.
TEST(SettingsProgramRun, AKeyCapturedForMoveForwardIsSavedAndLoadDefaultsPutsWBack) {
    CTempUserFolder user;
    CSettingsScript s;
    ToSettings(s);
    s.Click(275, 208);   // Move Forward's first key field
    s.Wait(5);
    s.Key(0x1C);   // Enter: waiting for a key
    s.Wait(5);
    s.Key(KEY_I);
    s.Wait(5);
    s.Click(893, 730);   // BACK
    s.Wait(60);
    Quit(s);
    const tagProgramRun first = RunGame(user.Path(), s.text);
    ASSERT_EQ(first.exitCode, 0) << first.log;
    EXPECT_EQ(ScreensOf(first.log), (std::vector<int>{0, 1, 2, 3, 2, 15})) << first.log;
    EXPECT_EQ(ReadAnn(user.Path()).controls[0][0], KEY_I);

    CSettingsScript again;
    again.At(120);
    again.Click(161, 370);   // SETTINGS
    again.Wait(60);
    again.Click(572, 493);   // Load Defaults
    again.Wait(5);
    again.Click(893, 730);   // BACK
    again.Wait(60);
    Quit(again);
    const tagProgramRun second = RunGame(user.Path(), again.text);
    ASSERT_EQ(second.exitCode, 0) << second.log;
    EXPECT_EQ(ScreensOf(second.log), (std::vector<int>{0, 2, 3, 2, 15})) << second.log;
    EXPECT_EQ(ReadAnn(user.Path()).controls[0][0], KEY_W);
}
