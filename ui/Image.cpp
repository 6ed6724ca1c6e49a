/*
 * Loads one picture and draws it over the control's rectangle, with its shadow beneath. Create
 * stores the drawing options and then goes through LoadImage, whose work is in LoadInto, a static
 * method that acts on the name, handle and texture its caller passes. Draw hands the loaded
 * texture to DrawImage, which can equally be given another texture and a tint.
 */
#include "ui/Image.h"
#include "engine/Grfx.h"
#include "engine/Numbers.h"
#include "engine/Strings.h"
#include "ui/ControlManager.h"
#include "ui/PictureResource.h"

int CImage::Create(const char* newName, const char* file, float newLeft, float newTop, float newRight,
                   float newBottom, int newShadowAlpha, int newKeepAspect) {
    if (!CControl::Create(newName, newLeft, newTop, newRight, newBottom)) return 0;
    shadowAlpha = newShadowAlpha;
    keepAspect = newKeepAspect;
    return LoadImage(file);
}

int CImage::LoadInto(const char* file, std::string& name, int* handle, int* textureId) {
    const char* wanted = file ? file : "";
    if (!StrICmp(name.c_str(), wanted)) return 1;
    PictureResource::Release(handle, textureId);
    if (*wanted && !PictureResource::Load(wanted, handle, textureId)) {
        // The old picture is already released, so its name is forgotten too; asking for it again
        // then loads it instead of returning early.
        name.clear();
        return 0;
    }
    name = wanted;
    return 1;
}

int CImage::LoadImage(const char* file) { return LoadInto(file, fileName, &resource, &texture); }

void CImage::ReleaseResources() { PictureResource::Release(&resource, &texture); }

void CImage::Draw() {
    if (texture >= 0) DrawImage(texture, nullptr, shadowAlpha);
}

void CImage::DrawImage(int textureId, const tagUIColor* color, int shadow) {
    CGrfx* grfx = container->GetGrfx();
    if (!grfx) return;
    int x = container->ToPixelX(left), y = container->ToPixelY(top);
    int w = container->ToPixelX(right - left) + 1, h = container->ToPixelY(bottom - top) + 1;
    if (keepAspect) {
        tagTextureInfo info;
        grfx->GetTextureInfo(textureId, &info);
        // A picture without a size (a bad texture) has no proportions to keep: it is stretched.
        if (info.width > 0 && info.height > 0) {
            const float ratio = static_cast<float>(info.width) / static_cast<float>(info.height);
            if (ratio > 1.0f) {
                // The width is kept and the height follows: a 200 by 200 area and a 256 by 128
                // picture give ratio 2, a height of 100 and a shift of 50 pixels down.
                const int newHeight = FloatToInt(static_cast<float>(w) / ratio);
                y += (h - newHeight) >> 1;
                h = newHeight;
            } else {
                const int newWidth = FloatToInt(static_cast<float>(h) * ratio);
                x += (w - newWidth) >> 1;
                w = newWidth;
            }
        }
    }
    // One offset serves both axes, so the shadow falls diagonally; it is drawn first and the
    // picture goes over it.
    const int d = container->ToPixelX(0.005f);
    if (shadow != 0)
        grfx->Blit2D(textureId, static_cast<float>(x + d), static_cast<float>(y + d), static_cast<float>(w),
                     static_cast<float>(h), shadow, 1, 0, 0, 0, 0, nullptr, 0, 0, 0, 0);
    if (color)
        grfx->Blit2D(textureId, static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                     static_cast<float>(h), color->a, 1, color->r, color->g, color->b, 0, nullptr, 0, 0, 0, 0);
    else
        grfx->Blit2D(textureId, static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                     static_cast<float>(h), 255, 1, 255, 255, 255, 0, nullptr, 0, 0, 0, 0);
}
