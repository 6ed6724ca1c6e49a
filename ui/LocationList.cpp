/*
 * Keeps one picture file name per row in step with the base list's rows, and loads the selected
 * row's picture into a linked control. Rows are swapped and erased through the base class's hooks,
 * so each override here makes the same change to pictureFiles.
 */
#include "ui/LocationList.h"
#include <utility>
#include "ui/Image.h"

int CLocationList::Create(const char* newName, float newLeft, float newTop, float newRight, float newBottom,
                          const tagUIColor& disabled, const tagUIColor& normal, const tagUIColor& focused,
                          const tagUIColor& selected, const tagUIColor& selectedFocused, int sizeClass, int outline,
                          CImage* linkedPicture) {
    if (!CListBox::Create(newName, newLeft, newTop, newRight, newBottom, disabled, normal, focused, selected,
                          selectedFocused, sizeClass, outline))
        return 0;
    picture = linkedPicture;
    return 1;
}

void CLocationList::AddItem(const char* text, int data, const char* pictureFile, int sortKey) {
    CListBox::AddItem(text, data, sortKey);
    // Sizing to texts also gives empty names to plain rows added earlier, so back() is the new
    // row: after two plain rows, the third gets entry 2.
    pictureFiles.resize(texts.size());
    pictureFiles.back() = pictureFile ? pictureFile : "";
}

const char* CLocationList::GetItemPicture(int index) const {
    return index >= 0 && index < static_cast<int>(pictureFiles.size()) ? pictureFiles[index].c_str() : "";
}

// An index that names no row leaves the linked picture as it was.
void CLocationList::SetSelection(int index) {
    CListBox::SetSelection(index);
    // LoadImage keeps the current picture when the name is the same.
    if (picture && index >= 0 && index < RowCount()) picture->LoadImage(GetItemPicture(index));
}

void CLocationList::OnControlRemoved(CControl* removed) {
    CListBox::OnControlRemoved(removed);
    if (removed == picture) picture = nullptr;
}

// Rows added through the plain list's AddItem have no picture: the picture files are kept
// as long as the rows before every change.
void CLocationList::SwapRows(int a, int b) {
    CListBox::SwapRows(a, b);
    pictureFiles.resize(texts.size());
    std::swap(pictureFiles[a], pictureFiles[b]);
}

void CLocationList::EraseRow(int index) {
    // Must come before the base call: once texts is one shorter, this would cut the last name and
    // the erase below would then take a second one.
    pictureFiles.resize(texts.size());
    CListBox::EraseRow(index);
    pictureFiles.erase(pictureFiles.begin() + index);
}

void CLocationList::EraseAllRows() {
    CListBox::EraseAllRows();
    pictureFiles.clear();
}
