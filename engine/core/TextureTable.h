#pragma once
#include <mutex>
#include <string>
#include <vector>
#include "engine/core/NamedTable.h"

// Pictures known to the drawing layer, by texture id. The resource loader adds them;
// both backends read sizes from here and the sdl backend uploads the pixels.
// Font pictures are a 16 x 16 grid of character cells (character code = row * 16 + column).
struct tagTexture {
    std::string name;                  // the game's file name as loaded
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;   // width * height * 4, may be empty in headless runs
    unsigned int serial = 0;           // unique per added picture: ids and addresses are reused
    int uploaded = 0;                  // backend bookkeeping
    unsigned int glName = 0;
};

class CTextureTable {
public:
    static CTextureTable& Get();
    int Add(const std::string& name, int width, int height, std::vector<unsigned char> rgba);   // new id
    void Remove(int id);
    const tagTexture* Find(int id) const;   // null when unknown
    tagTexture* FindMutable(int id);
    int FindByName(const char* name) const; // case-insensitive, backslash-insensitive; -1 none
    void Clear();
    std::mutex& Lock() { return table.Lock(); }
private:
    CNamedTable<tagTexture> table;
};
