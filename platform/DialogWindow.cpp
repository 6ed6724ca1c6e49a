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
    texts[id] = text ? text : "";
    ++setCounts[id];
}

int CDialogWindow::GetSetCount(int id) const {
    auto it = setCounts.find(id);
    return it == setCounts.end() ? 0 : it->second;
}
