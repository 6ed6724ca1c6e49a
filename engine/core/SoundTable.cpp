/*
 * Holds the process's single table of sounds by id, with removeHook given each entry before Remove
 * or Clear deletes it.
 */
#include "engine/SoundTable.h"

CSoundTable& CSoundTable::Get() {
    static CSoundTable instance;
    return instance;
}

int CSoundTable::Add(tagSoundData sound) {
    auto* s = new tagSoundData(std::move(sound));
    // A new entry starts without backend data, whatever the caller's structure held.
    s->uploaded = 0;
    s->chunk = nullptr;
    return table.Store(s);
}

void CSoundTable::Remove(int id) { table.Remove(id, removeHook); }

const tagSoundData* CSoundTable::Find(int id) const { return table.Find(id); }

tagSoundData* CSoundTable::FindMutable(int id) { return table.Find(id); }

int CSoundTable::FindByName(const char* name) const { return table.FindByName(name); }

void CSoundTable::Clear() { table.Clear(removeHook); }
