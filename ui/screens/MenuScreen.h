#pragma once
#include "ui/UIColorTable.h"
#include "ui/screens/Screen.h"

class CButton;
class CStaticText;

// A menu screen built from the usual parts: a page picture, texts, buttons in the button
// colours and the screen fade. Rectangles are design pixels of the 1024 x 768 grid.
class CMenuScreen : public CScreen {
public:
    using CScreen::CScreen;

    static float FX(int pixels) { return static_cast<float>(pixels) / 1024.0f; }
    static float FY(int pixels) { return static_cast<float>(pixels) / 768.0f; }

protected:
    int AddBackground(const char* file);
    CStaticText* AddStatic(const char* name, int l, int t, int r, int b, const char* text, int color, int font,
                           int alpha);
    // Enabled, in the button colours, outline alpha 255.
    CButton* AddButton(const char* name, int l, int t, int r, int b, const char* caption, int font);
    int AddFade();
    // The help text of a control shown in the target while the control has the mouse or focus.
    void Help(CControl* control, CControl* target, const char* text);
    // The control clicked in this frame when its name is the given one (any case).
    int Clicked(const char* name) const;
    // Freezes the page and starts the fade-out.
    void FreezeAndFade();
    // Frozen, opaque: the frame in which the next screen may be requested.
    int FadedOut() const;
};
