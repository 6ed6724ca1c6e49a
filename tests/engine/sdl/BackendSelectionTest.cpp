#include <gtest/gtest.h>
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

std::string Chosen(int noDisplay) {
    std::unique_ptr<CBackend> b(CreateBackend(noDisplay));
    return b ? b->GetName() : "";
}
}

TEST(SdlBackendChoice, VariableDisplayAndDedicatedServer) {
    CVariables env;
    env.Set("KESTRELMARK_VIDEO", "null");
    EXPECT_EQ(Chosen(0), "null");
    env.Set("KESTRELMARK_VIDEO", "SDL");
    EXPECT_EQ(Chosen(0), "sdl");          // asked for: made even without a display (Init then fails)
    EXPECT_EQ(Chosen(1), "null");         // a dedicated server never opens a window

    // Without the variable (or with a word it does not know) the display decides.
    env.Set("DISPLAY", nullptr);
    env.Set("WAYLAND_DISPLAY", nullptr);
    env.Set("KESTRELMARK_VIDEO", nullptr);
    EXPECT_EQ(Chosen(0), "null");
    env.Set("KESTRELMARK_VIDEO", "vulkan");
    EXPECT_EQ(Chosen(0), "null");
    EXPECT_EQ(CSdlBackend::IsDisplayAvailable(), 0);
}

TEST(SdlBackendChoice, AskedForWithoutADisplayFailsCleanly) {
    CVariables env;
    env.Set("DISPLAY", nullptr);
    env.Set("WAYLAND_DISPLAY", nullptr);
    env.Set("SDL_VIDEODRIVER", "x11");
    CSdlBackend backend;
    tagOrvelSettings settings;
    EXPECT_EQ(backend.Init(settings, 0), 0);
    EXPECT_EQ(backend.BeginScene(), 0);
    EXPECT_EQ(backend.SaveScreenshot("/tmp/never.jpg"), 0);
    backend.Present();
    backend.EndScene();
    EXPECT_EQ(backend.PumpEvents(1), 1);
}
