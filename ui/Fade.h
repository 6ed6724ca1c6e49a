#pragma once
#include "ui/Control.h"
#include "ui/UIColorTable.h"

// The full-screen colour veil of the screens and message boxes: ramps between clear (0) and
// opaque (1) over its duration by the engine clock, or holds a level.
class CFade : public CControl {
public:
    explicit CFade(CControlManager* container) : CControl(container) { overlay = 1; }

    int GetType() override { return CONTROL_FADE; }
    void Draw() override;
    int GetRect(float*, float*, float*, float*) override { return 0; }
    int CanFocus() override { return 0; }

    // duration in seconds (0 fails); the colour's alpha is not used.
    int Create(const char* name, float duration, const tagUIColor& color);
    using CControl::Create;
    // Both ramps take their first step from the next Draw, so that time spent before it (a
    // long job in the frame that starts the fade) does not count as fading time.
    void StartFadeIn();    // from opaque to clear
    void StartFadeOut();   // from the current level to opaque
    void SetLevel(float level);   // held
    int IsOpaque() const { return level == 1.0f; }
    int IsClear() const { return level == 0.0f; }
    float GetLevel() const { return level; }
    float GetDirection() const { return direction; }

private:
    float timeNow = 0.0f, timeBefore = 0.0f, timeStep = 0.0f;
    float duration = 0.0f;
    float level = 0.0f;
    float direction = 0.0f;
    unsigned char color[3] = {0, 0, 0};
};
