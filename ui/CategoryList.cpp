/*
 * Shows a list one row at a time: the selected category, centred in the rectangle, with keys to
 * step round it. Fill gathers the distinct categories of the database items and sorts them. Draw
 * reads the keys, paints the selected row and only then steps, so a new choice appears with the
 * next drawing.
 */
#include "ui/CategoryList.h"
#include "data/Database.h"
#include "data/ItemProfile.h"
#include "engine/Grfx.h"
#include "engine/Input.h"
#include "engine/Strings.h"
#include "ui/ControlManager.h"
#include "ui/ControlText.h"

namespace {
const int PREVIOUS_KEYS[] = {0xC8, 0x48, 0xCB, 0x4B};
const int NEXT_KEYS[] = {0xD0, 0x4C, 0x50, 0xCD, 0x4D};
constexpr int SOUND_KEYPRESS = 0;
}  // namespace

int CCategoryList::SelectPrevious() {
    const int count = RowCount();
    if (count == 0) return 0;
    int index = ValidSelection() - 1;
    // Stepping wraps round: with 5 rows, going back from row 0 gives -1 and so row 4.
    if (index < 0) index = count - 1;
    SetSelection(index);
    return 1;
}

int CCategoryList::SelectNext() {
    const int count = RowCount();
    if (count == 0) return 0;
    int index = ValidSelection() + 1;
    // The same wrap forwards: with 5 rows, row 4 leads to 5 and so back to row 0.
    if (index >= count) index = 0;
    SetSelection(index);
    return 1;
}

void CCategoryList::Fill(const CDatabase* database) {
    if (!database) return;
    for (const auto& entry : database->items) {
        const std::string& category = entry.second.category;
        if (category.empty()) continue;
        int known = 0;
        // A category that StrICmp finds equal to a row already present is skipped, so the first
        // spelling met is the one shown.
        for (const std::string& text : texts)
            if (!StrICmp(text.c_str(), category.c_str())) known = 1;
        if (!known) AddItem(category.c_str(), 0, 0);
    }
    Sort();
}

void CCategoryList::Draw() {
    CInput* input = container->GetInput();
    // The codes of one direction share a flag, so pressing a second one while the first is held
    // does not step again.
    keyNow[0] = keyNow[1] = 0;
    for (int code : PREVIOUS_KEYS)
        if (input && input->KeyRead(code)) keyNow[0] = 1;
    for (int code : NEXT_KEYS)
        if (input && input->KeyRead(code)) keyNow[1] = 1;

    const int row = ValidSelection();
    CGrfx* grfx = container->GetGrfx();
    if (row >= 0 && grfx) {
        const int l = container->ToPixelX(left), r = container->ToPixelX(right);
        const int t = container->ToPixelY(top), b = container->ToPixelY(bottom);
        const int font = container->GetFont(fontSizeClass);
        const char* text = texts[static_cast<size_t>(row)].c_str();
        int w = 0, h = 0;
        grfx->GetTextSize(font, &w, &h, text);
        // Half of the space left over goes before the text: from 100 to 300 with a text 80 wide, x
        // is 160.
        const int x = l + ((r - l - w) >> 1), y = t + ((b - t - h) >> 1);
        if (outlineAlpha > 0 && IsEnabled()) ControlText::DrawOutline(container, font, x, y, outlineAlpha, text);
        tagUIColor color = !IsEnabled() ? disabledColor : IsFocused() ? selectedFocusedColor : selectedColor;
        if (IsHover() && CanFocus()) color = ControlText::Highlighted(color, container->GetHighlightOffset());
        ControlText::Draw(container, font, x, y, color, text);
    }
    if (IsEnabled() && IsFocused()) {
        // Only the change from up to down steps, so holding a key moves one row.
        if (keyNow[0] && !keyBefore[0] && SelectPrevious()) container->PlaySound(SOUND_KEYPRESS);
        if (keyNow[1] && !keyBefore[1] && SelectNext()) container->PlaySound(SOUND_KEYPRESS);
    }
    // Stored even without focus, so a key already held when the focus arrives does not step the
    // list.
    keyBefore[0] = keyNow[0];
    keyBefore[1] = keyNow[1];
}
