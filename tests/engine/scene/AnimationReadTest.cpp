#include <gtest/gtest.h>
#include <memory>
#include <string>
#include "engine/scene/AnimationData.h"

namespace {
std::shared_ptr<CAnimationData> ReadAnimation(const std::string& text) {
    return CAnimationData::Read(reinterpret_cast<const unsigned char*>(text.data()), text.size(), "Test.skl", nullptr);
}
}  // namespace

// The same keys give the same samples whether a file lists them bone by bone, frame by frame
// or mixed; a bone's name is matched without regard to case, and of two keys of one bone and
// frame the later wins.
TEST(AnimationRead, KeyOrderDoesNotChangeTheSamples) {
    const std::string byBone =
        "SKL 1\nframes 9 rate 15\n"
        "key Neck 0 rot 10 0 0\nkey Neck 4 rot 50 0 0 move 0 1 0\nkey Neck 8 rot 0 20 0\n"
        "key Head 0 rot 0 0 5\nkey Head 8 rot 0 0 45 move 1 0 0\n"
        "key Tail 4 rot 7 7 7\n";
    const std::string byFrame =
        "SKL 1\nframes 9 rate 15\n"
        "key Neck 0 rot 10 0 0\nkey head 0 rot 0 0 5\n"
        "key NECK 4 rot 99 0 0\nkey Tail 4 rot 7 7 7\nkey Neck 4 rot 50 0 0 move 0 1 0\n"
        "key Neck 8 rot 0 20 0\nkey Head 8 rot 0 0 45 move 1 0 0\n";
    const auto a = ReadAnimation(byBone);
    const auto b = ReadAnimation(byFrame);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->tracks.size(), 3u);
    ASSERT_EQ(b->tracks.size(), 3u);
    EXPECT_EQ(b->tracks[1], "head");   // as first written
    // Sampled by track name: the file order of the tracks differs.
    for (const char* bone : {"Neck", "Head", "Tail"}) {
        const int ta = a->FindTrack(bone), tb = b->FindTrack(bone);
        ASSERT_GE(ta, 0);
        ASSERT_GE(tb, 0);
        for (int f = 0; f < 9; ++f) {
            float qa[4], ma[3], qb[4], mb[3];
            a->Sample(ta, static_cast<float>(f), qa, ma);
            b->Sample(tb, static_cast<float>(f), qb, mb);
            for (int i = 0; i < 4; ++i) EXPECT_EQ(qa[i], qb[i]) << bone << " frame " << f;
            for (int i = 0; i < 3; ++i) EXPECT_EQ(ma[i], mb[i]) << bone << " frame " << f;
        }
    }
    float q[4], m[3];
    a->Sample(a->FindTrack("Neck"), 4.0f, q, m);
    EXPECT_EQ(m[1], 1.0f);   // the key of frame 4 itself
    a->Sample(a->FindTrack("Neck"), 2.0f, q, m);
    EXPECT_FLOAT_EQ(m[1], 0.5f);   // halfway between frames 0 and 4
}
