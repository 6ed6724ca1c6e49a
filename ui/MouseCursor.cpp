/*
 * Draws the pointer picture twice at the mouse position, first as a shadow and then in its colour.
 * The mouse position is a fraction of the screen, turned into pixels on every draw.
 */
#include "ui/MouseCursor.h"
#include "engine/Grfx.h"
#include "engine/Numbers.h"
#include "ui/ControlManager.h"
#include "ui/PictureResource.h"

int CMouseCursor::Create(const char* newName, const char* file, float newSize, const tagUIColor& newColor) {
    name = newName ? newName : "";
    size = newSize;
    color[0] = newColor.r;
    color[1] = newColor.g;
    color[2] = newColor.b;
    // Releasing first lets Create be called again without losing the earlier picture's handle.
    PictureResource::Release(&resource, &texture);
    return PictureResource::Load(file, &resource, &texture);
}

void CMouseCursor::ReleaseResources() { PictureResource::Release(&resource, &texture); }

void CMouseCursor::Draw() {
    CGrfx* grfx = container->GetGrfx();
    if (!grfx || texture < 0) return;
    const int x = FloatToInt(static_cast<float>(container->GetVideoWidth()) * container->GetMouseX());
    const int y = FloatToInt(static_cast<float>(container->GetVideoHeight()) * container->GetMouseY());
    const float side = static_cast<float>(container->ToPixelX(0.02f * size));
    // The shadow is a black, half-opaque copy moved straight down by this distance; it must be
    // drawn first so that the pointer covers it.
    const int d = container->ToPixelX(0.005f);
    grfx->Blit2D(texture, static_cast<float>(x), static_cast<float>(y + d), side, side, 0x80, 1, 0, 0, 0, 0, nullptr,
                 0, 0, 0, 0);
    grfx->Blit2D(texture, static_cast<float>(x), static_cast<float>(y), side, side, 255, 1, color[0], color[1],
                 color[2], 0, nullptr, 0, 0, 0, 0);
}
