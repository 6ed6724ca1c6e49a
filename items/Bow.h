#pragma once
#include <utility>
#include <vector>
#include "items/Weapon.h"

// One flying arrow.
struct CArrowRecord {
    float position[3] = {0, 0, 0};
    float velocity[3] = {0, 0, 0};         // units per second
    float fallRate = 0.0f;                 // units per second squared
    float launchTime = 0.0f;               // the item's time at launch
    int model = -1;                        // engine model handle of its PROJECTILE model
    float launchPosition[3] = {0, 0, 0};   // hit distances are measured from here
};

// The bow: a first press draws it over the draw time, it holds at full draw for the hold time,
// a second press looses an arrow and a re-nock follows. Arrows fly frame by frame under drag
// and gravity until their path meets something; the hit goes to the weapon's hit processing
// and the arrow sticks where it struck. The strings run from the tips to the drawing hand.
class CBow : public CWeapon {
public:
    // Stuck arrows a bow keeps in the scene beyond those that ride on an agent; the oldest goes.
    static constexpr int MAX_STUCK_ARROWS = 32;
    // Integration step of the flight, seconds.
    static constexpr float FLIGHT_STEP = 0.01f;

    explicit CBow(CHunter* owner) : CWeapon(owner) {}
    ~CBow() override { CBow::Release(); }

    int GetType(int level) override { return level < 0 || level == 2 ? ITEM_BOW : CWeapon::GetType(level); }
    void Release() override;
    int Update() override;
    int UpdateWorld() override;
    int PostRender() override;
    int DrawHUD() override;
    void SetRaised() override;   // raised and at full draw
    int Use(int held) override;
    void Reload() override {}
    void AnimateReload() override;   // the re-nock look
    void AnimateThirdPerson(float raiseProgress) override;

    // Bow operations, in slot order.
    virtual void ResetStrings() {}
    virtual void AttachTopString();
    virtual void AttachStrings();
    virtual void AttachArrowToHand();
    virtual void DetachStrings();
    virtual void DetachArrowModel();
    virtual void UpdateStrings();

    void LaunchArrow();
    void UpdateArrows();
    // One integration step of an arrow's velocity over step seconds (drag, then gravity).
    void IntegrateArrow(CArrowRecord* arrow, float step) const;

    // Draw, hold and re-nock times by the owner's skill.
    float GetDrawTime() const;
    float GetHoldTime() const;
    float GetReloadTime() const;

    int IsDrawing() const { return aimWanted; }
    float GetDrawProgress() const { return aimProgress; }
    float GetRenockProgress() const { return renockProgress; }
    float GetDrawStartTime() const { return drawStartTime; }
    const std::vector<CArrowRecord>& GetArrows() const { return arrows; }
    const std::vector<int>& GetStuckArrows() const { return stuckArrows; }

protected:
    // A view: the hunter's model (hands or body) and the bow model on it.
    struct View {
        COrvelModelInstance* hunterModel;
        COrvelModelInstance* bowModel;
        int index;   // 0 first person, 1 third person
    };
    void GetViews(View views[2]) const;
    // Attaches a STRING (flags 0, no callback) at a node of a bow model; the child or -1.
    int AttachString(COrvelModelInstance* bowModel, const char* node);
    // Poses the hands with a first-person animation at t (0..1).
    void PoseHands(int anim, float t, const char* action);
    // The arrow leaves the list; its model is released.
    void DropArrow(size_t i);
    // Keeps a stuck arrow's model, releasing the oldest beyond the limit.
    void KeepStuckArrow(int model);
    // 1 when the arrow has left the level: outside the terrain or under its ground.
    int HasLeftLevel(const CArrowRecord& arrow) const;

    int topStringLinks[2] = {-1, -1};
    int bottomStringLinks[2] = {-1, -1};
    int singleStringLinks[2] = {-1, -1};
    int arrowLinks[2] = {-1, -1};
    float drawStartTime = 0.0f;
    float renockProgress = 0.0f;
    std::vector<CArrowRecord> arrows;
    std::vector<int> stuckArrows;   // models of arrows that stuck in no agent, oldest first
    std::vector<std::pair<int, float>> flightModels;   // the frame's flying models and their alpha
};
