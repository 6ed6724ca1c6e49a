#pragma once
#include "ui/Control.h"

// A horizontal track with a knob holding a fraction 0..1: moved by the Left and Right keys
// while focused (starting slowly, full speed after half a second) or by dragging the knob.
// The value is kept within 0..1 whatever it is given.
class CSlider : public CControl {
public:
    explicit CSlider(CControlManager* container) : CControl(container) {}
    ~CSlider() override { CSlider::ReleaseResources(); }

    int GetType() override { return CONTROL_SLIDER; }
    void Draw() override;
    void ReleaseResources() override;
    void OnMouseHeld() override;
    void OnMouseNotHeld() override;

    // releaseSound: the interface sound a drag ends with, NO_SOUND for none.
    virtual int Create(const char* name, float value, float trackLeft, float trackRight, float trackY,
                       float knobSize, const char* knobFile, const char* hoverKnobFile, const char* trackFile,
                       int releaseSound);
    using CControl::Create;

    float GetValue() const { return sliderValue; }
    void SetValue(float newValue);
    int IsDragging() const { return dragging; }
    int GetKnobTexture() const { return knobTexture; }
    int GetHoverKnobTexture() const { return hoverKnobTexture; }
    int GetTrackTexture() const { return trackTexture; }

    static constexpr int NO_SOUND = 4;

private:
    float sliderValue = 0.0f;
    float keySpeed = 0.0f;
    int dragging = 0;
    float trackLeft = 0.0f, trackRight = 0.0f, trackY = 0.0f, knobSize = 0.0f;
    int knobResource = -1, knobTexture = -1;
    int hoverKnobResource = -1, hoverKnobTexture = -1;
    int trackResource = -1, trackTexture = -1;
    int leftDown = 0, leftDownBefore = 1;
    int rightDown = 0, rightDownBefore = 1;
    int releaseSound = NO_SOUND;
};
