#include "engine/core/TextureTable.h"
#include <atomic>

CTextureTable& CTextureTable::Get() {
    static CTextureTable instance;
    return instance;
}

int CTextureTable::Add(const std::string& name, int width, int height, std::vector<unsigned char> rgba) {
    static std::atomic<unsigned int> serials{1};
    auto* t = new tagTexture;
    t->name = name;
    t->width = width;
    t->height = height;
    t->rgba = std::move(rgba);
    t->serial = serials++;
    return table.Store(t);
}

void CTextureTable::Remove(int id) { table.Remove(id, nullptr); }

const tagTexture* CTextureTable::Find(int id) const { return table.Find(id); }

tagTexture* CTextureTable::FindMutable(int id) { return table.Find(id); }

int CTextureTable::FindByName(const char* name) const { return table.FindByName(name); }

void CTextureTable::Clear() { table.Clear(nullptr); }
