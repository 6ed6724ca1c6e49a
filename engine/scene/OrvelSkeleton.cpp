/*
 * Turns animation layers into a posed skeleton and answers questions about bones and marks on it.
 * AddAnimation matches an animation's tracks to bones, PlayAnimation and ApplyTimeline write local
 * rotations and moves, and SetBoneRotation adds turns on top. These writers only set dirty;
 * readers of the pose call UpdatePose, which rebuilds the model-space arrays when needed. The
 * scene system's pose epoch marks where one set of layers ends and the next begins. Vectors are
 * rows multiplied from the left, so a child's matrix is its local one times its parent's.
 */
#include "engine/OrvelSkeleton.h"
#include <atomic>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include "engine/Memory.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelResource.h"
#include "engine/scene/AnimationData.h"
#include "engine/scene/ModelData.h"
#include "engine/scene/SceneMath.h"
#include "engine/scene/SceneSystem.h"

using namespace scenemath;

namespace {
const unsigned int kBoneMapMagic = 0x4B4D424Du;   // "MBMK"
// Shared by all skeletons: on takes the quicker paths in PlayAnimation, ApplyTimeline and
// PoseByRows, off takes the plain ones.
bool g_shortcuts = true;
}

void COrvelSkeleton::SetShortcuts(bool on) { g_shortcuts = on; }

// Binds the skeleton to an instance and a model and puts each bone at rest. Without a model the
// bone count is 0, and the methods that need bones return early.
void COrvelSkeleton::Init(COrvelModelInstance* owner, CSceneSystem* sys, std::shared_ptr<const CModelData> data) {
    instance = owner;
    system = sys;
    model = std::move(data);
    static std::atomic<unsigned long long> setUps{0};
    // The counter is shared by all skeletons and atomic, so each set-up gets a number of its own,
    // starting at 1.
    serial = ++setUps;
    const size_t n = model ? model->bones.size() : 0;
    localRot.assign(n * 4, 0.0f);
    // The fourth component is the quaternion's scalar part, so 0, 0, 0, 1 means no rotation.
    for (size_t i = 0; i < n; ++i) localRot[i * 4 + 3] = 1.0f;
    localMove.assign(n * 3, 0.0f);
    extraRot.assign(n * 9, 0.0f);
    hasExtra.assign(n, 0);
    // The spare float lets PoseByRows load four floats from the last row. With 2 bones there are
    // 19 floats; the last row starts at 15 and the load ends at 18.
    worldRot.assign(n * 9 + 1, 0.0f);
    worldPos.assign(n * 3 + 1, 0.0f);
    shadow = model ? model->shadow : 1;
    // ApplyTimeline compares just the size of this list with the track count, so bones found for
    // an earlier model must be dropped here.
    timelineBones.clear();
    dirty = 1;
    // Makes the next UpdatePose raise poseSerial whatever the comparison says, even for a model
    // with no bones, where nothing can differ.
    posed = 0;
}

// Makes the table from track number to bone index that PlayAnimation needs, -1 for a track that
// moves no bone. A bone name limits it to bones that IsDescendant accepts under that bone; mode 2
// is refused without a name. The caller gives the map back through RemoveAnimation.
tagBoneMap* COrvelSkeleton::AddAnimation(COrvelResource* animation, int mode, const char* boneName) {
    if (!model || !animation || animation->GetType() != RES_ANIMATION || !animation->GetAnimation()) return nullptr;
    const CAnimationData* anim = animation->GetAnimation();
    int root = -1;
    if (boneName && *boneName) {
        root = model->FindBone(boneName);
        if (root < 0) return nullptr;
    } else if (mode == 2) {
        return nullptr;
    }
    const int tracks = anim->GetTrackCount();
    // The struct already holds one bone entry, so 5 tracks need 4 more ints, and 0 tracks need
    // none.
    const size_t bytes = sizeof(tagBoneMap) + sizeof(int) * (tracks > 0 ? tracks - 1 : 0);
    auto* map = static_cast<tagBoneMap*>(FastAlloc(bytes));
    if (!map) return nullptr;
    map->magic = kBoneMapMagic;
    map->modelSerial = model->serial;
    map->animationSerial = anim->serial;
    map->trackCount = tracks;
    // With no tracks the loop below never runs, and this one entry would stay uninitialised.
    map->bones[0] = -1;
    int applied = 0;
    for (int t = 0; t < tracks; ++t) {
        int b = model->FindBone(anim->tracks[t].c_str());
        if (b >= 0 && root >= 0 && !model->IsDescendant(b, root)) b = -1;
        map->bones[t] = b;
        applied += b >= 0;
    }
    // An animation that moves none of this model's bones cannot be translated.
    if (applied == 0 && tracks > 0) {
        FastFree(map);
        return nullptr;
    }
    return map;
}

void COrvelSkeleton::RemoveAnimation(tagBoneMap* map) {
    // Null, or a block without the magic that AddAnimation writes, is left alone.
    if (!map || map->magic != kBoneMapMagic) return;
    map->magic = 0;
    FastFree(map);
}

// Puts the local pose back to rest once per epoch. The first layer of an epoch therefore starts
// from rest, and later ones in the same epoch return early and build on it. The model must be set,
// which PlayAnimation checks before calling.
void COrvelSkeleton::BeginLayers() {
    const unsigned int epoch = system ? system->GetPoseEpoch() : 0;
    if (layerEpoch == epoch) return;
    layerEpoch = epoch;
    const size_t n = model->bones.size();
    for (size_t i = 0; i < n; ++i) {
        localRot[i * 4] = localRot[i * 4 + 1] = localRot[i * 4 + 2] = 0.0f;
        localRot[i * 4 + 3] = 1.0f;
        localMove[i * 3] = localMove[i * 3 + 1] = localMove[i * 3 + 2] = 0.0f;
    }
    // Turns that SetBoneRotation stored earlier in this same epoch are kept, so it may be called
    // before the first layer; those from an older epoch are dropped.
    if (extraEpoch != epoch) std::fill(hasExtra.begin(), hasExtra.end(), 0);
    dirty = 1;
}

// Lays one animation layer on the local pose: frames A and B are mixed by blend, then the result
// is mixed over the earlier layers by weight. Returns 0 and changes nothing when the map, the
// animation or a number does not fit, else 1.
int COrvelSkeleton::PlayAnimation(tagBoneMap* map, COrvelResource* animation, float frameA, float frameB, float blend, float weight) {
    if (!model || !map || map->magic != kBoneMapMagic || map->modelSerial != model->serial) return 0;
    if (!animation || animation->GetType() != RES_ANIMATION || !animation->GetAnimation()) return 0;
    const CAnimationData* anim = animation->GetAnimation();
    // The map's entries are bare indices, so they mean something only for the animation and model
    // they were built from.
    if (anim->serial != map->animationSerial || anim->GetTrackCount() != map->trackCount) return 0;
    // This has to come before the clamps: NaN fails both comparisons there and would pass into the
    // pose.
    if (!std::isfinite(frameA) || !std::isfinite(frameB) || !std::isfinite(blend) || !std::isfinite(weight)) return 0;
    if (blend < 0) blend = 0;
    if (blend > 1) blend = 1;
    if (weight < 0) weight = 0;
    if (weight > 1) weight = 1;
    BeginLayers();
    const int bones = static_cast<int>(model->bones.size());
    // Both frames found once for every track.
    const CAnimationData::tagFramePick atA = anim->Pick(frameA), atB = anim->Pick(frameB);
    // A frame that falls on a stored one reads its keys where they are: what SampleAt would
    // copy out of them (every track is the animation's own, as the map's count says).
    const size_t tracks = static_cast<size_t>(map->trackCount);
    const bool keyA = g_shortcuts && !atA.none && atA.t <= 0.0f;
    const bool keyB = g_shortcuts && !atB.none && atB.t <= 0.0f;
    // Keys lie frame after frame, with 4 rotation and 3 move floats per track. With 10 tracks,
    // frame 3 starts at rot 120 and move 90; track 2 is then at 128 and 96.
    const float* rotA = keyA ? &anim->rot[static_cast<size_t>(atA.a) * tracks * 4] : nullptr;
    const float* moveA = keyA ? &anim->move[static_cast<size_t>(atA.a) * tracks * 3] : nullptr;
    const float* rotB = keyB ? &anim->rot[static_cast<size_t>(atB.a) * tracks * 4] : nullptr;
    const float* moveB = keyB ? &anim->move[static_cast<size_t>(atB.a) * tracks * 3] : nullptr;
    for (int t = 0; t < map->trackCount; ++t) {
        const int b = map->bones[t];
        // Bones that no track reaches keep what earlier layers gave them, or the rest pose.
        if (b < 0 || b >= bones) continue;
        float sampledA[4], sampledB[4], movedA[3], movedB[3], q[4], mv[3];
        const float *qa = sampledA, *qb = sampledB, *ma = movedA, *mb = movedB;
        if (keyA) {
            qa = rotA + static_cast<size_t>(t) * 4;
            ma = moveA + static_cast<size_t>(t) * 3;
        } else {
            anim->SampleAt(t, atA, sampledA, movedA);
        }
        if (keyB) {
            qb = rotB + static_cast<size_t>(t) * 4;
            mb = moveB + static_cast<size_t>(t) * 3;
        } else {
            anim->SampleAt(t, atB, sampledB, movedB);
        }
        QuatBlend(qa, qb, blend, q);
        for (int i = 0; i < 3; ++i) mv[i] = ma[i] + (mb[i] - ma[i]) * blend;
        float* lr = &localRot[b * 4];
        float* lm = &localMove[b * 3];
        // Full weight replaces the bone's earlier layers outright. Less mixes with them: a move of
        // 4 with a new value of 8 at weight 0.25 becomes 5.
        if (weight >= 1.0f) {
            for (int i = 0; i < 4; ++i) lr[i] = q[i];
            Copy3(mv, lm);
        } else {
            float r[4];
            QuatBlend(lr, q, weight, r);
            for (int i = 0; i < 4; ++i) lr[i] = r[i];
            for (int i = 0; i < 3; ++i) lm[i] += (mv[i] - lm[i]) * weight;
        }
    }
    dirty = 1;
    return 1;
}

// Samples the model's own timeline straight over the local pose of the bones it has tracks for. It
// does not call BeginLayers, so it overrides layers played before it, and a PlayAnimation that
// opens a new epoch afterwards wipes its result.
void COrvelSkeleton::ApplyTimeline(float frame) {
    if (!model || !model->timeline) return;
    const CAnimationData* anim = model->timeline.get();
    const int tracks = anim->GetTrackCount();
    // Each track's bone found by name once for this set-up: its model, and so the model's
    // timeline and bones, stay the same while it holds.
    if (timelineBones.size() != static_cast<size_t>(tracks)) {
        timelineBones.resize(static_cast<size_t>(tracks));
        for (int t = 0; t < tracks; ++t) timelineBones[static_cast<size_t>(t)] = model->FindBone(anim->tracks[t].c_str());
    }
    for (int t = 0; t < tracks; ++t) {
        const int b = g_shortcuts ? timelineBones[static_cast<size_t>(t)] : model->FindBone(anim->tracks[t].c_str());
        if (b < 0) continue;
        anim->Sample(t, frame, &localRot[b * 4], &localMove[b * 3]);
    }
    dirty = 1;
}

int COrvelSkeleton::FindBone(const char* name) const { return model ? model->FindBone(name) : -1; }

// Finds the bone for a world-space point, or -1 without a model, bones, instance or invertible
// transform. The second argument is not used.
int COrvelSkeleton::FindNearestBone(const float p[3], int) {
    if (!model || !p || model->bones.empty() || !instance) return -1;
    UpdatePose();
    float m[9], t[3], inv[9];
    instance->GetWorldTransform(m, t);
    if (!Inverse(m, inv)) return -1;
    float local[3];
    // Undoes the instance's transform in reverse order, first the translation and then the matrix,
    // to reach the space of worldPos and worldRot.
    Sub3(p, t, local);
    MulVec(local, inv, local);
    // The bone whose parts lie nearest (a hit on the snout belongs to the head, however
    // near the antlers' joint is); joints only for a model without boned parts.
    int best = -1;
    float bestD = 0;
    for (const auto& part : model->parts) {
        if (part.bone < 0 || part.bone >= static_cast<int>(model->bones.size()) || part.vertices.empty()) continue;
        float rt[9], rest[3];
        // The transpose stands in for the inverse, which holds as long as the bone's matrix is a
        // pure rotation. The point goes from the posed bone back to rest space, where the part's
        // box was measured; it is PosePoint run backwards.
        Transpose(&worldRot[part.bone * 9], rt);
        Sub3(local, &worldPos[part.bone * 3], rest);
        MulVec(rest, rt, rest);
        Add3(rest, model->bones[part.bone].rest, rest);
        float dd = 0;
        for (int k = 0; k < 3; ++k) {
            // Distance to the box along one axis, 0 between its sides. For a box from 0 to 2, a
            // coordinate of 5 is 3 outside and adds 9, while 1 adds nothing.
            const float below = part.boxMin[k] - rest[k], above = rest[k] - part.boxMax[k];
            const float out = below > 0 ? below : (above > 0 ? above : 0.0f);
            dd += out * out;
        }
        // The test on best lets the first part in whatever its distance; on a tie the earlier part
        // stays.
        if (best < 0 || dd < bestD) { best = part.bone; bestD = dd; }
    }
    if (best >= 0) return best;
    for (size_t i = 0; i < model->bones.size(); ++i) {
        float d[3];
        Sub3(&worldPos[i * 3], local, d);
        const float dd = Dot3(d, d);
        if (best < 0 || dd < bestD) { best = static_cast<int>(i); bestD = dd; }
    }
    return best;
}

const char* COrvelSkeleton::GetBoneName(int index) const {
    if (!model || index < 0 || index >= static_cast<int>(model->bones.size())) return nullptr;
    return model->bones[index].name.c_str();
}

int COrvelSkeleton::GetBoneCount() const { return model ? static_cast<int>(model->bones.size()) : 0; }

// Gives the joint's posed position in model space. The pointer leads into worldPos, so a later
// pose update changes the values behind it and Init may move the storage.
const float* COrvelSkeleton::GetBonePosition(int index) {
    if (!model || index < 0 || index >= static_cast<int>(model->bones.size())) return nullptr;
    UpdatePose();
    return &worldPos[index * 3];
}

const float* COrvelSkeleton::GetBoneMatrix(int index) {
    if (!model || index < 0 || index >= static_cast<int>(model->bones.size())) return nullptr;
    UpdatePose();
    return &worldRot[index * 9];
}

// Adds a turn to one bone for the current epoch, applied after its animated rotation and before
// its parent's. Further calls for the same bone in the epoch multiply onto the first, in call
// order. A matrix with a non-finite entry is ignored whole.
void COrvelSkeleton::SetBoneRotation(int index, const float m[9]) {
    if (!model || !m || index < 0 || index >= static_cast<int>(model->bones.size())) return;
    for (int i = 0; i < 9; ++i)
        if (!std::isfinite(m[i])) return;
    const unsigned int epoch = system ? system->GetPoseEpoch() : 0;
    // The first call in a new epoch clears the turns of all bones, not just this one; recording
    // the epoch tells BeginLayers to keep what is stored from here on.
    if (extraEpoch != epoch) {
        extraEpoch = epoch;
        std::fill(hasExtra.begin(), hasExtra.end(), 0);
    }
    float* e = &extraRot[index * 9];
    // The output is also an input here, so MulMat has to cope with the two being the same array.
    if (hasExtra[index]) MulMat(e, m, e);
    else for (int i = 0; i < 9; ++i) e[i] = m[i];
    hasExtra[index] = 1;
    dirty = 1;
}

void COrvelSkeleton::SetShadowFlag(int on) {
    shadow = on ? 1 : 0;
    if (instance) instance->SetShadowFlag(shadow);
}

int COrvelSkeleton::GetShadowFlag() const { return shadow; }

void COrvelSkeleton::SetTexture(int slot, int textureId) {
    if (slot >= 0 && slot < 4) textures[slot] = textureId;
}

int COrvelSkeleton::GetTexture(int slot) const { return (slot >= 0 && slot < 4) ? textures[slot] : -1; }

// Rebuilds the model-space pose from the local one, walking the bones in index order so that a
// parent is finished before its children read it. Returns at once when nothing was written since
// the last time.
void COrvelSkeleton::UpdatePose() {
    if (!dirty || !model) return;
    // The serial counts only a pose that came out different, bit for bit: layers laid again
    // with the same frames (a resting animal, a held aim) leave what is kept from it valid.
    bool changed = false;
    // Four floats at a time where it can be, else bone by bone here.
    const size_t n = PoseByRows(&changed) ? 0 : model->bones.size();
    for (size_t i = 0; i < n; ++i) {
        const tagBoneDef& b = model->bones[i];
        float local[9];
        QuatToMatrix(&localRot[i * 4], local);
        if (hasExtra[i]) MulMat(local, &extraRot[i * 9], local);
        float wr[9], wp[3];
        // A parent index that is not below the bone's own would point at a matrix not yet computed
        // in this pass, so such a bone is posed as a root.
        if (b.parent >= 0 && b.parent < static_cast<int>(i)) {
            const tagBoneDef& pb = model->bones[b.parent];
            float off[3];
            // The rest offset from the parent plus the animated move is turned by the parent and
            // added to its position. Rest heights 10 and 14 with a move of 1 give 5; above an
            // unturned parent posed at 12 the joint lands at 17.
            Sub3(b.rest, pb.rest, off);
            Add3(off, &localMove[i * 3], off);
            MulMat(local, &worldRot[b.parent * 9], wr);
            MulVec(off, &worldRot[b.parent * 9], wp);
            Add3(wp, &worldPos[b.parent * 3], wp);
        } else {
            for (int k = 0; k < 9; ++k) wr[k] = local[k];
            Add3(b.rest, &localMove[i * 3], wp);
        }
        float* keptRot = &worldRot[i * 9];
        float* keptPos = &worldPos[i * 3];
        // Bytes are compared, not values, so 0 and -0 count as different.
        if (std::memcmp(keptRot, wr, sizeof wr) != 0 || std::memcmp(keptPos, wp, sizeof wp) != 0) {
            std::memcpy(keptRot, wr, sizeof wr);
            std::memcpy(keptPos, wp, sizeof wp);
            changed = true;
        }
    }
    dirty = 0;
    if (changed || !posed) ++poseSerial;
    posed = 1;
}

// The loop of UpdatePose four floats at a time: each lane does the plain way's products and
// sums in its order (none fused), so every value comes out the same bit for bit, and a bone
// counts as changed by the same bitwise comparison. A row's fourth lane reads the float after
// it (the arrays hold one to spare) and is thrown away; each bone stores only its own floats.
// False (nothing done) with the shortcuts off or without the instructions.
bool COrvelSkeleton::PoseByRows(bool* changed) {
#if defined(__SSE2__)
    if (!g_shortcuts) return false;
    const size_t n = model->bones.size();
    float* rot = worldRot.data();
    float* at = worldPos.data();
    for (size_t i = 0; i < n; ++i) {
        const tagBoneDef& b = model->bones[i];
        // Twelve floats rather than nine, because the load of the third row starts at 6 and reads
        // up to index 9.
        float local[12] = {};
        QuatToMatrix(&localRot[i * 4], local);
        if (hasExtra[i]) MulMat(local, &extraRot[i * 9], local);
        __m128 r0, r1, r2, p;
        if (b.parent >= 0 && b.parent < static_cast<int>(i)) {
            const tagBoneDef& pb = model->bones[b.parent];
            float off[3];
            Sub3(b.rest, pb.rest, off);
            Add3(off, &localMove[i * 3], off);
            const float* parent = rot + b.parent * 9;
            const __m128 p0 = _mm_loadu_ps(parent), p1 = _mm_loadu_ps(parent + 3), p2 = _mm_loadu_ps(parent + 6);
            auto row = [&](float x, float y, float z) {
                return _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(x), p0), _mm_mul_ps(_mm_set1_ps(y), p1)),
                                  _mm_mul_ps(_mm_set1_ps(z), p2));
            };
            r0 = row(local[0], local[1], local[2]);
            r1 = row(local[3], local[4], local[5]);
            r2 = row(local[6], local[7], local[8]);
            p = _mm_add_ps(row(off[0], off[1], off[2]), _mm_loadu_ps(at + b.parent * 3));
        } else {
            float wp[4] = {};
            Add3(b.rest, &localMove[i * 3], wp);
            r0 = _mm_loadu_ps(local);
            r1 = _mm_loadu_ps(local + 3);
            r2 = _mm_loadu_ps(local + 6);
            p = _mm_loadu_ps(wp);
        }
        float* keptRot = rot + i * 9;
        float* keptPos = at + i * 3;
        auto same = [](__m128 a, const float* kept) {
            // Compares the bits as integers, as memcmp does in the plain loop; the mask 7 leaves
            // out the fourth lane, which belongs to something else.
            const __m128i e = _mm_cmpeq_epi32(_mm_castps_si128(a), _mm_castps_si128(_mm_loadu_ps(kept)));
            return (_mm_movemask_ps(_mm_castsi128_ps(e)) & 7) == 7;
        };
        if (same(r0, keptRot) && same(r1, keptRot + 3) && same(r2, keptRot + 6) && same(p, keptPos)) continue;
        // Rows 0 and 1 whole (row 1 writes over row 0's fourth lane), then three floats each.
        _mm_storeu_ps(keptRot, r0);
        _mm_storeu_ps(keptRot + 3, r1);
        // Storing all four lanes would overwrite the next bone's first kept float, and that bone
        // would then look changed when it is not. So two floats are stored, then the third. The
        // position below is stored the same way.
        _mm_storel_pi(reinterpret_cast<__m64*>(keptRot + 6), r2);
        _mm_store_ss(keptRot + 8, _mm_shuffle_ps(r2, r2, _MM_SHUFFLE(2, 2, 2, 2)));
        _mm_storel_pi(reinterpret_cast<__m64*>(keptPos), p);
        _mm_store_ss(keptPos + 2, _mm_shuffle_ps(p, p, _MM_SHUFFLE(2, 2, 2, 2)));
        *changed = true;
    }
    return true;
#else
    (void)changed;
    return false;
#endif
}

// Carries a point from rest space to the posed model: the offset from the bone's rest joint is
// turned and added to the posed joint. An invalid bone, such as -1, copies the point unchanged.
void COrvelSkeleton::PosePoint(int bone, const float in[3], float out[3]) {
    if (!model || bone < 0 || bone >= static_cast<int>(model->bones.size())) {
        Copy3(in, out);
        return;
    }
    UpdatePose();
    float rel[3];
    Sub3(in, model->bones[bone].rest, rel);
    MulVec(rel, &worldRot[bone * 9], rel);
    Add3(rel, &worldPos[bone * 3], out);
}

// Like PosePoint for directions: it turns but does not move, so the joint positions play no part.
void COrvelSkeleton::PoseVector(int bone, const float in[3], float out[3]) {
    if (!model || bone < 0 || bone >= static_cast<int>(model->bones.size())) {
        Copy3(in, out);
        return;
    }
    UpdatePose();
    MulVec(in, &worldRot[bone * 9], out);
}

// Stores a mark given in world space and returns its index, or -1 when the input is bad, the
// transform has no inverse or the list is full. The trailing underscore keeps the parameter apart
// from the member worldPos.
int COrvelSkeleton::ProjectMark(const float worldPos_[3], float size, const float dir[3], int image, float alpha) {
    if (!model || !instance || !worldPos_ || !dir || !std::isfinite(size) || size <= 0) return -1;
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(worldPos_[i]) || !std::isfinite(dir[i])) return -1;
    // Keep the mark in the rest space of the nearest bone, so it rides with the pose.
    const int bone = FindNearestBone(worldPos_, 0);
    float m[9], t[3], inv[9], p[3], d[3];
    instance->GetWorldTransform(m, t);
    if (!Inverse(m, inv)) return -1;
    Sub3(worldPos_, t, p);
    MulVec(p, inv, p);
    MulVec(dir, inv, d);
    // Without a bone the mark stays in model space, which PosePoint then passes through unchanged
    // for bone -1.
    if (bone >= 0) {
        UpdatePose();
        float rt[9];
        Transpose(&worldRot[bone * 9], rt);
        Sub3(p, &worldPos[bone * 3], p);
        MulVec(p, rt, p);
        Add3(p, model->bones[bone].rest, p);
        MulVec(d, rt, d);
    }
    // A direction with no length falls back to the z axis; otherwise this also takes out scale
    // from the inverse matrix.
    if (!Normalize3(d)) Set3(d, 0, 0, 1);
    tagModelMark mark;
    mark.bone = bone;
    Copy3(p, mark.pos);
    Copy3(d, mark.dir);
    mark.size = size;
    mark.image = image;
    mark.alpha = alpha;
    mark.used = 1;
    // Freed slots are taken first, so an index can come back for a new mark after RemoveMark.
    for (size_t i = 0; i < marks.size(); ++i)
        if (!marks[i].used) { marks[i] = mark; return static_cast<int>(i); }
    // Reached when no slot is free, so the limit means 4096 marks in use at once.
    if (marks.size() >= 4096) return -1;
    marks.push_back(mark);
    return static_cast<int>(marks.size() - 1);
}

void COrvelSkeleton::RemoveMark(int mark) {
    // The entry is flagged, not erased, so the indices of the other marks stay valid.
    if (mark >= 0 && mark < static_cast<int>(marks.size())) marks[mark].used = 0;
}
