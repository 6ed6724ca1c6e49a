/*
 * Builds an item's display out of several models and keeps them together each frame. LoadItem
 * clears the old parts, loads the body through the base class and then adds what the profile
 * names: wheels as separate models, string and stick as children of the body's instance. Handles
 * and child indexes are the lasting references; Draw fetches the instance pointers from them
 * again, places the wheels on their nodes and sets the string's end point. The parts are loaded,
 * attached and released with the interface scene selected.
 */
#include "ui/ItemModelView.h"
#include "data/ItemProfile.h"
#include "engine/EngineTypes.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelWorld.h"
#include "engine/Strings.h"
#include "engine/VectorMath.h"
#include "game/Globals.h"
#include "game/MathHelpers.h"
#include "ui/ControlManager.h"

namespace {
constexpr int STICK_ATTACH_FLAGS = 0x20;
// In the order of the WHEEL_ enum of the class, which also indexes the handles and the mirror
// table below.
const char* const WHEEL_NODES[CItemModelView::WHEELS] = {"Wheel_FL", "Wheel_FR", "Wheel_RL", "Wheel_RR"};
const int WHEEL_MIRRORED[CItemModelView::WHEELS] = {1, 0, 1, 0};

// The index of the first of the named nodes the model has, -1 for none.
int FindNode(COrvelModelInstance* model, const char* first, const char* second, tagNodeRecord* out = nullptr) {
    int index = -1;
    tagNodeRecord record;
    if (model->GetNodePosition(first, &record, &index) && index >= 0) {
        if (out) *out = record;
        return index;
    }
    if (second && model->GetNodePosition(second, &record, &index) && index >= 0) {
        if (out) *out = record;
        return index;
    }
    return -1;
}
}  // namespace

void CItemModelView::ClearItem() {
    // Brings instance up to date first, so that children are detached only from a model that is
    // still there.
    RefreshInstance();
    if (g_pRender) {
        SelectInterfaceScene(1);
        for (int i = 0; i < WHEELS; ++i)
            if (wheelHandles[i] >= 0) g_pRender->ReleaseModel(wheelHandles[i]);
        // Children go before the model they hang on.
        if (instance) {
            if (stickIndex >= 0) instance->DetachChild(stickIndex);
            if (stringIndex >= 0) instance->DetachChild(stringIndex);
        }
        SelectInterfaceScene(0);
    }
    for (int i = 0; i < WHEELS; ++i) {
        wheelHandles[i] = -1;
        wheels[i] = nullptr;
    }
    stickIndex = stringIndex = -1;
    stickChild = stringChild = nullptr;
    item = nullptr;
    CModelView::LoadModel("", 0.0f);
}

void CItemModelView::ReleaseResources() {
    ClearItem();
    CModelView::ReleaseResources();
}

int CItemModelView::LoadItem(const CItemProfile* profile) {
    if (!profile) {
        ClearItem();
        return 1;
    }
    const std::string& model = profile->files[ITEM_FILE_MODEL];
    // Only the model name is compared: another profile with the same model leaves item on the
    // earlier profile, along with its wheels, string and stick.
    if (!StrICmp(model.c_str(), modelFile.c_str())) return 1;
    ClearItem();
    const float interfaceScale = profile->Get(ITEM_INTERFACE_SCALE);
    // Set after ClearItem, which nulls it. Only the pointer is kept and Draw reads through it, so
    // the profile has to stay alive as long as the view shows it.
    item = profile;
    CModelView::LoadModel(model.c_str(), interfaceScale > 0.0f ? interfaceScale : 1.0f);
    if (!g_pRender) return 1;

    SelectInterfaceScene(1);
    const std::string& wheel = profile->files[ITEM_FILE_WHEEL];
    if (!wheel.empty()) {
        for (int i = 0; i < WHEELS; ++i) {
            tagModelDesc desc;
            desc.file = wheel.c_str();
            // Each wheel is loaded under its own handle, since each gets its own orientation and
            // position in Draw.
            wheelHandles[i] = g_pRender->LoadModel(&desc);
            wheels[i] = wheelHandles[i] >= 0 ? g_pRender->GetModelInstance(wheelHandles[i]) : nullptr;
            if (wheels[i]) wheels[i]->SetFlag64(1);
        }
    }
    const std::string& string = profile->files[ITEM_FILE_STRING];
    if (!string.empty() && instance) {
        const int node = FindNode(instance, "@lineB01", "line_top");
        if (node >= 0) {
            stringIndex = instance->AttachChild(string.c_str(), node, 0);
            stringChild = stringIndex >= 0 ? instance->GetChild(stringIndex) : nullptr;
            if (stringChild) stringChild->SetFlag9(1);
        }
    }
    const std::string& stick = profile->files[ITEM_FILE_WEAPON_STICK];
    if (!stick.empty() && instance) {
        const int node = FindNode(instance, "@stick", nullptr);
        if (node >= 0) {
            stickIndex = instance->AttachChild(stick.c_str(), node, STICK_ATTACH_FLAGS);
            stickChild = stickIndex >= 0 ? instance->GetChild(stickIndex) : nullptr;
        }
    }
    SelectInterfaceScene(0);
    // Puts the wheels and the string's end in place at once instead of waiting for the next frame,
    // unless the container only draws.
    Draw();
    return 1;
}

void CItemModelView::Draw() {
    CModelView::Draw();
    if (container->IsDrawOnly() || !g_pRender) return;
    for (int i = 0; i < WHEELS; ++i)
        wheels[i] = wheelHandles[i] >= 0 ? g_pRender->GetModelInstance(wheelHandles[i]) : nullptr;
    if (!instance) {
        // The model went (its scene destroyed): its children went with it.
        stringIndex = stickIndex = -1;
        stringChild = stickChild = nullptr;
        return;
    }
    stringChild = stringIndex >= 0 ? instance->GetChild(stringIndex) : nullptr;
    stickChild = stickIndex >= 0 ? instance->GetChild(stickIndex) : nullptr;
    for (int i = 0; i < WHEELS; ++i) {
        if (!wheels[i]) continue;
        tagNodeRecord node;
        if (!instance->GetNodePosition(WHEEL_NODES[i], &node, nullptr)) {
            // A wheel with no node to sit on is not shown (it would stand at the camera).
            wheels[i]->SetAlpha(0.0f);
            continue;
        }
        float frame[9], turn[9], m[9];
        CreateUVNFromDirUp(node.dir, node.up, frame);
        // Left and right wheels face opposite ways: entries 0 and 2 turn by 270 degrees, 1 and 3
        // by 90.
        DegreesToUVN(0.0f, WHEEL_MIRRORED[i] ? 270.0f : 90.0f, 0.0f, turn);
        // The wheel turned sideways first, then carried by its node.
        MatrixMul(turn, frame, m);
        // The nine entries carry the size as well as the direction, so a scale of 0.5 halves the
        // wheel to match the body.
        for (float& v : m) v *= scale;
        wheels[i]->SetOrientation(m);
        wheels[i]->SetPosition(node.pos);
        wheels[i]->SetAlpha(1.0f);
    }
    if (stringChild && item && !item->files[ITEM_FILE_STRING].empty()) {
        tagNodeRecord bottom;
        if (FindNode(instance, "@lineB03", "line_bottom", &bottom) >= 0) stringChild->SetEndPoint(bottom.pos);
    }
}
