#pragma once
#include "engine/backend/Backend.h"
#include "engine/backend/null/NullGrfx.h"
#include "engine/backend/null/NullInput.h"
#include "engine/backend/null/NullSndfx.h"

// KESTRELMARK_FRAME_TIME as seconds per frame: 1 with *seconds 0 when unset or empty, 1 for a
// number above 0 and at most 1, else 0.
int ReadFixedFrameTime(const char* text, double* seconds);

// No window and no sound device; input comes from the script named by KESTRELMARK_SCRIPT.
// With KESTRELMARK_FRAME_TIME set, the engine clock moves by that step once per frame.
class CNullBackend : public CBackend {
public:
    CNullBackend() = default;
    ~CNullBackend() override;
    const char* GetName() const override { return "null"; }
    int Init(const tagOrvelSettings& settings, int fullScreen) override;
    CGrfx* GetGrfx() override { return &grfx; }
    CSndfx* GetSndfx() override { return &sndfx; }
    CInput* GetInput() override { return &input; }
    int PumpEvents(int frameNumber) override;
    void UpdateInput() override {}
    void UpdateSound() override {}
    int BeginScene() override { return displayClosed ? 0 : 1; }
    void EndScene() override {}
    void Present() override {}
    // Draws nothing, but marks what the camera sees as a drawing would.
    void RenderScene(COrvelWorld* world, int scene) override;
    int SaveScreenshot(const char* hostPath) override;
    void CloseDisplay() override { displayClosed = 1; }
    void ShowCursor(int) override {}
    int ApplyMode(int group, const tagOrvelSettings& next, float* progress) override;

    CNullGrfx grfx;
    CNullSndfx sndfx;
    CNullInput input;
private:
    int displayClosed = 0;
    double fixedStep = 0.0;
    int clockFrame = -1;
    int inputFrame = -1;   // the frame of the last input update
    unsigned refusedModes = 0;   // bit per ORVEL_MODE_ group, from KESTRELMARK_REFUSE_MODES
};

// KESTRELMARK_REFUSE_MODES as a bit per mode group ("sound", "textures", "video", "shadows",
// separated by commas or blanks): 1 with *groups 0 when unset or empty, 0 for an unknown word.
int ReadRefusedModes(const char* text, unsigned* groups);
