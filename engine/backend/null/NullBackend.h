#pragma once
#include "engine/backend/Backend.h"
#include "engine/backend/null/NullGrfx.h"
#include "engine/backend/null/NullInput.h"
#include "engine/backend/null/NullSndfx.h"

// No window and no sound device; input comes from the script named by KESTRELMARK_SCRIPT.
class CNullBackend : public CBackend {
public:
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
    void RenderScene(COrvelWorld*, int) override {}
    int SaveScreenshot(const char* hostPath) override;
    void CloseDisplay() override { displayClosed = 1; }
    void ShowCursor(int) override {}
    int ApplyMode(int group, const tagOrvelSettings& next, float* progress) override;

    CNullGrfx grfx;
    CNullSndfx sndfx;
    CNullInput input;
private:
    int displayClosed = 0;
};
