#pragma once
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>
#include "engine/CollisionQueryResult.h"
#include "engine/EngineTypes.h"

class CBackend;
class CLog;
class COrvelWorld;
class COrvelResource;
class COrvelModelInstance;
class COrvelRaycaster;
class COrvelTerrain;
class CCollisionArea;
class CCollisionQueryResult;
class CScene;
struct tagPlaybackSettings;
struct tagPosedTriangles;

// The scene half of the engine: loaded files, scenes, placed instances and the queries on
// them. COrvelWorld forwards to it; the renderer reads scenes and instances from it.
class CSceneSystem {
public:
    CSceneSystem(COrvelWorld* world, CBackend* backend);
    ~CSceneSystem();
    CSceneSystem(const CSceneSystem&) = delete;
    CSceneSystem& operator=(const CSceneSystem&) = delete;

    // Log of the scene code: the one set here, else the game's global log (may be null).
    static void SetLog(CLog* log);
    static CLog* Log();
    // Rays skip a level's scattered objects by their bounding spheres, rays and sphere queries
    // look only at the instances the scene's grid finds near them, and rays, sphere and box
    // queries keep the instances at hand (on by default); off walks every object the plain
    // way, which tests compare against.
    static void SetRayShortcuts(bool on);

    // Resources.
    int LoadResource(const char* fileName, float* progress);
    int FindResource(const char* fileName) const;
    COrvelResource* GetResource(int handle) const;
    void ReleaseResource(int handle);
    void ReleaseResourceByName(const char* fileName);
    void FlushResources();
    int GetTextureId(int handle) const;
    int GetSoundId(int handle) const;
    int GetSoundIdByName(const char* fileName) const;

    // Scenes.
    int CreateScene(int flag);
    void DestroyScene(int id);
    int SetActiveScene(int id);
    int GetActiveScene() const { return activeScene; }
    CScene* GetScene(int id) const;     // null when unknown
    CScene* GetActive() const { return GetScene(activeScene); }
    std::vector<int> GetSceneIds() const;

    // Instances.
    int LoadModel(const tagModelDesc* desc);
    COrvelModelInstance* GetInstance(int handle) const;   // null once released or finished
    COrvelModelInstance* GetInstanceAny(int handle) const; // also finished ones not yet freed
    void ReleaseModel(int handle);
    COrvelModelInstance* FirstInstance();
    COrvelModelInstance* NextInstance();
    // A child of parent made from a file; null on failure (logged).
    COrvelModelInstance* MakeChild(COrvelModelInstance* parent, const char* file, int node, int flags);
    void DestroyInstance(COrvelModelInstance* instance);   // detached from everything, freed when safe

    void UpdateScene(int scene);
    unsigned int GetPoseEpoch() const { return poseEpoch; }
    double Now() const;

    // Queries.
    COrvelRaycaster* GetRaycaster() const { return raycaster; }
    int Raycast(COrvelRaycaster* rc, const float origin[3], const float direction[3], float maxDistance);
    CCollisionQueryResult* QueryCollisionBox(const float boxMin[3], const float boxMax[3], int queryModel, int queryFlag);
    // The triangles of a box (as QueryCollisionBox finds them) kept in area, for the queries of
    // smaller boxes inside it (CCollisionArea::Cut); false, the area left invalid, when the
    // area cannot answer them (the shortcuts off, more than one level asked, a bad box).
    bool GatherCollisionArea(const float boxMin[3], const float boxMax[3], int queryModel, CCollisionArea* area);
    void QueryInstancesInSphere(const float centre[3], float radius);
    int GetQueryCount() const { return static_cast<int>(queryResults.size()); }
    COrvelModelInstance* GetQueryInstance(int index) const;

    // Level tables handed out by EnumerateLevels, with their sizes.
    void RememberLevelTable(CLevelInfo* table, int count) { levelTables.emplace_back(table, count); }
    int ForgetLevelTable(CLevelInfo* table);   // its size, or -1 when not one of ours

    COrvelWorld* GetWorld() const { return world; }
    CBackend* GetBackend() const { return backend; }

private:
    COrvelResource* NewResource(const std::string& name, int type);
    int LoadInto(COrvelResource* res, float* progress);
    void FreeResource(COrvelResource* res);
    void DropUser(COrvelResource* res);
    void AddUser(COrvelResource* res);
    COrvelModelInstance* MakeInstance(const char* file, int sceneId, COrvelModelInstance* parent);
    void FreePending();
    void UpdateInstance(COrvelModelInstance* inst, float dt, double now);
    int LoadData(COrvelResource* res, const std::vector<unsigned char>& bytes, float* progress, std::string& error);
    int SetUpInstance(COrvelModelInstance* inst);
    void StartSound(COrvelModelInstance* inst);
    void SoundSettings(COrvelModelInstance* inst, tagPlaybackSettings& settings);
    void UpdateSound(COrvelModelInstance* inst);
    void StopSound(COrvelModelInstance* inst);
    struct tagRayHit;
    void TraceTree(COrvelModelInstance* inst, int top, const float o[3], const float d[3], tagRayHit& best);
    void TraceModel(COrvelModelInstance* inst, int top, const float o[3], const float d[3], tagRayHit& best);
    void TraceLevel(COrvelModelInstance* inst, int top, const float o[3], const float d[3], tagRayHit& best);
    static bool SphereMisses(COrvelModelInstance* obj, const float o[3], const float d[3], float maxT);
    void RefreshObjectInstances(COrvelTerrain* terrain);   // the level objects' pointers, made again after a free
    // The grid of the instance's scene told what the instance is and where it stands now; a
    // top-level instance whose placement or children changed is told before the next query.
    // scene: the instance's, when the caller has it; heldOnly: only when the grid holds it.
    void IndexInstance(COrvelModelInstance* inst, CScene* scene = nullptr, bool heldOnly = false);
    void MarkMoved(COrvelModelInstance* inst);
    // A top-level model with its model data, already in its scene's grid, entered again now;
    // anything else only marked moved.
    void PlaceNow(COrvelModelInstance* inst);
    void FlushMoved(CScene* s);
    void CollectModelTriangles(COrvelModelInstance* inst, const float mn[3], const float mx[3], CCollisionQueryResult* out, size_t limit);
    // The same triangles from the instance's kept world-space triangles, made again when its
    // pose or placement changed. frame: its parent's world transform when it follows that
    // frame, else null.
    void CollectPosedTriangles(COrvelModelInstance* inst, const float* frameM, const float* frameT, const float mn[3],
                               const float mx[3], CCollisionQueryResult* out, size_t limit);
    // Its kept triangles made current, with the centre and radius its sphere is tested by; null
    // when the query passes the instance over or the sphere misses the box.
    tagPosedTriangles* PosedTriangles(COrvelModelInstance* inst, const float* frameM, const float* frameT, const float mn[3],
                                      const float mx[3], float centre[3], float* radius);
    // GetWorldTransform of a top-level instance, kept until its place, turn or scale changes.
    static void KeptWorldTransform(COrvelModelInstance* inst, float m[9], float t[3]);
    void RefreshModelChildren(COrvelModelInstance* level);
    // What a gather of this box reads of the scene, walked as the gather walks it, is what the
    // area's records hold (false also when it cannot be read).
    bool AreaUnchanged(const float mn[3], const float mx[3], int queryModel, const CCollisionArea* area);
    COrvelModelInstance* GatherLevel(int queryModel, int* handle);
    static CCollisionArea::tagRead ReadOf(COrvelModelInstance* obj, bool skip, const COrvelModelInstance* level);

    COrvelWorld* world;
    CBackend* backend;
    std::unordered_map<int, COrvelResource*> resources;
    std::unordered_map<std::string, int> resourceByName;   // folded name -> handle
    int nextResource = 0;

    std::unordered_map<int, CScene*> scenes;
    int nextScene = 1;
    int activeScene = 0;

    std::unordered_map<int, COrvelModelInstance*> instances;
    int nextInstance = 0;
    std::vector<COrvelModelInstance*> pending;   // released, freed when no update runs
    int updating = 0;
    int freeing = 0;
    unsigned int poseEpoch = 1;

    COrvelRaycaster* raycaster = nullptr;
    std::vector<int> queryResults;
    std::vector<std::pair<int, COrvelModelInstance*>> candidates;   // a query's instances from the grid
    std::vector<std::pair<CLevelInfo*, int>> levelTables;
    std::vector<unsigned int> bucketStamp;
    unsigned int traceStamp = 0;
    unsigned int terrainObjectsFreed = 0;   // counts frees of level objects: the terrains' pointer tables follow it
    unsigned int childChanges = 0;          // children made or destroyed anywhere: the levels' model lists follow it

public:
    static void FreePosed(tagPosedTriangles* posed);   // an instance's kept triangles, at its end
private:

    friend class COrvelModelInstance;
};
