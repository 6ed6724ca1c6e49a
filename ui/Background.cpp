/*
 * Loads one picture and stretches it over the current video size at each Draw, so a changed size
 * needs no reload. A negative texture means there is nothing to draw.
 */
#include "ui/Background.h"
#include "engine/Grfx.h"
#include "ui/ControlManager.h"
#include "ui/PictureResource.h"

int CBackground::Create(const char* newName, const char* file) {
    name = newName ? newName : "";
    // The old picture goes first, so Create can be called again without keeping its handles.
    PictureResource::Release(&resource, &texture);
    return PictureResource::Load(file, &resource, &texture);
}

void CBackground::ReleaseResources() { PictureResource::Release(&resource, &texture); }

void CBackground::Draw() {
    CGrfx* grfx = container->GetGrfx();
    if (!grfx || texture < 0) return;
    grfx->Blit2D(texture, 0.0f, 0.0f, static_cast<float>(container->GetVideoWidth()),
                 static_cast<float>(container->GetVideoHeight()), 255, 1, 255, 255, 255, 0, nullptr, 0, 0, 0, 0);
}
