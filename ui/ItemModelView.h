#pragma once
#include "ui/ModelView.h"

class CItemProfile;

// An item shown from its profile: the item's model at its interface scale, four wheel models
// on a vehicle's wheel nodes, and a string and a stick hung on named nodes of the model (a
// bow's string follows its bottom node).
class CItemModelView : public CModelView {
public:
    explicit CItemModelView(CControlManager* container) : CModelView(container) {}
    ~CItemModelView() override { CItemModelView::ReleaseResources(); }

    void Draw() override;
    void ReleaseResources() override;

    // Always 1. Null clears the view; a profile whose model is the one shown changes nothing.
    virtual int LoadItem(const CItemProfile* profile);
    void ClearItem();

    const CItemProfile* GetItem() const { return item; }
    COrvelModelInstance* GetWheel(int i) const { return i >= 0 && i < WHEELS ? wheels[i] : nullptr; }
    COrvelModelInstance* GetString() const { return stringChild; }
    COrvelModelInstance* GetStick() const { return stickChild; }

    enum { WHEEL_FRONT_LEFT, WHEEL_FRONT_RIGHT, WHEEL_REAR_LEFT, WHEEL_REAR_RIGHT, WHEELS };

private:
    int wheelHandles[WHEELS] = {-1, -1, -1, -1};
    COrvelModelInstance* wheels[WHEELS] = {nullptr, nullptr, nullptr, nullptr};
    // The string and the stick are both held: a bow with a stick keeps its string.
    int stringIndex = -1, stickIndex = -1;
    COrvelModelInstance* stringChild = nullptr;
    COrvelModelInstance* stickChild = nullptr;
    const CItemProfile* item = nullptr;
};
