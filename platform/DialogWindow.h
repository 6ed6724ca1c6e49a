#pragma once
#include <map>
#include <string>

// A dialog's controls by id, as the server console shows them. Texts are bounded by the
// reader's room, as the original control calls are.
class CDialogWindow {
public:
    virtual ~CDialogWindow() = default;
    // Copies at most size - 1 characters of the control's text (always terminated); answers the length.
    int GetItemText(int id, char* buffer, int size) const;
    void SetItemText(int id, const char* text);
    int GetSetCount(int id) const;   // how often a control was set (the console redraws only then)
private:
    std::map<int, std::string> texts;
    std::map<int, int> setCounts;
};
