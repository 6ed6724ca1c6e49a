#pragma once
// A hunt on the bundled "Moose River Flats" with the session's two sides as a single-player
// hunt has them (the client started), a clock the test steps (GetTime), and the null
// backend's keys and drawing at hand.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "data/Database.h"
#include "data/PlayerProfile.h"
#include "engine/Time.h"
#include "engine/backend/null/NullGrfx.h"
#include "engine/backend/null/NullInput.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "session/GameClient.h"
#include "session/GameServer.h"
#include "tests/support/HuntHarness.h"
#include "ui/UserInterface.h"

inline double g_sessionClock = 100.0;
inline double SessionClock() { return g_sessionClock; }
inline void SessionSleep(int ms) { g_sessionClock += ms / 1000.0; }

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(hunt.Ok()) << hunt.Why();
        ASSERT_TRUE(hunt.LoadLevel("Moose River Flats"));
        g_sessionClock = 100.0;
        SetTimeSource(&SessionClock);
        SetSleepHook(&SessionSleep);
        client = g_pGameClient;
        ASSERT_EQ(client->Start(), 1);
        client->SetPlayState(PLAY_RUNNING);
    }
    void TearDown() override {
        if (g_pGame) g_pGame->StopInterface();
        SetTimeSource(nullptr);
        SetSleepHook(nullptr);
    }
    // One client frame of dt seconds (the clock moves on with it).
    void Frames(int n, float dt = 0.1f) {
        for (int i = 0; i < n; ++i) {
            g_sessionClock += dt;
            client->SetFrameTime(0.0f, 0.0f, dt);
            client->Frame();
        }
    }
    void Key(int code, int down) { hunt.Engine().Input()->SetKey(code, down); }
    void Tap(int code) {
        Key(code, 1);
        Frames(1);
        Key(code, 0);
        Frames(1);
    }
    CUserInterface* Box() const { return g_pGame->huntInterface; }
    // The texts drawn since the last ClearCalls.
    std::vector<tagGrfxCall> Texts() {
        std::vector<tagGrfxCall> out;
        for (const tagGrfxCall& c : hunt.Engine().Grfx()->calls)
            if (c.kind == tagGrfxCall::TEXT) out.push_back(c);
        return out;
    }

    CHuntHarness hunt;
    CGameClient* client = nullptr;
};
