/*
 * Shows a message box built from the texts and keys held by the user interface, and turns the
 * button pressed into a request for that button's screen. A click sets the screen state and
 * freezes the page; Process then reads the state and makes the request. Clicks are looked for
 * after both updating and drawing.
 */
#include "ui/screens/InGameScreen.h"
#include "engine/Strings.h"
#include "ui/Button.h"
#include "ui/ControlManager.h"
#include "ui/UserInterface.h"

namespace {
constexpr int STATE_BUTTON2 = 1, STATE_BUTTON1 = 2;
}

int CInGameScreen::Create() {
    if (!NewPage()) return 0;
    const CUserInterface::tagInGameMessage& message = ui->GetInGameMessage();
    const char* button1 = message.button1.empty() ? nullptr : message.button1.c_str();
    // A second button counts only beside a first one; without button1 the box has no buttons.
    const char* button2 = button1 && !message.button2.empty() ? message.button2.c_str() : nullptr;
    if (!ui->CreateMessageBox(page.get(), "INGAME", 0, 1, 1, message.caption.c_str(), message.text.c_str(), 0, button1,
                              button2))
        return 0;
    if (button1) {
        auto* first = dynamic_cast<CButton*>(page->FindControl("INGAME_MSGBOX_B1"));
        for (int key : message.keys1)
            if (first) first->AddHotkey(key);
        page->SetFocus(first);
    }
    if (button2) {
        auto* second = dynamic_cast<CButton*>(page->FindControl("INGAME_MSGBOX_B2"));
        for (int key : message.keys2)
            if (second) second->AddHotkey(key);
    }
    return 1;
}

void CInGameScreen::CheckClick() {
    CControl* clicked = page->GetClickedControl();
    // The frozen page makes the first choice final, although this runs from two places.
    if (page->IsFrozen() || !clicked) return;
    if (!StrICmp(clicked->GetName(), "INGAME_MSGBOX_B1")) ui->SetScreenState(STATE_BUTTON1);
    else if (!StrICmp(clicked->GetName(), "INGAME_MSGBOX_B2")) ui->SetScreenState(STATE_BUTTON2);
    if (ui->GetScreenState() != STATE_RUNNING) page->SetFrozen(1);
}

void CInGameScreen::Process() {
    if (ui->GetScreenState() == STATE_ENTERED) {
        ui->SetScreenState(STATE_RUNNING);
        // A choice leaves the page frozen, so it must be thawed on entry or CheckClick would
        // ignore the buttons.
        page->SetFrozen(0);
    }
    page->Update();
    CheckClick();
    if (!page->IsFrozen()) return;
    const CUserInterface::tagInGameMessage& message = ui->GetInGameMessage();
    if (ui->GetScreenState() == STATE_BUTTON1) ui->SetRequestedScreen(message.screen1);
    else if (ui->GetScreenState() == STATE_BUTTON2) ui->SetRequestedScreen(message.screen2);
}

void CInGameScreen::Render() {
    page->DrawOverlays();
    // A click found here is carried out by the next Process, which sees the page frozen.
    CheckClick();
}
