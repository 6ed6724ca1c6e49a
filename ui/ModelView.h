#pragma once
#include <string>
#include "ui/Control.h"

class COrvelModelInstance;

// Shows a 3-D model in a menu screen, 20 units in front of the interface camera, turned by
// dragging with the mouse; an optional lights model sits behind it. It renders nothing
// itself: every Draw places its instances in the interface scene, which the frame renders
// through the viewport the interface manager sets for it.
class CModelView : public CControl {
public:
    explicit CModelView(CControlManager* container) : CControl(container) {}
    ~CModelView() override { CModelView::ReleaseResources(); }

    int GetType() override { return CONTROL_MODEL_VIEW; }
    void Draw() override;
    void ReleaseResources() override;
    void OnMouseHeld() override;
    void OnMouseNotHeld() override;

    // Ranges 90 about the centres pitch 0, yaw 180; turned to yaw 150.
    virtual int Create(const char* name, float left, float top, float right, float bottom, const char* lightsFile);
    using CControl::Create;
    // Always 1: a file that does not load leaves the view empty. The same file again only
    // takes the new scale.
    virtual int LoadModel(const char* file, float scale);

    int LoadLights(const char* file);   // 1 when the lights model was placed
    // Half-ranges in degrees about the centres; 180 or more turns freely.
    void SetRotationRange(float pitchRange, float yawRange);
    void SetRotationCentre(float pitchCentre, float yawCentre);
    void Rotate(float pitch, float yaw);
    void SetHeightOffset(float y) { offset[1] = y; }

    float GetPitch() const { return pitch; }
    float GetYaw() const { return yaw; }
    float GetScale() const { return scale; }
    const char* GetModelFile() const { return modelFile.c_str(); }
    COrvelModelInstance* GetInstance() const { return instance; }
    int GetModelHandle() const { return modelHandle; }
    int GetLightsHandle() const { return lightsHandle; }
    int IsDragging() const { return lastMouseX >= 0.0f; }

    static constexpr float DISTANCE = 20.0f;          // of the display point ahead of the camera
    static constexpr float DEGREES_PER_SCREEN = 300.0f;

protected:
    // Engine calls that load, release, attach or place the camera address the interface
    // scene; this selects it (1) or the level scene again (0).
    static void SelectInterfaceScene(int on);
    void ReleaseModel();
    // The instance asked again by its handle: null once the engine let it go (its scene
    // destroyed), so the view never reaches a vanished instance.
    void RefreshInstance();

    std::string modelFile;
    int modelResource = -1;
    int modelHandle = -1;
    COrvelModelInstance* instance = nullptr;
    int lightsHandle = -1;
    int lightsResource = -1;
    float lastMouseX = -1.0f, lastMouseY = -1.0f;
    float pitchRange = 90.0f, yawRange = 90.0f;
    float pitch = 0.0f, yaw = 0.0f;
    float pitchCentre = 0.0f, yawCentre = 180.0f;
    float scale = 1.0f;
    float centre[3] = {0, 0, 0};
    float baseOrientation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float offset[3] = {0, 0, 0};
};
