#include <gtest/gtest.h>
#include <SDL2/SDL.h>
#include <cmath>
#include <functional>
#include <memory>
#include "engine/backend/null/NullInput.h"
#include "engine/backend/sdl/SdlInput.h"

// What both backends must agree on: a key capture takes only presses after it began, and
// with key reading off the keys read 0 while typed text still arrives. The sdl backend also
// keeps the fraction of a scaled mouse move between events.
namespace {
constexpr int KEY_W = 0x11, KEY_ENTER = 0x1C, KEY_A = 0x1E;

// One backend's input, driven the same way: press/release a game key code, type text, and
// start a new update (a frame).
struct tagBackend {
    const char* name;
    std::function<std::unique_ptr<CInput>()> make;
    std::function<void(CInput*, int, int)> key;
    std::function<void(CInput*, const char*)> type;
    std::function<void(CInput*)> update;
};

SDL_Event SdlKey(SDL_Scancode code, int down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = code;
    return e;
}

SDL_Scancode SdlCode(int gameCode) {
    switch (gameCode) {
    case KEY_W: return SDL_SCANCODE_W;
    case KEY_ENTER: return SDL_SCANCODE_RETURN;
    case KEY_A: return SDL_SCANCODE_A;
    default: return SDL_SCANCODE_UNKNOWN;
    }
}

const tagBackend BACKENDS[] = {
    {"null", [] { return std::unique_ptr<CInput>(new CNullInput); },
     [](CInput* in, int code, int down) { static_cast<CNullInput*>(in)->SetKey(code, down); },
     [](CInput* in, const char* text) { static_cast<CNullInput*>(in)->Type(text); },
     [](CInput* in) { static_cast<CNullInput*>(in)->BeginUpdate(); }},
    {"sdl", [] { return std::unique_ptr<CInput>(new CSdlInput); },
     [](CInput* in, int code, int down) { static_cast<CSdlInput*>(in)->HandleEvent(SdlKey(SdlCode(code), down)); },
     [](CInput* in, const char* text) {
         SDL_Event e{};
         e.type = SDL_TEXTINPUT;
         SDL_strlcpy(e.text.text, text, sizeof(e.text.text));
         static_cast<CSdlInput*>(in)->HandleEvent(e);
     },
     [](CInput* in) { static_cast<CSdlInput*>(in)->BeginUpdate(); }},
};
}  // namespace

TEST(InputBackends, ACaptureTakesOnlyPressesAfterItBegan) {
    for (const tagBackend& b : BACKENDS) {
        SCOPED_TRACE(b.name);
        auto in = b.make();
        // A key pressed and released long ago, then Enter, which starts the capture this frame.
        b.key(in.get(), KEY_A, 1);
        b.key(in.get(), KEY_A, 0);
        b.update(in.get());
        b.key(in.get(), KEY_ENTER, 1);
        EXPECT_LT(in->CaptureKey(), 0);
        b.update(in.get());
        b.key(in.get(), KEY_ENTER, 0);
        EXPECT_LT(in->CaptureKey(), 0);   // a release is no press
        b.update(in.get());
        b.key(in.get(), KEY_W, 1);
        EXPECT_EQ(in->CaptureKey(), KEY_W);
        b.key(in.get(), KEY_W, 0);

        // A capture nobody polls for an update has ended: what is pressed meanwhile is not taken.
        b.update(in.get());
        EXPECT_LT(in->CaptureKey(), 0);
        b.update(in.get());
        b.update(in.get());   // no poll in the last update
        b.key(in.get(), KEY_A, 1);
        EXPECT_LT(in->CaptureKey(), 0);   // begins anew
        b.update(in.get());
        EXPECT_LT(in->CaptureKey(), 0);
    }
}

TEST(InputBackends, WithKeyReadingOffKeysReadZeroAndTextStillArrives) {
    for (const tagBackend& b : BACKENDS) {
        SCOPED_TRACE(b.name);
        auto in = b.make();
        in->SetKeyReadingStatus(0);
        b.key(in.get(), KEY_W, 1);
        b.type(in.get(), "w");
        EXPECT_EQ(in->KeyRead(KEY_W), 0);   // typing "w" in the chat does not walk
        ASSERT_NE(in->CharRead(), nullptr);
        EXPECT_STREQ(in->CharRead(), "w");
        in->SetKeyReadingStatus(1);
        EXPECT_EQ(in->KeyRead(KEY_W), 1);   // still held: it reads again
        b.key(in.get(), KEY_W, 0);
        b.update(in.get());
        EXPECT_EQ(in->KeyRead(KEY_W), 0);
    }
    // Mouse buttons still read with key reading off.
    CNullInput in;
    in.SetKeyReadingStatus(0);
    in.SetKey(KEY_MOUSE0, 1);
    EXPECT_EQ(in.KeyRead(KEY_MOUSE0), 1);
}

TEST(SdlInputMotion, ScaledMovesKeepTheirFractionBetweenEvents) {
    const struct {
        float scale;
        int events;
        int step;   // device pixels per event
        int expected;
    } cases[] = {
        {1.8f, 10, 1, 6},      // 10 / 1.8 = 5.56
        {1.8f, 1, 10, 6},      // the same distance in one event
        {1.8f, 10, -1, -6},
        {2.0f, 9, 1, 4},       // 4.5: halves round away from zero once, then carry
        {1.0f, 7, 3, 21},
        {3.0f, 300, 1, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.scale) + " x" + std::to_string(c.events) + " by " + std::to_string(c.step));
        CSdlInput in;
        in.SetScreenMapping(0, 0, c.scale, 4000, 4000);
        int total = 0;
        int x = 2000;
        for (int i = 0; i < c.events; ++i) {
            x += c.step;
            SDL_Event e{};
            e.type = SDL_MOUSEMOTION;
            e.motion.x = x;
            e.motion.y = 3000;
            e.motion.xrel = c.step;
            in.HandleEvent(e);
            total += in.KeyRead(KEY_MOUSE_X);
            in.BeginUpdate();   // each event in a frame of its own: the fraction crosses frames too
        }
        EXPECT_LE(std::abs(total - c.expected), 1) << total;
        EXPECT_NEAR(static_cast<float>(total), static_cast<float>(c.events * c.step) / c.scale, 1.0f);
    }
}
