#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "engine/OrvelConfig.h"
#include "engine/backend/null/NullBackend.h"
#include "engine/scene/PictureReader.h"
#include "tests/support/TempUserFolder.h"

// Headless, a screenshot is a black JPEG of the video mode's size, written without any
// picture library; the decoders the game reads JPEGs with must take it.
TEST(NullScreenshot, ABlackJpegOfTheVideoModeThatDecodes) {
    CTempUserFolder folder;
    ::unsetenv("KESTRELMARK_SCRIPT");
    struct tagSize { int w, h; };
    for (const tagSize size : {tagSize{800, 600}, tagSize{641, 479}, tagSize{320, 240}}) {
        SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
        CNullBackend backend;
        tagOrvelSettings settings;
        settings.width = size.w;
        settings.height = size.h;
        ASSERT_EQ(backend.Init(settings, 0), 1);
        const std::string path = folder.File("shot.jpg");
        ASSERT_EQ(backend.SaveScreenshot(path.c_str()), 1);
        std::ifstream in(path, std::ios::binary);
        const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        int w = 0, h = 0;
        std::vector<unsigned char> rgba;
        std::string error;
        ASSERT_TRUE(CPictureReader::Read(bytes.data(), bytes.size(), "jpg", &w, &h, rgba, error)) << error;
        EXPECT_EQ(w, size.w);
        EXPECT_EQ(h, size.h);
        int brightest = 0;
        for (size_t i = 0; i < rgba.size(); i += 4)
            for (int c = 0; c < 3; ++c) brightest = std::max(brightest, static_cast<int>(rgba[i + c]));
        EXPECT_LE(brightest, 2);
    }
    // A folder that is not there: no file, and the failure is said.
    CNullBackend backend;
    tagOrvelSettings settings;
    ASSERT_EQ(backend.Init(settings, 0), 1);
    EXPECT_EQ(backend.SaveScreenshot(folder.File("missing/shot.jpg").c_str()), 0);
}
