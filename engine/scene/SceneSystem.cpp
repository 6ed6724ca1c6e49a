/*
 * Owns the scenes, the models and sounds placed in them, and the resources they draw on, and steps
 * them all through time. Files become resources counted by explicit loads and by instances using
 * them, and a resource is freed once both counts reach zero. Scenes refer to instances by handle,
 * so code that runs callbacks can look a handle up again and find it gone. Destroying an instance
 * unlinks it at once, but its memory goes in FreePending, which waits until no update is running.
 * UpdateScene drives lifetimes, sounds, animation and callbacks.
 */
#include "engine/scene/SceneSystem.h"
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include "engine/Strings.h"
#include "engine/Systems.h"
#include "engine/backend/Backend.h"
#include "engine/Disk.h"
#include "engine/Log.h"
#include "engine/ModelCallback.h"
#include "engine/OrvelAnimator.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelRaycaster.h"
#include "engine/OrvelResource.h"
#include "engine/OrvelSkeleton.h"
#include "engine/OrvelTerrain.h"
#include "engine/Sndfx.h"
#include "engine/SoundTable.h"
#include "engine/core/TextureTable.h"
#include "engine/Time.h"
#include "engine/scene/PictureReader.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneMath.h"
#include "engine/scene/WaveReader.h"

namespace {
CLog* g_sceneLog = nullptr;

// Makes the key under which resources are found, so that spellings of one path meet in a single
// entry. "./Models/Tree.J3D" becomes ".\models\tree.j3d" in the loop and then "models\tree.j3d".
// The size check keeps a bare ".\" from being reduced to nothing.
std::string FoldName(const char* name) {
    std::string s;
    for (const char* p = name; *p; ++p) {
        char c = *p == '/' ? '\\' : *p;
        s.push_back(AsciiLower(c));
    }
    while (s.size() > 2 && s[0] == '.' && s[1] == '\\') s.erase(0, 2);
    return s;
}

// Gives the lower-case text after the last dot, or an empty string. A dot that belongs to a
// directory does not count: "maps.old\readme" has no extension.
std::string Extension(const char* name) {
    const char* dot = std::strrchr(name, '.');
    const char* slash = std::max(std::strrchr(name, '\\'), std::strrchr(name, '/'));
    if (!dot || (slash && dot < slash)) return "";
    return LowerCopy(dot + 1);
}

// Goes by the extension alone; the contents are first looked at in LoadInto. RES_NONE makes
// LoadResource refuse the file before the disk is touched.
int TypeOf(const char* name) {
    const std::string e = Extension(name);
    if (e == "tga" || e == "pcx" || e == "png" || e == "jpg" || e == "jpeg" || e == "bmp") return RES_PICTURE;
    if (e == "wav") return RES_SOUND;
    if (e == "j3d") return RES_MODEL;
    if (e == "skl") return RES_ANIMATION;
    if (e == "lay") return RES_LAYER;
    if (e == "par") return RES_PARTICLES;
    if (e == "rfx") return RES_RENDERFX;
    if (e == "fog") return RES_FOG;
    if (e == "ter") return RES_LEVEL;
    return RES_NONE;
}

// Turns a 0..1 volume and a distance into a level from -10000 (silent) to 0 (full). Beyond the
// reference the volume falls with the inverse of distance, then its fourth root is scaled. Volume
// 1 at distance 120 gives v = 0.5, a root of about 0.841 and a level of -1591.
int Attenuation(float volume, float distance) {
    float v = volume < 0 ? 0 : (volume > 1 ? 1 : volume);
    const float reference = 60.0f;   // 6 m: full volume within
    if (distance > reference) v *= reference / distance;
    // The root is still 0.1 at this threshold, which would give -9000, so the level drops from
    // there straight to silence.
    if (v <= 0.0001f) return -10000;
    int a = static_cast<int>(std::lround(10000.0 * std::sqrt(std::sqrt(static_cast<double>(v))) - 10000.0));
    return a < -10000 ? -10000 : (a > 0 ? 0 : a);
}
}  // namespace

void CSceneSystem::SetLog(CLog* log) { g_sceneLog = log; }
// The log is shared by all scene systems, with the engine's own as the fallback. Both may be null,
// so callers test the result before logging.
CLog* CSceneSystem::Log() { return g_sceneLog ? g_sceneLog : g_pLog; }

// The level scene takes id 0 here. LoadModel needs an existing active scene, and DestroyScene
// falls back to this one.
CSceneSystem::CSceneSystem(COrvelWorld* world, CBackend* backend) : world(world), backend(backend) {
    auto* level = new CScene;
    level->id = 0;
    scenes[0] = level;
    raycaster = new COrvelRaycaster;
    raycaster->system = this;
}

// Instances must go before resources and scenes, because freeing an instance drops its use of a
// resource and unlinking it looks up its scene. Several passes are made since a callback's
// destruction may leave new instances behind.
CSceneSystem::~CSceneSystem() {
    // Instances first: their callbacks may still call back into the scene while they go.
    for (int pass = 0; pass < 4 && !instances.empty(); ++pass) {
        // Handles are collected first because ReleaseModel changes the map being walked. Only
        // parentless instances are listed, since children go with their parents, and a handle that
        // vanishes meanwhile is simply not found.
        std::vector<int> handles;
        for (const auto& kv : instances)
            if (!kv.second->parent) handles.push_back(kv.first);
        std::sort(handles.begin(), handles.end());
        for (int h : handles) ReleaseModel(h);
        FreePending();
    }
    FreePending();
    // The counts no longer matter here. Each resource is deleted directly, without following its
    // dependencies, because every one of them is in this same map.
    for (auto& kv : resources) {
        COrvelResource* r = kv.second;
        if (r->textureId >= 0) CTextureTable::Get().Remove(r->textureId);
        if (r->soundId >= 0) CSoundTable::Get().Remove(r->soundId);
        delete r;
    }
    resources.clear();
    for (auto& kv : scenes) delete kv.second;
    delete raycaster;
}

double CSceneSystem::Now() const { return GetTimeDouble(); }

// Removes the first entry for the table and returns the number stored with it, or -1 if the table
// is not listed.
int CSceneSystem::ForgetLevelTable(CLevelInfo* table) {
    for (size_t i = 0; i < levelTables.size(); ++i) {
        if (levelTables[i].first != table) continue;
        const int n = levelTables[i].second;
        levelTables.erase(levelTables.begin() + i);
        return n;
    }
    return -1;
}

// ---------------------------------------------------------------- resources

COrvelResource* CSceneSystem::NewResource(const std::string& name, int type) {
    // The resource gets a handle but is in neither map yet. LoadResource enters it only after its
    // contents have loaded, so a failed load cannot be found by name or handle.
    auto* r = new COrvelResource;
    r->type = type;
    r->name = name;
    r->handle = nextResource++;
    return r;
}

int CSceneSystem::FindResource(const char* fileName) const {
    if (!fileName || !*fileName) return -1;
    auto it = resourceByName.find(FoldName(fileName));
    return it == resourceByName.end() ? -1 : it->second;
}

COrvelResource* CSceneSystem::GetResource(int handle) const {
    auto it = resources.find(handle);
    return it == resources.end() ? nullptr : it->second;
}

// Each successful call adds one load that a ReleaseResource must balance. Asking twice for one
// file, even with other case or slashes, returns the same handle and needs two releases. Returns
// -1 for an empty name, an unknown type or a failed read.
int CSceneSystem::LoadResource(const char* fileName, float* progress) {
    if (!fileName || !*fileName) return -1;
    const int existing = FindResource(fileName);
    if (existing >= 0) {
        COrvelResource* r = GetResource(existing);
        ++r->loads;
        if (progress) *progress = 1.0f;
        return existing;
    }
    const int type = TypeOf(fileName);
    if (type == RES_NONE) {
        if (CLog* log = Log()) log->Error("Cannot load \"%s\": not a file type the engine knows.", fileName);
        return -1;
    }
    COrvelResource* r = NewResource(fileName, type);
    if (progress) *progress = 0.0f;
    if (!LoadInto(r, progress)) {
        delete r;
        --nextResource;
        return -1;
    }
    if (progress) *progress = 1.0f;
    r->loads = 1;
    resources[r->handle] = r;
    resourceByName[FoldName(fileName)] = r->handle;
    return r->handle;
}

namespace {
// The texture table's decoder for pictures loaded as resources.
bool DecodePicture(const std::string& name, const std::vector<unsigned char>& file, int width, int height,
                   std::vector<unsigned char>& rgba) {
    // The table already holds the size from the header, so a full decode that yields another size
    // is refused. On failure rgba is left empty instead of holding partial pixels.
    int w = 0, h = 0;
    std::string error;
    if (CPictureReader::Read(file.data(), file.size(), Extension(name.c_str()).c_str(), &w, &h, rgba, error) &&
        w == width && h == height)
        return true;
    if (error.empty()) error = "its size differs from its header's";
    if (CLog* log = CSceneSystem::Log()) log->Error("Cannot decode \"%s\": %s.", name.c_str(), error.c_str());
    rgba.clear();
    return false;
}

// The decoder for pictures of which only the header was read: the file is read whole now.
bool DecodePictureFile(const std::string& name, const std::vector<unsigned char>&, int width, int height,
                       std::vector<unsigned char>& rgba) {
    std::vector<unsigned char> file;
    if (!CDisk::ReadWholeFile(name.c_str(), file)) {
        if (CLog* log = CSceneSystem::Log()) log->Error("Cannot decode \"%s\": it can no longer be read.", name.c_str());
        rgba.clear();
        return false;
    }
    return DecodePicture(name, file, width, height, rgba);
}
}  // namespace

// Fills the resource from its file and returns 1, or 0 on failure. It enters nothing in the
// resource maps. A file that cannot be read is logged only at debug level, while bad contents are
// an error.
int CSceneSystem::LoadInto(COrvelResource* r, float* progress) {
    CLog* log = Log();
    std::string error;
    if (r->type == RES_SOUND) {
        // Read whole into the buffer that then holds the samples.
        tagFileBytes file;
        if (!CDisk::ReadWholeFile(r->name.c_str(), file)) {
            if (log) log->Debug("File \"%s\" not found.", r->name.c_str());
            return 0;
        }
        tagSoundData s;
        if (CWaveReader::Read(std::move(file), s, error)) {
            s.name = r->name;
            // Sounds reuse the picture size fields: width holds the frequency and height the
            // length in thousandths, so a length of 1.5 gives 1500. Both must be taken before the
            // data is moved into the sound table.
            r->width = static_cast<int>(s.frequency);
            r->height = static_cast<int>(std::lround(s.GetLength() * 1000.0f));
            r->soundId = CSoundTable::Get().Add(std::move(s));
            return 1;
        }
        if (log) log->Error("Cannot load \"%s\": %s.", r->name.c_str(), error.c_str());
        return 0;
    }
    std::vector<unsigned char> bytes;
    // Without a backend that draws, a picture's pixels are seldom wanted: only the header is
    // read (when its type allows) and the rest of the file only if they are asked for.
    const std::string extension = r->type == RES_PICTURE ? Extension(r->name.c_str()) : std::string();
    const bool draws = backend && std::strcmp(backend->GetName(), "null") != 0;
    // Zero means that the whole file is read. That happens for everything but pictures, for
    // pictures when the backend draws, and for picture types that have no fixed header size to
    // offer.
    const size_t headerBytes = r->type == RES_PICTURE && !draws ? CPictureReader::HeaderBytes(extension.c_str()) : 0;
    size_t fileSize = 0;
    const int read = headerBytes ? CDisk::ReadFileStart(r->name.c_str(), headerBytes, bytes, &fileSize)
                                 : CDisk::ReadWholeFile(r->name.c_str(), bytes);
    if (!read) {
        if (log) log->Debug("File \"%s\" not found.", r->name.c_str());
        return 0;
    }
    // The whole-file read reports no size of its own, so it is taken from the buffer.
    if (!headerBytes) fileSize = bytes.size();
    switch (r->type) {
    case RES_PICTURE: {
        // Only the header now: the pixels are decoded when something first asks for them
        // (a backend that draws), never in runs that only need the size.
        int w = 0, h = 0;
        if (!CPictureReader::ReadHeader(bytes.data(), fileSize, extension.c_str(), &w, &h, error)) break;
        r->width = w;
        r->height = h;
        // With only the header read, the table gets no bytes and a decoder that goes back to the
        // disk by name. Otherwise the file's bytes move into the table and are decoded from there,
        // so they must not be used after this call.
        r->textureId = headerBytes ? CTextureTable::Get().AddFile(r->name, w, h, {}, DecodePictureFile)
                                   : CTextureTable::Get().AddFile(r->name, w, h, std::move(bytes), DecodePicture);
        return 1;
    }
    default:
        if (LoadData(r, bytes, progress, error)) return 1;
        // The readers of the engine's own formats log their reasons themselves.
        if (error.empty()) return 0;
        break;
    }
    if (log) log->Error("Cannot load \"%s\": %s.", r->name.c_str(), error.c_str());
    return 0;
}

// Takes the resource out of both maps before deleting it, so that nothing reached through the
// releases below can find it. Callers must have seen both counts at zero.
void CSceneSystem::FreeResource(COrvelResource* r) {
    resources.erase(r->handle);
    auto it = resourceByName.find(FoldName(r->name.c_str()));
    // The name is dropped only if it still leads to this handle, which protects an entry that
    // belongs to another resource.
    if (it != resourceByName.end() && it->second == r->handle) resourceByName.erase(it);
    if (r->textureId >= 0) CTextureTable::Get().Remove(r->textureId);
    if (r->soundId >= 0) CSoundTable::Get().Remove(r->soundId);
    // Each dependency is held by one load. The list is moved out first because the resource is
    // gone by the time they are released, and a release may free further resources in the same
    // way.
    std::vector<int> deps;
    deps.swap(r->depends);
    delete r;
    for (int d : deps) ReleaseResource(d);
}

void CSceneSystem::AddUser(COrvelResource* r) { ++r->users; }

// Counterpart of AddUser. Loads and users are separate counts, so a file that was loaded
// explicitly stays after its last instance goes, and a released file stays while an instance still
// uses it.
void CSceneSystem::DropUser(COrvelResource* r) {
    if (!r) return;
    if (r->users > 0) --r->users;
    if (r->users == 0 && r->loads == 0) FreeResource(r);
}

void CSceneSystem::ReleaseResource(int handle) {
    COrvelResource* r = GetResource(handle);
    if (!r) return;
    if (r->loads > 0) --r->loads;
    if (r->loads == 0 && r->users == 0) FreeResource(r);
}

// An unknown name yields handle -1, which ReleaseResource ignores.
void CSceneSystem::ReleaseResourceByName(const char* fileName) { ReleaseResource(FindResource(fileName)); }

void CSceneSystem::FlushResources() {
    // Resources go as soon as their last load and user are released; nothing waits here.
}

int CSceneSystem::GetTextureId(int handle) const {
    COrvelResource* r = GetResource(handle);
    return r ? r->textureId : -1;
}

int CSceneSystem::GetSoundId(int handle) const {
    COrvelResource* r = GetResource(handle);
    return r ? r->soundId : -1;
}

int CSceneSystem::GetSoundIdByName(const char* fileName) const { return GetSoundId(FindResource(fileName)); }

// ---------------------------------------------------------------- scenes

int CSceneSystem::CreateScene(int flag) {
    auto* s = new CScene;
    s->id = nextScene++;
    s->flag = flag;
    scenes[s->id] = s;
    return s->id;
}

// Releases the scene's instances while the scene can still be looked up, since DestroyInstance
// unlinks each one from it.
void CSceneSystem::DestroyScene(int id) {
    if (id == 0) return;   // the level scene always exists
    CScene* s = GetScene(id);
    if (!s) return;
    // A copy, because each release erases its handle from the scene's own list.
    std::vector<int> handles = s->instances;
    for (int h : handles) ReleaseModel(h);
    scenes.erase(id);
    delete s;
    if (activeScene == id) activeScene = 0;
}

int CSceneSystem::SetActiveScene(int id) {
    if (!GetScene(id)) return 0;
    activeScene = id;
    return 1;
}

CScene* CSceneSystem::GetScene(int id) const {
    auto it = scenes.find(id);
    return it == scenes.end() ? nullptr : it->second;
}

std::vector<int> CSceneSystem::GetSceneIds() const {
    std::vector<int> ids;
    for (const auto& kv : scenes) ids.push_back(kv.first);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// ---------------------------------------------------------------- instances

COrvelModelInstance* CSceneSystem::GetInstanceAny(int handle) const {
    // Finds any registered instance, including finished ones. The release and update paths need
    // this, as GetInstance would hide sounds that still have to be cleaned up.
    auto it = instances.find(handle);
    return it == instances.end() ? nullptr : it->second;
}

// The view for ordinary callers. A one-shot sound disappears from here as soon as its end time
// passes, even if the update that destroys it has not run yet.
COrvelModelInstance* CSceneSystem::GetInstance(int handle) const {
    COrvelModelInstance* inst = GetInstanceAny(handle);
    if (!inst || inst->dead || inst->finished) return nullptr;
    if (inst->kind == KIND_SOUND && !inst->soundLoop && Now() >= inst->soundEnd) return nullptr;
    return inst;
}

// Places a file in the active scene and returns its handle, or -1. Position and orientation are
// copied after MakeInstance has set the instance up, and must be in place before IndexInstance is
// called.
int CSceneSystem::LoadModel(const tagModelDesc* desc) {
    if (!desc || !desc->file || !*desc->file) return -1;
    COrvelModelInstance* inst = MakeInstance(desc->file, activeScene, nullptr);
    if (!inst) return -1;
    scenemath::Copy3(desc->pos, inst->pos);
    for (int i = 0; i < 9; ++i) inst->orient[i] = desc->orient[i];
    CScene* scene = GetScene(activeScene);
    // Handles and pointers are kept as two lists of the same instances. DestroyInstance removes
    // from both, so anything added to one must be added to the other.
    scene->instances.push_back(inst->handle);
    scene->instancePointers.push_back(inst);
    if (inst->kind == KIND_LEVEL) scene->levels.push_back(inst->handle);
    IndexInstance(inst);
    return inst->handle;
}

// Creates and registers an instance but does not enter it in a scene's lists; LoadModel does that
// for top-level models. A null file gives a holder without a resource. Returns null if the file
// cannot be loaded, is of an unsuitable type or fails in SetUpInstance.
COrvelModelInstance* CSceneSystem::MakeInstance(const char* file, int sceneId, COrvelModelInstance* parent) {
    if (!file) {
        // A plain holder: water areas, lights, marks, the detail layer.
        auto* inst = new COrvelModelInstance;
        inst->system = this;
        inst->handle = nextInstance++;
        inst->sceneId = sceneId;
        inst->kind = KIND_GROUP;
        inst->parent = parent;
        inst->placedAt = Now();
        instances[inst->handle] = inst;
        return inst;
    }
    // The file is loaded if needed; the instance holds it as a user, not as a load.
    int handle = FindResource(file);
    COrvelResource* r = nullptr;
    if (handle >= 0) {
        r = GetResource(handle);
    } else {
        handle = LoadResource(file, nullptr);
        if (handle < 0) return nullptr;
        r = GetResource(handle);
        // Takes back the load that LoadResource counted. Without this the resource would outlive
        // its last instance, as nobody would release that load.
        --r->loads;
    }
    if (r->type == RES_PICTURE || r->type == RES_ANIMATION) {
        if (CLog* log = Log()) log->Error("Cannot place \"%s\" as a model: it is a %s.", file, r->type == RES_PICTURE ? "picture" : "animation");
        // If this call alone brought the file in, both counts are zero and no later release would
        // free it.
        if (r->loads == 0 && r->users == 0) FreeResource(r);
        return nullptr;
    }
    auto* inst = new COrvelModelInstance;
    inst->system = this;
    inst->handle = nextInstance++;
    inst->sceneId = sceneId;
    inst->fileName = file;
    inst->resource = r;
    inst->parent = parent;
    inst->placedAt = Now();
    AddUser(r);
    instances[inst->handle] = inst;
    // The instance is already registered and counted as a user, so failure goes through
    // DestroyInstance, which undoes both.
    if (!SetUpInstance(inst)) {
        DestroyInstance(inst);
        return nullptr;
    }
    return inst;
}

// The child shares its parent's scene id but is not listed in the scene, so NextInstance does not
// return it and the update reaches it through its parent. This method sets the child's own link
// and leaves parent->children alone.
COrvelModelInstance* CSceneSystem::MakeChild(COrvelModelInstance* parent, const char* file, int node, int flags) {
    if (!parent || parent->dead || !file || !*file) return nullptr;
    COrvelModelInstance* child = MakeInstance(file, parent->sceneId, parent);
    if (!child) return nullptr;
    child->parentNode = node;
    child->attachFlags = flags;
    ++childChanges;
    MarkMoved(parent);   // rays now look at its children
    return child;
}

void CSceneSystem::ReleaseModel(int handle) {
    COrvelModelInstance* inst = GetInstanceAny(handle);
    if (inst) DestroyInstance(inst);
}

// Unlinks the instance at once and queues its memory for FreePending. The dead mark is set first,
// so a repeated call on the same instance does nothing.
void CSceneSystem::DestroyInstance(COrvelModelInstance* inst) {
    if (!inst || inst->dead) return;
    inst->dead = 1;
    instances.erase(inst->handle);
    if (inst->parent) {
        ++childChanges;
        // The slot is cleared, not erased, so the other children keep their positions. Code that
        // walks children must therefore skip nulls.
        for (auto& c : inst->parent->children)
            if (c == inst) c = nullptr;
        MarkMoved(inst->parent);
    } else if (CScene* s = GetScene(inst->sceneId)) {
        s->grid.RemoveEntry(inst->handle);
        auto& v = s->instances;
        v.erase(std::remove(v.begin(), v.end(), inst->handle), v.end());
        auto& p = s->instancePointers;
        p.erase(std::remove(p.begin(), p.end(), inst), p.end());
        auto& l = s->levels;
        l.erase(std::remove(l.begin(), l.end(), inst->handle), l.end());
    }
    StopSound(inst);
    // The list is moved out so that the recursion does not walk a vector it could change. With no
    // parent and scene id -1, a child skips the unlinking above, which its vanishing parent does
    // not need.
    std::vector<COrvelModelInstance*> kids;
    kids.swap(inst->children);
    for (auto* c : kids)
        if (c) {
            c->parent = nullptr;   // it goes with its parent
            c->sceneId = -1;
            DestroyInstance(c);
        }
    pending.push_back(inst);
    // During an update or a running FreePending the instance only waits, because callers further
    // up may still hold its pointer.
    if (!updating && !freeing) FreePending();
}

// Deletes queued instances until none are left. The freeing flag stops nested calls: a model
// released by a callback's destructor is only queued, and this loop picks it up.
void CSceneSystem::FreePending() {
    if (freeing) return;
    freeing = 1;
    while (!pending.empty()) {
        COrvelModelInstance* inst = pending.back();
        pending.pop_back();
        CModelCallback* cb = inst->callback;
        // Cleared before the delete, so that code run by the callback's destructor does not find a
        // half-destroyed callback on the instance.
        inst->callback = nullptr;
        delete cb;   // may release further models; they queue behind
        COrvelResource* r = inst->resource;
        inst->resource = nullptr;
        if (inst->terrainObject) ++terrainObjectsFreed;
        delete inst;
        // The use is dropped last, so the resource outlives the instance that was using it.
        DropUser(r);
    }
    freeing = 0;
}

// Restarts the active scene's walk. The position is kept in the scene, so there is one walk per
// scene at a time, and changing the active scene makes NextInstance continue with that scene's
// position.
COrvelModelInstance* CSceneSystem::FirstInstance() {
    CScene* s = GetActive();
    if (!s) return nullptr;
    s->walk = 0;
    return NextInstance();
}

COrvelModelInstance* CSceneSystem::NextInstance() {
    CScene* s = GetActive();
    if (!s) return nullptr;
    while (s->walk < static_cast<int>(s->instances.size())) {
        COrvelModelInstance* inst = GetInstance(s->instances[s->walk++]);
        if (inst) return inst;
    }
    return nullptr;
}

// ---------------------------------------------------------------- sounds

void CSceneSystem::StartSound(COrvelModelInstance* inst) {
    const tagSoundData* s = CSoundTable::Get().Find(inst->soundId);
    // Marked finished, the instance is hidden by GetInstance but stays registered until it is
    // released.
    if (!s) { inst->finished = 1; return; }
    inst->soundLoop = s->loop;
    inst->frequency = s->frequency;
    inst->soundEnd = inst->placedAt + s->GetLength();
    inst->soundStarted = 1;
    CSndfx* sndfx = backend ? backend->GetSndfx() : nullptr;
    if (!sndfx) return;
    tagPlaybackSettings ps;
    ps.loop = s->loop;
    // Needs inst->frequency, which was set above, because SoundSettings copies it into the
    // settings.
    SoundSettings(inst, ps);
    inst->channel = sndfx->Playback(inst->soundId, &ps);
}

// Works out volume, pan and frequency from the instance's place relative to its scene's camera.
// The instance's scale serves as its volume. A negative scene id falls back to the level scene.
void CSceneSystem::SoundSettings(COrvelModelInstance* inst, tagPlaybackSettings& ps) {
    float p[3];
    inst->GetPosition(p);
    float d = 0.0f;
    int pan = 0;
    if (CScene* s = GetScene(inst->sceneId >= 0 ? inst->sceneId : 0)) {
        float rel[3];
        scenemath::Sub3(p, s->cameraPos, rel);
        d = scenemath::Length3(rel);
        // At the camera itself there is no direction to divide out, so the pan stays at 0.
        if (d > 1e-3f) {
            // The cosine between the direction to the sound and the first axis of cameraOrient.
            // With a unit axis it runs from -1 to 1, so a sound along that axis gets 5000 and one
            // straight ahead 0.
            const float side = scenemath::Dot3(rel, s->cameraOrient) / d;
            pan = static_cast<int>(std::lround(side * 5000.0f));
        }
    }
    ps.volume = Attenuation(inst->scale, d);
    ps.pan = pan;
    ps.frequency = inst->frequency;
}

void CSceneSystem::UpdateSound(COrvelModelInstance* inst) {
    CSndfx* sndfx = backend ? backend->GetSndfx() : nullptr;
    if (!sndfx || inst->channel < 0) return;
    // The current settings are read first so that those SoundSettings does not touch, such as
    // looping, are written back unchanged.
    tagPlaybackSettings ps;
    if (!sndfx->GetPlaybackSettings(inst->channel, &ps)) return;
    SoundSettings(inst, ps);
    sndfx->SetPlaybackSettings(inst->channel, &ps);
}

void CSceneSystem::StopSound(COrvelModelInstance* inst) {
    if (inst->kind != KIND_SOUND || inst->channel < 0) return;
    CSndfx* sndfx = backend ? backend->GetSndfx() : nullptr;
    if (sndfx) sndfx->StopPlayback(inst->channel);
    // Clearing the channel makes a second stop harmless and keeps UpdateSound off a channel that
    // may since play something else.
    inst->channel = -1;
}

// ---------------------------------------------------------------- update

void CSceneSystem::UpdateScene(int scene) {
    const double now = Now();
    ++poseEpoch;
    std::vector<int> ids;
    if (scene < 0) ids = GetSceneIds();
    else if (GetScene(scene)) ids.push_back(scene);
    // A count rather than a flag, so an update started from a callback does not free instances
    // that the outer one still uses. Only the outermost calls FreePending.
    ++updating;
    for (int id : ids) {
        // Looked up again for each id, as a callback in an earlier scene may have destroyed this
        // one.
        CScene* s = GetScene(id);
        if (!s) continue;
        // The first update of a scene passes no time, and later steps are held to 0..1. After a
        // gap of 5, animation and callbacks advance by 1, while lifetimes and sound ends follow
        // the clock in full.
        float dt = s->lastUpdate < 0 ? 0.0f : static_cast<float>(now - s->lastUpdate);
        if (dt < 0) dt = 0;
        if (dt > 1.0f) dt = 1.0f;
        s->lastUpdate = now;
        // Handles, not pointers: callbacks may release anything while the walk runs.
        std::vector<int> walk = s->instances;
        // The list grows as children are appended, so parents are updated before their children.
        // The index stays valid when push_back moves the storage, which an iterator would not.
        for (size_t i = 0; i < walk.size(); ++i) {
            COrvelModelInstance* inst = GetInstanceAny(walk[i]);
            if (!inst || inst->dead) continue;
            for (auto* c : inst->children)
                if (c) walk.push_back(c->handle);
            UpdateInstance(inst, dt, now);
        }
    }
    --updating;
    if (!updating) FreePending();
}

// Must run with updating above zero: DestroyInstance then leaves the memory in place, and inst can
// still be read after something it calls has released it.
void CSceneSystem::UpdateInstance(COrvelModelInstance* inst, float dt, double now) {
    if (inst->kind == KIND_SOUND) {
        if (!inst->soundLoop && now >= inst->soundEnd) {
            // A one-shot that has played vanishes by itself.
            DestroyInstance(inst);
            return;
        }
        UpdateSound(inst);
    }
    // A lifetime of zero or less means that the instance stays until it is released.
    if (inst->lifetime > 0.0f && now - inst->placedAt >= inst->lifetime) {
        DestroyInstance(inst);
        return;
    }
    inst->AdvanceAnimation(dt);
    // Advancing the animation may have released the instance, hence the second look at dead.
    if (inst->callback && !inst->dead) inst->callback->update(dt);
}
