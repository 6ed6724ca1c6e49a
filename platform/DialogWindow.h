#pragma once
#include <deque>
#include <map>
#include <string>

// A dialog's controls by id: the texts of statics and edits, and the lines of list boxes.
// Texts are bounded by the reader's room, as the original control calls are. A subclass
// (the server console) shows what changes.
class CDialogWindow {
public:
    static constexpr int MAX_LIST_LINES = 2000;   // a list keeps its newest lines only

    virtual ~CDialogWindow() = default;
    // Copies at most size - 1 characters of the control's text (always terminated); answers the length.
    int GetItemText(int id, char* buffer, int size) const;
    void SetItemText(int id, const char* text);
    int GetSetCount(int id) const;   // how often a control was set

    void AddListLine(int id, const char* text);
    int GetListCount(int id) const;                  // lines added so far
    const char* GetListLine(int id, int index) const;   // null when out of range or no longer kept
    void SetListCaret(int id, int index);            // the item kept in view
    int GetListCaret(int id) const;                  // -1 before any

protected:
    // Called when a control's text changed (not when it was set to the text it had).
    virtual void OnItemTextChanged(int, const std::string&) {}
    virtual void OnListLineAdded(int, const std::string&) {}

private:
    struct tagList {
        std::deque<std::string> lines;
        int dropped = 0;
        int caret = -1;
    };
    std::map<int, std::string> texts;
    std::map<int, int> setCounts;
    std::map<int, tagList> lists;
};
