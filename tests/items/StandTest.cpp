/*
 * Checks how tripods, tree stands and blinds are set up, taken back, entered and left, and how the
 * holder base places itself and follows its hunter. Most tests build a profile, give the item to a
 * hunter, raise it and then drive it through a use, which sets the stand up when it is in hand and
 * takes it back when it is placed. Other tests skip the use and feed a state block, the way a
 * remote hunter's stand is placed and occupied. The slope map, the level model and the hunter's
 * holder are shared by the rows of a test, so each loop puts back what it changed.
 */
#include <cmath>
#include <cstring>
#include "engine/OrvelTerrain.h"
#include "engine/OrvelSkeleton.h"
#include "items/Blind.h"
#include "items/ElectronicCall.h"
#include "items/TreeStand.h"
#include "items/Tripod.h"
#include "tests/items/LureFixture.h"

namespace {
constexpr float kDt = 1.0f / 60.0f;

// Zero latency lets a test place a stand and take it back in successive uses while the match time
// stays at 0.
CItemProfile StandProfile(int type) {
    CItemProfile p;
    p.type = type;
    p.name = "Test Stand";
    p.files[ITEM_FILE_MODEL] = TEST_ART "Stand.j3d";
    p.reals[ITEM_USE_LATENCY] = 0.0f;
    return p;
}

// Packs the 17 bytes of a stand's state: x, y, z and heading as four floats, then the occupied
// flag at byte 16. The flag is not limited to 0 and 1, so a test can also send an invalid 2.
std::vector<unsigned char> HolderState(float x, float y, float z, float heading, int occupied) {
    std::vector<unsigned char> b;
    PutFloat(b, x), PutFloat(b, y), PutFloat(b, z), PutFloat(b, heading);
    b.push_back(static_cast<unsigned char>(occupied));
    return b;
}

class StandTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.LureOk()) << h.why;
        hunter = h.MakeHunter(0.0f, 0.0f);
        h.Game()->SetMatchTime(0.0f);
    }
    // The cast is unchecked, so T must be the class that belongs to the profile's type. A failed
    // Give comes back as null, which the callers assert on.
    template <class T>
    T* Raised(CItemProfile* p, CHunter* who = nullptr) {
        auto* item = static_cast<T*>(Give(who ? who : hunter, p));
        if (item) item->SetRaised();
        return item;
    }
    // Puts the hunter at (x, z) facing heading and uses the item once.
    int UseAt(CItem* item, float x, float z, float heading = 0.0f) {
        // The body starts 10 units above the terrain at that point. The message is cleared first,
        // so what a test reads afterwards was written by this use and not by an earlier one.
        float at[3] = {x, h.Game()->GetTerrainHeight(x, z, 0) + 10.0f, z};
        hunter->GetBody()->SetPosition(at);
        hunter->GetBody()->SetYaw(heading);
        hunter->message[0] = 0;
        return item->Use(0);
    }
    // Turns a world point into its byte in the slope map. The world's origin is the middle of the
    // grid, hence the half width added before dividing by the cell size. It returns a reference
    // into the live map, so a write lasts until it is undone, and the point must lie inside the
    // grid because nothing here checks the index.
    unsigned char& SlopeAt(float x, float z) {
        CGame* g = h.Game();
        const int c = FloatToInt((x + static_cast<float>(g->GetMapCellsX()) * g->GetCellSize() * 0.5f) / g->GetCellSize());
        const int r = FloatToInt((z + static_cast<float>(g->GetMapCellsZ()) * g->GetCellSize() * 0.5f) / g->GetCellSize());
        return g->GetTerrain()->GetSlopeMap()[r * g->GetMapCellsX() + c];
    }

    CLureHarness h;
    CHunter* hunter = nullptr;
};

TEST_F(StandTest, PlacementChecksAndTheirMessages) {
    CItemProfile p = StandProfile(ITEM_TRIPOD);
    CItemProfile deviceProfile = LureProfile(ITEM_ELECTRONIC_CALL);
    // The device's owner stands far from the tested spots, so only the device itself can get in
    // the way.
    CHunter* other = h.MakeHunter(-1500.0f, -1500.0f);
    auto* device = static_cast<CElectronicCall*>(Give(other, &deviceProfile));
    ASSERT_NE(device, nullptr);
    // Half the grid's width. The last row stands 5 units inside the edge, so its spot, 20 units
    // ahead, falls 15 units outside and is refused with the slope message.
    const float half = static_cast<float>(h.Game()->GetMapCellsX()) * h.Game()->GetCellSize() * 0.5f;
    struct Case {
        const char* name;
        float x, z;        // where the hunter stands; the spot is 20 units ahead (+z)
        // 64 is the steepest byte that still passes; 65 is refused.
        int slope;         // -1: leave the map's byte
        // The spot is at z 20, so a device at 40 is exactly 20 units away and allowed, while 39.99
        // leaves 19.99 and is refused.
        float deviceZ;     // another hunter's device at (x, deviceZ); NaN none
        int result;
        const char* message;
    } cases[] = {
        {"slope 64", 0.0f, 0.0f, 64, NAN, 1, ""},
        {"slope 65", 0.0f, 0.0f, 65, NAN, 0, "The slope is too steep to set that up here"},
        {"water", 700.0f, 680.0f, -1, NAN, 0, "You cannot place that in the water"},
        {"obstacle", 0.0f, -820.0f, -1, NAN, 0, "Try somewhere else, there's already something there"},
        {"placed item at 20", 0.0f, 0.0f, -1, 40.0f, 1, ""},
        {"placed item at 19.99", 0.0f, 0.0f, -1, 39.99f, 0, "Try somewhere else, there's already something there"},
        {"outside the grid", 0.0f, half - 5.0f, -1, NAN, 0, "The slope is too steep to set that up here"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* stand = Raised<CTripod>(&p);
        ASSERT_NE(stand, nullptr);
        unsigned char saved = 0;
        // The byte under the spot is changed, not the one under the hunter, because the ground
        // ahead is what gets judged.
        if (c.slope >= 0) {
            saved = SlopeAt(c.x, c.z + 20.0f);
            SlopeAt(c.x, c.z + 20.0f) = static_cast<unsigned char>(c.slope);
        }
        // The row is picked by its name, so renaming it would silently drop the obstacle. The
        // model stays for the later rows, whose spots are elsewhere.
        if (std::strcmp(c.name, "obstacle") == 0) {
            ASSERT_GE(h.Place(TEST_ART "Target.j3d", c.x + 3.0f, 0.0f, c.z + 20.0f), 0);
        }
        if (!std::isnan(c.deviceZ)) {
            std::vector<unsigned char> b;
            // A device's state is 16 bytes, the four floats without the occupied byte that a stand
            // adds. The device is put 300 up and still blocks the 19.99 row, so the gap is
            // measured on the ground plane alone.
            PutFloat(b, c.x), PutFloat(b, 300.0f), PutFloat(b, c.deviceZ), PutFloat(b, 0.0f);   // heights ignored
            ASSERT_EQ(device->SetNetState(StateBlock(b), 16), 1);
        }
        EXPECT_EQ(UseAt(stand, c.x, c.z), c.result);
        EXPECT_STREQ(hunter->message, c.message);
        // A refused use must leave nothing behind, so the model exists exactly when the use
        // succeeded.
        EXPECT_EQ(stand->GetModel() != nullptr, c.result == 1);
        if (c.slope >= 0) SlopeAt(c.x, c.z + 20.0f) = saved;
        device->SetNetState(nullptr, 0);
        stand->Release();
    }
}

// A use on a stand already placed tries to take it back. Reach is 120 units inclusive: from z -100
// to the stand at 20 is 120 and works, from -100.01 it fails. Being close is not enough when the
// model is out of view or someone sits in it.
TEST_F(StandTest, RetrievalNeedsNearnessSightAndAnEmptySeat) {
    CItemProfile p = StandProfile(ITEM_TRIPOD);
    auto* stand = Raised<CTripod>(&p);
    ASSERT_NE(stand, nullptr);
    struct Case {
        float z;   // the stand is at z 20, on the ground
        int visible, seated, result;
    } cases[] = {{-100.0f, 1, 0, 1}, {-100.01f, 1, 0, 0}, {10.0f, 0, 0, 0}, {10.0f, 1, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.z);
        ASSERT_EQ(UseAt(stand, 0.0f, 0.0f), 1);
        // Sight is read from the model's visible flag, which can be set only after the stand is
        // placed and has a model.
        stand->GetModel()->SetVisibleFlag(c.visible);
        if (c.seated) hunter->SetHolder(stand);
        float at[3] = {0.0f, 0.0f, c.z};
        hunter->GetBody()->SetPosition(at);
        hunter->message[0] = 0;
        EXPECT_EQ(stand->Use(0), c.result);
        // An occupied seat refuses without a word; the message belongs to the distance and sight
        // refusals.
        EXPECT_STREQ(hunter->message, c.result || c.seated ? "" : "You must be near the tripod to retrieve it");
        hunter->SetHolder(nullptr);
        stand->Release();
    }
}

TEST_F(StandTest, HeldUseKeyDoesNothing) {
    CItemProfile p = StandProfile(ITEM_TRIPOD);
    auto* stand = Raised<CTripod>(&p);
    ASSERT_NE(stand, nullptr);
    // The argument 1 marks a key still held down from before, so one long press cannot set a stand
    // up and take it back again by turns.
    EXPECT_EQ(stand->Use(1), 0);
    EXPECT_EQ(stand->GetModel(), nullptr);
}

// The stand goes on a tree found along the hunter's view. A trunk too far off and a tree without a
// usable node are refused with different messages, which tells the two checks apart. With the face
// at z -2, an eye at -122 is 120 away and passes, while -122.1 is 120.1 and fails.
TEST_F(StandTest, TreeStandNeedsATreeNodeWithinReach) {
    COrvelModelInstance* level = g_pRender->GetModelInstance(h.Game()->GetLevelModel());
    ASSERT_NE(level, nullptr);
    CItemProfile p = StandProfile(ITEM_TREE_STAND);
    struct Case {
        const char* tree;   // null: no tree
        float z;            // the hunter's eye looks along +z from (0, 10, z); the trunk's face is at z -2
        int result;
        const char* message;
        // 0 means that the offset place worked out below is expected; any other value is taken as
        // it is. A tree without a bound node gets no offset, so its stand stays at the trunk's
        // face, -2.
        float standZ;
    } cases[] = {
        {nullptr, -50.0f, 0, "You cannot put a tree stand here.", 0.0f},
        {TEST_ART "Tree.j3d", -122.0f, 1, "", 0.0f},   // a hit at 120.0
        {TEST_ART "Tree.j3d", -122.1f, 0, "You cannot use the tree stand here", 0.0f},
        {TEST_ART "BareTree.j3d", -50.0f, 0, "You cannot put a tree stand here.", 0.0f},
        {TEST_ART "NoBoundTree.j3d", -50.0f, 1, "", -2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tree ? c.tree : "none");
        int child = -1;
        if (c.tree) {
            // The tree hangs on the level model as a child and is detached at the end of the row,
            // or it would still stand there for the next one.
            child = level->AttachChild(c.tree, -1, 0);
            ASSERT_GE(child, 0);
        }
        g_pRender->UpdateScene(-1);
        auto* stand = Raised<CTreeStand>(&p);
        ASSERT_NE(stand, nullptr);
        // The tree is sought from the eye, so the view is set here by hand; UseAt places only the
        // body and its yaw.
        hunter->SetViewPosition(0.0f, 10.0f, c.z);
        hunter->SetViewDirection(0.0f, 0.0f, 1.0f);
        // Steep ground does not matter for a tree stand.
        SlopeAt(0.0f, 0.0f) = 255;
        EXPECT_EQ(UseAt(stand, 0.0f, c.z), c.result);
        EXPECT_STREQ(hunter->message, c.message);
        if (c.result) {
            ASSERT_NE(stand->GetPlacedPosition(), nullptr);
            // With the bound node 4 units off, the stand comes 2.5 units along its heading (180).
            const float expected = c.standZ != 0.0f ? c.standZ : -2.0f - 2.5f;
            // With the offset the stand is expected at -2 - 2.5 = -4.5.
            EXPECT_NEAR(stand->GetPlacedPosition()[2], expected, 1e-3f);
            // The view runs level at height 10, so 30 is not the height of the point it strikes.
            EXPECT_NEAR(stand->GetPlacedPosition()[1], 30.0f, 1e-3f);
            EXPECT_EQ(stand->GetShadowControl(), 0);
        }
        SlopeAt(0.0f, 0.0f) = 0;
        stand->Release();
        if (child >= 0) level->DetachChild(child);
    }
}

// Sitting down swaps the body's physics record for the seat's, and leaving must bring back the
// earlier one whole, not just the fields that the seat changes.
TEST_F(StandTest, EnterAndLeaveRestoreTheWalkingRecordExactly) {
    CItemProfile p = StandProfile(ITEM_TRIPOD);
    auto* stand = Raised<CTripod>(&p);
    ASSERT_NE(stand, nullptr);
    ASSERT_EQ(UseAt(stand, 0.0f, 0.0f), 1);
    // Must be set before the copy below is taken, since that copy is what the record is compared
    // with after leaving.
    hunter->GetBody()->GetState()->maxSpeed = 33.5f;   // something the seat does not set
    const CPhysicsState walking = *hunter->GetBody()->GetState();
    hunter->action = HUNTER_ACTION_ENTER;
    // The action's target is an index into the hunter's items, and the stand was given last.
    hunter->actionTarget = hunter->GetItemCount() - 1;
    ASSERT_EQ(hunter->DoAction(), 1);
    ASSERT_EQ(hunter->GetHolder(), stand);
    EXPECT_EQ(hunter->GetBody()->GetState()->frozen, 1);
    EXPECT_NEAR(hunter->GetBody()->GetPosition()[1], 12.0f, 1e-3f);   // the seat node
    // The stand was placed by a hunter facing 0 and is turned to face back at him, so whoever sits
    // down faces 180.
    EXPECT_FLOAT_EQ(hunter->GetBody()->GetYaw(), 180.0f);
    hunter->action = HUNTER_ACTION_LEAVE;
    ASSERT_EQ(hunter->DoAction(), 1);
    EXPECT_EQ(hunter->GetHolder(), nullptr);
    // Comparing the raw bytes covers every field at once, including ones added later. It relies on
    // the record being saved and restored as a whole.
    EXPECT_EQ(std::memcmp(hunter->GetBody()->GetState(), &walking, sizeof walking), 0);
}

// The deltas are far beyond any limit, so one update lands on it. A negative yaw delta turns the
// look the positive way, to 120, and the body's yaw is the stand's heading plus the look: 180 +
// 120 = 300, and 180 - 120 = 60 on the other side. Pitch keeps its sign, and its limits are
// uneven, 45 and -90.
TEST_F(StandTest, SeatedViewStaysWithinItsLimits) {
    CItemProfile p = StandProfile(ITEM_TRIPOD);
    auto* stand = Raised<CTripod>(&p);
    ASSERT_NE(stand, nullptr);
    ASSERT_EQ(UseAt(stand, 0.0f, 0.0f), 1);   // heading 180
    hunter->SetHolder(stand);
    hunter->SetYawDelta(-4000.0f);
    hunter->SetPitchDelta(4000.0f);
    stand->UpdateControl();
    EXPECT_FLOAT_EQ(stand->GetLookYaw(), 120.0f);
    EXPECT_FLOAT_EQ(stand->GetLookPitch(), 45.0f);
    EXPECT_FLOAT_EQ(hunter->GetBody()->GetYaw(), 300.0f);
    hunter->SetYawDelta(4000.0f);
    hunter->SetPitchDelta(-4000.0f);
    stand->UpdateControl();
    EXPECT_FLOAT_EQ(stand->GetLookYaw(), -120.0f);
    EXPECT_FLOAT_EQ(stand->GetLookPitch(), -90.0f);
    EXPECT_FLOAT_EQ(hunter->GetBody()->GetYaw(), 60.0f);
    hunter->SetHolder(nullptr);
}

// The state alone places the stand and seats the hunter; nothing is raised or used here.
TEST_F(StandTest, StateSeatsARemoteHunterOnce) {
    CItemProfile p = StandProfile(ITEM_TRIPOD);
    CHunter* remote = h.MakeHunter(0.0f, 0.0f);
    remote->SetRemote(1);
    auto* stand = static_cast<CTripod*>(Give(remote, &p));
    ASSERT_NE(stand, nullptr);
    // Taken before the first seated state, while he is still on foot.
    const CPhysicsState walking = *remote->GetBody()->GetState();
    ASSERT_EQ(stand->SetNetState(StateBlock(HolderState(100.0f, 0.0f, 50.0f, 90.0f, 1)), 17), 1);
    EXPECT_EQ(remote->GetHolder(), stand);
    EXPECT_EQ(remote->GetBody()->GetState()->frozen, 1);
    EXPECT_FLOAT_EQ(remote->GetBody()->GetYaw(), 90.0f);
    EXPECT_NEAR(remote->GetBody()->GetPosition()[1], 12.0f, 1e-3f);
    // A second seated state moves him, keeping the walking record he came with.
    ASSERT_EQ(stand->SetNetState(StateBlock(HolderState(200.0f, 0.0f, 50.0f, 90.0f, 1)), 17), 1);
    // The second state moves the existing model and does not create another.
    EXPECT_EQ(CItemHarness::CountInstances(TEST_ART "Stand.j3d"), 1);
    EXPECT_NEAR(remote->GetBody()->GetPosition()[0], 200.0f, 1e-3f);
    unsigned size = 0;
    // The caller owns the returned block and frees it with FastFree.
    void* sent = stand->GetNetState(&size);
    ASSERT_EQ(size, 17u);
    EXPECT_EQ(static_cast<unsigned char*>(sent)[16], 1);
    FastFree(sent);
    // Malformed states change nothing.
    std::vector<unsigned char> bad = HolderState(300.0f, 0.0f, 50.0f, 90.0f, 1);
    EXPECT_EQ(stand->SetNetState(StateBlock(std::vector<unsigned char>(bad.begin(), bad.end() - 1)), 16), 0);
    EXPECT_EQ(stand->SetNetState(StateBlock(HolderState(NAN, 0.0f, 50.0f, 90.0f, 1)), 17), 0);
    EXPECT_EQ(stand->SetNetState(StateBlock(HolderState(300.0f, 0.0f, 50.0f, 90.0f, 2)), 17), 0);
    EXPECT_EQ(stand->SetNetState(StateBlock(HolderState(1e9f, 0.0f, 50.0f, 90.0f, 1)), 17), 0);
    EXPECT_EQ(remote->GetHolder(), stand);
    EXPECT_NEAR(stand->GetPlacedPosition()[0], 200.0f, 1e-3f);
    // An empty seat puts him back on foot with his own record.
    ASSERT_EQ(stand->SetNetState(StateBlock(HolderState(200.0f, 0.0f, 50.0f, 90.0f, 0)), 17), 1);
    EXPECT_EQ(remote->GetHolder(), nullptr);
    // If the second seated state had saved the record again, it would have kept the frozen one,
    // and this comparison would fail.
    EXPECT_EQ(std::memcmp(remote->GetBody()->GetState(), &walking, sizeof walking), 0);
}

// Unlike a tripod, a blind does not freeze its occupant's body. It works through the controls
// instead: the update forces the crouch on and clears the speed.
TEST_F(StandTest, BlindKeepsItsOccupantCrouchedAndWalking) {
    CItemProfile p = StandProfile(ITEM_BLIND);
    auto* blind = Raised<CBlind>(&p);
    ASSERT_NE(blind, nullptr);
    ASSERT_EQ(UseAt(blind, 0.0f, 0.0f), 1);
    EXPECT_EQ(blind->GetShadowControl(), 0);
    EXPECT_EQ(blind->AllowsWalking(), 1);
    EXPECT_EQ(blind->CanUseItems(), 1);
    EXPECT_NEAR(blind->GetSeatPoint()[1], hunter->GetBody()->GetState()->eyeHeight, 1e-3f);   // on the ground
    // Set to 1 beforehand, so the 0 below proves that the update cleared it.
    hunter->GetBody()->SetControl(PHYS_SPEED, 1.0f);
    blind->UpdateControl();
    EXPECT_EQ(hunter->GetBody()->GetControl(PHYS_CROUCH), 1.0f);
    EXPECT_EQ(hunter->GetBody()->GetControl(PHYS_SPEED), 0.0f);
    CPhysicsState state;
    blind->GetPhysicsSettings(&state);
    EXPECT_EQ(state.slideOnSlopes, 0);
    EXPECT_EQ(state.frozen, 0);
}

// ---------------------------------------------------------------------------------------------
// Holder base

class CBareHolder : public CHunterHolder {
public:
    using CHunterHolder::CHunterHolder;
    // Counting as placed from the start lets the base answer its position without a stand's
    // set-up.
    int IsPlaced() override { return 1; }
    COrvelModelInstance* GetModel() override { return model; }
    // Borrowed, not owned: a test points it at a model placed by the harness, or leaves it null.
    COrvelModelInstance* model = nullptr;
};

// The start point depends on the owner. A remote hunter's holder starts at 0, 0 even though his
// body is at 500, 500, while a local hunter's uses his spawn point. The height is the terrain
// there plus the profile's adjustment of 3, and the heading is 180.
TEST_F(StandTest, HoldersStartAtTheOwnersStartPointOnTheTerrain) {
    CItemProfile p = StandProfile(ITEM_VEHICLE);
    p.reals[ITEM_HEIGHT_ADJUST] = 3.0f;
    CHunter* remote = h.MakeHunter(500.0f, 500.0f);   // a remote player's hunter starts at 0, 0
    remote->SetRemote(1);
    hunter->spawnX = 300.0f;
    hunter->spawnZ = -200.0f;
    struct Case {
        CHunter* owner;
        float x, z;
    } cases[] = {{remote, 0.0f, 0.0f}, {hunter, 300.0f, -200.0f}};
    for (const Case& c : cases) {
        CBareHolder holder(c.owner);
        ASSERT_EQ(holder.Init(&p, 0), 1);
        float at[3], heading = 0.0f;
        holder.GetPositionAndHeading(at, &heading);
        EXPECT_FLOAT_EQ(at[0], c.x);
        EXPECT_FLOAT_EQ(at[2], c.z);
        EXPECT_FLOAT_EQ(at[1], h.Game()->GetTerrainHeight(c.x, c.z, 0) + 3.0f);
        EXPECT_FLOAT_EQ(heading, 180.0f);
    }
    // A stand takes its place only when it is set up.
    CItemProfile standProfile = StandProfile(ITEM_TRIPOD);
    auto* stand = static_cast<CTripod*>(Give(remote, &standProfile));
    ASSERT_NE(stand, nullptr);
    EXPECT_EQ(stand->GetPlacedPosition(), nullptr);
}


// The holder copies the body's place and yaw only while it is itself the hunter's holder. Without
// that check, it would be dragged along by a hunter who is walking or sitting elsewhere.
TEST_F(StandTest, BaseFollowsTheBodyOnlyWhileSeatedInIt) {
    CItemProfile p = StandProfile(ITEM_TRIPOD);
    CBareHolder holder(hunter), other(hunter);
    ASSERT_EQ(holder.Init(&p, 0), 1);
    float to[3] = {50.0f, 0.0f, 60.0f};
    hunter->GetBody()->SetPosition(to);
    hunter->GetBody()->SetYaw(33.0f);
    holder.UpdateWorld();
    EXPECT_FLOAT_EQ(holder.GetPlacedPosition()[0], 0.0f);   // on foot
    hunter->SetHolder(&other);
    holder.UpdateWorld();
    EXPECT_FLOAT_EQ(holder.GetPlacedPosition()[0], 0.0f);   // in another holder
    hunter->SetHolder(&holder);
    holder.UpdateWorld();
    EXPECT_FLOAT_EQ(holder.GetPlacedPosition()[0], 50.0f);
    EXPECT_FLOAT_EQ(holder.GetHeading(), 33.0f);
    // Both holders live on the stack, so the hunter must let go before they are destroyed, or he
    // would keep a dangling pointer.
    hunter->SetHolder(nullptr);
}

// The profile's flag wins over the model: set, it hides the shadow whatever the model says.
// Otherwise the shadow follows the model's own flag, and without a model it is shown.
TEST_F(StandTest, SeatedShadowFollowsTheHoldersModel) {
    CItemProfile p = StandProfile(ITEM_TRIPOD);
    CBareHolder holder(hunter);
    ASSERT_EQ(holder.Init(&p, 0), 1);
    const int handle = h.Place(TEST_ART "Stand.j3d", 0.0f, 0.0f, 0.0f);
    COrvelModelInstance* model = g_pRender->GetModelInstance(handle);
    ASSERT_NE(model, nullptr);
    auto* skeleton = static_cast<COrvelSkeleton*>(model->GetComponent(0));
    ASSERT_NE(skeleton, nullptr);
    struct Case {
        int withoutShadow;
        bool withModel;
        int modelFlag, visible;
    } cases[] = {{1, true, 1, 0}, {0, false, 0, 1}, {0, true, 0, 0}, {0, true, 1, 1}};
    for (const Case& c : cases) {
        // Changed after Init on purpose: the holder reads the profile through the pointer it was
        // given, so each row takes effect at once.
        p.flags[ITEM_HUNTER_WITHOUT_SHADOW] = c.withoutShadow;
        holder.model = c.withModel ? model : nullptr;
        skeleton->SetShadowFlag(c.modelFlag);
        EXPECT_EQ(holder.IsHunterShadowVisible(), c.visible);
    }
    holder.model = nullptr;
}
}  // namespace
