#pragma once
#include <string>
#include "ui/Control.h"
#include "ui/UIColorTable.h"

// A label or paragraph in one colour, wrapped at blanks to the width of its rectangle,
// optionally centred. The usual help target of the other controls. Texts of any length are
// kept whole (data and network texts reach it: level comments, messages of the day, chat).
class CStaticText : public CControl {
public:
    explicit CStaticText(CControlManager* container) : CControl(container) {}

    int GetType() override { return CONTROL_STATIC_TEXT; }
    void Draw() override;
    int CanFocus() override { return 0; }
    void SetText(const char* text) override;

    virtual int Create(const char* name, float left, float top, float right, float bottom, const char* text,
                       const tagUIColor& color, int fontSizeClass, int outlineAlpha);
    using CControl::Create;
    void SetColor(const tagUIColor& color) { CopyColor(this->color, color); }

    const std::string& GetText() const { return text; }
    const std::string& GetWrappedText() const { return wrapped; }

private:
    std::string wrapped;   // as drawn, with the inserted line breaks
    std::string text;      // as last given
    int fontSizeClass = 0;
    tagUIColor color;
    int outlineAlpha = 0;
};
