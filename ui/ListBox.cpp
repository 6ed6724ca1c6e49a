#include "ui/ListBox.h"
#include <algorithm>
#include "engine/Grfx.h"
#include "engine/Input.h"
#include "engine/Strings.h"
#include "engine/Numbers.h"
#include "ui/ControlManager.h"
#include "ui/ControlText.h"

namespace {
// Scan codes of the list's keys (arrows, keypad, page keys).
constexpr int KEY_CODE_UP = 0xC8, KEY_CODE_PAD8 = 0x48;
constexpr int KEY_CODE_DOWN = 0xD0, KEY_CODE_PAD5 = 0x4C, KEY_CODE_PAD2 = 0x50;
constexpr int KEY_CODE_PRIOR = 0xC9, KEY_CODE_NEXT = 0xD1;
constexpr int ROW_DIM = 60;

unsigned char Dimmed(unsigned char value) { return static_cast<unsigned char>(std::max(0, value - ROW_DIM)); }
}  // namespace

CListBox::CListBox(CControlManager* owner) : CControl(owner) {}

int CListBox::Create(const char* newName, float newLeft, float newTop, float newRight, float newBottom,
                     const tagUIColor& disabled, const tagUIColor& normal, const tagUIColor& focused,
                     const tagUIColor& selected, const tagUIColor& selectedFocused, int sizeClass, int outline) {
    if (!CControl::Create(newName, newLeft, newTop, newRight, newBottom)) return 0;
    CopyColor(disabledColor, disabled);
    CopyColor(normalColor, normal);
    CopyColor(focusedColor, focused);
    CopyColor(selectedColor, selected);
    CopyColor(selectedFocusedColor, selectedFocused);
    fontSizeClass = sizeClass;
    outlineAlpha = ControlText::ClampAlpha(outline);
    return 1;
}

// ---------------------------------------------------------------- rows

void CListBox::AddItem(const char* text, int data, int sortKey) {
    texts.emplace_back(text ? text : "");
    dataWords.push_back(data);
    sortKeys.push_back(sortKey);
}

int CListBox::GetItemData(int index) const {
    return index >= 0 && index < static_cast<int>(dataWords.size()) ? dataWords[index] : -1;
}

const char* CListBox::GetItemText(int index) const {
    return index >= 0 && index < static_cast<int>(texts.size()) ? texts[index].c_str() : "";
}

int CListBox::GetItemSortKey(int index) const {
    return index >= 0 && index < static_cast<int>(sortKeys.size()) ? sortKeys[index] : 0;
}

int CListBox::FindItemByData(int data) const {
    for (size_t i = 0; i < dataWords.size(); ++i)
        if (dataWords[i] == data) return static_cast<int>(i);
    return -1;
}

void CListBox::SwapRows(int a, int b) {
    std::swap(texts[a], texts[b]);
    std::swap(dataWords[a], dataWords[b]);
    std::swap(sortKeys[a], sortKeys[b]);
}

void CListBox::EraseRow(int index) {
    texts.erase(texts.begin() + index);
    dataWords.erase(dataWords.begin() + index);
    sortKeys.erase(sortKeys.begin() + index);
}

void CListBox::EraseAllRows() {
    texts.clear();
    dataWords.clear();
    sortKeys.clear();
}

int CListBox::RemoveItemByData(int data) {
    const int index = FindItemByData(data);
    if (index < 0) return 0;
    EraseRow(index);
    return 1;
}

void CListBox::RemoveItemAt(int index) {
    if (index >= 0 && index < GetItemCount()) EraseRow(index);
}

void CListBox::Clear() { EraseAllRows(); }

void CListBox::Sort() {
    const int n = RowCount();
    if (n < 2) return;
    // The order is the one of an exchange sort (for each row, every later row that compares
    // below it is swapped with it), by sort key, then by text lowered byte by byte. It is
    // worked out on indices over lowered copies, so the texts are lowered once, not per
    // comparison. When no two rows compare equal any sort gives that same order, so the
    // quick sort serves; rows that compare equal keep the places the exchange sort gives
    // them, which only that sort can tell.
    sortScratch.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        tagSortRow& r = sortScratch[static_cast<size_t>(i)];
        r.key = sortKeys[i];
        r.text.assign(texts[i]);
        for (char& ch : r.text) ch = AsciiLower(ch);
    }
    auto below = [&](int a, int b) {
        const tagSortRow& x = sortScratch[static_cast<size_t>(a)];
        const tagSortRow& y = sortScratch[static_cast<size_t>(b)];
        return x.key != y.key ? x.key < y.key : x.text.compare(y.text) < 0;
    };
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i;
    std::sort(order.begin(), order.end(), below);
    bool ties = false;
    for (int i = 0; i + 1 < n && !ties; ++i) ties = !below(order[static_cast<size_t>(i)], order[static_cast<size_t>(i) + 1]);
    if (ties) {
        for (int i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i;
        for (int i = 0; i + 1 < n; ++i)
            for (int j = i + 1; j < n; ++j)
                if (below(order[static_cast<size_t>(j)], order[static_cast<size_t>(i)]))
                    std::swap(order[static_cast<size_t>(i)], order[static_cast<size_t>(j)]);
    }
    // Apply the order by following its cycles, one swap of rows per step.
    std::vector<int> where(static_cast<size_t>(n));   // current position of each original row
    std::vector<int> at(static_cast<size_t>(n));      // original row at each position
    for (int i = 0; i < n; ++i) where[static_cast<size_t>(i)] = at[static_cast<size_t>(i)] = i;
    for (int i = 0; i < n; ++i) {
        const int wanted = order[static_cast<size_t>(i)];
        const int from = where[static_cast<size_t>(wanted)];
        if (from == i) continue;
        SwapRows(i, from);
        const int displaced = at[static_cast<size_t>(i)];
        at[static_cast<size_t>(from)] = displaced;
        where[static_cast<size_t>(displaced)] = from;
        at[static_cast<size_t>(i)] = wanted;
        where[static_cast<size_t>(wanted)] = i;
    }
}

// ---------------------------------------------------------------- selection

int CListBox::ValidSelection() const { return selection >= 0 && selection < RowCount() ? selection : -1; }

void CListBox::SetSelection(int index) {
    if (index < 0) {
        selection = -1;
        SetClicked(1);
    } else if (index < RowCount()) {
        selection = index;
        SetClicked(1);
    }
}

int CListBox::GetSelectedData() { return GetItemData(ValidSelection()); }

int CListBox::SelectByData(int data) {
    const int index = FindItemByData(data);
    if (index < 0) return 0;
    SetSelection(index);
    return 1;
}

int CListBox::SelectPrevious() {
    const int current = ValidSelection();
    // An empty list has no row to move to: nothing changes.
    if (current == 0 || RowCount() == 0) return 0;
    const int wanted = std::max(current - 1, 0);
    SetSelection(wanted);
    if (selection < topIndex) topIndex = selection;
    return 1;
}

int CListBox::SelectNext() {
    const int current = ValidSelection();
    const int last = RowCount() - 1;
    if (current == last) return 0;
    const int wanted = std::min(current + 1, last);
    SetSelection(wanted);
    // Before the first Draw no row has been drawn; the selected row is then kept on top.
    const int shown = std::max(rowsDrawn, 1);
    if (selection >= topIndex + shown) topIndex = selection - shown + 1;
    return 1;
}

void CListBox::ScrollToSelection() {
    if (selection < 0) {
        topIndex = 0;
    } else if (selection < topIndex) {
        topIndex = selection;
    } else if (selection >= topIndex + pageSize) {
        topIndex = std::max(selection - pageSize + 1, 0);
    }
}

int CListBox::StepUp() {
    if (SelectPrevious()) container->PlaySound(UISOUND_KEYPRESS);
    return 1;
}

int CListBox::StepDown() {
    if (SelectNext()) container->PlaySound(UISOUND_KEYPRESS);
    return 1;
}

void CListBox::OnEnter() {
    container->MoveFocus(1);
    container->ConsumeEnter();
}

int CListBox::GetItemAtMouse() {
    if (!IsHover() || pageSize == 0) return -1;
    const float rowFraction = rowBandHeight / static_cast<float>(pageSize);
    if (!(rowFraction > 0.0f)) return -1;
    const int n = FloatFloorToInt((container->GetMouseY() - top) / rowFraction);
    int index = topIndex + n;
    if (index < 0) index = 0;
    if (index > RowCount() - 1) index = RowCount() - 1;
    return index;
}

// ---------------------------------------------------------------- drawing

const std::string& CListBox::FitText(const std::string& text, int font, int leftPixel, int rightPixel, int* width) {
    CGrfx* grfx = container->GetGrfx();
    working = text;
    *width = 0;
    if (!grfx) return working;
    int w = 0, h = 0;
    grfx->GetTextSize(font, &w, &h, working.c_str());
    if (leftPixel + w > rightPixel) {
        // Widths only grow with the length, so the longest prefix that fits is found by
        // halving instead of one measurement per removed character (row texts may come from
        // the network and be of any length).
        size_t fits = 0, tooLong = text.size();
        int fitsWidth = 0;
        while (tooLong - fits > 1) {
            const size_t middle = fits + (tooLong - fits) / 2;
            working.assign(text, 0, middle);
            grfx->GetTextSize(font, &w, &h, working.c_str());
            if (leftPixel + w <= rightPixel) {
                fits = middle;
                fitsWidth = w;
            } else {
                tooLong = middle;
            }
        }
        working.assign(text, 0, fits);
        w = fitsWidth;
    }
    *width = w;
    return working;
}

tagUIColor CListBox::RowColor(int row, int hovered, int enabledNow) const {
    tagUIColor color = disabledColor;
    if (enabledNow) {
        const int selected = ValidSelection();
        if (selected >= 0 && dataWords[row] == dataWords[selected]) color = focus ? selectedFocusedColor : selectedColor;
        else color = focus ? focusedColor : normalColor;
        if (row == hovered) color = ControlText::Highlighted(color, container->GetHighlightOffset());
    }
    if (sortKeys[row] != 0) {
        color.r = Dimmed(color.r);
        color.g = Dimmed(color.g);
        color.b = Dimmed(color.b);
    }
    return color;
}

void CListBox::ReadKeys() {
    CInput* input = container->GetInput();
    if (!input) return;
    keyDown[KEY_UP] = input->KeyRead(KEY_CODE_UP) || input->KeyRead(KEY_CODE_PAD8) ? 1 : 0;
    keyDown[KEY_DOWN] =
        input->KeyRead(KEY_CODE_DOWN) || input->KeyRead(KEY_CODE_PAD5) || input->KeyRead(KEY_CODE_PAD2) ? 1 : 0;
    keyDown[KEY_PAGE_UP] = input->KeyRead(KEY_CODE_PRIOR) ? 1 : 0;
    keyDown[KEY_PAGE_DOWN] = input->KeyRead(KEY_CODE_NEXT) ? 1 : 0;
}

void CListBox::ActOnKeys() {
    auto pressed = [&](int k) { return keyDown[k] && !keyDownBefore[k]; };
    if (pressed(KEY_UP) && SelectPrevious()) container->PlaySound(UISOUND_KEYPRESS);
    if (pressed(KEY_DOWN) && SelectNext()) container->PlaySound(UISOUND_KEYPRESS);
    // The page keys move the view by a fixed step and sound also when it cannot move.
    if (pressed(KEY_PAGE_UP)) {
        topIndex = std::max(topIndex - PAGE_STEP, 0);
        container->PlaySound(UISOUND_KEYPRESS);
    }
    if (pressed(KEY_PAGE_DOWN)) {
        topIndex = std::max(std::min(topIndex + PAGE_STEP, RowCount() - pageSize), 0);
        container->PlaySound(UISOUND_KEYPRESS);
    }
}

void CListBox::Draw() {
    CGrfx* grfx = container->GetGrfx();
    if (!grfx) return;
    // A page drawn by a progress thread only shows the rows: it reads no input.
    const int reads = !container->IsDrawOnly();
    const int L = container->ToPixelX(left), T = container->ToPixelY(top);
    const int R = container->ToPixelX(right), B = container->ToPixelY(bottom);
    if (reads) ReadKeys();

    const int font = container->GetFont(fontSizeClass);
    int w = 0, h = 0;
    grfx->GetTextSize(font, &w, &h, ROW_HEIGHT_TEXT);
    // A font that measures nothing gives no rows (and no division by zero).
    pageSize = h > 0 ? std::max((B - T + 1) / h, 0) : 0;
    const int videoHeight = container->GetVideoHeight();
    rowBandHeight = videoHeight > 0 ? static_cast<float>(pageSize * h) / static_cast<float>(videoHeight) : 0.0f;

    const int count = RowCount();
    if (pageSize != 0 && topIndex + pageSize > count) topIndex = std::max(count - pageSize, 0);
    if (topIndex < 0) topIndex = 0;

    const int hovered = GetItemAtMouse();
    const int enabledNow = IsEnabled();
    rowsDrawn = 0;
    int y = T;
    for (int i = topIndex; h > 0 && i < count; ++i) {
        // Every alignment stops at the bottom edge: a row below it would cover the controls
        // there, and a row not drawn does not count as shown.
        if (y + h > B) break;
        const std::string& text = FitText(texts[i], font, L, R, &w);
        int x = L;
        if (centredHorizontally == 1) x = container->ToPixelX((left + right) * 0.5f) - (w >> 1);
        else if (centredHorizontally == 2) x = R - w;
        if (outlineAlpha > 0 && enabledNow) ControlText::DrawOutline(container, font, x, y, outlineAlpha, text.c_str());
        ControlText::Draw(container, font, x, y, RowColor(i, hovered, enabledNow), text.c_str());
        ++rowsDrawn;
        y += h;
    }

    if (!reads) return;
    if (enabledNow && IsFocused()) ActOnKeys();
    for (int k = 0; k < KEY_COUNT; ++k) keyDownBefore[k] = keyDown[k];

    if (enabledNow && IsHover() && pageSize != 0 && (container->IsLeftPressed() || container->IsRightPressed())) {
        selection = hovered;
        SetSelection(hovered);
    }
}
