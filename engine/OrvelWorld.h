#pragma once
#include <atomic>
#include <memory>
#include "engine/EngineTypes.h"

class COrvelConfig;
class COrvelResource;
class COrvelModelInstance;
class COrvelRaycaster;
class COrvelNetClient;
class COrvelNetServer;
class CCollisionArea;
class CCollisionQueryResult;
struct CServerRecord;
class CBackend;
class CSceneSystem;
class CNetSystem;

// The engine world: frames, scenes, resources, models, camera, queries, levels, network.
// Handles and ids are ints: 0 or more valid, negative failure. Object getters answer null.
// Models, camera and viewport calls address the active scene; model handles are unique
// across scenes, so ReleaseModel works whatever scene is active.
class COrvelWorld {
public:
    COrvelWorld(CBackend* backend, COrvelConfig* config);
    ~COrvelWorld();
    // It owns its scene state through a raw pointer: one world per engine, never copied.
    COrvelWorld(const COrvelWorld&) = delete;
    COrvelWorld& operator=(const COrvelWorld&) = delete;

    // Frame. BeginFrame/EndFrame answer 0 when the program must end (window closed).
    int BeginFrame();
    int EndFrame();
    int BeginScene(int flag);   // nonzero when drawing may follow
    void EndScene();
    void PresentFrame();
    // From the main thread: another thread starts drawing (1), or has stopped (0). While it
    // draws, the main thread hands the drawing context back after each of its draws.
    void ShareDrawing(int on);
    void UpdateInput();
    void UpdateSound();
    void UpdateScene(int scene);   // -1: every scene
    void RenderScene(int scene);   // 0: the level scene
    int SaveScreenshot(const char* fileName);   // JPEG; 0 when the folder is missing
    float GetFrameRate();
    int CloseDisplay();            // rendering stops for good (server console mode)
    int GetFrameNumber() const { return frameNumber; }

    // Scenes. Scene 0 is the level scene and always exists.
    int CreateScene(int flag);
    void DestroyScene(int scene);
    int SetActiveScene(int scene);
    int GetActiveScene();
    void SetViewport(int left, int top, int right, int bottom);

    // Resources. progress (the level file) is advanced from 0 to 1 while loading.
    int LoadResource(const char* fileName, float* progress = nullptr);
    int GetResourceByName(const char* fileName, float unused = 1.0f);   // finds, never loads
    COrvelResource* GetResourceObject(int handle);
    void ReleaseResource(int handle);
    void ReleaseResourceByName(const char* fileName);
    void FlushResources();
    int GetTextureId(int handle);        // also the font id of a font resource
    int GetSoundId(int handle);
    int GetSoundIdByName(const char* fileName);

    // Models placed in the active scene.
    int LoadModel(const tagModelDesc* desc);
    COrvelModelInstance* GetModelInstance(int handle);   // null once released or finished
    void ReleaseModel(int handle);                        // harmless on a vanished handle
    COrvelModelInstance* GetFirstModelInstance();
    COrvelModelInstance* GetNextModelInstance();

    // Camera of the active scene.
    void GetCameraPosition(float out[3]);
    void SetCameraPosition(const float pos[3]);
    void GetCameraOrientation(float out[9]);
    void SetCameraOrientation(const float m[9]);
    void SetCameraFov(float degrees);
    void GetClipPlanes(float* nearPlane, float* farPlane);
    void SetClipPlanes(float nearPlane, float farPlane);
    int ProjectToScreen(const float point[3], float* x, float* y);   // 0 behind the camera
    int IsSphereVisible(const float centre[3], float radius);

    // Queries.
    COrvelRaycaster* GetRaycaster();
    CCollisionQueryResult* QueryCollisionBox(const float boxMin[3], const float boxMax[3], int queryModel, int queryFlag);
    bool GatherCollisionArea(const float boxMin[3], const float boxMax[3], int queryModel, CCollisionArea* area);
    void QueryInstancesInSphere(const float centre[3], float radius);
    int GetQueryCount();
    COrvelModelInstance* GetQueryInstance(int index);

    // Levels below a folder ("Data\Levels").
    int EnumerateLevels(const char* folder, CLevelInfo** table);
    void FreeLevels(CLevelInfo* table, int count);

    COrvelConfig* GetConfig() { return config; }

    // Network.
    COrvelNetClient* GetNetClient();
    COrvelNetServer* GetNetServer();
    void StartServerSearch(const unsigned char query[256]);
    CServerRecord* GetServerSearchResult();
    void FreeServerSearchResult(CServerRecord* record);
    void StopServerSearch();

    CBackend* GetBackend() { return backend; }
    CSceneSystem* GetSceneSystem() { return scenes; }

private:
    CBackend* backend;
    COrvelConfig* config;
    CSceneSystem* scenes = nullptr;
    std::shared_ptr<CNetSystem> net;   // made on first use; freed with the world
    int frameNumber = 0;
    // Progress threads begin and end scenes while the main thread loads.
    std::atomic<int> displayClosed{0};
    std::atomic<int> sceneOpen{0};
    float frameRate = 0.0f;
    double lastFrameTime = 0.0;
};
