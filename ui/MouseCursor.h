#pragma once
#include "ui/Control.h"
#include "ui/UIColorTable.h"

// The mouse pointer: a small square picture at the mouse position (its top-left corner is
// the hot spot), drawn in the overlay pass above everything added before it.
class CMouseCursor : public CControl {
public:
    explicit CMouseCursor(CControlManager* container) : CControl(container) { overlay = 1; }
    ~CMouseCursor() override { CMouseCursor::ReleaseResources(); }

    int GetType() override { return CONTROL_MOUSE_CURSOR; }
    void Draw() override;
    void ReleaseResources() override;
    int GetRect(float*, float*, float*, float*) override { return 0; }
    int CanFocus() override { return 0; }

    // size 1.0 is 2% of the screen width; the colour's alpha is not used.
    virtual int Create(const char* name, const char* file, float size, const tagUIColor& color);
    using CControl::Create;

private:
    int resource = -1, texture = -1;
    float size = 0.0f;
    unsigned char color[3] = {0, 0, 0};
};
