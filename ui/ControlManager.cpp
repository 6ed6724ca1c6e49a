/*
 * Runs one page of controls: it owns them, feeds them mouse and key input, keeps the focus and
 * draws them. Init loads the fonts and sounds; after that a frame is an Update followed by
 * DrawOverlays, which paints the overlay controls on top. Update turns raw key states into press
 * and release edges through the key records, which controls can also test while they draw.
 * Controls, groups and hide flags sit in three arrays under one index. Because other controls, the
 * remembered focus and the clicked control can point to a control, those pointers are dropped
 * whenever one is deleted.
 */
#include "ui/ControlManager.h"
#include <algorithm>
#include <cstring>
#include "engine/Grfx.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Numbers.h"
#include "engine/OrvelWorld.h"
#include "engine/Sndfx.h"
#include "engine/Strings.h"
#include "engine/Time.h"
#include "engine/Systems.h"
#include "ui/Control.h"

const char* const CControlManager::FONT_FILES[3] = {
    "Data\\Art2D\\Fonts\\SmallFont.pcx",
    "Data\\Art2D\\Fonts\\MediumFont.pcx",
    "Data\\Art2D\\Fonts\\BigFont.pcx",
};

const char* const CControlManager::SOUND_FILES[4] = {
    "Data\\Sounds\\Interface\\Keypress.wav",
    "Data\\Sounds\\Interface\\ChangeFocus.wav",
    "Data\\Sounds\\Interface\\ButtonClick.wav",
    "Data\\Sounds\\Interface\\SoundTest.wav",
};

namespace {
// Same order as the key records: Update fills keys[i] from KEY_CODES[i], so both must change
// together.
const int KEY_CODES[6] = {UIKEY_MOUSE0, UIKEY_MOUSE1, UIKEY_MOUSE2, UIKEY_ENTER, UIKEY_SPACE, UIKEY_TAB};
const unsigned char HIGHLIGHT[4] = {0x20, 0x20, 0x20, 0x00};
}  // namespace

CControlManager::CControlManager() = default;

CControlManager::~CControlManager() { Shutdown(); }

// ---------------------------------------------------------------- lifecycle

int CControlManager::Init() {
    // Comes first because GetFontIndex below depends on the screen width.
    ReadVideoMode();
    mouseX = mouseY = 0.5f;
    for (tagKeyRecord& k : keys) k = tagKeyRecord{};
    if (g_pInput) g_pInput->GetLine()->Clear();
    typedConsumed = 0;

    // Fonts are this page's own loads, released again by Shutdown, so that entering a
    // screen many times does not pile up loads of the same files.
    ReleaseFonts();
    // Slots are size classes, not files: from 800 pixels of width on, classes 0, 1, 2 load files
    // 0, 1, 2; below that they load 0, 0, 1.
    for (int i = 0; i < 3; ++i) {
        const char* file = FONT_FILES[GetFontIndex(i)];
        const int handle = g_pRender ? g_pRender->LoadResource(file, nullptr) : -1;
        if (handle < 0) {
            if (g_pLog) g_pLog->Error("Could not load the interface font \"%s\".", file);
            // The handles loaded so far stay in the array, where Shutdown or the next Init
            // releases them.
            return 0;
        }
        fontResources[i] = handle;
        fonts[i] = g_pRender->GetTextureId(handle);
        int width = 0, height = 0;
        if (g_pGrfx) g_pGrfx->GetTextSizeFS(fonts[i], &width, &height, "QWERTYPqwertyp");
        fontHeights[i] = height + 2;
    }
    ReleaseSounds();
    for (int i = 0; i < 4; ++i) {
        const int handle = g_pRender ? g_pRender->LoadResource(SOUND_FILES[i], nullptr) : -1;
        if (handle < 0) {
            if (g_pLog) g_pLog->Error("Could not load the interface sound \"%s\".", SOUND_FILES[i]);
            return 0;
        }
        soundResources[i] = handle;
        soundIds[i] = g_pRender->GetSoundId(handle);
    }
    return 1;
}

void CControlManager::Shutdown() {
    DeleteAllControls();
    ReleaseSounds();
    ReleaseFonts();
}

void CControlManager::ReleaseFonts() {
    for (int i = 0; i < 3; ++i) {
        if (fontResources[i] >= 0 && g_pRender) g_pRender->ReleaseResource(fontResources[i]);
        fontResources[i] = -1;
        fonts[i] = -1;
    }
}

void CControlManager::ReleaseSounds() {
    for (int i = 0; i < 4; ++i) {
        if (soundResources[i] >= 0 && g_pRender) g_pRender->ReleaseResource(soundResources[i]);
        soundResources[i] = -1;
        soundIds[i] = -1;
    }
}

void CControlManager::ReadVideoMode() {
    if (g_pGrfx) g_pGrfx->GetVideoMode(&videoWidth, &videoHeight, &videoDepth);
}

// ---------------------------------------------------------------- controls

int CControlManager::AddControl(CControl* control, int hide) {
    // Ownership passes only with a result of 1; on 0, for null or a name already in use, the
    // caller still owns the control. The control joins the group active at this moment, so
    // SetActiveGroup comes before adding a group's controls.
    if (!control || FindControl(control->GetName())) return 0;
    controls.push_back(control);
    groups.push_back(activeGroup);
    hideWithGroup.push_back(hide);
    return 1;
}

CControl* CControlManager::FindControl(const char* name) const {
    if (!name) return nullptr;
    for (CControl* c : controls)
        if (c && !StrICmp(c->GetName(), name)) return c;
    return nullptr;
}

// Has to run before the control is deleted: it clears the pointers held by the other controls, the
// focus memory and the clicked control.
void CControlManager::ForgetControl(CControl* control) {
    for (CControl* c : controls)
        if (c && c != control) c->OnControlRemoved(control);
    for (auto& entry : rememberedFocus)
        if (entry.second == control) entry.second = nullptr;
    if (clickedControl == control) clickedControl = nullptr;
}

int CControlManager::RemoveControl(const char* name) {
    CControl* control = FindControl(name);
    if (!control) return 0;
    const size_t index = static_cast<size_t>(std::find(controls.begin(), controls.end(), control) - controls.begin());
    ForgetControl(control);
    // The three arrays share one index, so each loses the same entry.
    controls.erase(controls.begin() + index);
    groups.erase(groups.begin() + index);
    hideWithGroup.erase(hideWithGroup.begin() + index);
    delete control;
    return 1;
}

void CControlManager::DeleteAllControls() {
    // Pointers between controls are dropped before each deletion, so a destructor that
    // looks at another control never meets a deleted one.
    std::vector<CControl*> all;
    // The page is already empty while the destructors run, so a lookup from one of them finds
    // nothing.
    all.swap(controls);
    groups.clear();
    hideWithGroup.clear();
    for (size_t i = 0; i < all.size(); ++i) {
        if (!all[i]) continue;
        // Earlier controls are already deleted, so only the later ones are told.
        for (size_t j = i + 1; j < all.size(); ++j)
            if (all[j]) all[j]->OnControlRemoved(all[i]);
        delete all[i];
    }
    rememberedFocus.clear();
    clickedControl = nullptr;
}

CControl* CControlManager::GetControl(int index) const {
    if (index < 0 || index >= GetControlCount()) return nullptr;
    return controls[index];
}

// ---------------------------------------------------------------- focus

void CControlManager::SetFocus(CControl* control) {
    // Asking for the control that already has the focus does nothing, not even a sound. A control
    // that cannot focus still takes the focus away from the others. Being disabled is no obstacle,
    // which SetActiveGroup needs when it restores a focus before ApplyGroup enables the control.
    if (!control || control->IsFocused()) return;
    for (CControl* c : controls)
        if (c->IsFocused()) c->SetFocused(0);
    if (control->CanFocus()) {
        control->SetFocused(1);
        PlaySound(UISOUND_CHANGE_FOCUS);
    }
}

void CControlManager::EnsureFocus() {
    for (CControl* c : controls)
        if (c->IsFocused()) return;
    for (CControl* c : controls) {
        if (c->CanFocus() && c->IsEnabled()) {
            c->SetFocused(1);
            return;
        }
    }
}

void CControlManager::MoveFocus(int forward) {
    const int n = GetControlCount();
    int index = -1;
    for (int i = 0; i < n; ++i) {
        if (controls[i]->IsFocused()) {
            controls[i]->SetFocused(0);
            index = i;
        }
    }
    // Steps with wrap-around until a control accepts: of 3 controls, forward from index 2 goes to
    // 0. With no focus before, index -1 leads forward to 0 and backward to the last. The loop is
    // long enough to come back to the starting control, which regains the focus when it is the
    // only candidate.
    for (int tries = 0; n > 0 && tries <= n; ++tries) {
        index += forward ? 1 : -1;
        if (index >= n) index = 0;
        if (index < 0) index = n - 1;
        CControl* c = controls[index];
        if (c->CanFocus() && c->IsEnabled() && !c->IsFocused()) c->SetFocused(1);
        if (c->IsFocused()) break;
    }
    PlaySound(UISOUND_CHANGE_FOCUS);
}

void CControlManager::EnableAll(int value) {
    for (CControl* c : controls) {
        c->SetEnabled(value);
        if (!value) c->SetFocused(0);
    }
}

// ---------------------------------------------------------------- groups

void CControlManager::SetActiveGroup(int group) {
    CControl* focused = nullptr;
    for (CControl* c : controls) {
        if (c->IsFocused()) {
            focused = c;
            break;
        }
    }
    // Saved for the group being left, as null if nothing had the focus. If the new group has no
    // saved control, the focus is not moved here.
    rememberedFocus[activeGroup] = focused;
    activeGroup = group;
    CControl* remembered = rememberedFocus[group];
    if (remembered) SetFocus(remembered);
}

void CControlManager::ApplyGroup() {
    // A negative active group switches grouping off. A control with a negative group belongs to
    // all groups: with group 2 active, controls of 2 and -1 are enabled, those of 1 disabled and
    // locked. The lock makes the base SetEnabled refuse to enable them in between.
    if (activeGroup < 0) return;
    for (size_t i = 0; i < controls.size(); ++i) {
        const int g = groups[i];
        const int enable = (g >= 0 && g != activeGroup) ? 0 : 1;
        // A control whose group comes back is unlocked by this pass and enabled by the next.
        controls[i]->SetEnabled(enable);
        controls[i]->SetLocked(!enable);
        if (hideWithGroup[i]) controls[i]->SetVisible(enable);
    }
}

// ---------------------------------------------------------------- frame

int CControlManager::IsPressed(int record) const {
    // True only in the frame in which the key goes down. A waiting record stays silent until the
    // key has been seen up, so a key held from earlier is no press.
    const tagKeyRecord& k = keys[record];
    return !k.waiting && k.downNow && !k.downBefore;
}

int CControlManager::IsReleased(int record) const {
    const tagKeyRecord& k = keys[record];
    return !k.waiting && !k.downNow && k.downBefore;
}

void CControlManager::Update() {
    ReadVideoMode();
    // On the first call both times are equal, so that frame lasts 0 seconds.
    if (time == 0.0f) {
        time = ::GetTime();
        previousTime = time;
    } else {
        previousTime = time;
        time = ::GetTime();
    }
    // Long stalls are cut: 2 seconds between frames count as 0.1.
    frameTime = std::min(time - previousTime, 0.1f);
    if (g_pInput && videoWidth > 0 && videoHeight > 0) {
        int x = 0, y = 0;
        g_pInput->GetMousePosition(&x, &y);
        mouseX = static_cast<float>(x) / static_cast<float>(videoWidth);
        mouseY = static_cast<float>(y) / static_cast<float>(videoHeight);
    }

    if (frozen) {
        // The overlays are drawn here too, so DrawOverlays skips its drawing this frame:
        // a frozen page shows its fade and boxes once, not twice.
        for (size_t i = 0; i < controls.size(); ++i)
            if (controls[i]->IsVisible()) controls[i]->Draw();
        overlaysDrawnFrozen = 1;
        return;
    }
    overlaysDrawnFrozen = 0;
    clickedControl = nullptr;

    for (int i = 0; i < KEY_RECORD_COUNT; ++i) keys[i].downNow = g_pInput && g_pInput->KeyRead(KEY_CODES[i]) ? 1 : 0;

    if (IsPressed(KEY_RECORD_TAB) && !controls.empty()) {
        const int shift = g_pInput && (g_pInput->KeyRead(UIKEY_RIGHT_SHIFT) || g_pInput->KeyRead(UIKEY_LEFT_SHIFT));
        MoveFocus(shift ? 0 : 1);
    }

    for (CControl* c : controls) c->SetClicked(0);

    // Handlers may add or remove controls; the loop re-reads the size and never holds an
    // iterator across a handler.
    for (size_t i = 0; i < controls.size(); ++i) {
        CControl* c = controls[i];
        float l, t, r, b;
        // The borders count as inside. A GetRect of 0 ends the test before the unset coordinates
        // are read.
        const int inside = c->GetRect(&l, &t, &r, &b) && l <= mouseX && mouseX <= r && t <= mouseY && mouseY <= b;
        c->SetHover(inside);

        const int anyPress = IsPressed(KEY_RECORD_MOUSE0) || IsPressed(KEY_RECORD_MOUSE1) || IsPressed(KEY_RECORD_MOUSE2);
        int focusedByClick = 0;
        if (inside && c->CanFocus() && c->IsEnabled() && anyPress && !c->IsFocused()) {
            for (CControl* other : controls)
                if (other->IsFocused()) other->SetFocused(0);
            c->SetFocused(1);
            focusedByClick = 1;
            if (!c->ActsOnFocusClick()) PlaySound(UISOUND_CHANGE_FOCUS);
        }
        // A press outside drops the focus, so a click on empty space takes it away without giving
        // it to another control.
        if (c->IsFocused() && !inside && c->CanFocus() && c->IsEnabled() && anyPress) c->SetFocused(0);

        // A disabled control takes no events, also when it still holds the focus (a group
        // coming back restores its focus one pass before it enables the control).
        if ((c->IsFocused() || c->WantsInputUnfocused()) && c->IsEnabled()) {
            // A press that only gave the focus is swallowed if ActsOnFocusClick says so.
            const int events = !focusedByClick || c->ActsOnFocusClick() || c->WantsInputUnfocused();
            if (events) {
                auto edge = [&](int record) { return c->IsActOnRelease() ? IsReleased(record) : IsPressed(record); };
                if (edge(KEY_RECORD_MOUSE0)) c->OnLeftClick();
                if (edge(KEY_RECORD_MOUSE1)) c->OnRightClick();
                if (edge(KEY_RECORD_MOUSE2)) c->OnMiddleClick();
                if (edge(KEY_RECORD_ENTER)) c->OnEnter();
                if (edge(KEY_RECORD_SPACE)) c->OnSpace();
            }
            // Held spans the whole time a button is down, the first frame included, wherever the
            // cursor is.
            int held = 0;
            for (int m = KEY_RECORD_MOUSE0; m <= KEY_RECORD_MOUSE2; ++m)
                if (keys[m].downNow && !keys[m].waiting) held = 1;
            if (held) c->OnMouseHeld();
            else c->OnMouseNotHeld();
        }
        c->Update();
    }

    // Drawing comes before the records are aged below, because controls such as the check box test
    // for presses in Draw.
    for (size_t i = 0; i < controls.size(); ++i)
        if (controls[i]->IsVisible() && !controls[i]->IsOverlay()) controls[i]->Draw();

    for (CControl* c : controls) {
        if (c->IsClicked()) {
            clickedControl = c;
            break;
        }
    }

    // Waiting ends before the copy below, so a key just let go gets downBefore 0 and its next
    // press counts.
    for (tagKeyRecord& k : keys)
        if (k.waiting && !k.downNow) k.waiting = 0;
    for (tagKeyRecord& k : keys)
        if (!k.waiting) k.downBefore = k.downNow;

    // Typed text that no control fetched in this frame is dropped.
    if (g_pInput) g_pInput->GetLine()->Clear();
    typedConsumed = 0;
}

void CControlManager::DrawOverlays() {
    if (!overlaysDrawnFrozen) {
        for (size_t i = 0; i < controls.size(); ++i)
            if (controls[i]->IsVisible() && controls[i]->IsOverlay()) controls[i]->Draw();
    }
    overlaysDrawnFrozen = 0;
    // Searched again because overlays are drawn after Update made its choice, and drawing can set
    // the clicked flag.
    clickedControl = nullptr;
    for (CControl* c : controls) {
        if (c->IsClicked()) {
            clickedControl = c;
            break;
        }
    }
}

void CControlManager::DrawProgressFrame() {
    ReadVideoMode();
    previousTime = time;
    time = ::GetTime();
    if (previousTime == 0.0f) previousTime = time;
    frameTime = std::min(std::max(time - previousTime, 0.0f), 0.1f);
    // While this is set PlaySound stays silent, and controls that test IsDrawOnly ignore input.
    drawOnly = 1;
    for (size_t i = 0; i < controls.size(); ++i)
        if (controls[i]->IsVisible() && !controls[i]->IsOverlay()) controls[i]->Draw();
    for (size_t i = 0; i < controls.size(); ++i)
        if (controls[i]->IsVisible() && controls[i]->IsOverlay()) controls[i]->Draw();
    drawOnly = 0;
}

// ---------------------------------------------------------------- services

CGrfx* CControlManager::GetGrfx() const { return g_pGrfx; }

CInput* CControlManager::GetInput() const { return g_pInput; }

int CControlManager::GetFontIndex(int sizeClass) const {
    // Class 0 stays on the smallest file; the other classes move up one file from 800 pixels of
    // width on.
    if (sizeClass == 0) return 0;
    return (sizeClass != 1 ? 1 : 0) + (videoWidth >= 800 ? 1 : 0);
}

int CControlManager::GetFont(int sizeClass) const { return sizeClass >= 0 && sizeClass < 3 ? fonts[sizeClass] : -1; }

int CControlManager::GetFontHeight(int sizeClass) const {
    return sizeClass >= 0 && sizeClass < 3 ? fontHeights[sizeClass] : 0;
}

void CControlManager::PlaySound(int index) {
    // A page drawn from a progress thread stays silent: the sound layer is the main thread's.
    if (drawOnly || index < 0 || index >= 4 || soundIds[index] < 0 || !g_pSndfx) return;
    const tagPlaybackSettings settings{};
    g_pSndfx->Playback(soundIds[index], &settings);
}

int CControlManager::ToPixelX(float fraction) const { return FloatToInt(static_cast<float>(videoWidth) * fraction); }

int CControlManager::ToPixelY(float fraction) const { return FloatToInt(static_cast<float>(videoHeight) * fraction); }

void CControlManager::ConsumeMouseClicks() {
    // Marks the buttons as already down, so IsPressed gives 0 for the controls that come later in
    // the frame and one click is not used twice.
    for (int m = KEY_RECORD_MOUSE0; m <= KEY_RECORD_MOUSE2; ++m) keys[m].downBefore = 1;
}

void CControlManager::ConsumeEnter() { keys[KEY_RECORD_ENTER].downBefore = 1; }

const char* CControlManager::GetTypedText() const {
    const char* typed = g_pInput ? g_pInput->GetLine()->CharRead() : nullptr;
    // Null means that nothing is left; with "abc" typed and 1 character consumed the result is
    // "bc".
    if (!typed || typedConsumed >= std::strlen(typed)) return nullptr;
    return typed + typedConsumed;
}

void CControlManager::ConsumeTyped(int count) {
    // Counts add up over the frame until Update resets them. A total past the end makes
    // GetTypedText return null; zero and negative counts are ignored.
    if (count > 0) typedConsumed += static_cast<size_t>(count);
}

const unsigned char* CControlManager::GetHighlightOffset() const { return HIGHLIGHT; }
