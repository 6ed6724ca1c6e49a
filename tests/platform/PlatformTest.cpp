/*
 * Tests the platform layer that stands in for window messages, the cursor counter, the server
 * browser entry and the mixer. Much of this state is global (the engine pointer, the movie window
 * procedure, the quit message, g_bFullScreen, the cursor count), so the tests set or clear what
 * they depend on and put back what they change.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include "engine/Orvel.h"
#include "engine/Systems.h"
#include "platform/Cursor.h"
#include "platform/IntroMovie.h"
#include "platform/MasterVolume.h"
#include "platform/ServerBrowserKey.h"
#include "platform/Window.h"
#include "tests/support/HeadlessEngine.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempUserFolder.h"

namespace {
int movieMessages = 0;
long MovieProc(void*, unsigned int, long, long) {
    ++movieMessages;
    // A value that differs from the default answer of 0, so a 7 from WindowProc proves the message
    // was passed on.
    return 7;
}
}

TEST(WindowProc, BeforeTheEngineTheMovieWindowTakesTheMessages) {
    ASSERT_EQ(g_pOrvel, nullptr);
    SetMovieWindowProc(&MovieProc);
    EXPECT_EQ(WindowProc(nullptr, WM_KEYDOWN, 0x1B, 0), 7);
    EXPECT_EQ(movieMessages, 1);
    SetMovieWindowProc(nullptr);
    EXPECT_EQ(WindowProc(nullptr, WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(IsQuitPosted());
}

TEST(WindowProc, CloseAndSystemCommandsOnceTheEngineRuns) {
    CHeadlessEngine engine;
    ASSERT_TRUE(engine.Ok());
    ClearQuitMessage();
    EXPECT_EQ(WindowProc(nullptr, WM_CLOSE, 0, 0), 0);
    EXPECT_TRUE(IsQuitPosted());
    EXPECT_EQ(GetQuitCode(), 0);
    ClearQuitMessage();

    // In full screen these commands are answered with 1 and go no further; in a window they get 0.
    // The expected result therefore equals the value of g_bFullScreen itself.
    const unsigned long swallowed[] = {SC_SIZE, SC_MOVE, SC_MAXIMIZE, SC_KEYMENU, SC_SCREENSAVE, SC_MONITORPOWER};
    for (int fullScreen : {1, 0}) {
        g_bFullScreen = fullScreen;
        for (unsigned long command : swallowed)
            EXPECT_EQ(WindowProc(nullptr, WM_SYSCOMMAND, static_cast<long>(command), 0), fullScreen) << command;
        EXPECT_EQ(WindowProc(nullptr, WM_SYSCOMMAND, 0xF060, 0), 0);   // close command: default handling
    }
    g_bFullScreen = 1;
}

TEST(Cursor, DisplayCountHidesAndShowsFully) {
    HideCursorFully();
    EXPECT_LT(GetCursorDisplayCount(), 0);
    // A second hide must not count further down: the count stays at -1, so one full show is enough
    // to undo both.
    HideCursorFully();
    EXPECT_EQ(GetCursorDisplayCount(), -1);
    ShowCursorFully();
    EXPECT_EQ(GetCursorDisplayCount(), 0);
    EXPECT_EQ(ShowCursor(1), 1);
    // The cursor is already visible at 1, so this leaves the count alone. The last ShowCursor(0)
    // takes it back to 0.
    ShowCursorFully();
    EXPECT_EQ(GetCursorDisplayCount(), 1);
    EXPECT_EQ(ShowCursor(0), 0);
}

TEST(ServerBrowserKey, WrittenInTheUsersConfigFolder) {
    CTempUserFolder folder;
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied because the setenv below may invalidate the pointer from getenv. After that, old only
    // tells whether the variable was set at all.
    const std::string saved = old ? old : "";
    ::setenv("XDG_CONFIG_HOME", folder.File("cfg").c_str(), 1);
    EXPECT_EQ(RegisterServerBrowserKey("/opt/km/kestrelmark"), 0);
    EXPECT_EQ(ReadTextFile(folder.File("cfg/kestrelmark/server-browsers")), "km2003=/opt/km/kestrelmark\n");
    EXPECT_EQ(RegisterServerBrowserKey("/usr/games/kestrelmark"), 0);   // replaced, not appended
    EXPECT_EQ(ReadTextFile(folder.File("cfg/kestrelmark/server-browsers")), "km2003=/usr/games/kestrelmark\n");
    if (old) ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else ::unsetenv("XDG_CONFIG_HOME");
}

TEST(MediaStandIns, WithoutAnEngineThereIsNoMixer) {
    float volume = 0.5f;
    EXPECT_EQ(OpenMasterVolumeControl(), 0);
    EXPECT_EQ(GetMasterVolume(&volume), 0);
    EXPECT_EQ(SetMasterVolume(0.3f), 0);
    EXPECT_EQ(volume, 0.5f);
}
