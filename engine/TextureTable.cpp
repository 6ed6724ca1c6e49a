/*
 * Keeps textures with their RGBA pixels in one process-wide table whose index is the texture id.
 * Emptied slots stay in place so that other ids keep their meaning, and Add fills them before
 * growing the table. The mutex covers the lookup only: a pointer from Find or FindMutable lasts
 * until Remove or Clear deletes that texture.
 */
#include "engine/TextureTable.h"
#include <strings.h>

namespace {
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

CTextureTable& CTextureTable::Get() {
    static CTextureTable table;
    return table;
}

int CTextureTable::Add(const std::string& name, int width, int height, std::vector<unsigned char> rgba) {
    std::lock_guard<std::mutex> lock(mutex);
    auto* t = new tagTexture;
    t->name = name;
    t->width = width;
    t->height = height;
    t->rgba = std::move(rgba);
    // The serial moves on with every Add, so it tells a new texture from the one that held the
    // same id before.
    t->serial = nextSerial++;
    for (size_t i = 0; i < textures.size(); ++i) {
        // With ids 0, 1 and 2 and 1 removed, the next Add returns 1 and the one after it 3.
        if (!textures[i]) { textures[i] = t; return static_cast<int>(i); }
    }
    textures.push_back(t);
    return static_cast<int>(textures.size() - 1);
}

void CTextureTable::Remove(int id) {
    std::lock_guard<std::mutex> lock(mutex);
    if (id < 0 || id >= static_cast<int>(textures.size())) return;
    // Deleting an already emptied slot does nothing.
    delete textures[id];
    textures[id] = nullptr;
}

const tagTexture* CTextureTable::Find(int id) const {
    std::lock_guard<std::mutex> lock(mutex);
    if (id < 0 || id >= static_cast<int>(textures.size())) return nullptr;
    return textures[id];
}

tagTexture* CTextureTable::FindMutable(int id) {
    std::lock_guard<std::mutex> lock(mutex);
    if (id < 0 || id >= static_cast<int>(textures.size())) return nullptr;
    return textures[id];
}

int CTextureTable::FindByName(const char* name) const {
    if (!name) return -1;
    std::lock_guard<std::mutex> lock(mutex);
    // Of duplicate names the lowest id wins.
    for (size_t i = 0; i < textures.size(); ++i)
        if (textures[i] && SameGameName(textures[i]->name, name)) return static_cast<int>(i);
    return -1;
}

void CTextureTable::Clear() {
    std::lock_guard<std::mutex> lock(mutex);
    for (auto* t : textures) delete t;
    textures.clear();
}
