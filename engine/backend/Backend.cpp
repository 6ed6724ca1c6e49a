#include "engine/backend/Backend.h"
#include <strings.h>
#include <cstdio>
#include <cstdlib>
#include "engine/backend/null/NullBackend.h"
#include "engine/backend/sdl/SdlBackend.h"

CBackend* CreateBackend(int noDisplay) {
    // A dedicated server never opens a window, whatever the environment says.
    if (noDisplay) return new CNullBackend;
    const char* video = std::getenv("KESTRELMARK_VIDEO");
    if (video && *video) {
        if (!strcasecmp(video, "null")) return new CNullBackend;
        if (!strcasecmp(video, "sdl")) return new CSdlBackend;
        std::fprintf(stderr, "KESTRELMARK_VIDEO \"%s\" is neither \"null\" nor \"sdl\"; choosing by the display.\n", video);
    }
    if (CSdlBackend::IsDisplayAvailable()) return new CSdlBackend;
    return new CNullBackend;
}
