/*
 * Compares whole rendered frames pixel by pixel to test shadow reuse across frames. Each case
 * draws a post twice at rest, changes its pose in place and draws again, then releases it and
 * loads a new one directly in that pose as the reference. Both helpers work on the fixture's one
 * world and backend, so the order of frames matters: each may reuse what the previous one left.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelSkeleton.h"
#include "tests/engine/sdl/SdlWorldFixture.h"

using namespace sdltest;

// A shadow kept from the last frame while its caster stands still is the one the caster casts
// afresh; once the caster moves or turns, its shadow follows it.
class SdlKeptShadow : public CWorldTest {
protected:
    std::vector<unsigned char> Frame() {
        world->UpdateScene(-1);
        return DrawnFrame(backend, [this] { world->RenderScene(0); });
    }
    static size_t Differing(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
        // Frames of different size count as a nonzero difference, so they cannot pass as equal.
        if (a.size() != b.size()) return a.size() + b.size();
        size_t n = 0;
        for (size_t i = 0; i < a.size(); i += 3) n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
        return n;
    }
};

TEST_F(SdlKeptShadow, AShadowFollowsItsCasterAndStaysWhileItStands) {
    FlatLevel("light Sun dir 0.5 -1 0.3 colour 255 255 255 intensity 1 glare 0\n");
    Put("Data\\M\\Post.j3d", "J3D 1\nbone Body - 0 0 0\n"
        "part Body box min -10 0 -25 max 10 90 25 bone Body colour 200 200 200\n");
    Look(0, 260, -260, 40);
    // A quarter turn about y: the post's 20 by 50 footprint becomes 50 by 20, so its shadow must
    // change shape.
    const float quarter[9] = {0, 0, -1, 0, 1, 0, 1, 0, 0};
    struct tagCase { const char* what; float to[3]; bool turned; };
    const tagCase cases[] = {
        {"moved", {60, 0, 20}, false},
        {"turned on its bone", {0, 0, 0}, true},
    };
    for (const tagCase& c : cases) {
        SCOPED_TRACE(c.what);
        int post = Place("Data\\M\\Post.j3d", 0, 0, 0);
        ASSERT_GE(post, 0);
        const std::vector<unsigned char> first = Frame(), still = Frame();
        // Read after the second frame, so a shadow must be counted there too; equal frames without
        // any shadow would prove nothing.
        EXPECT_EQ(backend.GetRenderer().GetEffectCounts().shadows, 1);
        EXPECT_EQ(Differing(first, still), 0u) << "standing still, it casts the same shadow";
        // The caster moves or turns: the next frame's shadow is the one cast from there afresh.
        COrvelModelInstance* inst = world->GetModelInstance(post);
        ASSERT_NE(inst, nullptr);
        // Shared by the moved and the reloaded post so both get the same turn. A failed ASSERT in
        // here leaves only the lambda, not the test.
        auto pose = [&](COrvelModelInstance* at) {
            if (!c.turned) return;
            COrvelSkeleton* s = at->GetSkeleton();
            ASSERT_NE(s, nullptr);
            s->SetBoneRotation(s->FindBone("Body"), quarter);
        };
        inst->SetPosition(c.to);
        pose(inst);
        const std::vector<unsigned char> after = Frame();
        EXPECT_GT(Differing(first, after), 200u) << "the shadow and the caster are seen elsewhere";
        // Released first, so that the reference frame holds a single caster.
        world->ReleaseModel(post);
        post = Place("Data\\M\\Post.j3d", c.to[0], c.to[1], c.to[2]);
        ASSERT_GE(post, 0);
        pose(world->GetModelInstance(post));
        const std::vector<unsigned char> fresh = Frame();
        EXPECT_EQ(Differing(after, fresh), 0u) << "a kept shadow is drawn where the caster stood";
        world->ReleaseModel(post);
    }
}
