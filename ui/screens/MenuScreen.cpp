/*
 * Builds the standard parts of a menu page from design-pixel rectangles and handles the click test
 * and the fade on leaving. Each builder passes its new control and the Create result to Add, and a
 * failure comes back as 0 or null with the control already deleted. The builders need a page from
 * NewPage first. Leaving takes several frames: FreezeAndFade starts it, and FadedOut then answers
 * 1 once the fade has covered the page.
 */
#include "ui/screens/MenuScreen.h"
#include <new>
#include "engine/Strings.h"
#include "ui/Background.h"
#include "ui/Button.h"
#include "ui/ControlManager.h"
#include "ui/Fade.h"
#include "ui/StaticText.h"

int CMenuScreen::AddBackground(const char* file) {
    auto* background = new (std::nothrow) CBackground(page.get());
    return Add(background, background && background->Create("BACKGROUND", file));
}

CStaticText* CMenuScreen::AddStatic(const char* name, int l, int t, int r, int b, const char* text, int color,
                                    int font, int alpha) {
    // The non-throwing new can give null; the && then skips Create, and Add turns the null into 0.
    auto* control = new (std::nothrow) CStaticText(page.get());
    if (!Add(control, control && control->Create(name, FX(l), FY(t), FX(r), FY(b), text, UIColorTable[color], font,
                                                 alpha)))
        return nullptr;
    return control;
}

CButton* CMenuScreen::AddButton(const char* name, int l, int t, int r, int b, const char* caption, int font) {
    const tagUIColor* c = UIColorTable;
    auto* button = new (std::nothrow) CButton(page.get());
    if (!Add(button, button && button->Create(name, FX(l), FY(t), FX(r), FY(b), caption, c[UICOLOR_BUTTON_DISABLED],
                                              c[UICOLOR_BUTTON_NON_FOCUSED], c[UICOLOR_BUTTON_FOCUSED], font, 255)))
        return nullptr;
    button->SetEnabled(1);
    return button;
}

int CMenuScreen::AddFade() {
    auto* fade = new (std::nothrow) CFade(page.get());
    return Add(fade, fade && fade->Create("FADE", 0.25f, UIColorTable[UICOLOR_FADE]));
}

void CMenuScreen::Help(CControl* control, CControl* target, const char* text) {
    if (control && target) control->SetHelp(target, text);
}

int CMenuScreen::Clicked(const char* name) const {
    CControl* clicked = page ? page->GetClickedControl() : nullptr;
    return clicked && !StrICmp(clicked->GetName(), name);
}

void CMenuScreen::FreezeAndFade() {
    page->SetFrozen(1);
    if (CFade* fade = GetFade()) fade->StartFadeOut();
}

// A page without a FADE control counts as opaque as soon as it is frozen, so leaving cannot wait
// for ever.
int CMenuScreen::FadedOut() const {
    CFade* fade = GetFade();
    return page->IsFrozen() && (!fade || fade->IsOpaque());
}
