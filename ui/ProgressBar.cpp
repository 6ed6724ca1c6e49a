/*
 * Draws a progress bar over an optional background, either as a row of whole segments or, without
 * a segment picture, as one plain stretch of colour. SetValue keeps the value within 0..1, and
 * both forms take their length from it.
 */
#include "ui/ProgressBar.h"
#include "engine/Grfx.h"
#include "engine/Numbers.h"
#include "ui/ControlManager.h"
#include "ui/PictureResource.h"

int CProgressBar::Create(const char* newName, float value, float newLeft, float newRight, float newCentre,
                         float newSegmentWidth, float height, const char* segmentFile, const char* backgroundFile,
                         const tagUIColor* newColor) {
    SetValue(value);
    barLeft = newLeft;
    barRight = newRight;
    centre = newCentre;
    segmentWidth = newSegmentWidth;
    if (newColor) CopyColor(color, *newColor);
    halfHeight = height * 0.5f;
    if (!CControl::Create(newName, newLeft, newCentre - halfHeight, newRight, newCentre + halfHeight)) return 0;
    // A null file name skips that picture and is no failure; a named one that does not load makes
    // Create return 0.
    if (backgroundFile && !PictureResource::Load(backgroundFile, &backgroundResource, &backgroundTexture)) return 0;
    if (segmentFile && !PictureResource::Load(segmentFile, &segmentResource, &segmentTexture)) return 0;
    return 1;
}

void CProgressBar::ReleaseResources() {
    PictureResource::Release(&segmentResource, &segmentTexture);
    PictureResource::Release(&backgroundResource, &backgroundTexture);
}

void CProgressBar::SetValue(float value) {
    // NaN (from a broken progress sum) shows as an empty bar.
    if (!(value > 0.0f)) value = 0.0f;
    if (value >= 1.0f) value = 1.0f;
    // The atomic store lets one thread set the value while another draws it; relaxed order
    // suffices for the number alone and publishes no other data.
    barValue.store(value, std::memory_order_relaxed);
}

int CProgressBar::GetSegmentCount() const {
    if (segmentTexture < 0 || segmentWidth <= 0.0f) return 0;
    // A bar 0.5 wide with segments of 0.125 has room for 4, so a value of 0.5 gives 2.
    return FloatToInt((barRight - barLeft) / segmentWidth * GetValue());
}

void CProgressBar::Draw() {
    CGrfx* grfx = container->GetGrfx();
    if (!grfx) return;
    const float value = GetValue();
    const float y = static_cast<float>(container->ToPixelY(centre - halfHeight * 0.5f));
    // The height is scaled by the screen width, like the segment width, so a segment keeps its
    // shape on any screen.
    const float h = static_cast<float>(container->ToPixelX(halfHeight));
    const float x = static_cast<float>(container->ToPixelX(barLeft));
    if (backgroundTexture >= 0)
        grfx->Blit2D(backgroundTexture, x, y, static_cast<float>(container->ToPixelX(barRight - barLeft)), h, 255, 1,
                     255, 255, 255, 0, nullptr, 0, 0, 0, 0);
    // The plain fill grows smoothly with the value instead of by whole segments.
    if (segmentTexture < 0) {
        grfx->Blit2D(-1, x, y, static_cast<float>(container->ToPixelX((barRight - barLeft) * value)), h, color.a, 0,
                     color.r, color.g, color.b, 0, nullptr, 0, 0, 0, 0);
        return;
    }
    const float segment = static_cast<float>(container->ToPixelX(segmentWidth));
    const int count = GetSegmentCount();
    // Each position is computed from the bar's left edge, so pixel rounding does not add up along
    // the row.
    for (int i = 0; i < count; ++i)
        grfx->Blit2D(segmentTexture, static_cast<float>(container->ToPixelX(barLeft + static_cast<float>(i) * segmentWidth)),
                     y, segment, h, color.a, 1, color.r, color.g, color.b, 0, nullptr, 0, 0, 0, 0);
}
