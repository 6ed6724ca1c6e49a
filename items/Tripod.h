#pragma once
#include "items/HunterHolder.h"

class COrvelResource;
class CWeapon;
struct tagBoneMap;

// The stand kind of holder: carried like an item, set up 20 units ahead facing the hunter,
// entered, used to shoot from, left and taken back. The seated hunter is frozen on the seat
// point; his view turns up to 120 degrees either side of the stand's heading and from 90 up to
// 45 down, and his upper body follows the view and the raised weapon. The blind and the tree
// stand derive from it. State (all holders): x, y, z, heading as f32, then u8 occupied.
class CTripod : public CHunterHolder {
public:
    static constexpr unsigned STATE_SIZE = 17;

    explicit CTripod(CHunter* owner) : CHunterHolder(owner) {}
    ~CTripod() override { CTripod::Release(); }

    // Item operations.
    int GetType(int level) override { return level < 0 || level == 2 ? ITEM_TRIPOD : CHunterHolder::GetType(level); }
    int Init(CItemProfile* profile, int index) override;
    void Release() override;
    int Update() override;                 // the raise state and the use timer
    int UpdateWorld() override;            // the seated pose
    int IsActive() override;               // the owner sits in it
    // Sets the stand up, or takes it back near it and in view. Nothing while seated in it.
    int Use(int held) override;
    float* GetPlacedPosition() override;   // the model's place, in a buffer all stands share
    COrvelModelInstance* GetModel() override { return modelInstance; }
    void* GetNetState(unsigned* size) override;
    // Sets the model up where the state says, seating the owner when he sat in it. A state
    // replaces what is there; a malformed one changes nothing.
    int SetNetState(void* block, unsigned size) override;

    // Holder operations.
    void GetPhysicsSettings(CPhysicsState* state) override;   // frozen
    void UpdateControl() override;                            // the limited look
    int CanUseItems() override { return 1; }
    int IsPlaced() override { return modelInstance ? 1 : 0; }

    // 1 when the spot in the position field is acceptable; else a message was shown or logged.
    int CheckPlacement(int skipTerrainTests);

    const float* GetSeatPoint() const { return seatPoint; }
    float GetLookPitch() const { return lookPitch; }
    float GetLookYaw() const { return lookYaw; }
    float GetUseTimer() const { return useTimer; }
    int GetShadowControl() const { return shadowControl; }

protected:
    // Puts the stand at the spot: position, heading and model (steps shared by the three).
    // 1 when it stands there.
    virtual int SetUp();
    virtual const char* RetrieveMessage() const { return "You must be near the tripod to retrieve it"; }
    // The movement record the seated owner gets from this class.
    virtual void ApplyPhysicsSettings(CPhysicsState* state) { CTripod::GetPhysicsSettings(state); }
    // Loads the model at the position and heading; 1 on success. withExtras: the attachment
    // set and the start sound of a set-up by use.
    int CreateModel(int withExtras);
    void ReleaseModel();
    void SeatOwner();   // the owner sits down at once (a received state)

    COrvelResource* bodyAnims[6] = {};
    tagBoneMap* bodyMaps[6] = {};
    float lookPitch = 0.0f;
    float lookYaw = 0.0f;
    float useTimer = 0.0f;
    float seatPoint[3] = {0.0f, 0.0f, 0.0f};
    CItem* carriedWeapon = nullptr;
    int shadowControl = 1;
};
