/*
 * Keeps the loaded sounds in one process-wide table whose index is the sound id. Remove empties a
 * slot without moving the others, so live ids stay stable and a later Add fills the lowest gap.
 * One mutex covers each operation, and the remove hook runs while it is held.
 */
#include "engine/SoundTable.h"
#include <cctype>

namespace {
// Case and slash direction are ignored, so "Snd/A.wav" matches "snd\a.wav"; both names must end
// together, so a prefix does not match.
bool SameGameName(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        char x = a[i] == '/' ? '\\' : a[i];
        char y = b[i] == '/' ? '\\' : b[i];
        if (std::tolower(static_cast<unsigned char>(x)) != std::tolower(static_cast<unsigned char>(y))) return false;
    }
    return i == a.size() && b[i] == 0;
}
}

CSoundTable& CSoundTable::Get() {
    static CSoundTable table;
    return table;
}

int CSoundTable::Add(tagSoundData sound) {
    std::lock_guard<std::mutex> lock(mutex);
    auto* s = new tagSoundData(std::move(sound));
    // A new entry starts without backend state, whatever the caller's record held.
    s->uploaded = 0;
    s->chunk = nullptr;
    for (size_t i = 0; i < sounds.size(); ++i) {
        if (!sounds[i]) { sounds[i] = s; return static_cast<int>(i); }
    }
    sounds.push_back(s);
    return static_cast<int>(sounds.size() - 1);
}

void CSoundTable::Remove(int id) {
    std::lock_guard<std::mutex> lock(mutex);
    if (id < 0 || id >= static_cast<int>(sounds.size()) || !sounds[id]) return;
    // The hook needs the record intact, hence before the delete; calling this table from it would
    // deadlock.
    if (removeHook) removeHook(*sounds[id]);
    delete sounds[id];
    sounds[id] = nullptr;
}

const tagSoundData* CSoundTable::Find(int id) const {
    std::lock_guard<std::mutex> lock(mutex);
    if (id < 0 || id >= static_cast<int>(sounds.size())) return nullptr;
    // Null for an emptied slot too.
    return sounds[id];
}

tagSoundData* CSoundTable::FindMutable(int id) {
    std::lock_guard<std::mutex> lock(mutex);
    if (id < 0 || id >= static_cast<int>(sounds.size())) return nullptr;
    return sounds[id];
}

int CSoundTable::FindByName(const char* name) const {
    if (!name) return -1;
    std::lock_guard<std::mutex> lock(mutex);
    for (size_t i = 0; i < sounds.size(); ++i)
        if (sounds[i] && SameGameName(sounds[i]->name, name)) return static_cast<int>(i);
    return -1;
}

void CSoundTable::Clear() {
    std::lock_guard<std::mutex> lock(mutex);
    for (auto* s : sounds) {
        if (s && removeHook) removeHook(*s);
        delete s;
    }
    sounds.clear();
}
