#include <gtest/gtest.h>
#include <SDL2/SDL.h>
#include <cstdlib>
#include <memory>
#include <string>
#include "engine/backend/Backend.h"
#include "engine/OrvelConfig.h"
#include "engine/backend/sdl/SdlBackend.h"

namespace {
// Sets or clears variables for one test, and puts them back.
class CVariables {
public:
    void Set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        saved.push_back({name, old ? old : "", old != nullptr});
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~CVariables() {
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
            if (it->had) setenv(it->name.c_str(), it->value.c_str(), 1);
            else unsetenv(it->name.c_str());
        }
    }
private:
    struct tagSaved { std::string name, value; bool had; };
    std::vector<tagSaved> saved;
};

std::string Chosen(int noDisplay, std::string* problem = nullptr) {
    std::string why;
    std::unique_ptr<CBackend> b(CreateBackend(noDisplay, &why));
    if (problem) *problem = why;
    return b ? b->GetName() : "";
}
}

TEST(SdlBackendChoice, VariableDisplayAndDedicatedServer) {
    CVariables env;
    env.Set("KESTRELMARK_SCRIPT", nullptr);
    env.Set("KESTRELMARK_VIDEO", "null");
    EXPECT_EQ(Chosen(0), "null");         // asked for by name
    env.Set("KESTRELMARK_VIDEO", "SDL");
    EXPECT_EQ(Chosen(0), "sdl");          // asked for: made even without a display (Init then fails)
    EXPECT_EQ(Chosen(1), "null");         // a dedicated server never opens a window

    // Without the variable (or with a word it does not know) the display decides.
    env.Set("DISPLAY", nullptr);
    env.Set("WAYLAND_DISPLAY", nullptr);
    std::string why;
    EXPECT_EQ(CSdlBackend::IsDisplayAvailable(&why), 0);
    EXPECT_EQ(why, "DISPLAY and WAYLAND_DISPLAY are not set");
    for (const char* video : {static_cast<const char*>(nullptr), "vulkan"}) {
        env.Set("KESTRELMARK_VIDEO", video);
        // A player without a display gets no window-less game that nobody can see or stop.
        std::string problem;
        EXPECT_EQ(Chosen(0, &problem), "");
        EXPECT_EQ(problem, NoDisplayMessage("DISPLAY and WAYLAND_DISPLAY are not set"));
        EXPECT_NE(problem.find("-dedicated"), std::string::npos);
        // A dedicated server and a scripted run need none.
        EXPECT_EQ(Chosen(1), "null");
        env.Set("KESTRELMARK_SCRIPT", "/nonexistent/script.txt");
        EXPECT_EQ(Chosen(0), "null");
        env.Set("KESTRELMARK_SCRIPT", nullptr);
    }
}

// SDL's offscreen and dummy drivers start without a display and show nothing: they count
// as a display only when SDL_VIDEODRIVER names them.
TEST(SdlBackendChoice, DriversThatShowNothingAreNoDisplay) {
    CVariables env;
    env.Set("KESTRELMARK_SCRIPT", nullptr);
    env.Set("DISPLAY", ":12345");   // set, so that the driver decides
    for (const char* driver : {"offscreen", "dummy"}) {
        // Chosen by SDL itself: the hint stands for SDL's own fallback.
        env.Set("SDL_VIDEODRIVER", nullptr);
        SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
        std::string why;
        EXPECT_EQ(CSdlBackend::IsDisplayAvailable(&why), 0) << driver;
        EXPECT_NE(why.find(driver), std::string::npos) << why;
        CSdlBackend unasked;
        tagOrvelSettings settings;
        EXPECT_EQ(unasked.Init(settings, 0), 0) << driver;
        EXPECT_NE(unasked.GetInitProblem().find("No display"), std::string::npos) << unasked.GetInitProblem();

        // Asked for by name: a window nobody sees, as asked.
        env.Set("SDL_VIDEODRIVER", driver);
        EXPECT_EQ(CSdlBackend::IsDisplayAvailable(), 1) << driver;
    }
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
}

TEST(SdlBackendChoice, AskedForWithoutADisplayFailsCleanly) {
    CVariables env;
    env.Set("DISPLAY", nullptr);
    env.Set("WAYLAND_DISPLAY", nullptr);
    env.Set("SDL_VIDEODRIVER", "x11");
    CSdlBackend backend;
    tagOrvelSettings settings;
    EXPECT_EQ(backend.Init(settings, 0), 0);
    EXPECT_NE(backend.GetInitProblem(), "");
    EXPECT_EQ(backend.BeginScene(), 0);
    EXPECT_EQ(backend.SaveScreenshot("/tmp/never.jpg"), 0);
    backend.Present();
    backend.EndScene();
    EXPECT_EQ(backend.PumpEvents(1), 1);
}
