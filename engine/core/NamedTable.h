#pragma once
#include <mutex>
#include <string>
#include <vector>
#include "engine/Strings.h"

// Game file names compare without regard to case, and '/' matches '\'.
inline bool SameGameName(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        const char x = a[i] == '/' ? '\\' : a[i];
        const char y = b[i] == '/' ? '\\' : b[i];
        if (AsciiLower(x) != AsciiLower(y)) return false;
    }
    return i == a.size() && b[i] == 0;
}

// Entries by small integer id, each with a "name" field; a freed id is handed out again.
// Shared by the texture and sound tables, which both backends read from other threads.
// The tables live for the whole process; their owners clear them when the engine goes.
template <class T>
class CNamedTable {
public:
    int Store(T* entry) {
        std::lock_guard<std::mutex> lock(mutex);
        for (size_t i = 0; i < entries.size(); ++i)
            if (!entries[i]) { entries[i] = entry; return static_cast<int>(i); }
        entries.push_back(entry);
        return static_cast<int>(entries.size() - 1);
    }
    // beforeDelete (may be null) sees the entry just before it goes.
    void Remove(int id, void (*beforeDelete)(T&)) {
        std::lock_guard<std::mutex> lock(mutex);
        if (id < 0 || id >= static_cast<int>(entries.size()) || !entries[id]) return;
        if (beforeDelete) beforeDelete(*entries[id]);
        delete entries[id];
        entries[id] = nullptr;
    }
    T* Find(int id) const {
        std::lock_guard<std::mutex> lock(mutex);
        if (id < 0 || id >= static_cast<int>(entries.size())) return nullptr;
        return entries[id];
    }
    // As Find, with step(entry) run under the table's lock first (entry may be null).
    template <class F>
    T* FindThen(int id, F step) const {
        std::lock_guard<std::mutex> lock(mutex);
        T* entry = id < 0 || id >= static_cast<int>(entries.size()) ? nullptr : entries[id];
        step(entry);
        return entry;
    }
    int FindByName(const char* name) const {
        if (!name) return -1;
        std::lock_guard<std::mutex> lock(mutex);
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i] && SameGameName(entries[i]->name, name)) return static_cast<int>(i);
        return -1;
    }
    void Clear(void (*beforeDelete)(T&)) {
        std::lock_guard<std::mutex> lock(mutex);
        for (T* entry : entries) {
            if (entry && beforeDelete) beforeDelete(*entry);
            delete entry;
        }
        entries.clear();
    }
    std::mutex& Lock() { return mutex; }

private:
    std::vector<T*> entries;
    mutable std::mutex mutex;
};
