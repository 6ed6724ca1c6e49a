/*
 * Builds rows of labelled controls on the page and keeps them in step with integers outside the
 * panel. The Add methods turn the row index into a screen position, hand the new controls to the
 * page through Place and store the row once they exist. Draw does the running work: it finds the
 * row that holds the focus, writes that control's value to its integer, colours the labels and
 * moves the focus on arrow keys. Values flow the other way at creation and through RefreshValues.
 * Create must come before the Add methods, which read its positions, colours and font.
 */
#include "ui/ControlEx.h"
#include <cmath>
#include <new>
#include "engine/Input.h"
#include "engine/Numbers.h"
#include "ui/CheckBox.h"
#include "ui/ControlManager.h"
#include "ui/KeyCapture.h"
#include "ui/Slider.h"
#include "ui/SpinList.h"
#include "ui/StaticText.h"
#include "ui/UpDown.h"

namespace {
// Shared by every panel of the program so that the names stay unique on a page.
int g_nextControlExId = 0;

// Cursor keys and their keypad twins, per direction; 0 ends a list.
const int DIRECTION_KEYS[4][4] = {{200, 72, 0, 0}, {208, 76, 80, 0}, {203, 75, 0, 0}, {205, 77, 0, 0}};
}  // namespace

int CControlEx::Create(const char* name, float left, float right, float top, float step, const tagUIColor& normal,
                       const tagUIColor& focused, int fontSizeClass, int outlineAlpha, float width) {
    if (!CControl::Create(name, 0.0f, 0.0f, 0.0f, 0.0f)) return 0;
    panelLeft = left;
    panelRight = right;
    panelTop = top;
    rowStep = step;
    labelWidth = width;
    // Font pixels become a fraction of a 768 high screen, plus a fifth: 16 pixels give 16 / 768 *
    // 1.2 = 0.025.
    rowHeight = static_cast<float>(container->GetFontHeight(fontSizeClass)) / 768.0f * 1.2f;
    fontIndex = container->GetFontIndex(fontSizeClass);
    alpha = outlineAlpha < 0 ? 0 : outlineAlpha > 255 ? 255 : outlineAlpha;
    CopyColor(normalColor, normal);
    CopyColor(focusedColor, focused);
    return 1;
}

std::string CControlEx::NextName() { return "CONTROL_EX_ID_" + std::to_string(g_nextControlExId++); }

// Takes charge of a new control whatever happens: on success the page owns it, on failure it is
// deleted here, so callers must not use the pointer after a 0. A null control comes from a failed
// nothrow new; AddControl refuses a name already on the page.
int CControlEx::Place(CControl* control, int created) {
    if (!control) return 0;
    if (!created || !container->AddControl(control)) {
        delete control;
        return 0;
    }
    control->SetEnabled(1);
    return 1;
}

CStaticText* CControlEx::AddLabel(const char* label, int row) {
    // Rows are stacked by index: with a top of 0.2 and a step of 0.05, row 3 starts at 0.35.
    const float y0 = panelTop + static_cast<float>(row) * rowStep;
    auto* text = new (std::nothrow) CStaticText(container);
    if (!Place(text, text && text->Create(NextName().c_str(), panelLeft, y0, panelLeft + labelWidth, y0 + rowStep, label,
                                          focusedColor, fontIndex, alpha)))
        return nullptr;   // the row goes on without a label
    text->SetCenteredHorizontally(1);
    text->SetCenteredVertically(1);
    return text;
}

int CControlEx::AddKeyItem(const char* label, int* key1, int* key2, const tagUIColor& disabledColor,
                           const char* pictureFile) {
    // The integers are kept by pointer and used in later frames, so they have to outlive the
    // panel.
    const int i = static_cast<int>(rows.size());
    CControlExItem row;
    row.label = label ? label : "";
    row.kind = CControlExItem::KIND_KEY;
    row.value1 = key1;
    row.value2 = key2;
    row.labelControl = AddLabel(row.label.c_str(), i);
    const float y0 = panelTop + static_cast<float>(i) * rowStep, x1 = panelLeft + labelWidth;
    // The fields split the space right of the label: with left 0.1, label width 0.3 and right 0.8,
    // the first spans 0.4 to 0.6 and the second 0.6 to 0.8.
    const float xm = (panelLeft + labelWidth + panelRight) * 0.5f;
    const int font = fontIndex - 1 < 0 ? 0 : fontIndex - 1;
    CKeyCapture* fields[2] = {nullptr, nullptr};
    for (int f = 0; f < 2; ++f) {
        auto* field = new (std::nothrow) CKeyCapture(container);
        const int* key = f == 0 ? key1 : key2;
        if (!Place(field, field && field->Create(NextName().c_str(), f == 0 ? x1 : xm, y0, f == 0 ? xm : panelRight,
                                                 y0 + rowStep, pictureFile, disabledColor, normalColor, focusedColor,
                                                 font, alpha, key ? *key : -1)))
            return 0;
        // A key taken from another action shows at once in that action's row.
        field->SetUnbindCallback([this](CKeyCapture*) { RefreshValues(); });
        fields[f] = field;
    }
    row.first = fields[0];
    row.second = fields[1];
    // Stored last, so a row in the list has its controls; RefreshValues relies on that when it
    // uses first unchecked.
    rows.push_back(row);
    return 1;
}

int CControlEx::AddCheckItem(const char* label, int* flag, const char* checkedFile, const char* uncheckedFile,
                             const tagUIColor& disabledColor) {
    const int i = static_cast<int>(rows.size());
    CControlExItem row;
    row.label = label ? label : "";
    row.kind = CControlExItem::KIND_CHECK;
    row.value1 = flag;
    row.labelControl = AddLabel(row.label.c_str(), i);
    // The box is centred in the row's height and between the label's end and the panel's right
    // edge.
    const float yc = panelTop + static_cast<float>(i) * rowStep + rowStep * 0.5f;
    const float xm = (panelLeft + labelWidth + panelRight) * 0.5f, h = rowHeight;
    auto* box = new (std::nothrow) CCheckBox(container);
    if (!Place(box, box && box->Create(NextName().c_str(), xm - h / 2, yc - h / 2, xm + h / 2, yc + h / 2, checkedFile,
                                       uncheckedFile, disabledColor, normalColor, focusedColor, alpha,
                                       flag ? *flag : 0)))
        return 0;
    row.first = box;
    rows.push_back(row);
    return 1;
}

int CControlEx::AddSliderItem(const char* label, int* percent, const char* knobFile, const char* hoverKnobFile,
                              const char* trackFile, int releaseSound) {
    const int i = static_cast<int>(rows.size());
    CControlExItem row;
    row.label = label ? label : "";
    row.kind = CControlExItem::KIND_SLIDER;
    row.value1 = percent;
    row.labelControl = AddLabel(row.label.c_str(), i);
    const float yc = panelTop + static_cast<float>(i) * rowStep + rowStep * 0.5f;
    const float x1 = panelLeft + labelWidth, h = rowHeight;
    auto* slider = new (std::nothrow) CSlider(container);
    // The integer holds percent and the slider a fraction: 75 starts it at 0.75.
    if (!Place(slider, slider && slider->Create(NextName().c_str(), percent ? static_cast<float>(*percent) * 0.01f : 0.0f,
                                                x1 + h / 2, panelRight - h / 2, yc, h * 0.8f, knobFile, hoverKnobFile,
                                                trackFile, releaseSound)))
        return 0;
    row.first = slider;
    rows.push_back(row);
    return 1;
}

int CControlEx::AddListItem(const char* label, int* value) {
    const int i = static_cast<int>(rows.size());
    CControlExItem row;
    row.label = label ? label : "";
    row.kind = CControlExItem::KIND_LIST;
    row.value1 = value;
    row.labelControl = AddLabel(row.label.c_str(), i);
    // From the label's end come a gap of one rowHeight, the spin list, and the up-down in the last
    // rowHeight. The list is made first because the up-down's Create takes it.
    const float y0 = panelTop + static_cast<float>(i) * rowStep, x1 = panelLeft + labelWidth, h = rowHeight;
    auto* spin = new (std::nothrow) CSpinList(container);
    if (!Place(spin, spin && spin->CreateSpin(NextName().c_str(), x1 + h, y0, panelRight - h, y0 + rowStep, normalColor,
                                              normalColor, focusedColor, fontIndex, alpha)))
        return 0;
    auto* step = new (std::nothrow) CUpDown(container);
    if (!Place(step, step && step->Create(NextName().c_str(), CUpDown::PICTURE_FILE, panelRight - h, y0, panelRight,
                                          y0 + h, normalColor, normalColor, focusedColor, alpha, spin)))
        return 0;
    row.first = spin;
    row.second = step;
    rows.push_back(row);
    return 1;
}

// Adds to the first list row with this label and returns 0 if there is none. A choice equal to the
// bound integer is selected as it is added, so the integer should hold its value before the
// choices come.
int CControlEx::AddListChoice(const char* label, const char* text, int value) {
    for (CControlExItem& row : rows) {
        if (row.kind != CControlExItem::KIND_LIST || row.label != label) continue;
        auto* spin = static_cast<CSpinList*>(row.first);
        spin->AddItem(text, value, 0);
        if (row.value1 && *row.value1 == value) spin->SelectByData(value);
        return 1;
    }
    return 0;
}

// Changes the control, not the bound integer; Draw copies the value over once the row has the
// focus. Key rows are passed over, so a label found only on key rows gives 0.
int CControlEx::SetItemValue(const char* label, int value) {
    for (CControlExItem& row : rows) {
        if (row.label != label) continue;
        switch (row.kind) {
        case CControlExItem::KIND_LIST: static_cast<CSpinList*>(row.first)->SelectByData(value); return 1;
        case CControlExItem::KIND_CHECK: row.first->SetValue(value); return 1;
        case CControlExItem::KIND_SLIDER: static_cast<CSlider*>(row.first)->SetValue(static_cast<float>(value) * 0.01f); return 1;
        default: break;
        }
    }
    return 0;
}

// The row's controls share one text, so the help is the same whichever of them is hovered or
// focused. Only the first row with the label is served.
void CControlEx::SetItemHelp(const char* label, CControl* target, const char* text) {
    for (CControlExItem& row : rows) {
        if (row.label != label) continue;
        if (row.labelControl) row.labelControl->SetHelp(target, text);
        if (row.first) row.first->SetHelp(target, text);
        if (row.second) row.second->SetHelp(target, text);
        return;
    }
}

// For use after something else changed the integers. For the focused row it has to run before the
// next Draw, which would otherwise write the control's old value back over the integer.
void CControlEx::RefreshValues() {
    for (CControlExItem& row : rows) {
        switch (row.kind) {
        case CControlExItem::KIND_KEY:
            if (row.value1) row.first->SetValue(*row.value1);
            if (row.value2 && row.second) row.second->SetValue(*row.value2);
            break;
        case CControlExItem::KIND_CHECK:
            if (row.value1) row.first->SetValue(*row.value1);
            break;
        case CControlExItem::KIND_SLIDER:
            if (row.value1) static_cast<CSlider*>(row.first)->SetValue(static_cast<float>(*row.value1) * 0.01f);
            break;
        default: break;
        }
    }
}

void CControlEx::SetEnabled(int value) {
    CControl::SetEnabled(value);
    // The row controls belong to the page, not to the panel, so the state has to be passed on to
    // them one by one.
    for (CControlExItem& row : rows) {
        if (row.first) row.first->SetEnabled(value);
        if (row.second) row.second->SetEnabled(value);
        if (row.labelControl) row.labelControl->SetEnabled(value);
    }
}

void CControlEx::SetVisible(int value) {
    CControl::SetVisible(value);
    for (CControlExItem& row : rows) {
        if (row.first) row.first->SetVisible(value);
        if (row.second) row.second->SetVisible(value);
        if (row.labelControl) row.labelControl->SetVisible(value);
    }
}

// Expects focusedRow to be a valid index. A row with a single control gets the focus on first even
// in column 1.
void CControlEx::FocusCell() {
    const CControlExItem& row = rows[static_cast<size_t>(focusedRow)];
    container->SetFocus(focusedColumn == 1 && row.second ? row.second : row.first);
}

void CControlEx::Draw() {
    CInput* input = container->GetInput();
    for (int k = 0; k < 4; ++k) {
        int down = 0;
        for (int code : DIRECTION_KEYS[k])
            if (code && input && input->KeyRead(code)) down = 1;
        keyNow[k] = down;
    }
    // Found anew each frame from the controls, so a focus moved by mouse or Tab is followed; -1
    // means that no row has it.
    focusedRow = -1;
    for (size_t i = 0; i < rows.size(); ++i) {
        CControlExItem& row = rows[i];
        for (int column = 0; column < 2; ++column) {
            CControl* control = column == 0 ? row.first : row.second;
            if (!control || !control->IsFocused()) continue;
            focusedRow = static_cast<int>(i);
            // Rows with one control leave the column alone: going from a second key field over a
            // check box to another key row lands in the second field again.
            if (row.second) focusedColumn = column;
            switch (row.kind) {
            case CControlExItem::KIND_KEY: {
                int* bound = column == 0 ? row.value1 : row.value2;
                if (bound) *bound = control->GetValue();
                break;
            }
            case CControlExItem::KIND_CHECK:
                if (row.value1) *row.value1 = control->GetValue();
                break;
            case CControlExItem::KIND_SLIDER:
                if (row.value1) *row.value1 = FloatToInt(static_cast<CSlider*>(control)->GetValue() * 100.0f);
                break;
            case CControlExItem::KIND_LIST:
                if (row.value1 && column == 0) *row.value1 = static_cast<CSpinList*>(control)->GetSelectedData();
                break;
            default: break;
            }
        }
    }
    // The labels go back to normal first, so a row that lost the focus does not stay coloured.
    for (CControlExItem& row : rows)
        if (row.labelControl) row.labelControl->SetColor(normalColor);
    if (focusedRow >= 0) {
        const int count = static_cast<int>(rows.size());
        CControlExItem& row = rows[static_cast<size_t>(focusedRow)];
        if (row.labelControl) row.labelControl->SetColor(focusedColor);
        const auto pressed = [&](int k) { return keyNow[k] && !keyBefore[k]; };
        const int oldRow = focusedRow, oldColumn = focusedColumn;
        if (pressed(KEY_LEFT) && focusedColumn == 1) focusedColumn = 0;
        // A spin list's up-down cannot take the focus: the focus stays on the list.
        if (pressed(KEY_RIGHT) && focusedColumn == 0 && row.kind != CControlExItem::KIND_LIST) focusedColumn = 1;
        // Up and Down wrap: with 4 rows, Up on row 0 goes to 3 and Down on row 3 goes to 0.
        if (pressed(KEY_UP)) focusedRow = focusedRow <= 0 ? count - 1 : focusedRow - 1;
        if (pressed(KEY_DOWN)) focusedRow = focusedRow + 1 >= count ? 0 : focusedRow + 1;
        if (rows[static_cast<size_t>(focusedRow)].kind == CControlExItem::KIND_LIST) focusedColumn = 0;
        if (focusedRow != oldRow || focusedColumn != oldColumn) FocusCell();
    }
    // Kept up to date also while no row has the focus, so a key already held when the focus
    // arrives is no fresh press.
    for (int k = 0; k < 4; ++k) keyBefore[k] = keyNow[k];
}
