/*
 * Tests whether a file opens, starts a sound by loading it as a model, and draws outlined text.
 * The sound and text helpers give up early when their engine handle or string is null.
 */
#include "game/MediaHelpers.h"
#include "engine/Disk.h"
#include "engine/EngineTypes.h"
#include "engine/Grfx.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelWorld.h"
#include "engine/Systems.h"
#include "game/MathHelpers.h"

int FileExists(const char* path) {
    CDisk disk;
    const int handle = disk.Open(path, CDisk::MODE_READ);
    // Only a negative handle means failure; 0 counts as open and must be closed too.
    if (handle < 0) return 0;
    disk.Close(handle);
    return 1;
}

int Play3DSound(const char* file, const float pos[3], float volume) {
    if (!g_pRender || !file) return -1;
    tagModelDesc desc;
    desc.file = file;
    desc.pos[0] = pos[0];
    desc.pos[1] = pos[1];
    desc.pos[2] = pos[2];
    MatrixIdentity(desc.orient);
    const int handle = g_pRender->LoadModel(&desc);
    if (handle >= 0) {
        // The volume travels as the model's scale. Without an instance it is not applied, yet the
        // handle is still answered.
        if (COrvelModelInstance* instance = g_pRender->GetModelInstance(handle)) instance->SetScale(volume);
    }
    return handle;
}

void DrawShadowText(float x, float y, int font, int red, int green, int blue, const char* text) {
    if (!g_pGrfx || !text) return;
    for (int dx = -1; dx <= 1; ++dx) {
        // Nine black copies, the centre included, go first so that the coloured text covers the
        // middle.
        for (int dy = -1; dy <= 1; ++dy) g_pGrfx->DrawTextA(font, x + dx, y + dy, 0, 0, 0, 255, text);
    }
    g_pGrfx->DrawTextA(font, x, y, red, green, blue, 255, text);
}
