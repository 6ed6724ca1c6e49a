// Footstep frames: which steps a gait's frame count passes in one frame.
#include <gtest/gtest.h>
#include <vector>
#include "agents/Animal.h"

TEST(AnimalSigns, FootstepFramesPassedInOneStep) {
    const std::vector<float> frames = {5.0f, 20.0f};
    struct {
        float previous, running;
        int steps;
    } cases[] = {
        {28.0f, 36.0f, 1},   // base 30: 35 lies in (28, 36]; frame 20 of the last cycle is not repeated
        {18.0f, 31.0f, 0},   // frame 20 passed with the cycle boundary: the base is the new cycle's
        {4.0f, 5.0f, 1},     // exactly on the frame counts
        {5.0f, 6.0f, 0},
        {0.0f, 21.0f, 2},
        {36.0f, 36.0f, 0},   // no progress
    };
    for (const auto& c : cases) EXPECT_EQ(CountFootstepFrames(c.previous, c.running, 30, frames), c.steps) << c.previous << " " << c.running;
    EXPECT_EQ(CountFootstepFrames(0.0f, 10.0f, 0, frames), 0);
}
