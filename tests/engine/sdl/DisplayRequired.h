#pragma once
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include "engine/backend/sdl/SdlBackend.h"

// The display tests run twice: in the plain suite, where they step aside when there is no
// display, and under Xvfb (sdl_display_xvfb sets KM_DISPLAY_REQUIRED), where a missing
// display is a failure like any other.
#define KM_NEED_DISPLAY()                                                                         \
    do {                                                                                          \
        std::string whyNoDisplay;                                                                 \
        if (!CSdlBackend::IsDisplayAvailable(&whyNoDisplay)) {                                    \
            if (std::getenv("KM_DISPLAY_REQUIRED")) FAIL() << "no display: " << whyNoDisplay;     \
            GTEST_SKIP() << "no display (" << whyNoDisplay << "); sdl_display_xvfb runs this";    \
        }                                                                                         \
    } while (0)
