#pragma once

// Texture information of GetTextureInfo.
struct tagTextureInfo {
    int width = 0, height = 0;
    int cellWidth = 0, cellHeight = 0;   // a font texture's character cell
};

// 2-D drawing, bitmap-font text, video mode and gamma. Texture ids and font ids are the
// same numbers (COrvelWorld::GetTextureId of a resource). Texts are always drawn literally.
class CGrfx {
public:
    virtual ~CGrfx() = default;

    virtual void GetVideoMode(int* width, int* height, int* colourBits) = 0;

    // texture -1 fills a rectangle; blend 1 for textures, 0 for plain rectangles.
    // additive: 1 for the bright sun glare. The remaining arguments are reserved (pass 0).
    virtual void Blit2D(int texture, float x, float y, float width, float height, int alpha, int blend,
                        int r, int g, int b, int reserved0 = 0, const void* reserved1 = nullptr,
                        int additive = 0, int reserved2 = 0, int reserved3 = 0, int reserved4 = 0) = 0;
    // Source rectangle in texels; -1 means the texture's full extent for that coordinate.
    virtual void Blit2DMapped(int texture, float x, float y, float width, float height,
                              float srcX0, float srcY0, float srcX1, float srcY1,
                              int mirrorX, int mirrorY, int alpha, int blend, int r, int g, int b) = 0;

    // Text at its top-left corner; "\n" starts a new line.
    virtual void DrawTextA(int font, float x, float y, int r, int g, int b, int alpha, const char* text) = 0;
    virtual void GetTextSize(int font, int* width, int* height, const char* text) = 0;
    virtual void DrawTextFS(int font, float x, float y, int r, int g, int b, int alpha, const char* text) = 0;
    virtual void GetTextSizeFS(int font, int* width, int* height, const char* text) = 0;
    // The outline under a text: copies of it in the colour at the nine places one pixel around
    // and on it (x then y from -1 to 1), each at alpha; the text is drawn over it after.
    virtual void DrawTextOutline(int font, float x, float y, int r, int g, int b, int alpha, const char* text) {
        for (int i = -1; i <= 1; ++i)
            for (int j = -1; j <= 1; ++j)
                DrawTextA(font, x + static_cast<float>(i), y + static_cast<float>(j), r, g, b, alpha, text);
    }

    virtual int GetTextureId(const char* fileName) = 0;            // of a loaded picture, -1 none
    virtual void GetTextureInfo(int texture, tagTextureInfo* info) = 0;
    virtual void GetTextureResolution(int texture, int* width, int* height) = 0;
    virtual void DrawLine(float x0, float y0, float x1, float y1, int r, int g, int b, int alpha) = 0;
    virtual void FillScreen(int a, int b, int red, int green, int blue) = 0;   // clears to the colour
    virtual void SetGamma(float gamma) = 0;   // 0..1
    virtual float GetGamma() = 0;
};
