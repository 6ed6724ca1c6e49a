#define GL_GLEXT_PROTOTYPES 1
// The renderer's models: meshes built from model data, put in buffers and drawn.
#include "engine/backend/sdl/GlRenderer.h"
#include <GL/gl.h>
#include <GL/glext.h>
#include <cstring>
#include <array>
#include <atomic>
#include <cstddef>
#include <map>
#include <algorithm>
#include <cmath>
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelResource.h"
#include "engine/OrvelSkeleton.h"
#include "engine/backend/sdl/GlContext.h"
#include "engine/scene/ModelData.h"
#include "engine/scene/SceneMath.h"
#include "engine/scene/SceneSystem.h"

using namespace scenemath;
using namespace glscreen;

namespace {
// How a part's triangles close: 1 a closed surface wound outwards, -1 one wound inwards,
// 0 open (a sheet, or a surface with holes) and so seen from both sides. Corners at the same
// place count as one, so seams of the picture do not open a surface.
int SurfaceClosure(const std::vector<float>& vertices, const std::vector<int>& triangles) {
    const size_t vertexCount = vertices.size() / 3;
    std::map<std::array<float, 3>, int> places;
    std::vector<int> place(vertexCount);
    for (size_t i = 0; i < vertexCount; ++i) {
        const std::array<float, 3> key = {vertices[i * 3], vertices[i * 3 + 1], vertices[i * 3 + 2]};
        place[i] = places.emplace(key, static_cast<int>(places.size())).first->second;
    }
    std::map<std::pair<int, int>, int> edges;   // directed edge -> times seen
    double volume = 0;
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const int* idx = &triangles[t];
        if (idx[0] < 0 || idx[1] < 0 || idx[2] < 0 || static_cast<size_t>(std::max({idx[0], idx[1], idx[2]})) >= vertexCount) return 0;
        for (int k = 0; k < 3; ++k) {
            const int a = place[idx[k]], b = place[idx[(k + 1) % 3]];
            if (a == b || ++edges[{a, b}] > 1) return 0;
        }
        const float* a = &vertices[idx[0] * 3];
        const float* b = &vertices[idx[1] * 3];
        const float* c = &vertices[idx[2] * 3];
        float bc[3];
        Cross3(b, c, bc);
        volume += static_cast<double>(Dot3(a, bc));
    }
    if (edges.empty()) return 0;
    for (const auto& [edge, count] : edges)
        if (!edges.count({edge.second, edge.first})) return 0;
    return volume > 0 ? 1 : (volume < 0 ? -1 : 0);
}
}

// Opaque plain batches of a frame in world space. A batch whose placing matrix is the same as
// when it was last drawn (trees, rocks, an animal standing still) keeps its placed vertices
// in a buffer of the card; only its seen faces are listed, anew when the eye moved or turned
// (see tagListed). The others are placed here every frame and streamed.
struct CGlRenderer::tagModelStream {
    bool open = false;   // the opaque models are being drawn
    std::vector<float> pos, normal;
    std::vector<unsigned char> colour;
    std::vector<unsigned int> index;

    struct tagKeptVertex { float pos[3], normal[3]; unsigned char colour[4]; };
    // A batch of an instance as last drawn.
    struct tagPlaced {
        unsigned int build = 0;              // of the mesh the batch belongs to
        float matrix[16] = {};
        int lastFrame = 0;
        bool kept = false;                   // its vertices are in the kept buffer
        size_t first = 0, count = 0;         // its vertices there
        // Per face: the face's normal (not unit), its length squared and its first corner,
        // then its corners relative to first.
        std::vector<float> faces;
        std::vector<unsigned int> corners;
        unsigned int keeps = 0;              // times it was kept
    };
    struct tagKey {
        const void* instance;
        const void* part;
        bool operator==(const tagKey& o) const { return instance == o.instance && part == o.part; }
    };
    struct tagKeyHash {
        size_t operator()(const tagKey& k) const { return std::hash<const void*>()(k.instance) * 31 + std::hash<const void*>()(k.part); }
    };
    std::unordered_map<tagKey, tagPlaced, tagKeyHash> placed;
    std::vector<tagKeptVertex> kept;         // the kept buffer's vertices, as on the card
    std::vector<unsigned int> keptIndex;     // this frame's seen faces of kept batches
    // The kept batches of the last opaque pass in order, each with where its faces began in
    // its list (lastIndex, also in the index buffer). While the eye and the lens stay, a batch
    // met in the same place of the order lists the same faces: the list is taken from there,
    // and a pass that meets all of them as before draws the buffer as it is.
    struct tagListed {
        const tagPlaced* placed;
        size_t first;
        unsigned int keeps;
        size_t at;
    };
    std::vector<tagListed> listed, lastListed;
    std::vector<unsigned int> lastIndex;
    bool lastValid = false;                  // lastListed and lastIndex are of the last pass
    bool reuse = false;                      // every kept batch so far met as in the last pass
    float lastEye[3] = {}, lastClip[16] = {}, lastViewport[4] = {};
    bool lastProject = false;
    unsigned int ibo = 0, iboSerial = 0;     // the list's index buffer; holds lastIndex
    size_t iboCapacity = 0;
    void TakeLastUpTo(size_t count);         // the last pass's list of its first count batches
    size_t dead = 0;                         // vertices in kept no batch uses any more
    size_t uploaded = 0;                     // kept[0, uploaded) is on the card
    unsigned int vbo = 0, contextSerial = 0;
    size_t capacity = 0;                     // vertices the buffer holds
    int lastSweep = 0;
    // Where the kept vertices land on screen this frame: the eye's and the lens's matrices as
    // one (column-major) and the viewport; off when the target takes more than a sample per
    // pixel. Each vertex's point is worked out once a pass (its stamp).
    bool project = false;
    float clip[16] = {};
    float viewport[4] = {};
    unsigned int pass = 0;
    std::vector<unsigned int> stamp;
    std::vector<float> screen;   // x, y, and 1 when the vertex lies before the eye
    const float* ScreenOf(unsigned int vertex);

    // True when the batch is drawn from the kept buffer.
    bool Add(const void* instance, unsigned int build, const tagPartMesh& part, const float m[16], const float eye[3], int frame);
    void Keep(tagPlaced& p, const tagPartMesh& part, const float m[16]);
    void Drop(tagPlaced& p);
    void Sweep(int frame);
    void Compact();
    // Makes the buffer if there is none and puts what is new in kept on the card; false when
    // there is no buffer.
    bool Upload(CGlContext& context);
    // Puts the last list in the index buffer unless it is there (same); no buffer on failure.
    void UploadList(CGlContext& context, bool same);
    void Release(CGlContext* context);
};

namespace {
constexpr int KEEP_FRAMES = 300;   // a batch not drawn this long is let go
constexpr size_t MIN_DEAD = 4096;  // unused kept vertices tolerated before the buffer is packed

// The inverse transpose of a column-major matrix's upper 3x3 (rows), as GL turns normals;
// false for a matrix that flattens.
bool NormalMatrix(const float m[16], float n[9], float* determinant) {
    const float a = m[0], b = m[4], c = m[8], d = m[1], e = m[5], f = m[9], g = m[2], h = m[6], k = m[10];
    const float det = a * (e * k - f * h) - b * (d * k - f * g) + c * (d * h - e * g);
    if (!(std::fabs(det) > 1e-30f)) return false;
    // Rows of the inverse transpose: cofactors over the determinant.
    const float r[9] = {(e * k - f * h) / det, -(d * k - f * g) / det, (d * h - e * g) / det,
                        -(b * k - c * h) / det, (a * k - c * g) / det, -(a * h - b * g) / det,
                        (b * f - c * e) / det, -(a * f - c * d) / det, (a * e - b * d) / det};
    std::copy(r, r + 9, n);
    *determinant = det;
    return true;
}

void PlacePoint(const float m[16], const float n[9], const float* p, const float* q, float* out, float* outNormal) {
    for (int r = 0; r < 3; ++r) {
        out[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
        outNormal[r] = n[r * 3] * q[0] + n[r * 3 + 1] * q[1] + n[r * 3 + 2] * q[2];
    }
}

// A face turned away from the eye is left out here, where it costs a few sums, rather than
// culled by the driver after its corners are lit; one seen edge-on is kept for GL to judge.
// face: the cross product of its edges from corner a; ff: its length squared.
inline bool FacesAway(const float face[3], float ff, const float a[3], const float eye[3]) {
    float to[3];
    Sub3(eye, a, to);
    const float facing = Dot3(face, to);
    return facing < 0 && facing * facing > 1e-8f * ff * Dot3(to, to);
}

inline void FaceOf(const float* pa, const float* pb, const float* pc, float face[3]) {
    float e1[3], e2[3];
    Sub3(pb, pa, e1);
    Sub3(pc, pa, e2);
    Cross3(e1, e2, face);
}
}

// Places a batch's vertices in the world by a column-major matrix, normals by its inverse
// transpose (as GL does), faces of a mirroring matrix turned over, the carrying vertex kept
// last; its seen faces go into the frame's list.
bool CGlRenderer::tagModelStream::Add(const void* instance, unsigned int build, const tagPartMesh& part, const float m[16], const float eye[3], int frame) {
    tagPlaced& p = placed[{instance, &part}];
    const bool same = p.build == build && std::memcmp(p.matrix, m, sizeof(p.matrix)) == 0;
    p.lastFrame = frame;
    if (same && !p.kept) Keep(p, part, m);
    if (same && p.kept) {
        if (reuse) {
            const size_t i = listed.size();
            if (i < lastListed.size() && lastListed[i].placed == &p && lastListed[i].first == p.first && lastListed[i].keeps == p.keeps) {
                listed.push_back(lastListed[i]);
                return true;
            }
            TakeLastUpTo(i);
        }
        listed.push_back({&p, p.first, p.keeps, keptIndex.size()});
        const size_t faces = p.corners.size() / 3;
        const size_t at = keptIndex.size();
        keptIndex.resize(at + faces * 3);
        unsigned int* out = &keptIndex[at];
        const float* f = p.faces.data();
        const unsigned int* c = p.corners.data();
        const unsigned int first = static_cast<unsigned int>(p.first);
        for (size_t t = 0; t < faces; ++t, f += 7, c += 3) {
            if (FacesAway(f, f[3], f + 4, eye)) continue;
            if (project) {
                // A face whose box on screen holds no pixel's centre, or lies wholly beside the
                // viewport (GL draws no pixel outside it), gives no pixel: left out.
                const float* a = ScreenOf(first + c[0]);
                const float* b = ScreenOf(first + c[1]);
                const float* d = ScreenOf(first + c[2]);
                if (a[2] > 0 && b[2] > 0 && d[2] > 0) {
                    const float x0 = std::min({a[0], b[0], d[0]}), x1 = std::max({a[0], b[0], d[0]});
                    const float y0 = std::min({a[1], b[1], d[1]}), y1 = std::max({a[1], b[1], d[1]});
                    if (!(HoldsCentre(x0, x1) && HoldsCentre(y0, y1)) || Beside(x0, x1, viewport[0], viewport[2]) ||
                        Beside(y0, y1, viewport[1], viewport[3]) || (x1 - x0 < 4.0f && y1 - y0 < 4.0f && !CoversCentre(a, b, d, x0, x1, y0, y1)))
                        continue;
                }
            }
            out[0] = first + c[0];
            out[1] = first + c[1];
            out[2] = first + c[2];
            out += 3;
        }
        keptIndex.resize(static_cast<size_t>(out - keptIndex.data()));
        return true;
    }
    // New or moved: placed and streamed this frame.
    if (p.kept) Drop(p);
    p.build = build;
    std::memcpy(p.matrix, m, sizeof(p.matrix));
    float n[9], det = 0;
    if (!NormalMatrix(m, n, &det)) return false;
    const size_t first = pos.size(), count = part.sharedPos.size() / 3;
    const unsigned int base = static_cast<unsigned int>(first / 3);
    pos.resize(first + count * 3);
    normal.resize(first + count * 3);
    float* out = &pos[first];
    float* outNormal = &normal[first];
    const float* q = part.sharedNormal.data();
    const float* v = part.sharedPos.data();
    for (size_t i = 0; i < count; ++i, v += 3, q += 3, out += 3, outNormal += 3) PlacePoint(m, n, v, q, out, outNormal);
    colour.insert(colour.end(), part.sharedColour.begin(), part.sharedColour.end());
    const bool mirrored = det < 0;
    const size_t indexAt = index.size();
    index.resize(indexAt + part.sharedIndex.size());
    unsigned int* kept = &index[indexAt];
    const float* placedPos = pos.data();
    for (size_t t = 0; t + 2 < part.sharedIndex.size(); t += 3) {
        const unsigned int* c = &part.sharedIndex[t];
        const unsigned int a = base + c[mirrored ? 1 : 0], b = base + c[mirrored ? 0 : 1], cc = base + c[2];
        const float* pa = &placedPos[a * 3];
        float face[3];
        FaceOf(pa, &placedPos[b * 3], &placedPos[cc * 3], face);
        if (FacesAway(face, Dot3(face, face), pa, eye)) continue;
        kept[0] = a;
        kept[1] = b;
        kept[2] = cc;
        kept += 3;
    }
    index.resize(static_cast<size_t>(kept - index.data()));
    return false;
}

const float* CGlRenderer::tagModelStream::ScreenOf(unsigned int vertex) {
    float* out = &screen[vertex * 3];
    if (stamp[vertex] == pass) return out;
    stamp[vertex] = pass;
    const float* v = kept[vertex].pos;
    const float* m = clip;
    const float x = m[0] * v[0] + m[4] * v[1] + m[8] * v[2] + m[12];
    const float y = m[1] * v[0] + m[5] * v[1] + m[9] * v[2] + m[13];
    const float w = m[3] * v[0] + m[7] * v[1] + m[11] * v[2] + m[15];
    // Near the eye's plane or behind it the face is left to GL.
    out[2] = w > 1e-3f && std::isfinite(x) && std::isfinite(y) ? 1.0f : 0.0f;
    if (out[2] > 0) {
        out[0] = viewport[0] + (x / w * 0.5f + 0.5f) * viewport[2];
        out[1] = viewport[1] + (y / w * 0.5f + 0.5f) * viewport[3];
    }
    return out;
}

// Places a batch that stood still into the kept buffer, with what its faces need for the
// test against the eye.
void CGlRenderer::tagModelStream::Keep(tagPlaced& p, const tagPartMesh& part, const float m[16]) {
    float n[9], det = 0;
    if (!NormalMatrix(m, n, &det)) return;
    const size_t count = part.sharedPos.size() / 3;
    if (part.sharedColour.size() < count * 4) return;
    p.first = kept.size();
    p.count = count;
    kept.resize(p.first + count);
    stamp.resize(kept.size(), 0u);
    screen.resize(kept.size() * 3);
    tagKeptVertex* out = &kept[p.first];
    for (size_t i = 0; i < count; ++i, ++out) {
        PlacePoint(m, n, &part.sharedPos[i * 3], &part.sharedNormal[i * 3], out->pos, out->normal);
        std::memcpy(out->colour, &part.sharedColour[i * 4], 4);
    }
    const bool mirrored = det < 0;
    p.faces.clear();
    p.corners.clear();
    for (size_t t = 0; t + 2 < part.sharedIndex.size(); t += 3) {
        const unsigned int* c = &part.sharedIndex[t];
        const unsigned int a = c[mirrored ? 1 : 0], b = c[mirrored ? 0 : 1], cc = c[2];
        const float* pa = kept[p.first + a].pos;
        float face[3];
        FaceOf(pa, kept[p.first + b].pos, kept[p.first + cc].pos, face);
        p.faces.insert(p.faces.end(), {face[0], face[1], face[2], Dot3(face, face), pa[0], pa[1], pa[2]});
        p.corners.insert(p.corners.end(), {a, b, cc});
    }
    p.kept = true;
    ++p.keeps;
}

// Ends the reuse of the last pass's list: the faces of the first count batches met, which
// are those of the last pass, are taken from its list.
void CGlRenderer::tagModelStream::TakeLastUpTo(size_t count) {
    reuse = false;
    const size_t end = count < lastListed.size() ? lastListed[count].at : lastIndex.size();
    keptIndex.assign(lastIndex.begin(), lastIndex.begin() + static_cast<std::ptrdiff_t>(end));
}

void CGlRenderer::tagModelStream::Drop(tagPlaced& p) {
    if (!p.kept) return;
    dead += p.count;
    p.kept = false;
    p.faces.clear();
    p.corners.clear();
    p.count = 0;
}

void CGlRenderer::tagModelStream::Sweep(int frame) {
    lastValid = false;
    for (auto it = placed.begin(); it != placed.end();) {
        if (frame - it->second.lastFrame > KEEP_FRAMES) {
            Drop(it->second);
            it = placed.erase(it);
        } else {
            ++it;
        }
    }
    lastSweep = frame;
}

// Packs the kept vertices of the batches still kept to the front, to be put on the card again.
void CGlRenderer::tagModelStream::Compact() {
    lastValid = false;
    std::vector<tagKeptVertex> packed;
    packed.reserve(kept.size() - dead);
    for (auto& [key, p] : placed) {
        if (!p.kept) continue;
        const size_t first = packed.size();
        packed.insert(packed.end(), kept.begin() + static_cast<std::ptrdiff_t>(p.first), kept.begin() + static_cast<std::ptrdiff_t>(p.first + p.count));
        p.first = first;
    }
    kept.swap(packed);
    stamp.assign(kept.size(), 0u);
    screen.resize(kept.size() * 3);
    dead = 0;
    uploaded = 0;
}

bool CGlRenderer::tagModelStream::Upload(CGlContext& ctx) {
    if (vbo && contextSerial != ctx.GetSerial()) {
        // The buffer of a context that is gone.
        vbo = 0;
        capacity = 0;
        uploaded = 0;
    }
    if (!vbo || kept.size() > capacity) {
        if (vbo && contextSerial == ctx.GetSerial()) ctx.DeleteBuffer(vbo);
        capacity = std::max<size_t>(kept.size() * 2, 4096);
        vbo = ctx.NewBuffer(GL_ARRAY_BUFFER, nullptr, static_cast<long long>(capacity * sizeof(tagKeptVertex)), true);
        contextSerial = ctx.GetSerial();
        uploaded = 0;
        if (!vbo) {
            capacity = 0;
            return false;
        }
    }
    if (uploaded < kept.size()) {
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(uploaded * sizeof(tagKeptVertex)),
                        static_cast<GLsizeiptr>((kept.size() - uploaded) * sizeof(tagKeptVertex)), &kept[uploaded]);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    uploaded = kept.size();
    return true;
}

void CGlRenderer::tagModelStream::UploadList(CGlContext& ctx, bool same) {
    if (ibo && iboSerial != ctx.GetSerial()) {
        // The buffer of a context that is gone.
        ibo = 0;
        iboCapacity = 0;
    }
    if (same && ibo) return;
    const size_t bytes = lastIndex.size() * sizeof(unsigned int);
    if (!ibo || bytes > iboCapacity) {
        ctx.DeleteBuffer(ibo);
        iboCapacity = std::max<size_t>(bytes * 2, 16384);
        ibo = ctx.NewBuffer(GL_ELEMENT_ARRAY_BUFFER, nullptr, static_cast<long long>(iboCapacity), true);
        iboSerial = ctx.GetSerial();
        if (!ibo) {
            iboCapacity = 0;
            return;
        }
    }
    if (!bytes) return;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), lastIndex.data());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void CGlRenderer::tagModelStream::Release(CGlContext* ctx) {
    if (ctx && vbo && contextSerial == ctx->GetSerial()) ctx->DeleteBuffer(vbo);
    if (ctx && ibo && iboSerial == ctx->GetSerial()) ctx->DeleteBuffer(ibo);
    vbo = ibo = 0;
    iboCapacity = 0;
    lastValid = reuse = false;
    listed.clear();
    lastListed.clear();
    lastIndex.clear();
    capacity = uploaded = dead = 0;
    kept.clear();
    stamp.clear();
    screen.clear();
    keptIndex.clear();
    placed.clear();
}

void CGlRenderer::BuildMesh(const CModelData& model, bool boned, tagModelMesh& out) {
    static std::atomic<unsigned int> builds{0};
    out.build = ++builds;
    out.model = &model;
    out.modelSerial = model.serial;
    out.partCount = model.parts.size();
    out.boned = boned;
    std::vector<tagPartMesh>& batches = out.parts;
    std::vector<tagPartMesh>& singles = partScratch;
    singles.resize(model.parts.size());
    std::vector<int> pictures;   // the model's distinct pictures in order of first use
    for (size_t p = 0; p < model.parts.size(); ++p) {
        const tagPartDef& part = model.parts[p];
        const std::vector<float>& posed = part.vertices;   // the rest pose
        const std::vector<float>& uvs = part.uvs;
        const std::vector<int>& given = part.triangles;
        tagPartMesh& mesh = singles[p];
        for (int i = 0; i < 4; ++i) mesh.colour[i] = part.colour[i];
        mesh.textureHandle = part.textureHandle;
        mesh.skinSlot = -1;
        mesh.bone = boned && part.bone >= 0 && static_cast<size_t>(part.bone) < model.bones.size() ? part.bone : -1;
        if (part.textureHandle >= 0) {
            auto at = std::find(pictures.begin(), pictures.end(), part.textureHandle);
            mesh.skinSlot = static_cast<int>(at - pictures.begin());
            if (at == pictures.end()) pictures.push_back(part.textureHandle);
        }
        const size_t vertexCount = posed.size() / 3;
        const bool hasUv = uvs.size() >= vertexCount * 2 && vertexCount > 0;
        const size_t triangles = given.size() / 3;
        mesh.pos.clear();
        mesh.normal.clear();
        mesh.uv.clear();
        mesh.pos.reserve(triangles * 9);
        mesh.normal.reserve(triangles * 9);
        if (hasUv) mesh.uv.reserve(triangles * 6);
        // Back faces are culled and lighting is one-sided: a closed surface is drawn wound
        // outwards, an open one once for each side, each side lit by its own normal.
        const int closure = SurfaceClosure(posed, given);
        for (size_t t = 0; t < triangles; ++t) {
            const int* corner = &given[t * 3];
            if (corner[0] < 0 || corner[1] < 0 || corner[2] < 0 || static_cast<size_t>(std::max({corner[0], corner[1], corner[2]})) >= vertexCount) continue;
            for (int side = 0; side < (closure == 0 ? 2 : 1); ++side) {
                const bool flip = closure < 0 || side == 1;
                const int idx[3] = {corner[0], flip ? corner[2] : corner[1], flip ? corner[1] : corner[2]};
                const float* a = &posed[idx[0] * 3];
                const float* b = &posed[idx[1] * 3];
                const float* c = &posed[idx[2] * 3];
                float e1[3], e2[3], n[3];
                Sub3(b, a, e1);
                Sub3(c, a, e2);
                Cross3(e1, e2, n);
                if (!Normalize3(n)) Set3(n, 0, 1, 0);
                for (int k = 0; k < 3; ++k) {
                    const float* v = &posed[idx[k] * 3];
                    mesh.pos.insert(mesh.pos.end(), v, v + 3);
                    mesh.normal.insert(mesh.normal.end(), n, n + 3);
                    if (hasUv) mesh.uv.insert(mesh.uv.end(), &uvs[idx[k] * 2], &uvs[idx[k] * 2] + 2);
                }
            }
        }
    }
    // Parts drawn the same way go into one batch, each vertex with its part's colour: a model
    // is then a draw or two, not one per part.
    batches.clear();
    for (size_t p = 0; p < singles.size(); ++p) {
        const tagPartMesh& one = singles[p];
        if (one.pos.empty()) continue;
        const bool textured = one.textureHandle >= 0 && !one.uv.empty();
        tagPartMesh* batch = nullptr;
        for (tagPartMesh& b : batches)
            if (b.textureHandle == (textured ? one.textureHandle : -1) && b.colour[3] == one.colour[3] && b.bone == one.bone) {
                batch = &b;
                break;
            }
        if (!batch) {
            batches.emplace_back();
            batch = &batches.back();
            batch->textureHandle = textured ? one.textureHandle : -1;
            batch->skinSlot = textured ? one.skinSlot : -1;
            batch->bone = one.bone;
            for (int i = 0; i < 4; ++i) batch->colour[i] = one.colour[i];
        }
        const size_t n = one.pos.size() / 3;
        batch->pos.insert(batch->pos.end(), one.pos.begin(), one.pos.end());
        batch->normal.insert(batch->normal.end(), one.normal.begin(), one.normal.end());
        if (textured) batch->uv.insert(batch->uv.end(), one.uv.begin(), one.uv.end());
        for (size_t i = 0; i < n; ++i) batch->vertexColour.insert(batch->vertexColour.end(), one.colour, one.colour + 4);
    }
    for (tagPartMesh& batch : batches)
        for (size_t i = 0; i + 2 < batch.pos.size(); i += 3)
            for (int k = 0; k < 3; ++k) {
                batch.lo[k] = i == 0 ? batch.pos[k] : std::min(batch.lo[k], batch.pos[i + k]);
                batch.hi[k] = i == 0 ? batch.pos[k] : std::max(batch.hi[k], batch.pos[i + k]);
            }
}

// One mesh per model and way of drawing, in buffers: a posed model is its rest mesh split
// by bone, each batch drawn with its bone's matrix, so a new pose uploads nothing.
const CGlRenderer::tagModelMesh* CGlRenderer::MeshOf(COrvelModelInstance* inst, const CModelData& model) {
    COrvelSkeleton* skeleton = inst->GetSkeleton();
    const bool boned = skeleton && !model.bones.empty();
    tagModelMesh& m = (boned ? bonedMeshes : restMeshes)[&model];
    if (m.model != &model || m.modelSerial != model.serial || m.partCount != model.parts.size()) {
        ReleaseMesh(m);
        BuildMesh(model, boned, m);
        UploadMesh(m);
    } else if (m.contextSerial && m.contextSerial != context->GetSerial()) {
        // Buffers of a context that is gone.
        for (tagPartMesh& part : m.parts) part.vbo = part.ibo = 0;
        m.contextSerial = 0;
        UploadMesh(m);
    }
    if (boned) skeleton->UpdatePose();
    m.lastFrame = frame;
    return &m;
}

void CGlRenderer::BoneMatrix(COrvelSkeleton& skeleton, int bone, float out[16]) {
    // The pose is rigid per bone: where the origin and the three unit points go gives it whole.
    const float zero[3] = {0, 0, 0}, axes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    float origin[3], p[3];
    skeleton.PosePoint(bone, zero, origin);
    for (int a = 0; a < 3; ++a) {
        skeleton.PosePoint(bone, axes[a], p);
        for (int k = 0; k < 3; ++k) out[a * 4 + k] = p[k] - origin[k];
        out[a * 4 + 3] = 0;
    }
    for (int k = 0; k < 3; ++k) out[12 + k] = origin[k];
    out[15] = 1;
}

bool CGlRenderer::PushBone(COrvelSkeleton* skeleton, const tagModelMesh& mesh, const tagPartMesh& part) {
    if (!mesh.boned || !skeleton || part.bone < 0) return false;
    float m[16];
    BoneMatrix(*skeleton, part.bone, m);
    glPushMatrix();
    glMultMatrixf(m);
    return true;
}

// A line model (a bow string) with a target or end point is stretched along its up axis from
// where it is attached to that point: the top of the model reaches the point.
void CGlRenderer::DrawTransform(COrvelModelInstance* inst, float m[9], float t[3]) {
    inst->GetWorldTransform(m, t);
    const float* to = inst->GetTargetMode() == 1 ? inst->GetTargetPoint() : (inst->HasEndPoint() ? inst->GetEndPoint() : nullptr);
    const CModelData* model = inst->GetResource() ? inst->GetResource()->GetModel() : nullptr;
    if (!to || !model || model->boxMax[1] <= 0.0001f) return;
    float d[3];
    Sub3(to, t, d);
    const float length = Length3(d);
    if (length < 0.0001f || !std::isfinite(length)) return;
    float up[3] = {d[0] / length, d[1] / length, d[2] / length}, right[3], forward[3];
    const float sx = Length3(&m[0]), sz = Length3(&m[6]);
    // Keep the model's own right axis as far as it lies across the new up.
    Cross3(&m[0], up, forward);
    if (!Normalize3(forward)) {
        const float helper[3] = {0, 0, 1};
        Cross3(helper, up, forward);
        if (!Normalize3(forward)) Set3(forward, 1, 0, 0);
    }
    Cross3(up, forward, right);
    Normalize3(right);
    const float stretch = length / model->boxMax[1];
    for (int i = 0; i < 3; ++i) {
        m[i] = right[i] * sx;
        m[3 + i] = up[i] * stretch;
        m[6 + i] = forward[i] * sz;
    }
}

void CGlRenderer::DrawMesh(COrvelModelInstance* inst, const tagModelMesh& mesh, float alpha) {
    float m[9], t[3];
    DrawTransform(inst, m, t);
    const GLfloat matrix[16] = {m[0], m[1], m[2], 0, m[3], m[4], m[5], 0, m[6], m[7], m[8], 0, t[0], t[1], t[2], 1};
    if (planning) {
        // Each piece the drawing below draws, with what its pixels come from.
        COrvelSkeleton* planSkeleton = inst->GetSkeleton();
        for (const tagPartMesh& part : mesh.parts) {
            if (part.pos.empty()) continue;
            tagPlanned p;
            p.instance = inst;
            p.part = &part;
            p.build = mesh.build;
            std::copy(matrix, matrix + 16, p.matrix);
            float placed[16];
            std::copy(matrix, matrix + 16, placed);
            if (mesh.boned && planSkeleton && part.bone >= 0) {
                BoneMatrix(*planSkeleton, part.bone, p.bone);
                for (int c = 0; c < 4; ++c)
                    for (int r = 0; r < 4; ++r) {
                        float sum = 0;
                        for (int k = 0; k < 4; ++k) sum += matrix[k * 4 + r] * p.bone[c * 4 + k];
                        placed[c * 4 + r] = sum;
                    }
            }
            // Its own corners' bounds, tighter than those of the box round them.
            p.cover = PointsOnScreen(placed, part.sharedPos.empty() ? part.pos : part.sharedPos, p.rect);
            planOut->push_back(p);
        }
        return;
    }
    glPushMatrix();
    glMultMatrixf(matrix);
    // Every face is drawn wound towards the side it shows (back faces are culled while models
    // are drawn); a mirroring transform turns the winding over.
    const float det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) + m[2] * (m[3] * m[7] - m[4] * m[6]);
    glFrontFace(det < 0 ? GL_CCW : GL_CW);
    COrvelSkeleton* skeleton = inst->GetSkeleton();
    float streamPlaced[16];
    for (const tagPartMesh& part : mesh.parts) {
        if (part.pos.empty()) continue;
        if (mesh.boned && skeleton && part.bone >= 0) {
            float bone[16], placed[16];
            BoneMatrix(*skeleton, part.bone, bone);
            for (int c = 0; c < 4; ++c)
                for (int r = 0; r < 4; ++r) {
                    float sum = 0;
                    for (int k = 0; k < 4; ++k) sum += matrix[k * 4 + r] * bone[c * 4 + k];
                    placed[c * 4 + r] = sum;
                }
            CoverBox(placed, part.lo, part.hi);
            std::copy(placed, placed + 16, streamPlaced);
        } else {
            CoverBox(matrix, part.lo, part.hi);
        }
        // Opaque and plain: into the frame's stream, drawn with the others at the end.
        if (stream && stream->open && drawView && alpha >= 1.0f && part.colour[3] == 255 && (part.textureHandle < 0 || part.uv.empty()) &&
            part.sharedColour.size() == part.sharedPos.size() / 3 * 4 && !part.sharedIndex.empty()) {
            const bool fromKept = stream->Add(inst, mesh.build, part, mesh.boned && skeleton && part.bone >= 0 ? streamPlaced : matrix, drawView->pos, frame);
            if (planDrawn && planAt < planDrawn->size()) (*planDrawn)[planAt].fromKept = fromKept;
            ++planAt;
            drawnTriangles += static_cast<int>(part.pos.size() / 9);
            continue;
        }
        ++planAt;
        int textured = 0;
        if (part.textureHandle >= 0 && !part.uv.empty()) {
            // A skin set on the skeleton takes the place of the model's own picture.
            const int skin = skeleton && part.skinSlot >= 0 ? skeleton->GetTexture(part.skinSlot) : -1;
            const int id = skin >= 0 ? skin : system->GetTextureId(part.textureHandle);
            if (id >= 0 && context->BindTexture(id, 1)) textured = 1;
        }
        if (textured) {
            // Cut-out pictures (leaves, grass) keep their holes.
            glEnable(GL_ALPHA_TEST);
            glEnable(GL_TEXTURE_2D);
            glColor4ub(255, 255, 255, static_cast<GLubyte>(std::clamp(part.colour[3] * alpha, 0.0f, 255.0f)));
        } else {
            glDisable(GL_ALPHA_TEST);
            glDisable(GL_TEXTURE_2D);
        }
        // Untextured, each vertex has its part's colour; a fading instance scales the alphas.
        const unsigned char* colours = part.vertexColour.data();
        if (!textured && alpha < 1.0f) {
            fadeScratch.assign(part.vertexColour.begin(), part.vertexColour.end());
            for (size_t i = 3; i < fadeScratch.size(); i += 4) fadeScratch[i] = static_cast<unsigned char>(std::clamp(fadeScratch[i] * alpha, 0.0f, 255.0f));
            colours = fadeScratch.data();
        }
        const bool posed = PushBone(skeleton, mesh, part);
        UseArrays(ARRAY_VERTEX | ARRAY_NORMAL | (textured ? ARRAY_UV : ARRAY_COLOUR));
        DrawPart(part, 1, textured, textured ? nullptr : colours);
        if (posed) glPopMatrix();
        drawnTriangles += static_cast<int>(part.pos.size() / 9);
    }
    glPopMatrix();
}

// Client arrays and buffer bindings stay as the last model left them while models are drawn
// one after another: each change makes the driver set up its vertex fetch anew.
void CGlRenderer::UseArrays(int wanted) {
    static const GLenum ARRAYS[4] = {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_TEXTURE_COORD_ARRAY, GL_COLOR_ARRAY};
    for (int i = 0; i < 4; ++i) {
        const int bit = 1 << i;
        if ((wanted & bit) == (arrays & bit)) continue;
        if (wanted & bit) glEnableClientState(ARRAYS[i]);
        else glDisableClientState(ARRAYS[i]);
    }
    arrays = wanted;
    if (!wanted) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
}

void CGlRenderer::BeginModels() {
    if (!stream) stream = std::make_shared<tagModelStream>();
    // Only the opaque pass streams: see-through models keep their order.
    stream->open = !glIsEnabled(GL_BLEND);
    if (stream->open) {
        GLint samples = 0, view[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_SAMPLE_BUFFERS, &samples);
        glGetIntegerv(GL_VIEWPORT, view);
        tagModelStream& s = *stream;
        s.project = samples == 0 && view[2] > 0 && view[3] > 0;
        ClipMatrix(s.clip);
        for (int i = 0; i < 4; ++i) s.viewport[i] = static_cast<float>(view[i]);
        s.listed.clear();
        s.keptIndex.clear();
        s.reuse = s.lastValid && drawView && std::equal(drawView->pos, drawView->pos + 3, s.lastEye) && s.project == s.lastProject &&
                  std::equal(s.clip, s.clip + 16, s.lastClip) && std::equal(s.viewport, s.viewport + 4, s.lastViewport);
        if (++s.pass == 0) {
            std::fill(s.stamp.begin(), s.stamp.end(), 0u);
            s.pass = 1;
        }
    }
    glEnable(GL_CULL_FACE);
    // A face is lit by its own normal alone (a directional sun and no specular light give its
    // three corners one colour): flat shading takes it from the last vertex, so the others
    // can be shared (see UploadMesh).
    glShadeModel(GL_FLAT);
    glCullFace(GL_BACK);
    arrays = 0;
}

void CGlRenderer::EndModels() {
    // The kept buffer is made with the first opaque pass, not when a model first stands still.
    const bool keptReady = stream && stream->open && context && stream->Upload(*context);
    if (stream && stream->open) {
        // This pass's list becomes the last one.
        tagModelStream& s = *stream;
        if (s.reuse && s.listed.size() < s.lastListed.size()) s.TakeLastUpTo(s.listed.size());
        const bool same = s.reuse;
        if (!same) s.lastIndex.swap(s.keptIndex);
        s.lastListed.swap(s.listed);
        // Without the vertex buffer nothing is drawn, nor put in the index buffer.
        s.lastValid = drawView != nullptr && keptReady;
        if (drawView) std::copy(drawView->pos, drawView->pos + 3, s.lastEye);
        std::copy(s.clip, s.clip + 16, s.lastClip);
        std::copy(s.viewport, s.viewport + 4, s.lastViewport);
        s.lastProject = s.project;
        if (keptReady) s.UploadList(*context, same);
    }
    if (keptReady && !stream->lastIndex.empty()) {
        // Batches that stood still, from the kept buffer, drawn before the moving ones as
        // they were met.
        tagModelStream& s = *stream;
        UseArrays(ARRAY_VERTEX | ARRAY_NORMAL | ARRAY_COLOUR);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ARRAY_BUFFER, s.vbo);
        glDisable(GL_ALPHA_TEST);
        glDisable(GL_TEXTURE_2D);
        glFrontFace(GL_CW);
        const GLsizei stride = sizeof(tagModelStream::tagKeptVertex);
        glVertexPointer(3, GL_FLOAT, stride, reinterpret_cast<const void*>(offsetof(tagModelStream::tagKeptVertex, pos)));
        glNormalPointer(GL_FLOAT, stride, reinterpret_cast<const void*>(offsetof(tagModelStream::tagKeptVertex, normal)));
        glColorPointer(4, GL_UNSIGNED_BYTE, stride, reinterpret_cast<const void*>(offsetof(tagModelStream::tagKeptVertex, colour)));
        if (s.ibo) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.ibo);
        glDrawRangeElements(GL_TRIANGLES, 0, static_cast<GLuint>(s.kept.size() - 1), static_cast<GLsizei>(s.lastIndex.size()), GL_UNSIGNED_INT,
                            s.ibo ? nullptr : s.lastIndex.data());
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    if (stream && !stream->index.empty()) {
        // The stream is in world space: drawn with the eye's matrix, every face wound one way.
        tagModelStream& s = *stream;
        UseArrays(ARRAY_VERTEX | ARRAY_NORMAL | ARRAY_COLOUR);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glDisable(GL_ALPHA_TEST);
        glDisable(GL_TEXTURE_2D);
        glFrontFace(GL_CW);
        glVertexPointer(3, GL_FLOAT, 0, s.pos.data());
        glNormalPointer(GL_FLOAT, 0, s.normal.data());
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, s.colour.data());
        glDrawRangeElements(GL_TRIANGLES, 0, static_cast<GLuint>(s.pos.size() / 3 - 1), static_cast<GLsizei>(s.index.size()), GL_UNSIGNED_INT, s.index.data());
    }
    if (stream) {
        stream->open = false;
        stream->pos.clear();
        stream->normal.clear();
        stream->colour.clear();
        stream->index.clear();
        stream->keptIndex.clear();
        if (frame - stream->lastSweep > KEEP_FRAMES) stream->Sweep(frame);
        if (stream->dead > MIN_DEAD && stream->dead * 2 > stream->kept.size()) stream->Compact();
    }
    UseArrays(0);
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glShadeModel(GL_SMOOTH);
}

namespace {
struct tagCornerKey {
    float v[8];   // position, picture point, colour bytes
    bool operator<(const tagCornerKey& o) const { return std::memcmp(v, o.v, sizeof(v)) < 0; }
};

// Which vertex carries each triangle's colour. Models are drawn flat shaded: a triangle takes
// the lit colour of its last vertex, so only that one needs the face's normal and the other two
// corners are free to be shared with any face. Each corner (a place with its picture point and
// colour) lends its vertex to the faces of one normal; a face that finds none of its corners
// free gets a copy of one. A corner taken by one face alone is handed over when that face can
// move to another of its corners, a few steps deep.
class CProvokingCorners {
public:
    // corners: three per face; normals: three floats per face.
    CProvokingCorners(const std::vector<unsigned int>& corners, const float* normals, size_t cornerCount)
        : faceCorners(corners), faceNormals(normals), owner(cornerCount, -1), users(cornerCount, 0), seen(cornerCount, 0) {}
    // The corner of each face that carries it (an index 0..2 into the face), or -1 for none.
    std::vector<int> Assign() {
        const size_t faces = faceCorners.size() / 3;
        chosen.assign(faces, -1);
        for (size_t f = 0; f < faces; ++f) {
            ++stamp;
            Place(static_cast<int>(f), 0);
        }
        return chosen;
    }

private:
    static constexpr int MAX_STEPS = 24;
    bool SameNormal(int a, int b) const { return std::memcmp(faceNormals + a * 3, faceNormals + b * 3, sizeof(float) * 3) == 0; }
    bool Place(int face, int depth) {
        for (int k = 0; k < 3; ++k) {
            const unsigned int c = faceCorners[face * 3 + k];
            if (owner[c] < 0 || SameNormal(owner[c], face)) {
                if (owner[c] < 0) owner[c] = face;
                ++users[c];
                chosen[face] = k;
                return true;
            }
        }
        if (depth >= MAX_STEPS) return false;
        for (int k = 0; k < 3; ++k) {
            const unsigned int c = faceCorners[face * 3 + k];
            if (seen[c] == stamp || users[c] != 1) continue;
            seen[c] = stamp;
            const int other = owner[c];
            owner[c] = face;   // held while the other looks elsewhere
            chosen[other] = -1;
            if (Place(other, depth + 1)) {
                chosen[face] = k;
                return true;
            }
            owner[c] = other;
            chosen[other] = static_cast<int>(std::find(&faceCorners[other * 3], &faceCorners[other * 3] + 3, c) - &faceCorners[other * 3]);
        }
        return false;
    }
    const std::vector<unsigned int>& faceCorners;
    const float* faceNormals;
    std::vector<int> owner, users;
    std::vector<unsigned int> seen;
    std::vector<int> chosen;
    unsigned int stamp = 0;
};
}

// A rest mesh goes to the card once: each part one vertex buffer and one index buffer, its
// vertices shared between faces wherever the flat shading allows (see CProvokingCorners).
void CGlRenderer::UploadMesh(tagModelMesh& mesh) {
    if (!context) return;
    mesh.contextSerial = context->GetSerial();
    std::map<tagCornerKey, unsigned int> cornerIds;
    std::vector<tagCornerKey> cornerKeys;
    std::vector<unsigned int> cornerOf;
    std::map<std::array<unsigned int, 4>, unsigned int> copies;   // corner and normal bits -> vertex
    std::vector<unsigned int> vertexOfCorner;
    std::vector<float> pos, normal, uv;
    std::vector<unsigned char> colour;
    std::vector<unsigned int> index;
    for (tagPartMesh& part : mesh.parts) {
        const size_t n = part.pos.size() / 3 / 3 * 3;
        if (!n) continue;
        const bool hasUv = part.uv.size() >= n * 2;
        const bool hasColour = part.vertexColour.size() >= n * 4;
        cornerIds.clear(); cornerKeys.clear(); cornerOf.clear(); copies.clear();
        pos.clear(); normal.clear(); uv.clear(); colour.clear(); index.clear();
        for (size_t i = 0; i < n; ++i) {
            tagCornerKey key{};
            std::memcpy(key.v, &part.pos[i * 3], sizeof(float) * 3);
            if (hasUv) std::memcpy(key.v + 3, &part.uv[i * 2], sizeof(float) * 2);
            if (hasColour) std::memcpy(&key.v[5], &part.vertexColour[i * 4], 4);
            auto [it, fresh] = cornerIds.emplace(key, static_cast<unsigned int>(cornerKeys.size()));
            if (fresh) cornerKeys.push_back(key);
            cornerOf.push_back(it->second);
        }
        // The face normal of each face is the normal of its first vertex.
        std::vector<float> faceNormals(n);
        for (size_t f = 0; f < n / 3; ++f) std::memcpy(&faceNormals[f * 3], &part.normal[f * 9], sizeof(float) * 3);
        const std::vector<int> chosen = CProvokingCorners(cornerOf, faceNormals.data(), cornerKeys.size()).Assign();
        // A corner's vertex has the normal of the faces it carries, or of the first face that
        // uses it when it carries none.
        std::vector<int> normalFace(cornerKeys.size(), -1);
        for (size_t f = 0; f < chosen.size(); ++f)
            if (chosen[f] >= 0) normalFace[cornerOf[f * 3 + chosen[f]]] = static_cast<int>(f);
        for (size_t i = 0; i < n; ++i)
            if (normalFace[cornerOf[i]] < 0) normalFace[cornerOf[i]] = static_cast<int>(i / 3);
        vertexOfCorner.assign(cornerKeys.size(), ~0u);
        auto emit = [&](unsigned int corner, int face) {
            const tagCornerKey& key = cornerKeys[corner];
            const unsigned int at = static_cast<unsigned int>(pos.size() / 3);
            pos.insert(pos.end(), key.v, key.v + 3);
            normal.insert(normal.end(), &faceNormals[face * 3], &faceNormals[face * 3] + 3);
            if (hasUv) uv.insert(uv.end(), key.v + 3, key.v + 5);
            if (hasColour) colour.insert(colour.end(), reinterpret_cast<const unsigned char*>(&key.v[5]), reinterpret_cast<const unsigned char*>(&key.v[5]) + 4);
            return at;
        };
        part.sharedOf.assign(n, 0);
        for (size_t f = 0; f < n / 3; ++f) {
            const int lead = chosen[f] >= 0 ? chosen[f] : 2;
            unsigned int v[3];
            for (int k = 0; k < 3; ++k) {
                const unsigned int c = cornerOf[f * 3 + k];
                if (k == lead && chosen[f] < 0) {
                    // No corner free: a copy with this face's normal, shared by faces alike.
                    std::array<unsigned int, 4> copyKey = {c, 0, 0, 0};
                    std::memcpy(&copyKey[1], &faceNormals[f * 3], sizeof(float) * 3);
                    auto [it, fresh] = copies.emplace(copyKey, 0u);
                    if (fresh) it->second = emit(c, static_cast<int>(f));
                    v[k] = it->second;
                } else {
                    if (vertexOfCorner[c] == ~0u) vertexOfCorner[c] = emit(c, normalFace[c]);
                    v[k] = vertexOfCorner[c];
                }
                part.sharedOf[f * 3 + k] = v[k];
            }
            // The carrying vertex last, the turn of the face kept.
            for (int k = 1; k <= 3; ++k) index.push_back(v[(lead + k) % 3]);
        }
        part.sharedCount = static_cast<int>(pos.size() / 3);
        part.sharedPos = pos;
        part.sharedNormal = normal;
        part.sharedColour = hasColour ? colour : std::vector<unsigned char>();
        part.sharedIndex = index;
        std::vector<unsigned char> all((pos.size() + normal.size() + uv.size()) * sizeof(float) + colour.size());
        size_t at = 0;
        for (const std::vector<float>* v : {&pos, &normal, &uv}) {
            if (!v->empty()) std::memcpy(all.data() + at, v->data(), v->size() * sizeof(float));
            at += v->size() * sizeof(float);
        }
        if (!colour.empty()) std::memcpy(all.data() + at, colour.data(), colour.size());
        part.normalOffset = static_cast<long long>(pos.size() * sizeof(float));
        part.uvOffset = hasUv ? static_cast<long long>((pos.size() + normal.size()) * sizeof(float)) : -1;
        part.colourOffset = static_cast<long long>(at);
        part.vbo = context->NewBuffer(GL_ARRAY_BUFFER, all.data(), static_cast<long long>(all.size()));
        part.ibo = context->NewBuffer(GL_ELEMENT_ARRAY_BUFFER, index.data(), static_cast<long long>(index.size() * sizeof(unsigned int)));
        part.indexCount = static_cast<int>(index.size());
        if (!part.vbo || !part.ibo) {
            context->DeleteBuffer(part.vbo);
            context->DeleteBuffer(part.ibo);
        }
    }
}

void CGlRenderer::ReleaseStream() {
    if (stream) stream->Release(context);
}

void CGlRenderer::ReleaseMesh(tagModelMesh& mesh) {
    const bool mine = context && mesh.contextSerial == context->GetSerial();
    for (tagPartMesh& part : mesh.parts) {
        if (mine) {
            context->DeleteBuffer(part.vbo);
            context->DeleteBuffer(part.ibo);
        }
        part.vbo = part.ibo = 0;
    }
    mesh.contextSerial = 0;
}

void CGlRenderer::DrawPart(const tagPartMesh& part, int normals, int uvs, const unsigned char* colours) {
    // The buffer's own colours unless the caller brings changed ones.
    const bool ownColours = colours && colours == part.vertexColour.data();
    if (part.vbo && part.ibo) {
        glBindBuffer(GL_ARRAY_BUFFER, part.vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, part.ibo);
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
        if (normals) glNormalPointer(GL_FLOAT, 0, reinterpret_cast<const void*>(part.normalOffset));
        if (uvs && part.uvOffset >= 0) glTexCoordPointer(2, GL_FLOAT, 0, reinterpret_cast<const void*>(part.uvOffset));
        if (colours && ownColours) glColorPointer(4, GL_UNSIGNED_BYTE, 0, reinterpret_cast<const void*>(part.colourOffset));
        if (colours && !ownColours) {
            // Faded colours come from memory, in the order of the shared vertices.
            fadeShared.resize(static_cast<size_t>(part.sharedCount) * 4);
            for (size_t i = 0; i < part.sharedOf.size(); ++i)
                std::memcpy(&fadeShared[static_cast<size_t>(part.sharedOf[i]) * 4], colours + i * 4, 4);
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            glColorPointer(4, GL_UNSIGNED_BYTE, 0, fadeShared.data());
        }
        glDrawElements(GL_TRIANGLES, part.indexCount, GL_UNSIGNED_INT, nullptr);
    } else {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glVertexPointer(3, GL_FLOAT, 0, part.pos.data());
        if (normals) glNormalPointer(GL_FLOAT, 0, part.normal.data());
        if (uvs) glTexCoordPointer(2, GL_FLOAT, 0, part.uv.data());
        if (colours) glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(part.pos.size() / 3));
    }
}
