#include "engine/backend/Backend.h"
#include <cstdio>
#include <cstdlib>
#include "engine/backend/BackendModule.h"
#include "engine/backend/null/NullBackend.h"
#include "engine/Strings.h"

std::string NoDisplayMessage(const std::string& why) {
    return "No display to open the game's window on (" + why +
           "): start the game in a desktop session, or host a dedicated server with -gametype:N -dedicated.";
}

namespace {
// The sdl backend from its module; null with problem set when the module is missing.
CBackend* CreateSdlBackend(std::string* problem) {
    std::string why;
    const tagBackendModule* module = LoadBackendModule(&why);
    if (module) return module->createBackend();
    if (problem) *problem = why;
    else std::fprintf(stderr, "%s\n", why.c_str());
    return nullptr;
}
}  // namespace

int DisplayVariablesSet(std::string* why) {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((x && *x) || (wayland && *wayland)) return 1;
    if (why) *why = "DISPLAY and WAYLAND_DISPLAY are not set";
    return 0;
}

CBackend* CreateBackend(int noDisplay, std::string* problem) {
    // A dedicated server never opens a window, whatever the environment says.
    if (noDisplay) return new CNullBackend;
    const char* video = std::getenv("KESTRELMARK_VIDEO");
    if (video && *video) {
        if (!StrICmp(video, "null")) return new CNullBackend;
        if (!StrICmp(video, "sdl")) return CreateSdlBackend(problem);
        std::fprintf(stderr, "KESTRELMARK_VIDEO \"%s\" is neither \"null\" nor \"sdl\"; choosing by the display.\n", video);
    }
    std::string why;
    // Without the display variables the window module is not even opened.
    if (DisplayVariablesSet(&why)) {
        const tagBackendModule* module = LoadBackendModule(&why);
        if (!module) {
            if (problem) *problem = why;
            else std::fprintf(stderr, "%s\n", why.c_str());
            return nullptr;
        }
        if (module->isDisplayAvailable(&why)) return module->createBackend();
    }
    // A scripted run needs no window; a player would get a game nobody can see or stop.
    if (const char* script = std::getenv("KESTRELMARK_SCRIPT"); script && *script) return new CNullBackend;
    const std::string message = NoDisplayMessage(why);
    if (problem) *problem = message;
    else std::fprintf(stderr, "%s\n", message.c_str());
    return nullptr;
}
