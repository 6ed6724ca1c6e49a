/*
 * Holds dialog control texts and list lines in maps keyed by control id, and tells a subclass
 * through two hooks when something changes. The getters look ids up without creating them, while
 * the setters create an entry on first use.
 */
#include "platform/DialogWindow.h"
#include <algorithm>
#include <cstring>

int CDialogWindow::GetItemText(int id, char* buffer, int size) const {
    if (!buffer || size <= 0) return 0;
    buffer[0] = 0;
    auto it = texts.find(id);
    if (it == texts.end()) return 0;
    const size_t n = std::min(it->second.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, it->second.data(), n);
    buffer[n] = 0;
    return static_cast<int>(n);
}

void CDialogWindow::SetItemText(int id, const char* text) {
    std::string& stored = texts[id];
    const std::string value = text ? text : "";
    // Counted before the comparison, so setting an unchanged text still counts but calls no hook;
    // a new id starts out empty, so a first empty text is silent too.
    ++setCounts[id];
    if (stored == value) return;
    stored = value;
    OnItemTextChanged(id, stored);
}

int CDialogWindow::GetSetCount(int id) const {
    auto it = setCounts.find(id);
    return it == setCounts.end() ? 0 : it->second;
}

void CDialogWindow::AddListLine(int id, const char* text) {
    tagList& list = lists[id];
    list.lines.emplace_back(text ? text : "");
    while (static_cast<int>(list.lines.size()) > MAX_LIST_LINES) {
        list.lines.pop_front();
        ++list.dropped;
    }
    OnListLineAdded(id, list.lines.back());
}

int CDialogWindow::GetListCount(int id) const {
    auto it = lists.find(id);
    return it == lists.end() ? 0 : it->second.dropped + static_cast<int>(it->second.lines.size());
}

const char* CDialogWindow::GetListLine(int id, int index) const {
    auto it = lists.find(id);
    if (it == lists.end()) return nullptr;
    const int local = index - it->second.dropped;
    if (local < 0 || local >= static_cast<int>(it->second.lines.size())) return nullptr;
    return it->second.lines[local].c_str();
}

void CDialogWindow::SetListCaret(int id, int index) { lists[id].caret = index; }

int CDialogWindow::GetListCaret(int id) const {
    auto it = lists.find(id);
    return it == lists.end() ? -1 : it->second.caret;
}
