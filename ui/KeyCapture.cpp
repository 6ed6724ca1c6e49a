/*
 * Runs a field with two states, idle and waiting for a key, and polls for the key once per Draw. A
 * click starts the wait directly, Enter or Space start it from within Draw, and every way out of
 * it turns the engine's key reading back on. Draw handles the keys first, then chooses the text to
 * show from the resulting state, and only then paints.
 */
#include "ui/KeyCapture.h"
#include "data/Database.h"
#include "engine/Grfx.h"
#include "engine/Input.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "ui/ControlManager.h"
#include "ui/ControlText.h"
#include "ui/PictureResource.h"

int CKeyCapture::Create(const char* newName, float newLeft, float newTop, float newRight, float newBottom,
                        const char* pictureFile, const tagUIColor& disabled, const tagUIColor& normal,
                        const tagUIColor& focused, int sizeClass, int outline, int key) {
    if (!CControl::Create(newName, newLeft, newTop, newRight, newBottom)) return 0;
    // A second Create on the same field would otherwise overwrite the handles of a picture still
    // loaded, or carry on an old capture.
    ReleaseResources();
    if (!PictureResource::Load(pictureFile, &resource, &texture)) return 0;
    value = key;
    CopyColor(disabledColor, disabled);
    CopyColor(normalColor, normal);
    CopyColor(focusedColor, focused);
    outlineAlpha = ControlText::ClampAlpha(outline);
    fontSizeClass = sizeClass;
    return 1;
}

int CKeyCapture::IsAllowedKey(int key) {
    if (key < 0) return 0;
    if (key >= 0x3B && key <= 0x44) return 0;   // F1 .. F10
    if (key == 0x57 || key == 0x58) return 0;   // F11, F12
    if (key == 0x19 || key == 0x29) return 0;   // P, the grave accent
    return 1;
}

void CKeyCapture::StartCapture() {
    capturing = 1;
    container->PlaySound(UISOUND_BUTTON_CLICK);
    if (CInput* input = container->GetInput()) input->SetKeyReadingStatus(0);
}

void CKeyCapture::EndCapture() {
    // Release and hiding call this without knowing the state; an idle field must not switch on a
    // key reading that something else has switched off.
    if (!capturing) return;
    capturing = 0;
    if (CInput* input = container->GetInput()) input->SetKeyReadingStatus(1);
}

void CKeyCapture::ReleaseResources() {
    // A field that goes while it waits for a key must not leave the keyboard switched off.
    EndCapture();
    PictureResource::Release(&resource, &texture);
}

void CKeyCapture::SetVisible(int newValue) {
    // A hidden field is not drawn, so its Draw could not notice the end of the capture.
    if (!newValue) EndCapture();
    CControl::SetVisible(newValue);
}

void CKeyCapture::Draw() {
    CGrfx* grfx = container->GetGrfx();
    CInput* input = container->GetInput();
    const int reads = input && !container->IsDrawOnly();
    if (capturing && !IsFocused()) EndCapture();

    const int enabledNow = IsEnabled();
    if (reads && enabledNow && IsFocused()) {
        if (!capturing) {
            if (container->IsEnterPressed() || container->IsSpacePressed()) StartCapture();
        } else {
            // Reading is on just for this one query. A negative or forbidden key, such as 0x3B for
            // F1, switches it off again and the wait goes on into the next Draw.
            input->SetKeyReadingStatus(1);
            const int key = input->CaptureKey();
            if (!IsAllowedKey(key)) {
                input->SetKeyReadingStatus(0);
            } else {
                if (key != KEY_ESCAPE) {
                    if (g_pGame && g_pGame->GetDatabase()) g_pGame->GetDatabase()->UnbindKey(key);
                    if (onUnbound) onUnbound(this);
                    // Assigned after the callback, so that a callback which rewrites this field's
                    // value from the bindings cannot undo the new key.
                    value = key;
                }
                capturing = 0;
                container->PlaySound(UISOUND_BUTTON_CLICK);
                input->SetKeyReadingStatus(1);
                // The captured press must not act anywhere else.
                input->ClearKeyMap();
            }
        }
        // Delete may itself be captured as a binding. This test runs in that same Draw and relies
        // on the key map having been cleared above, or it would wipe the value just stored.
        if (!capturing && input->KeyRead(KEY_DELETE)) value = -1;
    }

    if (capturing) {
        shown = CAPTURE_TEXT;
    } else if (value < 0) {
        shown = "?";
    } else {
        const char* keyName = input ? input->GetKeyString(value) : nullptr;
        shown = keyName && *keyName ? keyName : "Unknown";
    }
    // Tested only here, so that a capture can end and the shown text stays current even without
    // graphics.
    if (!grfx) return;

    const int font = container->GetFont(fontSizeClass);
    int w = 0, h = 0;
    grfx->GetTextSize(font, &w, &h, shown);
    const int x = container->ToPixelX((left + right) * 0.5f) - (w >> 1);
    const int y = container->ToPixelY((top + bottom) * 0.5f) - (h >> 1);
    tagUIColor color = disabledColor;
    if (enabledNow) color = IsFocused() ? focusedColor : normalColor;
    // The picture is tinted with the plain state colour; the hover highlight is worked out
    // afterwards and brightens the text alone.
    grfx->Blit2D(texture, static_cast<float>(container->ToPixelX(left)), static_cast<float>(container->ToPixelY(top)),
                 static_cast<float>(container->ToPixelX(right - left)),
                 static_cast<float>(container->ToPixelY(bottom - top)), color.a, 1, color.r, color.g, color.b, 0,
                 nullptr, 0, 0, 0, 0);
    if (outlineAlpha > 0 && enabledNow) ControlText::DrawOutline(container, font, x, y, outlineAlpha, shown);
    if (enabledNow && IsHover()) color = ControlText::Highlighted(color, container->GetHighlightOffset());
    ControlText::Draw(container, font, x, y, color, shown);
}
