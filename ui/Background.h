#pragma once
#include "ui/Control.h"

// The page picture of a screen, stretched over the whole screen; never hit-tested or focused.
class CBackground : public CControl {
public:
    explicit CBackground(CControlManager* container) : CControl(container) {}
    ~CBackground() override { CBackground::ReleaseResources(); }

    int GetType() override { return CONTROL_BACKGROUND; }
    void Draw() override;
    void ReleaseResources() override;
    int GetRect(float*, float*, float*, float*) override { return 0; }
    int CanFocus() override { return 0; }

    virtual int Create(const char* name, const char* file);   // 0 when the picture does not load
    using CControl::Create;
    int GetTexture() const { return texture; }

private:
    int resource = -1, texture = -1;
};
