/*
 * Runs the model views of the menu pages on a headless engine and reads back the instances they
 * place. The fixture adds a game object with an interface scene to the base page and writes small
 * test models and an animation into the user folder. A typical test adds a view, loads a model or
 * item, draws a frame and then looks at positions, since frames are what carry angles and times
 * over to the instances. Several tests go on from the state left by their earlier steps, so the
 * order of loads and frames matters.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include "data/Database.h"
#include "data/HunterProfile.h"
#include "data/ItemProfile.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelResource.h"
#include "engine/OrvelWorld.h"
#include "engine/VectorMath.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/MathHelpers.h"
#include "tests/ui/UiPageFixture.h"
#include "ui/HunterModelView.h"
#include "ui/ItemModelView.h"
#include "ui/ModelView.h"

namespace {
const char* const TROPHY_LIGHTS = "Data\\Art2D\\Interface\\Trophy_lights.j3d";
const char* const HUNTER_LIGHTS = "Data\\Art2D\\Interface\\Hunter_lights.j3d";
const char* const ITEMS_LIGHTS = "Data\\Art2D\\Interface\\Items_lights.j3d";

// A rig with the nodes the item view looks for: the interface centre, a string's two ends,
// a stick, and two of the four wheel nodes.
const char* const RIG_MODEL =
    "J3D 1\n"
    "bone Root - 0 0 0\n"
    "part Body box min -1 -1 -1 max 1 1 1 bone Root\n"
    "node @interface pos 0 2 0\n"
    "node @lineB01 pos 0 5 0\n"
    "node @lineB03 pos 0 -5 0\n"
    "node @stick pos 1 0 0\n"
    "node Wheel_FL pos -3 0 3\n"
    "node Wheel_FR pos 3 0 3\n";
const char* const PART_MODEL = "J3D 1\npart Piece box min -0.1 -0.1 -0.1 max 0.1 0.1 0.1\n";
// The keys lie at frames 0 and 24 of 25, so the last frame is 24 and the step after it leads back
// to frame 0.
const char* const WALK_25 = "SKL 1\nframes 25\nkey Root 0 rot 0 0 0\nkey Root 24 rot 0 90 0\n";
}  // namespace

// Model views place their instances in the interface scene of a game object on the headless
// engine; the tests read the instances back from the engine.
class ModelViewTest : public UiPageTest {
protected:
    void SetUp() override {
        UiPageTest::SetUp();
        // If the base fixture made no page there is nothing to build on. The tests check for the
        // page themselves at their start.
        if (!page) return;
        game = std::make_unique<CGame>();
        // The global is set before any view is added, because the views place their models in this
        // game's interface scene.
        g_pGame = game.get();
        game->menuScene = g_pRender->CreateScene(0);
        ASSERT_GE(game->menuScene, 0);
        WriteUserFile("Data/Test/Rig.j3d", RIG_MODEL);
        WriteUserFile("Data/Test/Part.j3d", PART_MODEL);
        WriteUserFile("Data/Test/Walk25.skl", WALK_25);
    }
    void TearDown() override {
        // The page goes first, while the scene its views placed instances in still exists. The
        // game follows, and the base fixture comes last because taking the scene down still needs
        // the engine.
        page.reset();
        g_pGame = nullptr;
        game.reset();   // takes the interface scene down
        UiPageTest::TearDown();
    }
    void WriteUserFile(const std::string& relative, const char* text) {
        const std::string path = engine->Folder().File(relative);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // The stream is a temporary, so the file is written out and closed at the end of this
        // statement, before a view can load it.
        std::ofstream(path) << text;
    }
    template <class T>
    T* AddView(const char* name, const char* lights) {
        auto* view = new T(page.get());
        // Uses EXPECT because gtest's ASSERT macros return without a value and so do not compile
        // in a function that returns a pointer. The view covers 300 to 700 by 200 to 600, which
        // the drag test relies on.
        EXPECT_EQ(1, view->Create(name, X(300), Y(200), X(700), Y(600), lights));
        EXPECT_EQ(1, page->AddControl(view));
        return view;
    }
    // A failed ASSERT here leaves just this helper, not the calling test, and out is then not to
    // be trusted as a position.
    static void Position(COrvelModelInstance* instance, float out[3]) { ASSERT_EQ(1, instance->GetPosition(out)); }

    std::unique_ptr<CGame> game;
};

// A range is the distance allowed to either side of the centre: 90 around 180 permits 90 to 270.
// Limiting works on the raw angle, so -100 ends at 90 and is not first turned into 260. A range of
// 360 wraps instead and keeps the sign: 500 becomes 140, and -730 becomes -10.
TEST_F(ModelViewTest, RotateKeepsTheAnglesInTheirRanges) {
    UI_REQUIRE_PAGE();
    CModelView* view = AddView<CModelView>("M_TROPHY", nullptr);
    EXPECT_EQ(0.0f, view->GetPitch());
    EXPECT_EQ(150.0f, view->GetYaw()) << "as created";
    struct Case { const char* what; float pitchRange, yawRange, pitchCentre, yawCentre, pitchIn, yawIn, pitch, yaw; };
    const Case cases[] = {
        {"defaults: yaw above", 90, 90, 0, 180, 0, 300, 0, 270},
        {"defaults: negative yaw", 90, 90, 0, 180, 0, -100, 0, 90},
        {"defaults: pitch both ways", 90, 90, 0, 180, 120, 180, 90, 180},
        {"defaults: pitch below", 90, 90, 0, 180, -100, 200, -90, 200},
        {"hunters: pitch locked", 0, 360, 0, 180, 35, 500, 0, 140},
        {"items: both free, wrapping", 360, 360, 0, 180, 370, -730, 10, -10},
    };
    for (const Case& c : cases) {
        view->SetRotationRange(c.pitchRange, c.yawRange);
        view->SetRotationCentre(c.pitchCentre, c.yawCentre);
        // Rotate sets the angles outright and does not add to them, so a case does not depend on
        // the angles left by the one before.
        view->Rotate(c.pitchIn, c.yawIn);
        EXPECT_FLOAT_EQ(c.pitch, view->GetPitch()) << c.what;
        EXPECT_FLOAT_EQ(c.yaw, view->GetYaw()) << c.what;
    }
}

TEST_F(ModelViewTest, ADragTurnsTheModelUntilTheButtonIsReleased) {
    UI_REQUIRE_PAGE();
    CModelView* view = AddView<CModelView>("M_HUNTER", nullptr);
    // A pitch range of 0 holds the pitch at its centre, so the downward part of the drag has no
    // effect.
    view->SetRotationRange(0, 360);
    view->Rotate(0, 180);
    // The middle of the view, so the press lands on it and gives it the focus.
    MouseAt(500, 400);
    Key(0xF0, 1);
    Frame();
    EXPECT_TRUE(view->IsFocused());
    EXPECT_TRUE(view->IsDragging());
    EXPECT_FLOAT_EQ(180.0f, view->GetYaw()) << "the press itself does not turn";
    // The turn is 300 degrees per screen width, and 128 of 1024 pixels give 37.5: 180 - 37.5 =
    // 142.5.
    MouseAt(500 + 128, 400 + 96);   // an eighth of the screen right and down: 37.5 degrees
    Frame();
    EXPECT_NEAR(142.5f, view->GetYaw(), 1e-3) << "right lowers the yaw";
    EXPECT_EQ(0.0f, view->GetPitch()) << "pitch locked";
    // From x = 628 to 1012 is 384 pixels, or 112.5 degrees, which leaves 30. The drag goes on
    // outside the view because it ends with the button, not with the view's edge.
    MouseAt(1012, 496);   // 384 pixels on, out of the view, still held: 112.5 degrees more
    Frame();
    EXPECT_NEAR(30.0f, view->GetYaw(), 1e-3);
    Key(0xF0, 0);
    Frame();
    EXPECT_FALSE(view->IsDragging());
    const float yaw = view->GetYaw();
    MouseAt(500, 400);
    Frame();
    EXPECT_EQ(yaw, view->GetYaw()) << "no button, no turn";
}

TEST_F(ModelViewTest, AModelIsPlacedAheadOfTheInterfaceCameraAndLoadedOnce) {
    UI_REQUIRE_PAGE();
    CModelView* view = AddView<CModelView>("M_TROPHY", TROPHY_LIGHTS);
    EXPECT_GE(view->GetLightsHandle(), 0) << "the lights model loads";
    // Loading switches to the interface scene to place the instance and must switch back, or later
    // drawing would go to the wrong scene.
    EXPECT_EQ(1, view->LoadModel("Data\\Test\\Rig.j3d", 2.0f));
    COrvelModelInstance* instance = view->GetInstance();
    ASSERT_NE(nullptr, instance);
    EXPECT_EQ(game->menuScene, instance->GetSceneId()) << "placed in the interface scene";
    EXPECT_EQ(0, g_pRender->GetActiveScene()) << "the level scene is selected again";
    view->SetRotationRange(360, 360);
    view->Rotate(0, 180);
    view->SetHeightOffset(0.8f);
    Frame();
    // The "@interface" node (0, 2, 0) sits at (0, 0.8, 20): the centre turned and scaled by
    // the view is taken off the display point.
    float turn[9];
    // Repeats the view's calculation by hand. A pure yaw leaves the centre (0, 2, 0) on its axis,
    // so at scale 2 the instance has to sit at height 0.8 - 4 = -3.2.
    DegreesToUVN(0, 180, 0, turn);
    float centre[3] = {0, 2, 0};
    VectorMulMatrix(centre, turn);
    float pos[3];
    Position(instance, pos);
    EXPECT_NEAR(-2.0f * centre[0], pos[0], 1e-4);
    EXPECT_NEAR(0.8f - 2.0f * centre[1], pos[1], 1e-4);
    EXPECT_NEAR(20.0f - 2.0f * centre[2], pos[2], 1e-4);
    float node[3];
    // Asks the engine for the node itself, which checks the same placement without relying on the
    // formula above.
    ASSERT_EQ(1, instance->GetNodePosition("@interface", node, nullptr));
    EXPECT_NEAR(0.0f, node[0], 1e-4);
    EXPECT_NEAR(0.8f, node[1], 1e-4);
    EXPECT_NEAR(20.0f, node[2], 1e-4);

    const int handle = view->GetModelHandle();
    // The file is the same but the scale is new: the handle must stay while the scale changes from
    // 2 to 1.
    EXPECT_EQ(1, view->LoadModel("DATA\\TEST\\RIG.J3D", 1.0f));
    EXPECT_EQ(handle, view->GetModelHandle()) << "the same file (any case) is not reloaded";
    EXPECT_EQ(1.0f, view->GetScale());
    // A file that does not load is not an error for the caller: the result is still 1 and the view
    // is simply empty. Tests that care whether a model is there must look at the instance.
    EXPECT_EQ(1, view->LoadModel("Data\\Test\\Missing.j3d", 1.0f));
    EXPECT_EQ(nullptr, view->GetInstance());
    EXPECT_EQ(nullptr, g_pRender->GetModelInstance(handle)) << "the previous model was released";
    // An empty view still has to get through a frame.
    Frame();
    // An empty name is the way to clear a view and also returns 1.
    EXPECT_EQ(1, view->LoadModel("", 1.0f));
    EXPECT_STREQ("", view->GetModelFile());
    ASSERT_EQ(1, page->RemoveControl("M_TROPHY"));
}

TEST_F(ModelViewTest, TheHunterWalksInALoopOrStandsFrozen) {
    UI_REQUIRE_PAGE();
    CHunterModelView* view = AddView<CHunterModelView>("M_HUNTER", HUNTER_LIGHTS);
    // Set before the model, so that loading the model finds the animation to use with it.
    view->SetAnimationFile("Data\\Test\\Walk25.skl");
    EXPECT_EQ(1, view->LoadModel("Data\\Test\\Rig.j3d", 1.0f));
    ASSERT_NE(nullptr, view->GetInstance());
    Frame();
    // 25 frames: from 24.0 one frame of 20 ms (0.6 animation frames) blends 24 into 0 by 0.6.
    view->SetAnimationTime(24.0f);
    Frame();
    int a = -1, b = -1;
    float blend = 0;
    view->GetLastPose(&a, &b, &blend);
    EXPECT_EQ(24, a);
    EXPECT_EQ(0, b);
    EXPECT_NEAR(0.6f, blend, 1e-3);
    Frame();
    // 24.6 + 0.6 = 25.2, and less 25 frames that leaves 0.2, between frames 0 and 1.
    EXPECT_NEAR(0.2f, view->GetAnimationTime(), 1e-3) << "the time wraps at the frame count";
    view->GetLastPose(&a, &b, &blend);
    EXPECT_EQ(0, a);
    EXPECT_EQ(1, b);

    // After this call frames still draw, but the animation time no longer moves.
    view->SetFlag();
    const float held = view->GetAnimationTime();
    Frames(3);
    EXPECT_EQ(held, view->GetAnimationTime()) << "frozen";
    const int handle = view->GetModelHandle();
    EXPECT_EQ(1, view->LoadModel("Data\\Test\\Rig.j3d", 1.0f));
    EXPECT_EQ(handle, view->GetModelHandle()) << "same file and scale: nothing reloaded";
    // A new scale with the same file is accepted even while frozen, and the animation can still be
    // loaded for it.
    EXPECT_EQ(1, view->LoadModel("Data\\Test\\Rig.j3d", 1.5f));
    EXPECT_EQ(1, view->LoadAnimation());
    view->SetAnimationFile("Data\\Test\\NoSuch.skl");
    // Unlike a missing model, a missing animation is reported with 0. The frame that follows must
    // cope with having none.
    EXPECT_EQ(0, view->LoadAnimation());
    Frame();
}

TEST_F(ModelViewTest, AnItemShowsItsModelWheelsStringAndStick) {
    UI_REQUIRE_PAGE();
    CItemModelView* view = AddView<CItemModelView>("M_ITEM", ITEMS_LIGHTS);
    // Three part slots share one small model file, which shows that the view keeps a separate
    // instance for each part even when the files are equal.
    CItemProfile bow;
    bow.name = "Test bow";
    bow.files[ITEM_FILE_MODEL] = "Data\\Test\\Rig.j3d";
    bow.files[ITEM_FILE_WHEEL] = "Data\\Test\\Part.j3d";
    bow.files[ITEM_FILE_STRING] = "Data\\Test\\Part.j3d";
    bow.files[ITEM_FILE_WEAPON_STICK] = "Data\\Test\\Part.j3d";
    EXPECT_EQ(1, view->LoadItem(&bow));
    EXPECT_EQ(1.0f, view->GetScale()) << "InterfaceScale 0 shows the item at 1.0";
    ASSERT_NE(nullptr, view->GetInstance());
    ASSERT_NE(nullptr, view->GetString()) << "the string stays beside the stick";
    ASSERT_NE(nullptr, view->GetStick());
    EXPECT_NE(view->GetString(), view->GetStick());
    Frame();
    float bottom[3];
    ASSERT_EQ(1, view->GetInstance()->GetNodePosition("@lineB03", bottom, nullptr));
    // The string is stretched between two nodes of the item: its end point must be where
    // "@lineB03" is after the item has been turned and scaled, not the node's position in the
    // file.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(bottom[i], view->GetString()->GetEndPoint()[i], 1e-4) << "the string's end";
    EXPECT_EQ(0.0f, view->GetStick()->GetEndPoint()[1]) << "the stick is left alone";
    // Wheels on their nodes; those without a node are not shown.
    float fl[3], wheel[3];
    ASSERT_EQ(1, view->GetInstance()->GetNodePosition("Wheel_FL", fl, nullptr));
    ASSERT_NE(nullptr, view->GetWheel(CItemModelView::WHEEL_FRONT_LEFT));
    Position(view->GetWheel(CItemModelView::WHEEL_FRONT_LEFT), wheel);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(fl[i], wheel[i], 1e-4);
    EXPECT_EQ(1.0f, view->GetWheel(CItemModelView::WHEEL_FRONT_RIGHT)->GetAlpha());
    // Rear wheels are created like the front ones, but the rig has no nodes for them, so they are
    // hidden by an alpha of 0 and not left out.
    EXPECT_EQ(0.0f, view->GetWheel(CItemModelView::WHEEL_REAR_LEFT)->GetAlpha());
    EXPECT_EQ(0.0f, view->GetWheel(CItemModelView::WHEEL_REAR_RIGHT)->GetAlpha());

    const int handle = view->GetModelHandle();
    COrvelModelInstance* stick = view->GetStick();
    EXPECT_EQ(1, view->LoadItem(&bow));
    EXPECT_EQ(handle, view->GetModelHandle()) << "the same profile is not reloaded";
    EXPECT_EQ(stick, view->GetStick());
    // The same profile object is changed in place, so the view has to notice the new model by its
    // file name and cannot go by the pointer alone.
    bow.reals[ITEM_INTERFACE_SCALE] = 2.5f;
    bow.files[ITEM_FILE_MODEL] = "Data\\Test\\Rig.J3D ";   // another file name: loaded anew
    EXPECT_EQ(1, view->LoadItem(&bow));
    EXPECT_EQ(2.5f, view->GetScale());
    EXPECT_EQ(nullptr, view->GetInstance()) << "a file that does not load leaves the view empty";
    EXPECT_EQ(nullptr, view->GetString());
    // Accepts either outcome for a wheel: no instance at all, or one that no longer belongs to an
    // item.
    EXPECT_EQ(nullptr, view->GetWheel(0) ? view->GetWheel(0)->GetOwnerInstance() : nullptr);
    Frame();
    // Passing null clears the view, its item and its wheels, and counts as success.
    EXPECT_EQ(1, view->LoadItem(nullptr));
    EXPECT_EQ(nullptr, view->GetItem());
    EXPECT_EQ(nullptr, view->GetWheel(0));
    Frame();
}

TEST_F(ModelViewTest, EveryBundledHunterAndItemLoadsInItsViewWithItsLights) {
    UI_REQUIRE_PAGE();
    // Loads the game's own data in place of the small test files, so this test fails when a
    // bundled model, animation or light does not load.
    game->database = new CDatabase;
    std::atomic<float> progress{0.0f};
    ASSERT_EQ(1, game->LoadGeneralFiles(&progress));
    CHunterProfile* hunters = game->database->GetHunterProfile();
    ASSERT_NE(nullptr, hunters);
    CHunterModelView* hunterView = AddView<CHunterModelView>("M_HUNTER", HUNTER_LIGHTS);
    ASSERT_GE(hunterView->GetLightsHandle(), 0);
    hunterView->SetRotationRange(0, 360);
    hunterView->SetHeightOffset(0.8f);
    hunterView->SetAnimationFile("Data\\Hunters\\Common\\Anim\\Walk.skl");
    ASSERT_GT(hunters->modelCount, 0);
    ASSERT_EQ(static_cast<size_t>(hunters->modelCount), hunters->folders.size());
    for (int i = 0; i < hunters->modelCount; ++i) {
        const std::string file = hunters->folders[i] + "\\model.j3d";
        EXPECT_EQ(1, hunterView->LoadModel(file.c_str(), 1.0f));
        // LoadModel returns 1 for a missing file too, so the instance is what shows that the model
        // loaded.
        EXPECT_NE(nullptr, hunterView->GetInstance()) << file;
        // One walk cycle serves all hunters, so it is loaded anew against each model's skeleton.
        EXPECT_EQ(1, hunterView->LoadAnimation()) << file << ": the walk cycle fits the skeleton";
        Frame();
    }
    CItemModelView* itemView = AddView<CItemModelView>("M_ITEM", ITEMS_LIGHTS);
    ASSERT_GE(itemView->GetLightsHandle(), 0);
    int shown = 0;
    int seen = 0;
    // Ids may have gaps, so the loop tries them in turn until it has seen as many items as the
    // database counts. The upper limit ends it if some id is never found.
    for (int id = 0; seen < game->database->GetItemCount() && id < 100000; ++id) {
        const CItemProfile* found = game->database->GetItemProfileById(id);
        if (!found) continue;
        // Counted before the items without a model are passed over, because GetItemCount includes
        // those; otherwise the loop would run on to its limit.
        ++seen;
        const CItemProfile& profile = *found;
        if (profile.files[ITEM_FILE_MODEL].empty()) continue;
        EXPECT_EQ(1, itemView->LoadItem(&profile));
        EXPECT_NE(nullptr, itemView->GetInstance()) << profile.name;
        if (!profile.files[ITEM_FILE_WHEEL].empty()) {
            EXPECT_NE(nullptr, itemView->GetWheel(0)) << profile.name;
        }
        Frame();
        ++shown;
    }
    // Guards against a pass in which hardly any item had a model to check.
    EXPECT_GT(shown, 10);
    CModelView* trophy = AddView<CModelView>("M_TROPHY", TROPHY_LIGHTS);
    EXPECT_GE(trophy->GetLightsHandle(), 0);
}

TEST_F(ModelViewTest, AViewWhoseSceneWentPlacesNothing) {
    UI_REQUIRE_PAGE();
    CHunterModelView* hunter = AddView<CHunterModelView>("M_HUNTER", HUNTER_LIGHTS);
    hunter->SetAnimationFile("Data\\Test\\Walk25.skl");
    hunter->LoadModel("Data\\Test\\Rig.j3d", 1.0f);
    CItemModelView* item = AddView<CItemModelView>("M_ITEM", ITEMS_LIGHTS);
    CItemProfile bow;
    bow.files[ITEM_FILE_MODEL] = "Data\\Test\\Rig.j3d";
    bow.files[ITEM_FILE_WHEEL] = "Data\\Test\\Part.j3d";
    bow.files[ITEM_FILE_STRING] = "Data\\Test\\Part.j3d";
    item->LoadItem(&bow);
    Frame();
    // The interface scene taken down under the page (its instances with it).
    g_pRender->DestroyScene(game->menuScene);
    game->menuScene = g_pRender->CreateScene(0);
    // On this frame the views have to notice that their instances are gone and drop the model, the
    // string and the wheels instead of moving them.
    Frame();
    EXPECT_EQ(nullptr, hunter->GetInstance());
    EXPECT_EQ(nullptr, item->GetInstance());
    EXPECT_EQ(nullptr, item->GetString());
    EXPECT_EQ(nullptr, item->GetWheel(0));
    // Taking the views off the page must also work when their instances are already gone.
    ASSERT_EQ(1, page->RemoveControl("M_ITEM"));
    ASSERT_EQ(1, page->RemoveControl("M_HUNTER"));
}

// A progress frame draws the page while another thread may be using the scene, so the view must
// neither turn its model nor move its animation on. The new angle is kept and applied by the next
// ordinary frame.
TEST_F(ModelViewTest, APageDrawnByAProgressThreadLeavesTheSceneAlone) {
    UI_REQUIRE_PAGE();
    CHunterModelView* view = AddView<CHunterModelView>("M_HUNTER", nullptr);
    view->SetAnimationFile("Data\\Test\\Walk25.skl");
    view->LoadModel("Data\\Test\\Rig.j3d", 1.0f);
    ASSERT_NE(nullptr, view->GetInstance());
    Frame();
    float before[9], after[9];
    view->GetInstance()->GetOrientation(before);
    const float time = view->GetAnimationTime();
    // Changes the yaw from the initial 150 to 90, which the default range just allows. So the view
    // has a turn waiting when the progress frame is drawn.
    view->Rotate(0, 90);
    // Half a second would move the walk on by many frames, so an animation that did advance would
    // show up clearly.
    clock->Advance(0.5);
    page->DrawProgressFrame();
    view->GetInstance()->GetOrientation(after);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(before[i], after[i]);
    EXPECT_EQ(time, view->GetAnimationTime());
    Frame();
    view->GetInstance()->GetOrientation(after);
    EXPECT_NE(before[0], after[0]) << "the next frame of the main thread turns it";
}
