/*
 * Feeds hand-built SDL events straight to CSdlInput and checks what the game would then read back,
 * with no window or event queue involved. The small builders in the unnamed namespace fill just
 * the event fields these tests need. Each test makes its own CSdlInput, so no state passes between
 * tests. Within a test the order matters: events gather until BeginUpdate starts a new update,
 * which keeps held keys but drops finished taps, mouse movement and wheel turns. The last test
 * drives the same object from a parsed script instead of events.
 */
#include <gtest/gtest.h>
#include <SDL2/SDL.h>
#include "engine/backend/sdl/SdlInput.h"

namespace {
// Tests that leave sym unknown still read the key, so key state follows the scancode alone; the
// typing test passes the keycode as well.
SDL_Event Key(SDL_Scancode code, int down, SDL_Keycode sym = SDLK_UNKNOWN, int repeat = 0) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = sym;
    e.key.repeat = static_cast<Uint8>(repeat);
    return e;
}
SDL_Event Motion(int x, int y, int dx, int dy) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x; e.motion.y = y; e.motion.xrel = dx; e.motion.yrel = dy;
    return e;
}
SDL_Event Button(int button, int down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = static_cast<Uint8>(button);
    return e;
}
SDL_Event Text(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // Text longer than the event's fixed buffer is cut, and the copy stays terminated.
    SDL_strlcpy(e.text.text, text, sizeof(e.text.text));
    return e;
}
}

TEST(SdlInput, KeysHeldReleasedAndTapsSeenForOneUpdate) {
    CSdlInput in;
    in.HandleEvent(Key(SDL_SCANCODE_F10, 1));
    EXPECT_EQ(in.KeyRead(0x44), 1);
    in.BeginUpdate();
    EXPECT_EQ(in.KeyRead(0x44), 1);          // still held
    // The press belongs to an earlier update, so the release shows at once, unlike the tap below.
    in.HandleEvent(Key(SDL_SCANCODE_F10, 0));
    EXPECT_EQ(in.KeyRead(0x44), 0);

    // Down and up before the game looked: the game still sees one frame of it.
    in.BeginUpdate();
    in.HandleEvent(Key(SDL_SCANCODE_DELETE, 1));
    in.HandleEvent(Key(SDL_SCANCODE_DELETE, 0));
    EXPECT_EQ(in.KeyRead(0xD3), 1);
    in.BeginUpdate();
    EXPECT_EQ(in.KeyRead(0xD3), 0);

    // Repeats change nothing; unknown codes read 0.
    in.HandleEvent(Key(SDL_SCANCODE_A, 1, SDLK_a, 1));
    EXPECT_EQ(in.KeyRead(0x1E), 0);
    EXPECT_EQ(in.KeyRead(0), 0);
    EXPECT_EQ(in.KeyRead(-3), 0);
    EXPECT_EQ(in.KeyRead(0x1000), 0);
}

TEST(SdlInput, MouseButtonsMotionAndWheel) {
    CSdlInput in;
    in.SetScreenMapping(0, 0, 1, 800, 600);
    EXPECT_LT(in.CaptureKey(), 0);   // a capture begins
    in.HandleEvent(Button(SDL_BUTTON_LEFT, 1));
    in.HandleEvent(Button(SDL_BUTTON_RIGHT, 1));
    in.HandleEvent(Button(SDL_BUTTON_MIDDLE, 1));
    EXPECT_EQ(in.KeyRead(KEY_MOUSE0), 1);
    EXPECT_EQ(in.KeyRead(KEY_MOUSE1), 1);
    EXPECT_EQ(in.KeyRead(KEY_MOUSE2), 1);
    // Three buttons went down since the capture began, but one result is given; the next call
    // reads negative again, so the later two are not queued.
    EXPECT_EQ(in.CaptureKey(), KEY_MOUSE0);   // the first one pressed after it began
    EXPECT_LT(in.CaptureKey(), 0);

    in.HandleEvent(Motion(100, 50, 100, 50));
    in.HandleEvent(Motion(90, 60, -10, 10));
    int x = 0, y = 0;
    in.GetMousePosition(&x, &y);
    EXPECT_EQ(x, 90);
    EXPECT_EQ(y, 60);
    // Movement is summed over the update: 100 - 10 = 90 across and 50 + 10 = 60 down.
    EXPECT_EQ(in.KeyRead(KEY_MOUSE_X), 90);
    EXPECT_EQ(in.KeyRead(KEY_MOUSE_Y), 60);
    SDL_Event w{};
    w.type = SDL_MOUSEWHEEL;
    w.wheel.y = -2;
    in.HandleEvent(w);
    EXPECT_LT(in.KeyRead(KEY_MOUSE_WHEEL), 0);
    in.BeginUpdate();
    EXPECT_EQ(in.KeyRead(KEY_MOUSE_X), 0);
    EXPECT_EQ(in.KeyRead(KEY_MOUSE_WHEEL), 0);

    // At the edge the cursor stops but the movement still counts (looking around).
    in.HandleEvent(Motion(799, 60, 709, 0));
    // Drops the 709 moved so far, so the 25 read below comes from the next event alone.
    in.BeginUpdate();
    in.HandleEvent(Motion(799, 60, 25, 0));
    in.GetMousePosition(&x, &y);
    EXPECT_EQ(x, 799);
    EXPECT_EQ(in.KeyRead(KEY_MOUSE_X), 25);
}

TEST(SdlInput, WindowPixelsMapToTheVideoMode) {
    // 800x600 shown at scale 2 with 160-pixel bars at the sides.
    CSdlInput in;
    in.SetScreenMapping(160, 0, 2, 800, 600);
    // The offset comes off before the scale: (960 - 160) / 2 = 400 and 600 / 2 = 300. The relative
    // motion is zero, so the position comes from the absolute coordinates.
    in.HandleEvent(Motion(160 + 2 * 400, 2 * 300, 0, 0));
    int x = 0, y = 0;
    in.GetMousePosition(&x, &y);
    EXPECT_EQ(x, 400);
    EXPECT_EQ(y, 300);
    // Maps to -75 and 2500, which are held to the mode's first column and last row, 0 and 599.
    in.HandleEvent(Motion(10, 5000, 0, 0));   // on the bar, below the window
    in.GetMousePosition(&x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 599);
}

TEST(SdlInput, TypedCharactersAndEditingKeys) {
    CSdlInput in;
    EXPECT_EQ(in.CharRead(), nullptr);
    // Both UTF-8 bytes of the letter must vanish, leaving "Hi !" with nothing in their place.
    in.HandleEvent(Text("Hi \xC3\xA9!"));    // the accented letter is not a game character
    in.HandleEvent(Key(SDL_SCANCODE_BACKSPACE, 1, SDLK_BACKSPACE));
    in.HandleEvent(Key(SDL_SCANCODE_BACKSPACE, 1, SDLK_BACKSPACE, 1));   // repeats type too
    in.HandleEvent(Key(SDL_SCANCODE_RETURN, 1, SDLK_RETURN));
    in.HandleEvent(Key(SDL_SCANCODE_KP_ENTER, 1, SDLK_KP_ENTER));
    in.HandleEvent(Key(SDL_SCANCODE_ESCAPE, 1, SDLK_ESCAPE));
    // Reading does not use the text up: the next call still returns all of it, until the line is
    // cleared.
    ASSERT_NE(in.CharRead(), nullptr);
    EXPECT_STREQ(in.CharRead(), "Hi !\b\b\r\r\x1b");
    in.GetLine()->Clear();
    EXPECT_EQ(in.CharRead(), nullptr);
}

TEST(SdlInput, CloseFocusAndKeyMap) {
    CSdlInput in;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // Zero tells the caller to stop; the focus event below returns 1, so the game goes on.
    EXPECT_EQ(in.HandleEvent(quit), 0);
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    EXPECT_EQ(in.HandleEvent(close), 0);

    in.HandleEvent(Key(SDL_SCANCODE_W, 1));
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    EXPECT_EQ(in.HandleEvent(focus), 1);
    // W was pressed in this same update and no release arrived, yet losing focus also overrides
    // the rule that a press is seen for one update.
    EXPECT_EQ(in.KeyRead(0x11), 0);          // no key sticks after alt-tab
    EXPECT_LT(in.CaptureKey(), 0);

    in.HandleEvent(Key(SDL_SCANCODE_W, 1));
    in.ClearKeyMap();
    EXPECT_EQ(in.KeyRead(0x11), 0);
    // The key must not come back as held in the next update either.
    in.BeginUpdate();
    EXPECT_EQ(in.KeyRead(0x11), 0);
}

TEST(SdlInput, ScriptDrivesTheRealInput) {
    std::vector<tagScriptEvent> events;
    int bad = 0;
    // The first number on each line is the step at which ApplyScript plays it.
    ParseInputScript("2 key 0x44 down\n3 key 0x44 up\n3 mouse 40 30\n4 button 1 down\n4 text ab\n6 close\n", events, &bad);
    ASSERT_EQ(bad, 0);
    CSdlInput in;
    in.SetScreenMapping(0, 0, 1, 640, 480);
    in.SetScript(events);
    EXPECT_EQ(in.ApplyScript(1), 1);
    EXPECT_EQ(in.KeyRead(0x44), 0);
    EXPECT_EQ(in.ApplyScript(2), 1);
    EXPECT_EQ(in.KeyRead(0x44), 1);
    // Without a new update here, the down of step 2 and the up of step 3 would fall in one update
    // and could still read as a tap.
    in.BeginUpdate();
    EXPECT_EQ(in.ApplyScript(3), 1);
    EXPECT_EQ(in.KeyRead(0x44), 0);
    int x = 0, y = 0;
    in.GetMousePosition(&x, &y);
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, 30);
    EXPECT_EQ(in.ApplyScript(4), 1);
    // The script counts buttons as the KEY_MOUSE codes do, from 0, whereas SDL's own button 1 is
    // the left one.
    EXPECT_EQ(in.KeyRead(KEY_MOUSE1), 1);
    EXPECT_STREQ(in.CharRead(), "ab");
    EXPECT_EQ(in.ApplyScript(5), 1);
    EXPECT_EQ(in.ApplyScript(6), 0);
    EXPECT_EQ(in.ApplyScript(7), 0);          // stays closed
}
