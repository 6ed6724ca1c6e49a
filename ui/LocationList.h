#pragma once
#include <string>
#include <vector>
#include "ui/ListBox.h"

class CImage;

// The list of hunting locations: each row also names a picture, which selecting the row
// loads into a linked picture control of the same page.
class CLocationList : public CListBox {
public:
    explicit CLocationList(CControlManager* container) : CListBox(container) {}

    int GetType() override { return CONTROL_LOCATION_LIST; }
    void SetSelection(int index) override;
    void OnControlRemoved(CControl* removed) override;

    int Create(const char* name, float left, float top, float right, float bottom, const tagUIColor& disabledColor,
               const tagUIColor& normalColor, const tagUIColor& focusedColor, const tagUIColor& selectedColor,
               const tagUIColor& selectedFocusedColor, int fontSizeClass, int outlineAlpha, CImage* picture);
    using CListBox::Create;

    void AddItem(const char* text, int data, const char* pictureFile, int sortKey = 0);
    const char* GetItemPicture(int index) const;   // "" for an index that names no row
    CImage* GetPicture() const { return picture; }

protected:
    void SwapRows(int a, int b) override;
    void EraseRow(int index) override;
    void EraseAllRows() override;

private:
    std::vector<std::string> pictureFiles;
    CImage* picture = nullptr;   // not owned; dropped when the page removes it
};
