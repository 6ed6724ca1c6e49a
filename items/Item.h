#pragma once
#include "items/ItemTypes.h"

class CHunter;
class CItemProfile;
class COrvelModelInstance;

// The base of every carried item: its profile, its clock and its raise/lower state. A hunter
// owns its items (made by CreateItem) and calls them every frame in this order: AdvanceTime,
// Use (from the controls), Update, UpdateWorld, PostRender, DrawHUD.
//
// Raise progress runs 0 (put away) .. 1 (in hand); the direction is +1 raising, -1 lowering,
// 0 at rest. Raise and Lower only set the direction, so a movement may reverse halfway.
class CItem {
public:
    explicit CItem(CHunter* owner);
    virtual ~CItem();
    CItem(const CItem&) = delete;
    CItem& operator=(const CItem&) = delete;

    // Virtual operations, in slot order.
    // The type of the class at a depth of the class tree; negative: the object's own class;
    // deeper than the object's class: 0.
    virtual int GetType(int level);
    virtual int Init(CItemProfile* profile, int index);   // 1, or 0 (the factory deletes the item)
    virtual void Release();                               // frees what the class holds; safe twice
    virtual int Update();                                 // advances the raise state; 1
    virtual int UpdateWorld();                            // after physics; 1
    virtual int PostRender();                             // after the frame is drawn; 1
    virtual int DrawHUD();                                // the item's own overlay; 1
    virtual void Raise();
    virtual void Lower();
    virtual void SetRaised();                             // progress 1 at once
    virtual void SetLowered();                            // progress 0 at once
    virtual int IsRaised();                               // progress 1 and at rest
    virtual int IsLowered();                              // progress 0 and at rest
    virtual int IsActive();                               // the profile's ACTIVE bonuses apply
    virtual float GetRaiseProgress();
    // held: 1 when the use key was already down in the previous frame. 1 when the item was
    // used in this call (the owner then relays the use); the base does nothing: 0.
    virtual int Use(int held);
    virtual void Reload();
    virtual float* GetPlacedPosition();                   // null: not placed
    virtual COrvelModelInstance* GetModel();              // null: no model of its own
    // The item's replicable state, a FastAlloc block the caller owns; null and size 0 when
    // the class has none.
    virtual void* GetNetState(unsigned* size);
    // Applies a state made by GetNetState on another machine: 1 accepted, 0 refused. The item
    // takes the block on every road and frees it exactly once (null is allowed).
    virtual int SetNetState(void* block, unsigned size);

    // Texture ids of the profile's ICON and ICON_GLOW pictures; -1 when absent or not loaded.
    int GetIcon() const;
    int GetIconGlow() const;
    void AdvanceTime(float dt);   // frame time = dt; clock += dt
    // One step of the raise state by the frame time (the base Update). A zero HoldTime or
    // DropTime is an instant step.
    void UpdateRaise();

    CHunter* GetOwner() const { return owner; }
    CItemProfile* GetProfile() const { return profile; }
    int GetProfileIndex() const { return profileIndex; }
    float GetTime() const { return time; }
    float GetFrameTime() const { return frameTime; }
    float GetRaiseDirection() const { return raiseDirection; }

protected:
    // The texture id of a picture of the profile's file slot, found by its file name; -1 none.
    int GetFileTexture(int slot) const;
    // The file name of a slot, or null when the slot is empty.
    const char* GetFileName(int slot) const;

    CHunter* owner = nullptr;          // not owned
    CItemProfile* profile = nullptr;   // the database's record; not owned
    int profileIndex = -1;
    float time = 0.0f;                 // seconds the item has existed
    float frameTime = 0.0f;
    float raiseProgress = 0.0f;
    float raiseDirection = 0.0f;
};

// The texture id of a loaded picture by its game file name; -1 for null, "" or not loaded.
int FindLoadedTexture(const char* fileName);
