#pragma once
#include <vector>
#include "engine/Grfx.h"
#include "engine/backend/sdl/GlContext.h"

class CSdlBackend;

// 2-D drawing on OpenGL in pixels of the video mode: blits with tint, alpha and additive
// blending, fills, lines, and text from 16 x 16 grid font pictures. Text is measured by
// the same function as in the null backend, so layout is the same in both.
// Callable from any thread: every call takes the backend's drawing lock.
class CSdlGrfx : public CGrfx {
public:
    explicit CSdlGrfx(CSdlBackend& backend) : backend(backend) {}

    void GetVideoMode(int* width, int* height, int* colourBits) override;
    void Blit2D(int texture, float x, float y, float width, float height, int alpha, int blend,
                int r, int g, int b, int reserved0, const void* reserved1,
                int additive, int reserved2, int reserved3, int reserved4) override;
    void Blit2DMapped(int texture, float x, float y, float width, float height,
                      float srcX0, float srcY0, float srcX1, float srcY1,
                      int mirrorX, int mirrorY, int alpha, int blend, int r, int g, int b) override;
    void DrawTextA(int font, float x, float y, int r, int g, int b, int alpha, const char* text) override;
    void GetTextSize(int font, int* width, int* height, const char* text) override;
    void DrawTextFS(int font, float x, float y, int r, int g, int b, int alpha, const char* text) override;
    void GetTextSizeFS(int font, int* width, int* height, const char* text) override;
    void DrawTextOutline(int font, float x, float y, int r, int g, int b, int alpha, const char* text) override;
    int GetTextureId(const char* fileName) override;
    void GetTextureInfo(int texture, tagTextureInfo* info) override;
    void GetTextureResolution(int texture, int* width, int* height) override;
    void DrawLine(float x0, float y0, float x1, float y1, int r, int g, int b, int alpha) override;
    void FillScreen(int a, int b, int red, int green, int blue) override;
    void SetGamma(float value) override;
    float GetGamma() override { return gamma; }

private:
    // asFont: as CGlContext::BindTexture takes it (1 the font page, or its outline page).
    void DrawText(int font, float x, float y, int r, int g, int b, int alpha, const char* text, int asFont = 1);
    void Quad(int texture, float x, float y, float w, float h, float u0, float v0, float u1, float v1,
              int r, int g, int b, int alpha, int additive);
    CSdlBackend& backend;
    std::vector<CGlContext::tag2DVertex> glyphs;   // of the text being drawn (under the lock)
    float gamma = 0.5f;
};
