#pragma once
#include <mutex>
#include <string>
#include <vector>
#include "engine/FileBytes.h"
#include "engine/core/NamedTable.h"

// Sounds known to the audio layer, by sound id. The resource loader adds every .wav it
// loads; both backends read the base frequency, the format and the samples from here.
// Samples are little-endian PCM as stored in the file (8-bit unsigned or 16-bit signed),
// channels interleaved.
struct tagSoundData {
    std::string name;                   // the game's file name as loaded
    unsigned int frequency = 0;         // base frequency in Hz
    int channels = 1;                   // 1 or 2
    int bits = 16;                      // 8 or 16
    int loop = 0;                       // the file asks to be looped (a "smpl" loop)
    tagFileBytes samples;
    int uploaded = 0;                   // backend bookkeeping
    void* chunk = nullptr;

    int GetFrameCount() const { return (channels > 0 && bits > 0) ? static_cast<int>(samples.size() / (channels * (bits / 8))) : 0; }
    float GetLength() const { return frequency ? static_cast<float>(GetFrameCount()) / static_cast<float>(frequency) : 0.0f; }   // seconds
};

class CSoundTable {
public:
    static CSoundTable& Get();
    int Add(tagSoundData sound);           // new id
    void Remove(int id);
    const tagSoundData* Find(int id) const;   // null when unknown
    tagSoundData* FindMutable(int id);
    int FindByName(const char* name) const;   // case-insensitive, backslash-insensitive; -1 none
    void Clear();
    std::mutex& Lock() { return table.Lock(); }
    // Called before a sound's entry goes, so a backend can drop what it made from it.
    void SetRemoveHook(void (*hook)(tagSoundData& sound)) { removeHook = hook; }
private:
    CNamedTable<tagSoundData> table;
    void (*removeHook)(tagSoundData&) = nullptr;
};
