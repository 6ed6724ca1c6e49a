/*
 * Answers the world's scene calls with fixed values and keeps nothing but the backend and
 * configuration pointers given to the constructor. Setters discard their arguments, so a getter
 * returns the same answer whatever was set before. Failed ids are -1 and absent objects are null,
 * which callers have to check before use.
 */
#include "engine/OrvelWorld.h"

// Scene half of the world. Placeholder answers until the scene system lands: every
// load fails as a missing file does.

COrvelWorld::COrvelWorld(CBackend* backend, COrvelConfig* config) : backend(backend), config(config) {}
COrvelWorld::~COrvelWorld() = default;

void COrvelWorld::UpdateScene(int) {}
int COrvelWorld::CreateScene(int) { return -1; }
void COrvelWorld::DestroyScene(int) {}
int COrvelWorld::SetActiveScene(int) { return 0; }
int COrvelWorld::GetActiveScene() { return 0; }
void COrvelWorld::SetViewport(int, int, int, int) {}
// The float output is left unwritten, so only the -1 tells the caller anything.
int COrvelWorld::LoadResource(const char*, float*) { return -1; }
int COrvelWorld::GetResourceByName(const char*, float) { return -1; }
COrvelResource* COrvelWorld::GetResourceObject(int) { return nullptr; }
void COrvelWorld::ReleaseResource(int) {}
void COrvelWorld::ReleaseResourceByName(const char*) {}
void COrvelWorld::FlushResources() {}
int COrvelWorld::GetTextureId(int) { return -1; }
int COrvelWorld::GetSoundId(int) { return -1; }
int COrvelWorld::GetSoundIdByName(const char*) { return -1; }
int COrvelWorld::LoadModel(const tagModelDesc*) { return -1; }
COrvelModelInstance* COrvelWorld::GetModelInstance(int) { return nullptr; }
void COrvelWorld::ReleaseModel(int) {}
// A null first instance ends a walk over the models before it starts.
COrvelModelInstance* COrvelWorld::GetFirstModelInstance() { return nullptr; }
COrvelModelInstance* COrvelWorld::GetNextModelInstance() { return nullptr; }
void COrvelWorld::GetCameraPosition(float out[3]) { out[0] = out[1] = out[2] = 0; }
void COrvelWorld::SetCameraPosition(const float*) {}
// Indexes 0, 4 and 8 are the diagonal of the 3 by 3 matrix, so this is the identity: a camera
// looking along +z with +y up.
void COrvelWorld::GetCameraOrientation(float out[9]) { for (int i = 0; i < 9; ++i) out[i] = (i % 4 == 0) ? 1.0f : 0.0f; }
void COrvelWorld::SetCameraOrientation(const float*) {}
void COrvelWorld::SetCameraFov(float) {}
// Either pointer may be null when the caller wants just one plane.
void COrvelWorld::GetClipPlanes(float* n, float* f) { if (n) *n = 1.0f; if (f) *f = 1280.0f; }
void COrvelWorld::SetClipPlanes(float, float) {}
// Returns 0 without writing the screen coordinates, so they must not be read after it.
int COrvelWorld::ProjectToScreen(const float*, float*, float*) { return 0; }
int COrvelWorld::IsSphereVisible(const float*, float) { return 0; }
COrvelRaycaster* COrvelWorld::GetRaycaster() { return nullptr; }
CCollisionQueryResult* COrvelWorld::QueryCollisionBox(const float*, const float*, int, int) { return nullptr; }
void COrvelWorld::QueryInstancesInSphere(const float*, float) {}
// Agrees with the sphere query, which stores nothing: a loop up to this count never asks for an
// instance.
int COrvelWorld::GetQueryCount() { return 0; }
COrvelModelInstance* COrvelWorld::GetQueryInstance(int) { return nullptr; }
// The table pointer is cleared as well, so the caller holds null and a count of 0 rather than an
// unset pointer.
int COrvelWorld::EnumerateLevels(const char*, CLevelInfo** table) { if (table) *table = nullptr; return 0; }
void COrvelWorld::FreeLevels(CLevelInfo*, int) {}
