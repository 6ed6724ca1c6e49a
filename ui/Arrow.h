#pragma once
#include "ui/Image.h"

// A picture that steps a list to its previous (direction 0) or next row (direction 1, drawn
// mirrored) when clicked. It lights up while the mouse is over it and fades out in 0.5 s.
class CArrow : public CImage {
public:
    explicit CArrow(CControlManager* container) : CImage(container) {}
    ~CArrow() override { CArrow::ReleaseResources(); }

    int GetType() override { return CONTROL_ARROW; }
    void Update() override;
    void Draw() override;
    int CanFocus() override { return 0; }
    void DrawImage(int texture, const tagUIColor* color, int shadowAlpha) override;
    void OnControlRemoved(CControl* removed) override;

    // target: the list stepped, or null (the arrow is then clicked like a button).
    int Create(const char* name, const char* file, float left, float top, float right, float bottom,
               const tagUIColor& color, int shadowAlpha, int direction, CControl* target);
    using CImage::Create;
    float GetBrightness() const { return brightness; }

private:
    int IsActive();

    tagUIColor arrowColor;
    int wasHovered = 1;
    float brightness = 0.0f;
    int direction = 0;
    CControl* target = nullptr;   // not owned; dropped when the manager removes it
};
