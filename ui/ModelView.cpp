/*
 * Puts a model into the interface scene and re-poses it on each drawn frame from a pitch and yaw
 * that mouse dragging changes. Create sets the limits and the starting turn, LoadModel obtains the
 * handles and reads the model's display frame from a node, OnMouseHeld feeds Rotate, and Draw
 * combines frame, turn, scale and offset into the instance's pose. Loading, releasing and camera
 * calls sit between SelectInterfaceScene(1) and SelectInterfaceScene(0), so each new return in
 * between must switch back first.
 */
#include "ui/ModelView.h"
#include <cmath>
#include "engine/EngineTypes.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelWorld.h"
#include "engine/Strings.h"
#include "engine/VectorMath.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/MathHelpers.h"
#include "ui/ControlManager.h"

namespace {
constexpr const char* INTERFACE_NODE = "@interface";

// For a pure rotation the transpose is the inverse, which is how Draw undoes the display frame.
// out must not be the same array as m, since entries are overwritten while others are still to be
// read.
void Transpose(const float m[9], float out[9]) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out[c * 3 + r] = m[r * 3 + c];
}

// A turn brought into -360..360 and, when its range is below a half turn, into the range.
float Limit(float angle, float range, float centreAngle) {
    // fmod keeps the sign: 370 becomes 10 and -370 becomes -10. The limits then compare plain
    // numbers, so with range 90 about centre 180 a turn of -170 ends at 90, although it points the
    // same way as 190.
    angle = std::fmod(angle, 360.0f);
    if (range < 180.0f) {
        if (angle > centreAngle + range) angle = centreAngle + range;
        if (angle < centreAngle - range) angle = centreAngle - range;
    }
    return angle;
}
}  // namespace

void CModelView::SelectInterfaceScene(int on) {
    if (g_pGame) g_pGame->SetActiveScene(on ? 1 : 0);
}

int CModelView::Create(const char* newName, float newLeft, float newTop, float newRight, float newBottom,
                       const char* lightsFile) {
    if (!CControl::Create(newName, newLeft, newTop, newRight, newBottom)) return 0;
    ReleaseResources();
    lastMouseX = lastMouseY = -1.0f;
    SetEnabled(1);
    // Range and centre come before Rotate, which clamps against them: 150 lies within 90..270 and
    // stays, while about a centre of 0 it would be cut to 90.
    SetRotationRange(90.0f, 90.0f);
    SetRotationCentre(0.0f, 180.0f);
    Rotate(0.0f, 150.0f);
    offset[0] = offset[1] = offset[2] = 0.0f;
    if (lightsFile) LoadLights(lightsFile);
    return 1;
}

// The current turn is not clamped again here; new limits take effect at the next Rotate.
void CModelView::SetRotationRange(float newPitchRange, float newYawRange) {
    pitchRange = newPitchRange;
    yawRange = newYawRange;
}

void CModelView::SetRotationCentre(float newPitchCentre, float newYawCentre) {
    pitchCentre = newPitchCentre;
    yawCentre = newYawCentre;
}

void CModelView::Rotate(float newPitch, float newYaw) {
    pitch = Limit(newPitch, pitchRange, pitchCentre);
    yaw = Limit(newYaw, yawRange, yawCentre);
}

void CModelView::ReleaseModel() {
    if (!g_pRender) {
        modelHandle = modelResource = -1;
        instance = nullptr;
        return;
    }
    // By the handles held: a file that loaded as a resource but not as a model has no
    // instance to ask for its model.
    SelectInterfaceScene(1);
    if (modelHandle >= 0) g_pRender->ReleaseModel(modelHandle);
    if (modelResource >= 0) g_pRender->ReleaseResource(modelResource);
    SelectInterfaceScene(0);
    modelHandle = modelResource = -1;
    instance = nullptr;
}

void CModelView::RefreshInstance() {
    instance = modelHandle >= 0 && g_pRender ? g_pRender->GetModelInstance(modelHandle) : nullptr;
}

int CModelView::LoadModel(const char* file, float newScale) {
    scale = newScale;
    const char* wanted = file ? file : "";
    // modelFile is set only once the resource has loaded. A file that failed there is therefore
    // tried again on the next call, while one whose resource loaded but whose model did not is
    // taken as already present.
    if (!StrICmp(wanted, modelFile.c_str())) return 1;
    ReleaseModel();
    modelFile.clear();
    // These defaults stay for a model without the interface node, which then turns about its own
    // origin with its own axes.
    MatrixIdentity(baseOrientation);
    VectorClear(centre);
    if (!*wanted || !g_pRender) return 1;

    SelectInterfaceScene(1);
    modelResource = g_pRender->LoadResource(wanted, nullptr);
    if (modelResource >= 0) {
        modelFile = wanted;
        tagModelDesc desc;
        desc.file = wanted;
        modelHandle = g_pRender->LoadModel(&desc);
        instance = modelHandle >= 0 ? g_pRender->GetModelInstance(modelHandle) : nullptr;
    }
    SelectInterfaceScene(0);
    if (instance) {
        instance->SetFlag64(1);
        tagNodeRecord node;
        if (instance->GetNodePosition(INTERFACE_NODE, &node, nullptr)) {
            // The node's position becomes the point held in front of the camera, and its direction
            // and up vectors the frame that Draw turns upright.
            VectorCopy(centre, node.pos);
            CreateUVNFromDirUp(node.dir, node.up, baseOrientation);
        }
    }
    return 1;
}

int CModelView::LoadLights(const char* file) {
    // A null or empty file only removes the present lights and gives 0. Draw never moves the
    // lights, so they stay still while the model turns.
    if (!g_pRender) return 0;
    SelectInterfaceScene(1);
    if (lightsHandle >= 0) g_pRender->ReleaseModel(lightsHandle);
    if (lightsResource >= 0) g_pRender->ReleaseResource(lightsResource);
    lightsHandle = lightsResource = -1;
    lightsResource = file && *file ? g_pRender->LoadResource(file, nullptr) : -1;
    if (lightsResource >= 0) {
        // Turned half a turn about the vertical: the lights face the camera.
        tagModelDesc desc;
        desc.file = file;
        desc.pos[2] = DISTANCE;
        const float turned[9] = {-1, 0, 0, 0, 1, 0, 0, 0, -1};
        for (int i = 0; i < 9; ++i) desc.orient[i] = turned[i];
        lightsHandle = g_pRender->LoadModel(&desc);
    }
    SelectInterfaceScene(0);
    return lightsHandle >= 0 ? 1 : 0;
}

void CModelView::ReleaseResources() {
    ReleaseModel();
    // Without this, loading the same file again would return early and leave the view empty.
    modelFile.clear();
    if (g_pRender) {
        SelectInterfaceScene(1);
        if (lightsHandle >= 0) g_pRender->ReleaseModel(lightsHandle);
        if (lightsResource >= 0) g_pRender->ReleaseResource(lightsResource);
        SelectInterfaceScene(0);
    }
    lightsHandle = lightsResource = -1;
}

void CModelView::OnMouseHeld() {
    // A drag can begin only over the control but continues outside it, because lastMouseX is then
    // no longer negative. The first held frame stores the position and so turns nothing;
    // afterwards a move from 0.5 to 0.6 of the screen width changes the yaw by 30 degrees.
    if (!IsEnabled() || (!IsHover() && lastMouseX < 0.0f)) return;
    const float mouseX = container->GetMouseX(), mouseY = container->GetMouseY();
    if (lastMouseX < 0.0f) lastMouseX = mouseX;
    if (lastMouseY < 0.0f) lastMouseY = mouseY;
    // Moving the mouse to the right lowers the yaw; down raises the pitch.
    Rotate(pitch + (mouseY - lastMouseY) * DEGREES_PER_SCREEN, yaw + (lastMouseX - mouseX) * DEGREES_PER_SCREEN);
    lastMouseX = mouseX;
    lastMouseY = mouseY;
}

void CModelView::OnMouseNotHeld() { lastMouseX = lastMouseY = -1.0f; }

void CModelView::Draw() {
    // A page drawn by a progress thread leaves the scene alone: the main thread is loading
    // through the same engine then.
    if (!g_pRender || container->IsDrawOnly()) return;
    SelectInterfaceScene(1);
    const float origin[3] = {0, 0, 0};
    float identity[9];
    MatrixIdentity(identity);
    g_pRender->SetCameraPosition(origin);
    g_pRender->SetCameraOrientation(identity);
    SelectInterfaceScene(0);
    RefreshInstance();
    if (!instance) return;

    float turn[9], baseT[9], m[9];
    DegreesToUVN(pitch, yaw, 0.0f, turn);
    // The display frame of the model first, then the view's turn.
    Transpose(baseOrientation, baseT);
    MatrixMul(baseT, turn, m);
    // The scale is part of m, so the centre shifts with it: with no turn, scale 2 and a centre 1
    // high, the instance is placed 2 lower and the centre still lands on the display point.
    for (int i = 0; i < 9; ++i) m[i] *= scale;
    instance->SetOrientation(m);
    float shifted[3];
    VectorCopy(shifted, centre);
    VectorMulMatrix(shifted, m);
    // The display point 20 ahead of the camera, lifted by the offset, less the turned centre.
    const float at[3] = {offset[0] - shifted[0], offset[1] - shifted[1], DISTANCE + offset[2] - shifted[2]};
    instance->SetPosition(at);
}
