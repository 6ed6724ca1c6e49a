#pragma once
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include "engine/backend/sdl/SdlBackend.h"

// The display tests run under Xvfb (the *_xvfb entries of tests/engine/sdl/CMakeLists.txt);
// the plain suite leaves them out. Run by hand without a display, they fail with the reason.
#define KM_NEED_DISPLAY()                                                                         \
    do {                                                                                          \
        std::string whyNoDisplay;                                                                 \
        if (!CSdlBackend::IsDisplayAvailable(&whyNoDisplay)) FAIL() << "no display: " << whyNoDisplay; \
    } while (0)
