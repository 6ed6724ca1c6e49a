/*
 * Runs the frame by passing each step to the backend, and keeps the frame number, a smoothed frame
 * rate and two flags. sceneOpen pairs scene starts with ends. After CloseDisplay, scenes,
 * rendering and presenting stop, while events, input and sound still reach the backend.
 */
#include "engine/OrvelWorld.h"
#include <string>
#include "engine/backend/Backend.h"
#include "engine/Disk.h"
#include "engine/Time.h"

// The frame half of the world; the scene half and the network half live beside it.

int COrvelWorld::BeginFrame() {
    ++frameNumber;
    const double now = GetTimeDouble();
    // The first frame has no earlier time, and a clock that stood still would divide by zero; both
    // leave the rate alone.
    if (lastFrameTime > 0.0 && now > lastFrameTime) {
        const float fps = static_cast<float>(1.0 / (now - lastFrameTime));
        // The first sample is taken whole, then each counts a tenth: at 60, a 20 ms frame (50)
        // gives 59.
        frameRate = frameRate <= 0.0f ? fps : frameRate * 0.9f + fps * 0.1f;
    }
    lastFrameTime = now;
    return backend->PumpEvents(frameNumber) ? 1 : 0;
}

int COrvelWorld::EndFrame() { return backend->PumpEvents(frameNumber) ? 1 : 0; }

int COrvelWorld::BeginScene(int) {
    if (displayClosed) return 0;
    sceneOpen = backend->BeginScene();
    return sceneOpen;
}

void COrvelWorld::EndScene() {
    // A scene that failed to open, or was already ended, is not ended in the backend.
    if (sceneOpen) backend->EndScene();
    sceneOpen = 0;
}

void COrvelWorld::PresentFrame() {
    if (!displayClosed) backend->Present();
}

void COrvelWorld::ShareDrawing(int on) {
    if (backend) backend->ShareDrawing(on);
}

void COrvelWorld::UpdateInput() { backend->UpdateInput(); }

void COrvelWorld::UpdateSound() { backend->UpdateSound(); }

void COrvelWorld::RenderScene(int scene) {
    if (!displayClosed) backend->RenderScene(this, scene);
}

int COrvelWorld::SaveScreenshot(const char* fileName) {
    // The folder must exist already: a missing "Scrshots" folder is a failure.
    std::string path = CDisk::ResolveWrite(fileName, false);
    if (path.empty()) return 0;
    return backend->SaveScreenshot(path.c_str());
}

float COrvelWorld::GetFrameRate() { return frameRate; }

int COrvelWorld::CloseDisplay() {
    displayClosed = 1;
    backend->CloseDisplay();
    return 1;
}
