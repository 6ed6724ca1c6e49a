/*
 * Loads a picture as an engine resource and looks up its texture id; only the resource handle is
 * ever released.
 */
#include "ui/PictureResource.h"
#include "engine/Log.h"
#include "engine/OrvelWorld.h"
#include "engine/Systems.h"

namespace PictureResource {

int Load(const char* file, int* handle, int* texture) {
    *handle = *texture = -1;
    if (!file || !*file || !g_pRender) return 0;
    const int loaded = g_pRender->LoadResource(file, nullptr);
    const int id = loaded >= 0 ? g_pRender->GetTextureId(loaded) : -1;
    if (id < 0) {
        // A resource that has no texture is given back here, since the caller receives -1 and
        // could not release it.
        if (loaded >= 0) g_pRender->ReleaseResource(loaded);
        if (g_pLog) g_pLog->Warning("Could not load the picture \"%s\".", file);
        return 0;
    }
    *handle = loaded;
    *texture = id;
    return 1;
}

void Release(int* handle, int* texture) {
    if (*handle >= 0 && g_pRender) g_pRender->ReleaseResource(*handle);
    *handle = -1;
    *texture = -1;
}

}  // namespace PictureResource
