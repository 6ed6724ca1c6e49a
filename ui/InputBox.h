#pragma once
#include <string>
#include "ui/Control.h"
#include "ui/UIColorTable.h"

// The one-line text field: takes the characters typed while it has the focus, shows a
// blinking caret, may be limited in length, and may be numeric (digits only, kept inside a
// range). Texts hold at most 255 characters.
class CInputBox : public CControl {
public:
    static constexpr int TEXT_MAX = 255;

    explicit CInputBox(CControlManager* container) : CControl(container) {}

    int GetType() override { return CONTROL_INPUT_BOX; }
    void Draw() override;
    int ActsOnFocusClick() override { return 0; }
    void OnLeftClick() override { SetClicked(1); }
    void OnRightClick() override { SetClicked(1); }
    void OnMiddleClick() override { SetClicked(1); }
    void OnEnter() override { SetClicked(1); }
    int StepUp() override;
    int StepDown() override;
    void SetText(const char* text) override;

    // maximumLength below 0: no limit but the box's width and TEXT_MAX.
    virtual int Create(const char* name, float left, float top, float right, float bottom, const char* text,
                       int maximumLength, const tagUIColor& disabledColor, const tagUIColor& normalColor,
                       const tagUIColor& focusedColor, int fontSizeClass, int outlineAlpha);
    using CControl::Create;

    const char* GetText() const { return text.c_str(); }
    void SetNumberRange(int minimum, int maximum);
    // A masked box draws one '*' for each character (passwords); its text is unchanged.
    void SetMasked(int value) { masked = value; }
    int IsMasked() const { return masked; }
    int IsNumeric() const { return numeric; }
    // The text read as a decimal integer (blanks, a sign, digits; no digits give 0; a number
    // beyond the int range saturates); a numeric box clamps it to its range.
    int GetNumber() const;

    // Reads a decimal integer the way GetNumber does, saturating instead of overflowing.
    static int ReadInteger(const char* text);

private:
    void ApplyRange();

    std::string text;
    int maximumLength = -1;
    int fontSizeClass = 0;
    tagUIColor disabledColor, normalColor, focusedColor;
    int outlineAlpha = 0;
    int numeric = 0;
    int masked = 0;
    int minimum = 0, maximum = 0;
    std::string shown;   // the text with the caret, reused every frame
};
