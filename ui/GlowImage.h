#pragma once
#include <string>
#include "ui/Image.h"

// A picture with a glow drawn under it while it is selected and an active picture drawn over
// it while it has the focus. Glow images of one group (the first user word) select one
// another out. Item slots of the store and the locker.
class CGlowImage : public CImage {
public:
    explicit CGlowImage(CControlManager* container) : CImage(container) { canFocus = 1; }
    ~CGlowImage() override { CGlowImage::ReleaseResources(); }

    int GetType() override { return CONTROL_GLOW_IMAGE; }
    void Draw() override;
    void ReleaseResources() override;

    int Create(const char* name, const char* file, const char* glowFile, const char* activeFile, float left,
               float top, float right, float bottom, const tagUIColor& glowColor, const tagUIColor& activeColor,
               int shadowAlpha, int keepAspect);
    using CImage::Create;
    int LoadGlowImage(const char* file) { return LoadInto(file, glowFileName, &glowResource, &glowTexture); }
    int LoadActiveImage(const char* file) { return LoadInto(file, activeFileName, &activeResource, &activeTexture); }
    void SetSelected(int value) { selected = value; }
    int IsSelected() const { return selected; }
    void SetGlowOnHover(int value) { glowOnHover = value; }

private:
    void SelectInGroup();

    std::string glowFileName, activeFileName;
    int glowResource = -1, glowTexture = -1;
    int activeResource = -1, activeTexture = -1;
    tagUIColor glowColor, activeColor;
    int selected = 0;
    int glowOnHover = 0;
};
