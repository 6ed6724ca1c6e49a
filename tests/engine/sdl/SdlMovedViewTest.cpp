#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "engine/Grfx.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelSkeleton.h"
#include "engine/OrvelWorld.h"
#include "engine/core/TextureTable.h"
#include "engine/backend/sdl/SdlBackend.h"
#include "tests/engine/sdl/SdlWorldFixture.h"

namespace {
// A posed model in a menu's scene view: a body that stands, a neck (with a head and a round
// ear, whose bounds on screen are its own points', not its box's) and a tail on bones of
// their own, a leg on a bone that stands. Frame after frame some of its bones turn while the
// others stand, then it stands still, then it moves whole. The kept page draws the view only
// where pieces moved (old place and new) and leaves the rest of the view as it was; every
// frame must come out as the same frame drawn whole, on the window too.
class SdlMovedView : public sdltest::CKeptAndWholeTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(CKeptAndWholeTest::SetUp());
        Put("Data\\M\\Posed.j3d",
            "J3D 1\nbone Neck - 18 10 0\nbone Tail - -20 6 0\nbone Leg - 10 -12 0\n"
            "part Body box min -22 -12 -10 max 22 12 10 colour 160 110 60\n"
            "part Neck box min 14 8 -3 max 24 40 3 bone Neck colour 200 160 90\n"
            "part Head box min 20 34 -8 max 38 44 8 bone Neck colour 90 60 30\n"
            "part Ear ellipsoid centre 30 47 0 radii 3 4 2 bone Neck colour 60 40 30\n"
            "part Tail box min -34 2 -2 max -20 8 2 bone Tail colour 60 40 20\n"
            "part Leg box min 6 -40 -4 max 14 -12 4 bone Leg colour 120 80 40\n");
        std::vector<unsigned char> picture(64 * 64 * 4);
        for (size_t i = 0; i < picture.size(); ++i) picture[i] = (i % 4) == 3 ? 255 : static_cast<unsigned char>((i * 13) ^ (i >> 7));
        pictureId = CTextureTable::Get().Add("MovedView\\Picture.tga", 64, 64, picture);
        for (tagView& v : views) {
            // The box of the fixture out of the way: the posed model alone in the view.
            const float away[3] = {0, 0, -500};
            if (COrvelModelInstance* box = v.world->GetModelInstance(v.model)) box->SetPosition(away);
            tagModelDesc d;
            d.file = "Data\\M\\Posed.j3d";
            d.pos[2] = 220;
            posed.push_back(v.world->LoadModel(&d));
            ASSERT_GE(posed.back(), 0);
        }
    }
    void TearDown() override {
        DropViews();
        CTextureTable::Get().Remove(pictureId);
        CKeptAndWholeTest::TearDown();
    }
    struct tagPose { float neck = 0, tail = 0, leg = 0, x = 0, turn = 0; };
    static void Turn(float a, float m[9]) {
        // About z: the bone swings in the view's plane.
        const float c = std::cos(a), s = std::sin(a);
        const float r[9] = {c, -s, 0, s, c, 0, 0, 0, 1};
        std::copy(r, r + 9, m);
    }
    // What else a frame does: a mark drawn over the view (left, top, width, height; none
    // when its width is 0), GL taken from outside while the frame is drawn.
    struct tagAlso { float mark[4] = {0, 0, 0, 0}; bool outsideGl = false; };
    std::vector<unsigned char> Draw(int which, const tagPose& p) { return Draw(which, p, tagAlso()); }
    std::vector<unsigned char> Draw(int which, const tagPose& p, const tagAlso& also) {
        tagView& v = views[which];
        if (!Pose(which, p)) return {};
        CSdlBackend& b = *v.backend;
        return sdltest::DrawnFrame(b, [&] {
            CGrfx* g = b.GetGrfx();
            g->Blit2D(pictureId, 0, 0, 640, 480, 255, 1, 255, 255, 255);
            g->Blit2D(-1, 40, 40, 200, 60, 200, 1, 30, 60, 200);
            v.world->RenderScene(0);
            if (also.outsideGl) CSdlBackend::CDrawLock outside(b);
            if (also.mark[2] > 0) g->Blit2D(-1, also.mark[0], also.mark[1], also.mark[2], also.mark[3], 255, 1, 250, 250, 40);
            g->Blit2D(pictureId, 0, 0, 640, 480, 90, 1, 255, 230, 200);
            g->DrawLine(10, 470, 630, 460, 255, 0, 0, 255);
        });
    }
    bool Pose(int which, const tagPose& p) {
        tagView& v = views[which];
        COrvelModelInstance* model = v.world->GetModelInstance(posed[static_cast<size_t>(which)]);
        EXPECT_NE(model, nullptr);
        if (!model) return false;
        const float c = std::cos(p.turn), s = std::sin(p.turn);
        const float orient[9] = {c, 0, -s, 0, 1, 0, s, 0, c};
        const float at[3] = {p.x, 0, 220};
        model->SetOrientation(orient);
        model->SetPosition(at);
        COrvelSkeleton* skeleton = model->GetSkeleton();
        EXPECT_NE(skeleton, nullptr);
        if (skeleton) {
            const std::pair<const char*, float> turns[3] = {{"Neck", p.neck}, {"Tail", p.tail}, {"Leg", p.leg}};
            for (const auto& [name, angle] : turns) {
                float m[9];
                Turn(angle, m);
                skeleton->SetBoneRotation(skeleton->FindBone(name), m);
            }
        }
        v.world->UpdateScene(-1);
        return true;
    }
    int pictureId = -1;
    std::vector<int> posed;
};
}  // namespace

TEST_F(SdlMovedView, APosedModelIsDrawnWhereItMovedAsTheWholeFrameWouldBe) {
    struct tagFrame { const char* what; tagPose pose; bool moved; };
    std::vector<tagFrame> frames = {{"first frame", {}, false}, {"standing", {}, false}, {"standing again", {}, false}};
    // The neck swings and the tail wags, past the body and back, while the leg stands.
    for (int i = 1; i <= 8; ++i) {
        tagPose p;
        p.neck = 0.12f * static_cast<float>(i);
        p.tail = (i % 2 ? 0.3f : -0.25f);
        frames.push_back({"neck and tail", p, true});
    }
    tagPose last = frames.back().pose;
    frames.push_back({"all stand", last, false});
    frames.push_back({"all stand again", last, false});
    last.leg = 0.4f;
    frames.push_back({"only the leg", last, true});
    last.neck = -0.3f;
    frames.push_back({"the neck swings back over the body", last, true});
    last.x = 12;
    frames.push_back({"the model moves whole", last, false});
    last.turn = 0.5f;
    frames.push_back({"the model turns", last, false});
    frames.push_back({"stands", last, false});
    last.tail = 0.9f;
    frames.push_back({"the tail once more", last, true});
    for (int how : {1, 2}) {
        views[0].backend->SetKeptPages(how);
        int movedBefore = views[0].backend->GetMovedViewDraws();
        for (const tagFrame& f : frames) {
            SCOPED_TRACE(std::string(f.what) + (how == 1 ? " (page in the back buffer)" : " (page in a framebuffer)"));
            const std::vector<unsigned char> kept = Draw(0, f.pose);
            const std::vector<unsigned char> drawn = Draw(1, f.pose);
            ASSERT_EQ(kept.size(), drawn.size());
            std::string first;
            EXPECT_EQ(Differ(kept, drawn, &first), 0u) << "first at pixel " << first;
            const std::vector<unsigned char> shownKept = sdltest::ShownPixels(views[0].backend->GetWindow(), 640, 480);
            const std::vector<unsigned char> shownWhole = sdltest::ShownPixels(views[1].backend->GetWindow(), 640, 480);
            ASSERT_EQ(shownKept.size(), kept.size()) << "the window's pixels could be read from the display";
            EXPECT_EQ(Differ(shownKept, shownWhole, &first), 0u) << "the kept frame is shown as the whole one, first at pixel " << first;
            // Bones that turned while the model stood: drawn only where they moved.
            const int moved = views[0].backend->GetMovedViewDraws();
            if (f.moved) {
                EXPECT_EQ(moved, movedBefore + 1) << "the view drawn only where its pieces moved";
            }
            movedBefore = moved;
        }
    }
    EXPECT_EQ(views[1].backend->GetMovedViewDraws(), 0);
}

// The page in the back buffer marks a view's pixels in the window's stencil with a stamp that
// comes round again (here after three): a model that keeps moving is still drawn as the whole
// frame would be, round after round.
TEST_F(SdlMovedView, AModelThatKeepsMovingIsDrawnAsTheWholeFrameWouldBeAsTheStampsComeRound) {
    views[0].backend->SetKeptPages(1);
    views[0].backend->SetPageStampRound(3);
    int moved = 0;
    for (int i = 0; i < 24; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        tagPose p;
        // Swings of two periods, so that the neck and the tail meet many places.
        p.neck = 0.09f * static_cast<float>(i % 7) - 0.2f;
        p.tail = 0.17f * static_cast<float>(i % 5) - 0.3f;
        const int before = views[0].backend->GetMovedViewDraws();
        const std::vector<unsigned char> kept = Draw(0, p);
        const std::vector<unsigned char> drawn = Draw(1, p);
        ASSERT_EQ(kept.size(), drawn.size());
        moved += views[0].backend->GetMovedViewDraws() - before;
        std::string first;
        EXPECT_EQ(Differ(kept, drawn, &first), 0u) << "first at pixel " << first;
    }
    // Drawn where the pieces moved, frame after frame, not drawn whole each time.
    EXPECT_GE(moved, 20);
}

// On the page in the back buffer the view is drawn straight onto the page where its pieces
// moved, its layer left behind. Whatever else the frame draws again over the rest of the
// view (a mark over the body while the neck swings, the mark gone again), GL taken from
// outside, a frame begun again: the view is drawn whole into its layer then and laid from
// there. Every frame, read back and shown, is the whole frame.
TEST_F(SdlMovedView, AViewDrawnOntoThePageIsTheWholeFrameWhateverElseIsDrawnOverIt) {
    CSdlBackend& b = *views[0].backend;
    b.SetKeptPages(1);
    // Over the body's left, away from the neck; in a corner, away from the model.
    const float overBody[4] = {285, 232, 18, 16}, inCorner[4] = {8, 8, 20, 20};
    // direct: 1 drawn onto the page, 0 not; late: 1 drawn again whole into its layer, 0 not;
    // -1 either.
    struct tagStep { const char* what; bool swing; const float* mark; bool outsideGl; int direct, late; };
    const tagStep steps[] = {
        {"first frame", false, nullptr, false, 0, 0},
        {"standing", false, nullptr, false, -1, -1},
        {"standing again", false, nullptr, false, 0, 0},
        {"the neck swings", true, nullptr, false, 1, -1},
        {"the neck swings again", true, nullptr, false, 1, -1},
        {"a mark over the body", true, overBody, false, 1, 1},
        {"the mark stays", true, overBody, false, 1, -1},
        {"the mark gone", true, nullptr, false, 1, 1},
        {"a mark in the corner", true, inCorner, false, 1, -1},
        {"GL taken from outside", true, nullptr, true, 1, 1},
        {"after that", true, nullptr, false, 0, 0},
        {"and again", true, nullptr, false, 1, -1},
        {"and once more", true, nullptr, false, 1, -1},
    };
    tagPose p;
    int onPage = 0;   // frames drawn onto the page alone
    for (const tagStep& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.swing) p.neck += 0.1f;
        tagAlso also;
        if (step.mark) std::copy(step.mark, step.mark + 4, also.mark);
        also.outsideGl = step.outsideGl;
        const int direct = b.GetDirectViewDraws(), late = b.GetLateViewDraws();
        const std::vector<unsigned char> kept = Draw(0, p, also);
        const std::vector<unsigned char> drawn = Draw(1, p, also);
        if (step.direct >= 0) {
            EXPECT_EQ(b.GetDirectViewDraws() - direct, step.direct) << "drawn onto the page";
        }
        if (step.late >= 0) {
            EXPECT_EQ(b.GetLateViewDraws() - late, step.late) << "drawn again whole into its layer";
        }
        onPage += b.GetDirectViewDraws() - direct - (b.GetLateViewDraws() - late);
        ASSERT_EQ(kept.size(), drawn.size());
        std::string first;
        EXPECT_EQ(Differ(kept, drawn, &first), 0u) << "first at pixel " << first;
        const std::vector<unsigned char> shownKept = sdltest::ShownPixels(b.GetWindow(), 640, 480);
        const std::vector<unsigned char> shownWhole = sdltest::ShownPixels(views[1].backend->GetWindow(), 640, 480);
        ASSERT_EQ(shownKept.size(), kept.size()) << "the window's pixels could be read from the display";
        EXPECT_EQ(Differ(shownKept, shownWhole, &first), 0u) << "shown as the whole one, first at pixel " << first;
    }
    EXPECT_GE(onPage, 4) << "frames drawn onto the page without their layer";

    // A frame that drew the view onto the page and was given up: the page no longer shows
    // the last frame shown, and the frame begun again is drawn whole.
    tagPose givenUp = p;
    // Far from where the frames before and after draw it.
    givenUp.neck -= 1.4f;
    ASSERT_TRUE(Pose(0, givenUp));
    const int direct = b.GetDirectViewDraws();
    ASSERT_EQ(b.BeginScene(), 1);
    b.GetGrfx()->Blit2D(pictureId, 0, 0, 640, 480, 255, 1, 255, 255, 255);
    views[0].world->RenderScene(0);
    EXPECT_EQ(b.GetDirectViewDraws(), direct + 1) << "drawn onto the page, then given up";
    p.neck += 0.05f;
    const std::vector<unsigned char> kept = Draw(0, p);
    const std::vector<unsigned char> drawn = Draw(1, p);
    ASSERT_EQ(kept.size(), drawn.size());
    std::string first;
    EXPECT_EQ(Differ(kept, drawn, &first), 0u) << "first at pixel " << first;
    const std::vector<unsigned char> shownKept = sdltest::ShownPixels(b.GetWindow(), 640, 480);
    const std::vector<unsigned char> shownWhole = sdltest::ShownPixels(views[1].backend->GetWindow(), 640, 480);
    EXPECT_EQ(Differ(shownKept, shownWhole, &first), 0u) << "shown as the whole one, first at pixel " << first;
}
