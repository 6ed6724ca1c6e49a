/*
 * Drives the credits page by frames and key presses and checks its two ways back to the main menu:
 * BACK, and the text running out. The last test covers a page that cannot be created. Tests that
 * need their own Credits.txt write it before MakeInterface.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include <filesystem>
#include "tests/ui/InterfaceFixture.h"
#include "ui/ControlManager.h"

namespace {
constexpr int KEY_ENTER = 0x1C, KEY_ESC = 1;
}

TEST_F(InterfaceTest, CreditsBackFadesOutToTheMainMenu) {
    MakeInterface();
    ASSERT_EQ(ui->OpenScreen(SCREEN_CREDITS), 1);
    Frames(3);
    Press(KEY_ESC);
    EXPECT_EQ(ActiveGroup(), 1);   // the quit box, as on every menu page
    Press(0x31);                   // N
    Frame();
    EXPECT_EQ(ActiveGroup(), 0);
    Frame();
    Press(KEY_ENTER);   // BACK has the focus
    EXPECT_EQ(ui->GetScreen(), SCREEN_CREDITS);
    // The screen changes only after the fade, so it is still the credits right after Enter.
    EXPECT_TRUE(FramesUntilScreen(SCREEN_MAIN_MENU, 30));
}

TEST_F(InterfaceTest, TheEndOfTheCreditsReturnsToTheMainMenu) {
    std::filesystem::create_directories(engine->Folder().File("Data"));
    std::FILE* f = std::fopen(engine->Folder().File("Data/Credits.txt").c_str(), "wb");
    std::fputs("*THE END", f);
    std::fclose(f);
    MakeInterface();
    ASSERT_EQ(ui->OpenScreen(SCREEN_CREDITS), 1);
    int frames = 0;
    // The cap of 2000 ends the loop if the text never runs out.
    while (ui->GetScreen() == SCREEN_CREDITS && frames < 2000) {
        Frame();
        ++frames;
    }
    EXPECT_EQ(ui->GetScreen(), SCREEN_MAIN_MENU);
    // That is 0.62 / 0.04 = 15.5 s, so 500 frames are passed with any frame up to 31 ms.
    EXPECT_GT(frames, 500);   // about 0.57 + 0.05 screen heights at 0.04 a second
}

TEST_F(InterfaceTest, CreditsWithoutTheirFileStayOnThePreviousScreen) {
    std::filesystem::create_directories(engine->Folder().File("Data"));
    std::fclose(std::fopen(engine->Folder().File("Data/Credits.txt").c_str(), "wb"));   // empty
    MakeInterface();
    ASSERT_EQ(ui->OpenScreen(SCREEN_MAIN_MENU), 1);
    Frames(20);
    ui->SetRequestedScreen(SCREEN_CREDITS);
    Frame();
    EXPECT_EQ(ui->GetScreen(), SCREEN_MAIN_MENU);
    EXPECT_NE(Page(), nullptr);
    // The log line tells a refused page from a request that was never handled.
    EXPECT_NE(engine->Log().find("Could not create screen 16"), std::string::npos);
}
