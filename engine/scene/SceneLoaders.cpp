/*
 * Turns the bytes of the engine's own file types into typed resource data, then builds scene
 * instances from that data. LoadData parses by resource type, hangs the result on the resource and
 * loads the textures it names, noting their handles in depends. SetUpInstance later reads the same
 * resource to give an instance its kind and parts, so loading has to succeed first. A level is the
 * large case: its waters, lights, placed children and terrain objects become child instances,
 * while a COrvelTerrain keeps the indices and handles by which they are found again.
 */
#include <cmath>
#include <cstring>
#include "engine/Log.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelResource.h"
#include "engine/OrvelSkeleton.h"
#include "engine/OrvelTerrain.h"
#include "engine/SoundTable.h"
#include "engine/VectorMath.h"
#include "engine/scene/AnimationData.h"
#include "engine/scene/EffectData.h"
#include "engine/scene/LevelData.h"
#include "engine/scene/ModelData.h"
#include "engine/scene/SceneMath.h"
#include "engine/scene/SceneSystem.h"

// Loading of the engine's own formats and the set-up of an instance from its resource.

namespace {
// The cut keeps the last separator, of either kind, so a file name can be appended directly; a
// bare name gives an empty string.
std::string FolderOf(const std::string& s) {
    const size_t cut = s.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : s.substr(0, cut + 1);
}

// A name with a separator is used as it stands; a bare one is looked for in its owner's folder:
// "bark.tga" named by "trees\oak.x" becomes "trees\bark.tga".
std::string Beside(const std::string& owner, const std::string& file) {
    if (file.find('\\') != std::string::npos || file.find('/') != std::string::npos) return file;
    return FolderOf(owner) + file;
}

// Row 0 is forward turned a quarter about the upright y axis. Forward (0, 0, 1) gives the
// identity; forward (1, 0, 0) gives row 0 = (0, 0, -1).
void YawMatrix(float yawDegrees, float m[9]) {
    // Compass heading: row 2 (forward) = AnglesToVector(0, yaw).
    float f[3];
    AnglesToVector(0.0f, yawDegrees, f);
    m[0] = f[2]; m[1] = 0; m[2] = -f[0];
    m[3] = 0; m[4] = 1; m[5] = 0;
    m[6] = f[0]; m[7] = 0; m[8] = f[2];
}
}  // namespace

// Returns 1 once the parsed data is on the resource, 0 otherwise. error is filled only for an
// unknown type; a reader that fails has just the log to report to.
int CSceneSystem::LoadData(COrvelResource* r, const std::vector<unsigned char>& bytes, float* progress, std::string& error) {
    CLog* log = Log();
    const char* name = r->name.c_str();
    switch (r->type) {
    case RES_MODEL: {
        auto model = CModelData::Read(bytes.data(), bytes.size(), name, log);
        if (!model) return 0;
        // Textures load with the model and stay while it does.
        for (auto& p : model->parts) {
            if (p.texture.empty()) continue;
            const std::string file = Beside(r->name, p.texture);
            p.textureHandle = LoadResource(file.c_str(), nullptr);
            // A missing texture does not fail the model: the part keeps its negative handle, and
            // nothing is added to depends.
            if (p.textureHandle < 0) {
                if (log) log->Warning("Model \"%s\": texture \"%s\" could not be loaded.", name, file.c_str());
                continue;
            }
            r->depends.push_back(p.textureHandle);
        }
        // A model without a timeline counts as one frame.
        r->count = model->timeline ? model->timeline->frames : 1;
        r->width = static_cast<int>(std::lround(model->boxMax[0] - model->boxMin[0]));
        r->height = static_cast<int>(std::lround(model->boxMax[1] - model->boxMin[1]));
        r->model = model;
        return 1;
    }
    case RES_ANIMATION: {
        auto anim = CAnimationData::Read(bytes.data(), bytes.size(), name, log);
        if (!anim) return 0;
        r->count = anim->frames;
        // For an animation width holds the rounded rate and height the track count: a rate of
        // 29.97 is kept as 30.
        r->width = static_cast<int>(std::lround(anim->rate));
        r->height = anim->GetTrackCount();
        r->animation = anim;
        return 1;
    }
    case RES_LEVEL: {
        auto level = CLevelData::Read(bytes.data(), bytes.size(), name, log, progress);
        if (!level) return 0;
        // A level's size is given in cells, not in world units.
        r->width = level->cellsX;
        r->height = level->cellsZ;
        r->level = level;
        return 1;
    }
    case RES_LAYER:
    case RES_PARTICLES:
    case RES_RENDERFX:
    case RES_FOG: {
        auto effect = CEffectData::Read(bytes.data(), bytes.size(), r->type, name, log);
        if (!effect) return 0;
        if (!effect->texture.empty()) {
            const std::string file = Beside(r->name, effect->texture);
            effect->textureHandle = LoadResource(file.c_str(), nullptr);
            if (effect->textureHandle < 0) {
                if (log) log->Warning("Effect \"%s\": texture \"%s\" could not be loaded.", name, file.c_str());
            } else {
                r->depends.push_back(effect->textureHandle);
            }
        }
        r->effect = effect;
        return 1;
    }
    default:
        error = "not a file type the engine reads";
        return 0;
    }
}

// inst->resource must be set and already loaded, since its data is used without a check. Returns 0
// for types that cannot stand in a scene, such as animations.
int CSceneSystem::SetUpInstance(COrvelModelInstance* inst) {
    COrvelResource* r = inst->resource;
    CLog* log = Log();
    switch (r->type) {
    case RES_SOUND:
        inst->kind = KIND_SOUND;
        inst->soundId = r->soundId;
        StartSound(inst);
        return 1;
    case RES_MODEL: {
        inst->kind = KIND_MODEL;
        inst->skeleton = new COrvelSkeleton;
        inst->skeleton->Init(inst, this, r->model);
        inst->shadow = r->model->shadow;
        inst->dynamic = r->model->dynamic;
        if (r->model->timeline) inst->skeleton->ApplyTimeline(0.0f);
        return 1;
    }
    case RES_LEVEL: {
        inst->kind = KIND_LEVEL;
        const CLevelData* L = r->level.get();
        auto* t = new COrvelTerrain;
        t->system = this;
        t->instance = inst;
        t->level = r->level;
        inst->terrain = t;
        // Water area i is child i.
        for (size_t i = 0; i < L->waters.size(); ++i) {
            auto* w = MakeInstance(nullptr, inst->sceneId, inst);
            w->kind = KIND_WATER;
            w->fileName = L->waters[i].name;
            w->surfaceHeight = L->waters[i].surface;
            // Shape 0 gives its centre as a, b; otherwise a to c spans x and b to d spans z, and
            // the middle is taken: a = 10, c = 30, b = 0, d = 8 stands at x 20, z 4.
            if (L->waters[i].shape == 0) scenemath::Set3(w->pos, L->waters[i].a, L->waters[i].surface, L->waters[i].b);
            else scenemath::Set3(w->pos, (L->waters[i].a + L->waters[i].c) * 0.5f, L->waters[i].surface, (L->waters[i].b + L->waters[i].d) * 0.5f);
            // ownProperties is a flat list of name and value in turn, so the empty value must be
            // there to keep the pairs in step.
            w->ownProperties = {L->waters[i].name, ""};
            inst->children.push_back(w);
            t->waterChildren.push_back(static_cast<int>(inst->children.size() - 1));
        }
        for (const auto& d : L->lights) {
            auto* l = MakeInstance(nullptr, inst->sceneId, inst);
            l->kind = KIND_LIGHT;
            l->fileName = d.name;
            // Row 2 is the way the light shines.
            CreateUVNFromVector(d.dir, l->orient);
            for (int i = 0; i < 3; ++i) l->lightColour[i] = d.colour[i];
            l->lightColour[3] = d.intensity;
            l->glare = d.glare;
            inst->children.push_back(l);
            t->lightHandles.push_back(l->handle);
        }
        // Made when the first extra child turns up and shared by the rest, so a level without
        // extras gets no such holder.
        COrvelModelInstance* extras = nullptr;
        for (const auto& c : L->children) {
            COrvelModelInstance* holder = inst;
            if (c.extra) {
                if (!extras) {
                    extras = MakeInstance(nullptr, inst->sceneId, inst);
                    extras->kind = KIND_EXTRAS;
                    extras->fileName = "extras";
                    inst->children.push_back(extras);
                }
                holder = extras;
            }
            // An entry without a file becomes a bare group; only one with a file is loaded through
            // MakeChild.
            COrvelModelInstance* ci = c.file.empty() ? MakeInstance(nullptr, inst->sceneId, holder) : MakeChild(holder, c.file.c_str(), -1, 0);
            if (!ci) {
                if (log) log->Error("Level \"%s\": \"%s\" could not be placed.", r->name.c_str(), c.file.c_str());
                continue;
            }
            if (c.file.empty()) {
                ci->kind = KIND_GROUP;
                ci->fileName = c.name;
            }
            scenemath::Copy3(c.pos, ci->pos);
            YawMatrix(c.yaw, ci->orient);
            ci->scale = c.scale;
            for (const auto& p : c.properties) {
                ci->ownProperties.push_back(p.first);
                ci->ownProperties.push_back(p.second);
            }
            holder->children.push_back(ci);
        }
        // Terrain objects; the scattered ones are thinned by the level parameter (tree density).
        t->objectHandles.assign(L->objects.size(), -1);
        // Silences a repeat only when it directly follows the same failure: files A, A, B, A
        // failing log three errors.
        std::string lastFailed;
        for (size_t i = 0; i < L->objects.size(); ++i) {
            const tagObjectDef& o = L->objects[i];
            // A keep of 0 or less is always placed. Otherwise it must lie below the parameter: at
            // 0.5, a keep of 0.3 stays and 0.5 is dropped.
            if (o.keep > 0.0f && o.keep >= r->parameter) continue;
            COrvelModelInstance* oi = MakeChild(inst, o.file.c_str(), -1, 0);
            if (!oi) {
                if (log && lastFailed != o.file) log->Error("Level \"%s\": object \"%s\" could not be placed.", r->name.c_str(), o.file.c_str());
                lastFailed = o.file;
                continue;
            }
            scenemath::Copy3(o.pos, oi->pos);
            YawMatrix(o.yaw, oi->orient);
            oi->scale = o.scale;
            // The ray walk over children skips marked instances, because TraceLevel reaches them
            // through the terrain's buckets.
            oi->terrainObject = 1;
            inst->children.push_back(oi);
            // Stored at the object's own index, since the buckets list objects by that index;
            // skipped or failed ones stay -1, which the queries pass over.
            t->objectHandles[i] = oi->handle;
            // The largest radius widens the bucket search of rays and boxes, so an object reaching
            // over its bucket's edge is still found.
            const float reach = oi->GetBoundingRadius();
            if (reach > t->objectReach) t->objectReach = reach;
        }
        return 1;
    }
    case RES_PARTICLES:
        inst->kind = KIND_PARTICLES;
        inst->lifetime = r->effect->GetLifetime();
        return 1;
    case RES_LAYER:
        inst->kind = KIND_LAYER;
        inst->lifetime = r->effect->GetLifetime();
        return 1;
    case RES_RENDERFX:
        inst->kind = KIND_RENDERFX;
        return 1;
    case RES_FOG:
        inst->kind = KIND_FOG;
        return 1;
    default:
        return 0;
    }
}
