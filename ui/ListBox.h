#pragma once
#include <string>
#include <vector>
#include "ui/Control.h"
#include "ui/UIColorTable.h"

// A scrolling column of text rows. Each row carries a text, a data word (what the row stands
// for: a player id, a level number, an index of the screen's own table) and a sort key (0 a
// normal row; any other value sorts the row after smaller keys and draws it dimmed). The list
// reads its keys and the mouse in its Draw, once per frame. A selection that names no row
// (after a remove or a clear) counts as no selection everywhere.
class CListBox : public CControl {
public:
    explicit CListBox(CControlManager* container);

    int GetType() override { return CONTROL_LIST_BOX; }
    void Draw() override;
    void OnEnter() override;   // moves the focus on, as Tab does
    int StepUp() override;
    int StepDown() override;
    int GetSelection() override { return selection; }
    void SetSelection(int index) override;
    int GetItemCount() override { return static_cast<int>(texts.size()); }
    int GetTopIndex() override { return topIndex; }
    void SetTopIndex(int index) override { topIndex = index; }   // the next Draw clamps it
    int SelectPrevious() override;
    int SelectNext() override;
    int GetPageSize() override { return pageSize; }

    virtual int Create(const char* name, float left, float top, float right, float bottom,
                       const tagUIColor& disabledColor, const tagUIColor& normalColor, const tagUIColor& focusedColor,
                       const tagUIColor& selectedColor, const tagUIColor& selectedFocusedColor, int fontSizeClass,
                       int outlineAlpha);
    using CControl::Create;
    virtual int RemoveItemByData(int data);   // the first row with it; 1 when one went
    virtual void RemoveItemAt(int index);     // nothing for an index that names no row
    virtual void Clear();
    // Ascending by sort key, then by text without regard to case; the selection index stays.
    virtual void Sort();
    virtual int GetSelectedData();            // -1 without a selected row
    virtual int SelectByData(int data);       // 1 when a row has it

    void AddItem(const char* text, int data, int sortKey = 0);
    int GetItemData(int index) const;         // -1 for an index that names no row
    const char* GetItemText(int index) const; // "" for an index that names no row
    int GetItemSortKey(int index) const;      // 0 for an index that names no row
    int FindItemByData(int data) const;       // -1 when none
    void ScrollToSelection();
    int GetItemAtMouse();                     // -1 when not over a row (or before the first Draw)
    int GetRowsDrawn() const { return rowsDrawn; }
    float GetRowBandHeight() const { return rowBandHeight; }

    // Rows of the list: the text every list is measured with.
    static constexpr const char* ROW_HEIGHT_TEXT = "@#$123Tempq";
    static constexpr int PAGE_STEP = 8;

protected:
    int RowCount() const { return static_cast<int>(texts.size()); }
    int ValidSelection() const;   // the selection, or -1 when it names no row
    // Row bookkeeping that derived lists extend with their own parallel data.
    virtual void SwapRows(int a, int b);
    virtual void EraseRow(int index);
    virtual void EraseAllRows();
    // The text of a row cut from its end until it fits between the left and right pixel
    // edges, in the reused working buffer; *width gets its measured width.
    const std::string& FitText(const std::string& text, int font, int leftPixel, int rightPixel, int* width);

    std::vector<std::string> texts;
    std::vector<int> dataWords;
    std::vector<int> sortKeys;
    int topIndex = 0;
    int pageSize = 0;
    float rowBandHeight = 0.0f;
    int rowsDrawn = 0;
    int selection = -1;
    int fontSizeClass = 0;
    tagUIColor disabledColor, normalColor, focusedColor, selectedColor, selectedFocusedColor;
    int outlineAlpha = 0;

private:
    enum { KEY_UP, KEY_DOWN, KEY_PAGE_UP, KEY_PAGE_DOWN, KEY_COUNT };
    void ReadKeys();
    void ActOnKeys();
    tagUIColor RowColor(int row, int hovered, int enabledNow) const;

    int keyDown[KEY_COUNT] = {0, 0, 0, 0};
    int keyDownBefore[KEY_COUNT] = {1, 1, 1, 1};
    std::string working;   // the cut text of the row being drawn, reused
    struct tagSortRow {
        int key = 0;
        std::string text;   // lowered
    };
    std::vector<tagSortRow> sortScratch;
};
