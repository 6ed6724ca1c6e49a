#include "engine/Backend.h"
#include <cstdlib>
#include <cstring>
#include "engine/null/NullBackend.h"

CBackend* CreateBackend(int noDisplay) {
    // The sdl backend is not built yet: every run is headless for now.
    (void)noDisplay;
    return new CNullBackend;
}
