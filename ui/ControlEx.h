#pragma once
#include <string>
#include <vector>
#include "ui/Control.h"
#include "ui/UIColorTable.h"

class CStaticText;

// One row of a settings panel.
struct CControlExItem {
    enum : int { KIND_KEY = 0, KIND_CHECK = 1, KIND_SLIDER = 2, KIND_LIST = 3, KIND_NONE = 4 };
    std::string label;                 // also the key rows are found by (exact)
    CStaticText* labelControl = nullptr;
    CControl* first = nullptr;         // key field 1, check box, slider or spin list
    CControl* second = nullptr;        // key field 2 or the spin list's up-down
    int kind = KIND_NONE;
    int* value1 = nullptr;
    int* value2 = nullptr;             // key rows only
};

// The settings panel: labelled rows bound to integers outside it (settings block, control
// table), each with two key fields, a check box, a slider or a spin list. It makes its row
// controls on its page, moves the focus over rows and columns with the arrow keys, colours the
// focused row's label and writes the focused control's value into its integer every frame.
class CControlEx : public CControl {
public:
    explicit CControlEx(CControlManager* container) : CControl(container) {}

    int GetType() override { return CONTROL_CONTROL_EX; }
    void Draw() override;
    void SetEnabled(int value) override;
    void SetVisible(int value) override;
    int CanFocus() override { return 0; }

    // Positions are fractions of the screen; the panel itself has an empty rectangle.
    virtual int Create(const char* name, float left, float right, float top, float rowStep, const tagUIColor& normalColor,
                       const tagUIColor& focusedColor, int fontSizeClass, int alpha, float labelWidth);
    using CControl::Create;
    virtual int AddKeyItem(const char* label, int* key1, int* key2, const tagUIColor& disabledColor,
                           const char* pictureFile);
    virtual int AddCheckItem(const char* label, int* flag, const char* checkedFile, const char* uncheckedFile,
                             const tagUIColor& disabledColor);
    virtual int AddSliderItem(const char* label, int* percent, const char* knobFile, const char* hoverKnobFile,
                              const char* trackFile, int releaseSound);
    virtual int AddListItem(const char* label, int* value);
    int AddListChoice(const char* label, const char* text, int value);
    virtual int SetItemValue(const char* label, int value);
    virtual void SetItemHelp(const char* label, CControl* target, const char* text);
    // Every bound integer into its controls, spin lists excepted.
    void RefreshValues();

    const std::vector<CControlExItem>& GetRows() const { return rows; }
    int GetFocusedRow() const { return focusedRow; }
    int GetFocusedColumn() const { return focusedColumn; }

    // Up, Down, Left, Right and their key codes.
    static constexpr int KEY_UP = 0, KEY_DOWN = 1, KEY_LEFT = 2, KEY_RIGHT = 3;

private:
    CStaticText* AddLabel(const char* label, int row);
    int Place(CControl* control, int created);   // enabled and on the page; a failed one is deleted
    std::string NextName();
    void FocusCell();

    float labelWidth = 0.0f, panelLeft = 0.0f, panelRight = 0.0f, panelTop = 0.0f, rowStep = 0.0f, rowHeight = 0.0f;
    int fontIndex = 0;
    int focusedRow = -1, focusedColumn = 0;
    tagUIColor normalColor, focusedColor;
    int alpha = 0;
    std::vector<CControlExItem> rows;
    // Down now, down last frame; all start down so that a key held at creation is no press.
    int keyNow[4] = {1, 1, 1, 1};
    int keyBefore[4] = {1, 1, 1, 1};
};
