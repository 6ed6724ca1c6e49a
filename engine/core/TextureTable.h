#pragma once
#include <mutex>
#include <string>
#include <vector>
#include "engine/core/NamedTable.h"

// Pictures known to the drawing layer, by texture id. The resource loader adds them;
// both backends read sizes from here and the sdl backend uploads the pixels.
// Font pictures are a 16 x 16 grid of character cells (character code = row * 16 + column).
// Turns a picture file into width * height RGBA pixels; false (and logged) on a bad one.
using PictureDecoder = bool (*)(const std::string& name, const std::vector<unsigned char>& file, int width,
                                int height, std::vector<unsigned char>& rgba);

struct tagTexture {
    std::string name;                  // the game's file name as loaded
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;   // width * height * 4; empty until the pixels are first asked for
    unsigned int serial = 0;           // unique per added picture: ids and addresses are reused
    int uploaded = 0;                  // backend bookkeeping
    unsigned int glName = 0;
    // A picture added by its file is decoded when its pixels are first asked for (Find), so
    // that runs which never draw (headless, a dedicated server) never decode.
    std::vector<unsigned char> file;
    PictureDecoder decoder = nullptr;
};

class CTextureTable {
public:
    static CTextureTable& Get();
    int Add(const std::string& name, int width, int height, std::vector<unsigned char> rgba);   // new id
    // A picture whose size is known from its file's header; decoded by decoder when first found.
    int AddFile(const std::string& name, int width, int height, std::vector<unsigned char> file, PictureDecoder decoder);
    void Remove(int id);
    const tagTexture* Find(int id) const;   // null when unknown; with its pixels decoded
    tagTexture* FindMutable(int id);        // with its pixels decoded
    // Name and size only: a picture not yet decoded stays so (its rgba may be empty).
    const tagTexture* FindHeader(int id) const;
    int FindByName(const char* name) const; // case-insensitive, backslash-insensitive; -1 none
    void Clear();
    std::mutex& Lock() { return table.Lock(); }
private:
    CNamedTable<tagTexture> table;
};
