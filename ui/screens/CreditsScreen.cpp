/*
 * Builds the credits page from a background, a text window, a BACK button and a fade, then checks
 * on each Process call whether it is time to leave. Leaving takes two steps: the choice goes into
 * the screen state and the page is frozen, and the next screen is requested once the fade is
 * opaque. Process finds the controls by the names Create gave them, so the strings must match.
 */
#include "ui/screens/CreditsScreen.h"
#include <new>
#include "engine/Strings.h"
#include "ui/Background.h"
#include "ui/Button.h"
#include "ui/ControlManager.h"
#include "ui/CreditsText.h"
#include "ui/Fade.h"
#include "ui/UIColorTable.h"
#include "ui/UserInterface.h"

namespace {
constexpr int STATE_BACK = 1;   // leaving for the main menu
// Positions are written in pixels of a 1024 by 768 page and passed on as fractions: FX(214) is
// about 0.209.
float FX(int pixels) { return static_cast<float>(pixels) / 1024.0f; }
float FY(int pixels) { return static_cast<float>(pixels) / 768.0f; }
}  // namespace

int CCreditsScreen::Create() {
    if (!NewPage()) return 0;
    CControlManager* p = page.get();
    const tagUIColor* c = UIColorTable;
    auto* background = new (std::nothrow) CBackground(p);
    if (!Add(background, background && background->Create("BACKGROUND", "Data\\Art2D\\Interface\\Credits.tga"))) return 0;
    auto* credits = new (std::nothrow) CCreditsText(p);
    if (!Add(credits, credits && credits->Create("CREDITS", FX(214), FY(146), FX(808), FY(584),
                                                 c[UICOLOR_LIST_SEL_FOCUSED], "Data\\Credits.txt")))
        return 0;
    auto* back = new (std::nothrow) CButton(p);
    if (!Add(back, back && back->Create("B_BACK", FX(840), FY(710), FX(946), FY(751), "BACK", c[UICOLOR_BUTTON_DISABLED],
                                        c[UICOLOR_BUTTON_NON_FOCUSED], c[UICOLOR_BUTTON_FOCUSED], 2, 255)))
        return 0;
    back->SetEnabled(1);
    p->SetFocus(back);
    auto* fade = new (std::nothrow) CFade(p);
    return Add(fade, fade && fade->Create("FADE", 0.25f, c[UICOLOR_FADE]));
}

void CCreditsScreen::Process() {
    EnterWithFade();
    page->Update();
    CFade* fade = GetFade();
    if (!page->IsFrozen()) {
        auto* credits = dynamic_cast<CCreditsText*>(page->FindControl("CREDITS"));
        CControl* clicked = page->GetClickedControl();
        // With no credits control found, BACK is still a way out.
        int leave = credits && credits->IsFinished();
        if (clicked && !StrICmp(clicked->GetName(), "B_BACK")) leave = 1;
        if (leave) {
            ui->SetScreenState(STATE_BACK);
            // Freezing keeps this block from running again, so the chosen state stands and the
            // fade-out starts once.
            page->SetFrozen(1);
            if (fade) fade->StartFadeOut();
        }
    }
    if (page->IsFrozen() && fade && fade->IsOpaque()) {
        if (ui->GetScreenState() == STATE_BACK) ui->SetRequestedScreen(SCREEN_MAIN_MENU);
        else if (ui->GetScreenState() == STATE_LEAVING) ui->SetRequestedScreen(ui->GetNextScreen());
    }
}
