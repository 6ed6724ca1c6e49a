#pragma once

class CSceneSystem;
class COrvelModelInstance;

// The one shared ray query (COrvelWorld::GetRaycaster). Traces the active scene's models,
// their children and the level's terrain, and keeps the nearest hit. Settings stay until
// changed; the results stay readable until the next trace. Mode, flag and option are kept
// for the callers' sake; every trace tests the same geometry.
class COrvelRaycaster {
public:
    // A new set-up starts with SetMode: it clears the exclusions and the target.
    void SetMode(int mode) { this->mode = mode; ClearExclusions(); target = -1; }
    void SetFlag(int flag) { this->flag = flag; }
    void SetOption(int option) { this->option = option; }
    void Exclude(int model, int model2 = -1);   // the next traces pass through these (and their children)
    void ClearExclusions();
    void SetTarget(int model);                  // trace only this model and what it owns; -1 all

    int Trace(const float origin[3], const float direction[3], float maxDistance);   // nonzero on a hit
    int TraceSegment(const float from[3], const float to[3]);

    int GetHitObjectId() const { return hitObject; }        // handle of the top-level model hit
    COrvelModelInstance* GetHitInstance() const;             // the instance hit (may be a child)
    int GetHitNode() const { return hitNode; }               // bone of the part hit, -1 for none
    const float* GetHitPosition() const { return hitPos; }
    const float* GetHitNormal() const { return hitNormal; }
    float GetHitDistance() const { return hitDistance; }
    const float* GetRayDirection() const { return rayDir; }
    int GetHitPart() const { return hitPart; }               // part index in the model, -1 terrain

    int GetMode() const { return mode; }
    int GetFlag() const { return flag; }
    int GetOption() const { return option; }

private:
    friend class CSceneSystem;
    CSceneSystem* system = nullptr;
    int mode = 1, flag = 0, option = 0;
    int excluded[2] = {-1, -1};
    int target = -1;

    int hit = 0;
    int hitObject = -1;
    int hitInstance = -1;
    int hitNode = -1;
    int hitPart = -1;
    float hitPos[3] = {0, 0, 0};
    float hitNormal[3] = {0, 1, 0};
    float hitDistance = 0.0f;
    float rayDir[3] = {0, 0, 1};
};
