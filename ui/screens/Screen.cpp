/*
 * Holds what the screens share: making a page, handing controls to it, and the states from
 * entering to leaving. STATE_ENTERED becomes STATE_RUNNING with a fade-in, and STATE_LEAVING ends
 * in a screen request once the page is frozen and opaque.
 */
#include "ui/screens/Screen.h"
#include <new>
#include "ui/Control.h"
#include "ui/ControlManager.h"
#include "ui/Fade.h"
#include "ui/UserInterface.h"

CScreen::CScreen(CUserInterface* owner, int screenId) : ui(owner), id(screenId) {}

// Defined here because the header only declares CControlManager, and unique_ptr needs the full
// type to delete the page.
CScreen::~CScreen() = default;

void CScreen::Render() {
    if (page) page->DrawOverlays();
}

void CScreen::OnSwitchFailed(int) {
    // Going back to STATE_ENTERED makes the next EnterWithFade run again and uncover the page.
    ui->SetScreenState(STATE_ENTERED);
    if (page) page->SetFrozen(0);
}

int CScreen::NewPage() {
    page.reset(new (std::nothrow) CControlManager);
    if (!page) return 0;
    if (!page->Init()) {
        page.reset();
        return 0;
    }
    return 1;
}

// Takes over the control in every case: after a 0 it is deleted and the caller must not touch it.
int CScreen::Add(CControl* control, int created, int hideWithGroup) {
    if (!control) return 0;
    if (!created || !page || !page->AddControl(control, hideWithGroup)) {
        delete control;
        return 0;
    }
    return 1;
}

CFade* CScreen::GetFade() const { return page ? dynamic_cast<CFade*>(page->FindControl("FADE")) : nullptr; }

void CScreen::EnterWithFade() {
    // Called every frame, but acts only in the first one after entry.
    if (ui->GetScreenState() != STATE_ENTERED) return;
    ui->SetScreenState(STATE_RUNNING);
    page->SetFrozen(0);
    if (CFade* fade = GetFade()) fade->StartFadeIn();
}

void CScreen::LeaveTo(int next) {
    ui->SetNextScreen(next);
    ui->SetScreenState(STATE_LEAVING);
    page->SetFrozen(1);
    if (CFade* fade = GetFade()) fade->StartFadeOut();
}

void CScreen::FinishLeaving() {
    CFade* fade = GetFade();
    if (page->IsFrozen() && (!fade || fade->IsOpaque()) && ui->GetScreenState() == STATE_LEAVING)
        ui->SetRequestedScreen(ui->GetNextScreen());
}
