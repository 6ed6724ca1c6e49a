#pragma once
#include <string>
#include "ui/Control.h"
#include "ui/UIColorTable.h"

// A picture drawn in the control's rectangle, optionally keeping its proportions and with a
// black drop shadow. It takes no focus unless a screen allows it (SetCanFocus); a left click
// on a focused picture marks it clicked.
class CImage : public CControl {
public:
    explicit CImage(CControlManager* container) : CControl(container) { canFocus = 0; }
    ~CImage() override { CImage::ReleaseResources(); }

    int GetType() override { return CONTROL_IMAGE; }
    void Draw() override;
    void ReleaseResources() override;
    void OnLeftClick() override { SetClicked(1); }

    // Draws a texture in the rectangle; color null draws it untinted and opaque.
    virtual void DrawImage(int texture, const tagUIColor* color, int shadowAlpha);
    virtual int Create(const char* name, const char* file, float left, float top, float right, float bottom,
                       int shadowAlpha, int keepAspect);
    using CControl::Create;

    // Shows another picture: 1 when the name is the current one (any case, nothing reloaded),
    // when it loaded, or for an empty name (no picture); 0 when it does not load (no picture).
    int LoadImage(const char* file);
    const std::string& GetFileName() const { return fileName; }
    int GetTexture() const { return texture; }

protected:
    // Loads into the handle and texture and remembers the name, as LoadImage does.
    static int LoadInto(const char* file, std::string& name, int* handle, int* texture);

    std::string fileName;
    int resource = -1, texture = -1;
    int shadowAlpha = 0;
    int keepAspect = 0;
};
