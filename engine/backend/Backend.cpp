#include "engine/backend/Backend.h"
#include <cstdio>
#include <cstdlib>
#include "engine/backend/null/NullBackend.h"
#include "engine/backend/sdl/SdlBackend.h"
#include "engine/Strings.h"

std::string NoDisplayMessage(const std::string& why) {
    return "No display to open the game's window on (" + why +
           "): start the game in a desktop session, or host a dedicated server with -gametype:N -dedicated.";
}

CBackend* CreateBackend(int noDisplay, std::string* problem) {
    // A dedicated server never opens a window, whatever the environment says.
    if (noDisplay) return new CNullBackend;
    const char* video = std::getenv("KESTRELMARK_VIDEO");
    if (video && *video) {
        if (!StrICmp(video, "null")) return new CNullBackend;
        if (!StrICmp(video, "sdl")) return new CSdlBackend;
        std::fprintf(stderr, "KESTRELMARK_VIDEO \"%s\" is neither \"null\" nor \"sdl\"; choosing by the display.\n", video);
    }
    std::string why;
    if (CSdlBackend::IsDisplayAvailable(&why)) return new CSdlBackend;
    // A scripted run needs no window; a player would get a game nobody can see or stop.
    if (const char* script = std::getenv("KESTRELMARK_SCRIPT"); script && *script) return new CNullBackend;
    const std::string message = NoDisplayMessage(why);
    if (problem) *problem = message;
    else std::fprintf(stderr, "%s\n", message.c_str());
    return nullptr;
}
