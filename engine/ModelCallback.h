#pragma once

class COrvelModelInstance;

// The engine's callback interface, implemented by the game. An instance given a callback
// (COrvelModelInstance::SetCallback) owns it: the engine sets owner, calls update with the
// frame time on every UpdateScene of the instance's scene, and deletes the callback when
// the instance is released or detached.
class CModelCallback {
public:
    virtual ~CModelCallback() = default;
    virtual int update(float frameTime) { (void)frameTime; return 0; }

    COrvelModelInstance* owner = nullptr;
};
