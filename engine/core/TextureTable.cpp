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

int CTextureTable::AddFile(const std::string& name, int width, int height, std::vector<unsigned char> file,
                           PictureDecoder decoder) {
    const int id = Add(name, width, height, {});
    // Nobody can have found the new id yet; the lock keeps the entry whole for the first who does.
    table.FindThen(id, [&](tagTexture* t) {
        if (!t) return;
        t->file = std::move(file);
        t->decoder = decoder;
    });
    return id;
}

namespace {
// Decodes a picture added by its file, once, under the table's lock; a picture that cannot
// be decoded keeps no pixels (the decoder said why).
void DecodePending(tagTexture* t) {
    if (!t || !t->decoder) return;
    const PictureDecoder decoder = t->decoder;
    t->decoder = nullptr;
    std::vector<unsigned char> file;
    file.swap(t->file);
    if (!decoder(t->name, file, t->width, t->height, t->rgba)) t->rgba.clear();
}
}  // namespace

void CTextureTable::Remove(int id) { table.Remove(id, nullptr); }

const tagTexture* CTextureTable::Find(int id) const { return table.FindThen(id, DecodePending); }

tagTexture* CTextureTable::FindMutable(int id) { return table.FindThen(id, DecodePending); }

const tagTexture* CTextureTable::FindHeader(int id) const { return table.Find(id); }

int CTextureTable::FindByName(const char* name) const { return table.FindByName(name); }

void CTextureTable::Clear() { table.Clear(nullptr); }
