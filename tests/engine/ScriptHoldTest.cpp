#include <gtest/gtest.h>
#include <fstream>
#include <string>
#include <vector>
#include "engine/backend/null/NullInput.h"
#include "engine/backend/sdl/SdlInput.h"
#include "tests/support/TempUserFolder.h"

namespace {
// A key goes down, the script holds at frame 3 for a file, then the key goes up two frames
// after the hold and the script closes one frame later.
std::vector<tagScriptEvent> HoldScript(const std::string& file) {
    std::vector<tagScriptEvent> events;
    int bad = -1;
    ParseInputScript("1 key 0x44 down\n3 hold " + file + "\n5 key 0x44 up\n6 close\n", events, &bad);
    EXPECT_EQ(bad, 0);
    return events;
}

// Runs frames until the file is written at frame `writeAt`; answers the frame the key went up
// and the frame the script closed (-1 when they did not within 40 frames).
template <class Input, class Apply>
std::pair<int, int> RunFrames(Input& in, Apply apply, const std::string& file, int writeAt) {
    int up = -1, closed = -1;
    for (int frame = 0; frame < 40 && closed < 0; ++frame) {
        if (frame == writeAt) std::ofstream(file) << "go";
        if (!apply(in, frame)) closed = frame;
        if (up < 0 && frame > 1 && in.KeyRead(0x44) == 0) up = frame;
    }
    return {up, closed};
}
}  // namespace

TEST(InputScriptHold, TheScriptStandsUntilTheFileExistsAndKeepsItsSpacingAfter) {
    CTempUserFolder folder;
    const std::string file = folder.Path() + "/go now";   // a path with a space is one path
    std::vector<tagScriptEvent> events = HoldScript(file);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[1].kind, tagScriptEvent::HOLD);
    EXPECT_EQ(events[1].text, file);

    CNullInput held;
    held.SetScript(events);
    const auto late = RunFrames(held, [](CNullInput& in, int frame) {
        in.BeginUpdate();
        return in.ApplyFrame(frame);
    }, file, 20);
    EXPECT_EQ(late.first, 22);    // two frames after the hold let go
    EXPECT_EQ(late.second, 23);

    // The file there from the start: the script runs as if the hold were not in it.
    CNullInput free;
    free.SetScript(events);
    const auto early = RunFrames(free, [](CNullInput& in, int frame) {
        in.BeginUpdate();
        return in.ApplyFrame(frame);
    }, file, 0);
    EXPECT_EQ(early.first, 5);
    EXPECT_EQ(early.second, 6);
}

TEST(InputScriptHold, TheWindowInputHoldsTheSameWay) {
    CTempUserFolder folder;
    const std::string file = folder.Path() + "/go";
    CSdlInput in;
    in.SetScreenMapping(0, 0, 1, 640, 480);
    in.SetScript(HoldScript(file));
    const auto run = RunFrames(in, [](CSdlInput& input, int frame) {
        input.BeginUpdate();
        return input.ApplyScript(frame);
    }, file, 12);
    EXPECT_EQ(run.first, 14);
    EXPECT_EQ(run.second, 15);
}

TEST(InputScriptHold, AHoldWithoutAFileIsABadLine) {
    std::vector<tagScriptEvent> events;
    int bad = 0;
    ParseInputScript("1 hold\n2 hold   \n3 close\n", events, &bad);
    EXPECT_EQ(bad, 2);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, tagScriptEvent::CLOSE);
}
