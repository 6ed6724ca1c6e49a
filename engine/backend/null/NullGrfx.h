#pragma once
#include <string>
#include <vector>
#include "engine/Grfx.h"

// One recorded 2-D call, in call order, for tests to read.
struct tagGrfxCall {
    enum Kind { BLIT, BLIT_MAPPED, TEXT, TEXT_FS, LINE, FILL } kind = BLIT;
    int texture = -1;         // texture or font id
    float x = 0, y = 0, w = 0, h = 0;
    float src[4] = {0, 0, 0, 0};
    int r = 0, g = 0, b = 0, alpha = 0, blend = 0, flag = 0;
    std::string text;
};

// Headless drawing: every call is recorded; text is measured from the font's cell size.
class CNullGrfx : public CGrfx {
public:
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
    int GetTextureId(const char* fileName) override;
    void GetTextureInfo(int texture, tagTextureInfo* info) override;
    void GetTextureResolution(int texture, int* width, int* height) override;
    void DrawLine(float x0, float y0, float x1, float y1, int r, int g, int b, int alpha) override;
    void FillScreen(int a, int b, int red, int green, int blue) override;
    void SetGamma(float gamma) override { this->gamma = gamma; }
    float GetGamma() override { return gamma; }

    void SetVideoMode(int width, int height, int bits) { videoWidth = width; videoHeight = height; videoBits = bits; }

    // The record. Cleared by tests (and bounded, so a long headless run does not grow).
    std::vector<tagGrfxCall> calls;
    bool recording = true;
    void ClearCalls() { calls.clear(); }
private:
    void Record(const tagGrfxCall& call);
    int videoWidth = 800, videoHeight = 600, videoBits = 32;
    float gamma = 0.5f;
};

// Measures text of a 16 x 16 grid font: cell width per character, cell height per line.
void MeasureGridText(int font, const char* text, int* width, int* height);

// Size and character cell of a picture of the texture table; zeros when unknown.
void GetTableTextureInfo(int texture, tagTextureInfo* info);
