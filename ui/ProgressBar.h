#pragma once
#include <atomic>
#include "ui/Control.h"
#include "ui/UIColorTable.h"

// A horizontal bar showing a value 0..1: one solid rectangle, or a row of segment pictures,
// optionally over a background picture. Progress threads set and draw it while the main
// thread loads; the value is an atomic, so either thread may set it.
class CProgressBar : public CControl {
public:
    explicit CProgressBar(CControlManager* container) : CControl(container) {}
    ~CProgressBar() override { CProgressBar::ReleaseResources(); }

    int GetType() override { return CONTROL_PROGRESS_BAR; }
    void Draw() override;
    void ReleaseResources() override;   // the segment and the background picture

    // Files may be null (a solid bar, no background); color null keeps white.
    virtual int Create(const char* name, float value, float left, float right, float centre, float segmentWidth,
                       float height, const char* segmentFile, const char* backgroundFile, const tagUIColor* color);
    using CControl::Create;
    void SetValue(float value);   // clamped to 0..1
    float GetValue() const { return barValue.load(std::memory_order_relaxed); }
    // The number of segments drawn at the current value (0 for a solid bar).
    int GetSegmentCount() const;

private:
    std::atomic<float> barValue{0.0f};
    float barLeft = 0.0f, barRight = 0.0f, centre = 0.0f;
    float segmentWidth = 0.0f, halfHeight = 0.0f;
    int segmentResource = -1, segmentTexture = -1;
    int backgroundResource = -1, backgroundTexture = -1;
    tagUIColor color{255, 255, 255, 255};
};
