#define GL_GLEXT_PROTOTYPES 1
#include "engine/backend/sdl/GlRenderer.h"
#include <GL/gl.h>
#include <GL/glext.h>
#include <cstring>
#include <array>
#include <map>
#include <algorithm>
#include <cmath>
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelResource.h"
#include "engine/OrvelSkeleton.h"
#include "engine/OrvelTerrain.h"
#include "engine/OrvelWorld.h"
#include "engine/backend/sdl/GlContext.h"
#include "engine/scene/EffectData.h"
#include "engine/scene/LevelData.h"
#include "engine/scene/ModelData.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneMath.h"
#include "engine/scene/SceneSystem.h"

using namespace scenemath;

namespace {
constexpr int CHUNK_CELLS = 8;        // a side of a terrain chunk; 8 cells also give its coarsest level
constexpr float MAX_CELL_PIXELS = 18.0f;   // the widest a terrain cell is drawn before a finer level
constexpr int MAX_DEPTH = 32;            // of attached children
constexpr int SWEEP_FRAMES = 300;        // meshes unused this long are dropped
constexpr float PI = 3.14159265358979f;

// A small stable variation per terrain corner, so a plain layer is not one flat colour.
float CornerJitter(int x, int z) {
    unsigned int h = static_cast<unsigned int>(x) * 73856093u ^ static_cast<unsigned int>(z) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return 0.92f + 0.16f * static_cast<float>(h & 1023) / 1023.0f;
}

}

bool CGlRenderer::AnythingToDraw(const CScene& scene) const {
    std::vector<COrvelModelInstance*> open;
    for (int h : scene.instances) open.push_back(system->GetInstance(h));
    for (size_t i = 0; i < open.size() && i < 100000; ++i) {
        COrvelModelInstance* inst = open[i];
        if (!inst || inst->IsFinished()) continue;
        const int kind = inst->GetKind();
        if ((kind == KIND_MODEL || kind == KIND_LAYER || kind == KIND_PARTICLES) && inst->GetAlpha() > 0.0f) return true;
        for (int c = 0; c < inst->GetChildCount(); ++c) open.push_back(inst->GetChild(c));
    }
    return false;
}

bool CGlRenderer::SphereVisible(const tagView& v, const float c[3], float r) const { return SceneSphereVisible(v, c, r); }

// Whether a box lies at least partly inside each of the view's planes (near, far, four sides).
bool CGlRenderer::BoxVisible(const tagView& v, const float lo[3], const float hi[3]) {
    float planes[6][3];   // inward normals
    for (int k = 0; k < 3; ++k) {
        planes[0][k] = v.forward[k];
        planes[1][k] = -v.forward[k];
        planes[2][k] = v.forward[k] * v.tanX - v.right[k];
        planes[3][k] = v.forward[k] * v.tanX + v.right[k];
        planes[4][k] = v.forward[k] * v.tanY - v.up[k];
        planes[5][k] = v.forward[k] * v.tanY + v.up[k];
    }
    const float offsets[6] = {-v.nearPlane, v.farPlane, 0, 0, 0, 0};
    for (int p = 0; p < 6; ++p) {
        // The box's corner furthest along the plane's inward normal.
        float reach = offsets[p];
        for (int k = 0; k < 3; ++k) reach += planes[p][k] * ((planes[p][k] >= 0 ? hi[k] : lo[k]) - v.pos[k]);
        if (reach < 0) return false;
    }
    return true;
}

void CGlRenderer::SetKeptLayer(int key, bool kept, const int last[4]) {
    keptKey = key;
    keptLayer = kept;
    if (last) std::copy(last, last + 4, keptLast);
    else std::fill(keptLast, keptLast + 4, 0);
}

bool CGlRenderer::ChangedRegion(const tagPlan& last, const tagPlan& now, float out[4], bool* any, std::vector<std::array<float, 4>>* parts) {
    if (last.key.size() != now.key.size() || std::memcmp(last.key.data(), now.key.data(), sizeof(float) * now.key.size()) != 0 ||
        last.pieces.size() != now.pieces.size())
        return false;
    out[0] = out[1] = 1e30f;
    out[2] = out[3] = -1e30f;
    *any = false;
    auto grow = [&](const tagPlanned& p) {
        if (p.cover != 1) return;
        out[0] = std::min(out[0], p.rect[0]);
        out[1] = std::min(out[1], p.rect[1]);
        out[2] = std::max(out[2], p.rect[2]);
        out[3] = std::max(out[3], p.rect[3]);
        parts->push_back({p.rect[0], p.rect[1], p.rect[2], p.rect[3]});
        *any = true;
    };
    for (size_t i = 0; i < now.pieces.size(); ++i) {
        const tagPlanned& a = last.pieces[i];
        const tagPlanned& b = now.pieces[i];
        if (a.instance != b.instance || a.part != b.part || a.build != b.build) return false;
        // A piece not drawn from the kept buffer last time may be now, in another order
        // among the others; one drawn on its own (textured) may show a changed picture.
        if (a.fromKept && std::memcmp(a.matrix, b.matrix, sizeof(a.matrix)) == 0 && std::memcmp(a.bone, b.bone, sizeof(a.bone)) == 0)
            continue;
        if (a.cover == 2 || b.cover == 2) return false;
        grow(a);
        grow(b);
    }
    return true;
}

void CGlRenderer::CoverViewport() {
    coverage.any = 1;
    coverage.parts.clear();
    coverageWhole = coverageFull = true;
    for (int i = 0; i < 4; ++i) coverage.rect[i] = static_cast<float>(viewportRect[i]);
}

int CGlRenderer::BoxOnScreen(const float m[16], const float lo[3], const float hi[3], float r[4]) const {
    float corners[24];
    for (int corner = 0; corner < 8; ++corner) {
        corners[corner * 3] = corner & 1 ? hi[0] : lo[0];
        corners[corner * 3 + 1] = corner & 2 ? hi[1] : lo[1];
        corners[corner * 3 + 2] = corner & 4 ? hi[2] : lo[2];
    }
    return BoundsOnScreen(m, corners, 8, r);
}

int CGlRenderer::PointsOnScreen(const float m[16], const std::vector<float>& points, float r[4]) const {
    return BoundsOnScreen(m, points.data(), points.size() / 3, r);
}

// The points through the camera onto the viewport; one at or behind the near plane covers it
// all. Triangles between them lie within their bounds on screen.
int CGlRenderer::BoundsOnScreen(const float m[16], const float* points, size_t count, float r[4]) const {
    const float l = static_cast<float>(viewportRect[0]), t = static_cast<float>(viewportRect[1]);
    const float w = static_cast<float>(viewportRect[2] - viewportRect[0]), h = static_cast<float>(viewportRect[3] - viewportRect[1]);
    r[0] = r[1] = 1e30f;
    r[2] = r[3] = -1e30f;
    for (size_t i = 0; i < count; ++i) {
        const float* p = points + i * 3;
        float world[3], eye[3];
        for (int k = 0; k < 3; ++k) world[k] = m[k] * p[0] + m[4 + k] * p[1] + m[8 + k] * p[2] + m[12 + k];
        for (int k = 0; k < 3; ++k) eye[k] = eyeMatrix[k] * world[0] + eyeMatrix[4 + k] * world[1] + eyeMatrix[8 + k] * world[2] + eyeMatrix[12 + k];
        const float depth = -eye[2];
        if (!(depth > drawView->nearPlane * 0.5f)) return 2;
        const float x = l + (eye[0] / (depth * drawView->tanX) * 0.5f + 0.5f) * w;
        const float y = t + (0.5f - eye[1] / (depth * drawView->tanY) * 0.5f) * h;
        r[0] = std::min(r[0], x);
        r[1] = std::min(r[1], y);
        r[2] = std::max(r[2], x);
        r[3] = std::max(r[3], y);
    }
    // Two pixels round it for rounding and the edge rule; never outside the viewport.
    r[0] = std::max(r[0] - 2, l);
    r[1] = std::max(r[1] - 2, t);
    r[2] = std::min(r[2] + 2, l + w);
    r[3] = std::min(r[3] + 2, t + h);
    return r[2] <= r[0] || r[3] <= r[1] ? 0 : 1;
}

void CGlRenderer::CoverBox(const float m[16], const float lo[3], const float hi[3]) {
    if (!drawView || coverageFull) return;
    float r[4];
    const int on = BoxOnScreen(m, lo, hi, r);
    if (on == 2) { CoverViewport(); return; }
    if (on == 0) return;
    if (!coverageWhole) {
        if (coverage.parts.size() < MAX_PARTS) coverage.parts.push_back({r[0], r[1], r[2], r[3]});
        else coverageWhole = true;   // too many pieces: the bounds of them all
        if (coverageWhole) coverage.parts.clear();
    }
    if (!coverage.any) {
        std::copy(r, r + 4, coverage.rect);
        coverage.any = 1;
        return;
    }
    coverage.rect[0] = std::min(coverage.rect[0], r[0]);
    coverage.rect[1] = std::min(coverage.rect[1], r[1]);
    coverage.rect[2] = std::max(coverage.rect[2], r[2]);
    coverage.rect[3] = std::max(coverage.rect[3], r[3]);
}

void CGlRenderer::BuildTerrain(const CLevelData& level) {
    ReleaseTerrain();
    terrain = tagTerrainMesh{};
    terrain.level = &level;
    terrain.serial = level.serial;
    const int cx = level.cellsX, cz = level.cellsZ;
    if (cx <= 0 || cz <= 0 || level.heights.size() < static_cast<size_t>(cx + 1) * (cz + 1)) return;
    const int vx = cx + 1, vz = cz + 1;
    const float hx = level.HalfX(), hz = level.HalfZ(), cs = level.cellSize;

    // Each cell's colour: the layers laid over a base by their coverage.
    std::vector<float> cell(static_cast<size_t>(cx) * cz * 3);
    for (int z = 0; z < cz; ++z)
        for (int x = 0; x < cx; ++x) {
            float c[3] = {96, 112, 64};
            const size_t i = static_cast<size_t>(z) * cx + x;
            for (size_t l = 0; l < level.layers.size() && l < level.layerMaps.size(); ++l) {
                if (level.layerMaps[l].size() <= i) continue;
                const float cover = level.layerMaps[l][i] / 255.0f;
                for (int k = 0; k < 3; ++k) c[k] += (level.layers[l].colour[k] - c[k]) * cover;
            }
            for (int k = 0; k < 3; ++k) cell[i * 3 + k] = c[k];
        }

    // Corners lie row by row, `stride` apart. The driver keeps the vertices it has shaded in a
    // small table by index modulo 256: with rows 257 apart (a 256-cell side) a cell's diagonal
    // corners share a slot and are shaded again for nearly every triangle. A stride none of
    // whose first multiples (up to a chunk's side) fall within a chunk's width of a multiple
    // of 256 gives each of a chunk's corners a slot of its own.
    int stride = vx;
    auto clash = [](int s) {
        for (int dz = 1; dz <= CHUNK_CELLS; ++dz) {
            const int r = s * dz % 256;
            if (r <= CHUNK_CELLS || r >= 256 - CHUNK_CELLS) return true;
        }
        return false;
    };
    terrain.shortcuts = terrainShortcuts;
    while (terrainShortcuts && static_cast<size_t>(stride) * vz > 256 && clash(stride)) ++stride;
    const size_t corners = static_cast<size_t>(stride) * vz;
    terrain.pos.resize(corners * 2 * 3);
    terrain.normal.resize(terrain.pos.size());
    terrain.colour.resize(corners * 2 * 4);
    // Skirts reach below the furthest a coarse edge strays from the corners it passes over, so
    // no gap opens against a finer neighbour however steep the ground.
    float skirt = cs * 2.0f;
    for (int lod = 1; lod < LOD_LEVELS; ++lod) {
        const int step = 1 << lod;
        auto stray = [&](int ax, int az, int bx, int bz) {
            const int n = std::max(std::abs(bx - ax), std::abs(bz - az));
            for (int i = 1; i < n; ++i) {
                const float f = static_cast<float>(i) / static_cast<float>(n);
                const float line = level.Corner(ax, az) + (level.Corner(bx, bz) - level.Corner(ax, az)) * f;
                const float h = level.Corner(ax + (bx - ax) * i / n, az + (bz - az) * i / n);
                skirt = std::max(skirt, std::fabs(line - h) + cs * 0.5f);
            }
        };
        for (int z = 0; z <= cz; z = z < cz ? std::min(cz, z + CHUNK_CELLS) : cz + 1)
            for (int x = 0; x < cx; x += step) stray(x, z, std::min(cx, x + step), z);
        for (int x = 0; x <= cx; x = x < cx ? std::min(cx, x + CHUNK_CELLS) : cx + 1)
            for (int z = 0; z < cz; z += step) stray(x, z, x, std::min(cz, z + step));
    }
    for (int z = 0; z < vz; ++z)
        for (int x = 0; x < stride; ++x) {
            const size_t v = static_cast<size_t>(z) * stride + x;
            if (x >= vx) {
                // Past a row's end: copies of its last corner, never drawn.
                const size_t last = static_cast<size_t>(z) * stride + vx - 1;
                for (const size_t from : {last, corners + last}) {
                    const size_t to = from + (v - last);
                    Copy3(&terrain.pos[from * 3], &terrain.pos[to * 3]);
                    Copy3(&terrain.normal[from * 3], &terrain.normal[to * 3]);
                    std::copy_n(&terrain.colour[from * 4], 4, &terrain.colour[to * 4]);
                }
                continue;
            }
            float* p = &terrain.pos[v * 3];
            p[0] = x * cs - hx;
            p[1] = level.Corner(x, z);
            p[2] = z * cs - hz;
            level.Normal(p[0], p[2], &terrain.normal[v * 3]);
            float sum[3] = {0, 0, 0};
            int n = 0;
            for (int dz = -1; dz <= 0; ++dz)
                for (int dx = -1; dx <= 0; ++dx) {
                    const int ix = x + dx, iz = z + dz;
                    if (ix < 0 || iz < 0 || ix >= cx || iz >= cz) continue;
                    for (int k = 0; k < 3; ++k) sum[k] += cell[(static_cast<size_t>(iz) * cx + ix) * 3 + k];
                    ++n;
                }
            const float j = CornerJitter(x, z);
            for (int k = 0; k < 3; ++k)
                terrain.colour[v * 4 + k] = static_cast<unsigned char>(std::clamp(sum[k] / std::max(n, 1) * j, 0.0f, 255.0f));
            terrain.colour[v * 4 + 3] = 255;
            // The lowered copy a skirt hangs down to.
            const size_t low = corners + v;
            Copy3(p, &terrain.pos[low * 3]);
            terrain.pos[low * 3 + 1] -= skirt;
            Copy3(&terrain.normal[v * 3], &terrain.normal[low * 3]);
            for (int k = 0; k < 4; ++k) terrain.colour[low * 4 + k] = terrain.colour[v * 4 + k];
        }

    terrain.cellSize = cs;
    terrain.chunksX = (cx + CHUNK_CELLS - 1) / CHUNK_CELLS;
    terrain.chunksZ = (cz + CHUNK_CELLS - 1) / CHUNK_CELLS;
    for (int z0 = 0; z0 < cz; z0 += CHUNK_CELLS)
        for (int x0 = 0; x0 < cx; x0 += CHUNK_CELLS) {
            tagChunk chunk;
            const int x1 = std::min(cx, x0 + CHUNK_CELLS), z1 = std::min(cz, z0 + CHUNK_CELLS);
            for (int lod = 0; lod < LOD_LEVELS; ++lod) {
                const int step = 1 << lod;
                std::vector<unsigned int>& out = chunk.indices[lod];
                auto at = [&](int x, int z) { return static_cast<unsigned int>(std::min(z, z1) * stride + std::min(x, x1)); };
                for (int z = z0; z < z1; z += step)
                    for (int x = x0; x < x1; x += step) {
                        // The same two triangles per cell as the collision and height queries.
                        const unsigned int a = at(x, z), b = at(x, z + step), c = at(x + step, z), d = at(x + step, z + step);
                        out.insert(out.end(), {a, b, c, c, b, d});
                    }
                chunk.ends[lod][0] = static_cast<int>(out.size());
                auto hang = [&](unsigned int p, unsigned int q) {
                    const unsigned int lp = static_cast<unsigned int>(corners) + p, lq = static_cast<unsigned int>(corners) + q;
                    out.insert(out.end(), {p, q, lq, p, lq, lp});
                };
                // The finest level is never coarser than a neighbour: it hangs no skirts.
                for (int x = x0; lod > 0 && x < x1; x += step) hang(at(x, z0), at(x + step, z0));
                chunk.ends[lod][1] = static_cast<int>(out.size());
                for (int x = x0; lod > 0 && x < x1; x += step) hang(at(x, z1), at(x + step, z1));
                chunk.ends[lod][2] = static_cast<int>(out.size());
                for (int z = z0; lod > 0 && z < z1; z += step) hang(at(x0, z), at(x0, z + step));
                chunk.ends[lod][3] = static_cast<int>(out.size());
                for (int z = z0; lod > 0 && z < z1; z += step) hang(at(x1, z), at(x1, z + step));
                chunk.ends[lod][4] = static_cast<int>(out.size());
            }
            float lo = 1e30f, hi = -1e30f;
            for (int z = z0; z <= z1; ++z)
                for (int x = x0; x <= x1; ++x) {
                    const float h = level.Corner(x, z);
                    lo = std::min(lo, h);
                    hi = std::max(hi, h);
                }
            Set3(chunk.lo, x0 * cs - hx, lo - skirt, z0 * cs - hz);
            Set3(chunk.hi, x1 * cs - hx, hi, z1 * cs - hz);
            terrain.chunks.push_back(std::move(chunk));
        }
    UploadTerrain();
}

bool CGlRenderer::BakeTerrainLight(const float light[9]) {
    if (terrain.litValid && std::equal(light, light + 9, terrain.litLight)) return true;
    if (!terrain.seenValid || !std::equal(light, light + 9, terrain.seenLight)) {
        // A light that changes every frame (a day turning) is left to GL.
        std::copy(light, light + 9, terrain.seenLight);
        terrain.seenValid = true;
        return false;
    }
    // What one-sided GL lighting gives a corner of colour c with no emission or specular:
    // c * ambient + max(0, n . towards the sun) * (sun * c), clamped.
    const size_t corners = terrain.pos.size() / 3;
    terrain.lit.resize(corners * 3);
    for (size_t v = 0; v < corners; ++v) {
        const float* n = &terrain.normal[v * 3];
        const float facing = std::max(0.0f, n[0] * light[0] + n[1] * light[1] + n[2] * light[2]);
        for (int k = 0; k < 3; ++k) {
            const float c = terrain.colour[v * 4 + k] / 255.0f;
            terrain.lit[v * 3 + k] = std::clamp(light[6 + k] * c + facing * (light[3 + k] * c), 0.0f, 1.0f);
        }
    }
    if (terrain.vbo && terrain.litOffset) {
        glBindBuffer(GL_ARRAY_BUFFER, terrain.vbo);
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(terrain.litOffset),
                        static_cast<GLsizeiptr>(terrain.lit.size() * sizeof(float)), terrain.lit.data());
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    std::copy(light, light + 9, terrain.litLight);
    terrain.litValid = true;
    return true;
}

bool CGlRenderer::EyeAboveGround(const tagView& view) const {
    const CLevelData* level = terrain.level;
    if (!level) return false;
    const float hx = level->HalfX(), hz = level->HalfZ();
    if (!(std::fabs(view.pos[0]) < hx && std::fabs(view.pos[2]) < hz)) return false;
    return view.pos[1] > level->Height(view.pos[0], view.pos[2]);
}

void CGlRenderer::ClipMatrix(float out[16]) const {
    float lens[16];
    glGetFloatv(GL_PROJECTION_MATRIX, lens);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += lens[k * 4 + r] * eyeMatrix[c * 4 + k];
            out[c * 4 + r] = sum;
        }
}

void CGlRenderer::DropUnseenTerrainFaces(std::vector<unsigned int>& list, const float m[16], const int viewport[4], bool cullBack,
                                         std::vector<std::pair<size_t, size_t>>* edges) {
    using namespace glscreen;
    const size_t corners = terrain.pos.size() / 3;
    if (terrain.screen.size() != corners * 3) {
        terrain.screen.assign(corners * 3, 0.0f);
        terrain.screenStamp.assign(corners, 0u);
    }
    const float vx = static_cast<float>(viewport[0]), vy = static_cast<float>(viewport[1]);
    const float vw = static_cast<float>(viewport[2]), vh = static_cast<float>(viewport[3]);
    auto screenOf = [&](unsigned int v) -> const float* {
        float* out = &terrain.screen[static_cast<size_t>(v) * 3];
        if (terrain.screenStamp[v] == terrain.screenPass) return out;
        terrain.screenStamp[v] = terrain.screenPass;
        const float* p = &terrain.pos[static_cast<size_t>(v) * 3];
        const float x = m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12];
        const float y = m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13];
        const float w = m[3] * p[0] + m[7] * p[1] + m[11] * p[2] + m[15];
        // Near the eye's plane or behind it the face is left to GL.
        out[2] = w > 1e-3f && std::isfinite(x) && std::isfinite(y) ? 1.0f : 0.0f;
        if (out[2] > 0) {
            out[0] = vx + (x / w * 0.5f + 0.5f) * vw;
            out[1] = vy + (y / w * 0.5f + 0.5f) * vh;
        }
        return out;
    };
    size_t kept = 0;
    std::pair<size_t, size_t> whole(0, list.size());
    // Ranges one after another, each compacted down to where the last one ended.
    auto* begin = edges ? edges->data() : &whole;
    auto* end = edges ? edges->data() + edges->size() : &whole + 1;
    auto* write = begin;   // where the next range left over goes
    for (auto* range = begin; range != end; ++range) {
        const size_t first = kept;
        for (size_t t = range->first; t + 2 < range->first + range->second; t += 3) {
            const unsigned int ia = list[t], ib = list[t + 1], ic = list[t + 2];
            const float* a = screenOf(ia);
            const float* b = screenOf(ib);
            const float* c = screenOf(ic);
            bool seen = true;
            if (a[2] > 0 && b[2] > 0 && c[2] > 0) {
                const float x0 = std::min({a[0], b[0], c[0]}), x1 = std::max({a[0], b[0], c[0]});
                const float y0 = std::min({a[1], b[1], c[1]}), y1 = std::max({a[1], b[1], c[1]});
                // Outward faces wind clockwise in window pixels (y up): one whose corners turn the
                // other way, an eighth of a pixel or more from lying edge-on, is turned away
                // however the driver rounds them.
                const float area = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
                const float span = (x1 - x0) + (y1 - y0);
                seen = !(cullBack && area > span * (1.0f / 8)) && HoldsCentre(x0, x1) && HoldsCentre(y0, y1) &&
                       !Beside(x0, x1, vx, vw) && !Beside(y0, y1, vy, vh) &&
                       !(x1 - x0 < 4.0f && y1 - y0 < 4.0f && !CoversCentre(a, b, c, x0, x1, y0, y1));
            }
            if (!seen) continue;
            list[kept] = ia;
            list[kept + 1] = ib;
            list[kept + 2] = ic;
            kept += 3;
        }
        if (kept > first) *write++ = {first, kept - first};
    }
    if (edges) edges->resize(static_cast<size_t>(write - begin));
    list.resize(kept);
}

void CGlRenderer::DrawTerrain(const tagView& view, float detail, const float light[9], bool depthCleared) {
    if (terrain.pos.empty()) return;
    const bool baked = BakeTerrainLight(light);
    // Unit normals, drawn unscaled.
    glDisable(GL_NORMALIZE);
    glDisable(GL_TEXTURE_2D);
    if (baked) glDisable(GL_LIGHTING);
    glEnableClientState(GL_VERTEX_ARRAY);
    if (!baked) glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    const bool buffered = terrain.vbo && terrain.ibo;
    if (buffered) {
        glBindBuffer(GL_ARRAY_BUFFER, terrain.vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, terrain.ibo);
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
        if (!baked) {
            glNormalPointer(GL_FLOAT, 0, reinterpret_cast<const void*>(terrain.normalOffset));
            glColorPointer(4, GL_UNSIGNED_BYTE, 0, reinterpret_cast<const void*>(terrain.colourOffset));
        } else {
            glColorPointer(3, GL_FLOAT, 0, reinterpret_cast<const void*>(terrain.litOffset));
        }
    } else {
        glVertexPointer(3, GL_FLOAT, 0, terrain.pos.data());
        glNormalPointer(GL_FLOAT, 0, terrain.normal.data());
        if (baked) glColorPointer(3, GL_FLOAT, 0, terrain.lit.data());
        else glColorPointer(4, GL_UNSIGNED_BYTE, 0, terrain.colour.data());
    }
    // A level of detail is kept while its cells stay within a few pixels on screen at the
    // chunk's nearest point: the full one out to where a cell is MAX_CELL_PIXELS across, every
    // 2nd corner to twice that, every 4th to four times, and so on.
    const float firstLod = terrain.cellSize * pixelsPerUnit / MAX_CELL_PIXELS;
    // Less detail draws the coarser levels nearer: 0 full, 0.1 ~ 0.7 of the distance, 0.5 a third.
    const float lodDistance = firstLod / (1.0f + 4.0f * std::clamp(detail, 0.0f, 1.0f));
    // Seen from above the ground within the map, a face of the surface turned away from the
    // eye lies behind ground nearer to it: it is left to the driver's culling, which drops it
    // before it is set up. Skirts hang both ways and are drawn whole.
    const bool cull = terrainShortcuts && EyeAboveGround(view);
    // Faces that give no pixel are left out here, where it costs a few sums, rather than set
    // up and binned by the driver; not with multisampling, whose samples lie elsewhere.
    GLint samples = 0, viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_SAMPLE_BUFFERS, &samples);
    glGetIntegerv(GL_VIEWPORT, viewport);
    const bool project = terrainShortcuts && buffered && samples == 0 && viewport[2] > 0 && viewport[3] > 0;
    float key[tagTerrainMesh::LIST_KEY] = {};
    static_assert(sizeof(tagView) == 16 * sizeof(float), "the view is its floats");
    std::memcpy(key, &view, sizeof(tagView));
    for (int i = 0; i < 4; ++i) key[16 + i] = static_cast<float>(viewport[i]);
    key[20] = lodDistance;
    key[21] = cull ? 1.0f : 0.0f;
    key[22] = project ? 1.0f : 0.0f;
    // The same view as the last frame's: the same list, already in the index buffer.
    const bool same = project && terrain.listValid && std::memcmp(key, terrain.listKey, sizeof(key)) == 0;
    terrain.listValid = false;
    if (same) {
        terrain.listValid = true;
        // The skirts' depth test sees the same ground every frame of the list: the second
        // asks which skirts pass a sample, the third draws only those.
        bool ask = false;
        if (depthCleared && !terrain.skirtEdges.empty()) {
            if (terrain.skirtStage == tagTerrainMesh::SKIRTS_ALL) ask = true;
            else if (terrain.skirtStage == tagTerrainMesh::SKIRTS_ASKED) KeepSeenSkirts();
        }
        DrawTerrainList(terrain.listSurface, cull, buffered, baked, ask);
        return;
    }
    ReleaseSkirtQueries();
    terrain.skirtEdges.clear();
    // Every chunk's level, seen or not: an edge needs a skirt only where its neighbour is
    // drawn at another level (or there is none).
    chunkLod.resize(terrain.chunks.size());
    chunkOrder.clear();
    for (size_t i = 0; i < terrain.chunks.size(); ++i) {
        const tagChunk& chunk = terrain.chunks[i];
        float d[3];
        for (int k = 0; k < 3; ++k) d[k] = std::max({chunk.lo[k] - view.pos[k], 0.0f, view.pos[k] - chunk.hi[k]});
        const float distance = Length3(d);
        int lod = 0;
        for (float reach = lodDistance; lod + 1 < LOD_LEVELS && distance >= reach; reach *= 2) ++lod;
        chunkLod[i] = lod;
        if (BoxVisible(view, chunk.lo, chunk.hi)) chunkOrder.emplace_back(distance, static_cast<int>(i));
    }
    // Nearest first, so the depth test turns away what lies behind a hill before it is shaded.
    std::sort(chunkOrder.begin(), chunkOrder.end());
    // All chunks' surfaces in one draw of the frame's triangles, their skirts in a second.
    terrainIndices.clear();
    skirtIndices.clear();
    const int across = terrain.chunksX;
    for (const auto& [distance, index] : chunkOrder) {
        const tagChunk& chunk = terrain.chunks[index];
        const int lod = chunkLod[index];
        const std::vector<unsigned int>& indices = chunk.indices[lod];
        const int* ends = chunk.ends[lod];
        terrainIndices.insert(terrainIndices.end(), indices.begin(), indices.begin() + ends[0]);
        const int x = index % across, z = index / across;
        const int neighbours[4] = {z > 0 ? index - across : -1, z + 1 < terrain.chunksZ ? index + across : -1,
                                   x > 0 ? index - 1 : -1, x + 1 < across ? index + 1 : -1};
        for (int e = 0; e < 4; ++e)
            if ((neighbours[e] < 0 || chunkLod[neighbours[e]] != lod) && ends[e + 1] > ends[e]) {
                terrain.skirtEdges.emplace_back(skirtIndices.size(), static_cast<size_t>(ends[e + 1] - ends[e]));
                skirtIndices.insert(skirtIndices.end(), indices.begin() + ends[e], indices.begin() + ends[e + 1]);
            }
    }
    if (project) {
        float clip[16];
        ClipMatrix(clip);
        if (++terrain.screenPass == 0) {
            std::fill(terrain.screenStamp.begin(), terrain.screenStamp.end(), 0u);
            terrain.screenPass = 1;
        }
        DropUnseenTerrainFaces(terrainIndices, clip, viewport, cull);
        DropUnseenTerrainFaces(skirtIndices, clip, viewport, false, &terrain.skirtEdges);
    }
    const size_t surface = terrainIndices.size();
    if (project)
        for (auto& edge : terrain.skirtEdges) edge.first += surface;
    else
        terrain.skirtEdges.clear();
    terrainIndices.insert(terrainIndices.end(), skirtIndices.begin(), skirtIndices.end());
    // Fresh storage each frame: the driver may still read last frame's.
    if (buffered && !terrainIndices.empty())
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(terrainIndices.size() * sizeof(unsigned int)),
                     terrainIndices.data(), GL_STREAM_DRAW);
    if (project) {
        std::copy(key, key + tagTerrainMesh::LIST_KEY, terrain.listKey);
        terrain.listSurface = surface;
        terrain.listValid = true;
    }
    DrawTerrainList(surface, cull, buffered, baked);
}

bool CGlRenderer::KeepSeenSkirts() {
    if (terrain.skirtQueries.size() != terrain.skirtEdges.size() || !context || terrain.queryContext != context->GetSerial() ||
        !terrain.ibo) {
        ReleaseSkirtQueries();
        return false;
    }
    // The surfaces stay where they are; the skirts seen move down over the others.
    size_t at = terrain.listSurface;
    size_t kept = 0;
    for (size_t i = 0; i < terrain.skirtEdges.size(); ++i) {
        GLuint samples = 1;
        glGetQueryObjectuiv(terrain.skirtQueries[i], GL_QUERY_RESULT, &samples);
        if (samples == 0) continue;
        const auto [first, count] = terrain.skirtEdges[i];
        std::copy(terrainIndices.begin() + static_cast<std::ptrdiff_t>(first), terrainIndices.begin() + static_cast<std::ptrdiff_t>(first + count),
                  terrainIndices.begin() + static_cast<std::ptrdiff_t>(at));
        terrain.skirtEdges[kept++] = {at, count};
        at += count;
    }
    ReleaseSkirtQueries();
    terrain.skirtEdges.resize(kept);
    terrainIndices.resize(at);
    // The index buffer is bound (DrawTerrain): the list without the skirts none saw.
    if (!terrainIndices.empty())
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(terrainIndices.size() * sizeof(unsigned int)),
                     terrainIndices.data(), GL_STREAM_DRAW);
    terrain.skirtStage = tagTerrainMesh::SKIRTS_SEEN;
    return true;
}

void CGlRenderer::ReleaseSkirtQueries() {
    if (!terrain.skirtQueries.empty() && context && terrain.queryContext == context->GetSerial())
        glDeleteQueries(static_cast<GLsizei>(terrain.skirtQueries.size()), terrain.skirtQueries.data());
    terrain.skirtQueries.clear();
    terrain.skirtStage = tagTerrainMesh::SKIRTS_ALL;
}

void CGlRenderer::DrawTerrainList(size_t surface, bool cull, bool buffered, bool baked, bool ask) {
    drawnTriangles += static_cast<int>(terrainIndices.size() / 3);
    ask = ask && buffered && context && !terrainIndices.empty();
    if (!terrainIndices.empty()) {
        if (cull && surface > 0) {
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
        }
        const size_t firstDraw = cull || ask ? surface : terrainIndices.size();
        if (firstDraw > 0)
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(firstDraw), GL_UNSIGNED_INT,
                           buffered ? nullptr : terrainIndices.data());
        glDisable(GL_CULL_FACE);
        if (ask) {
            terrain.skirtQueries.assign(terrain.skirtEdges.size(), 0u);
            glGenQueries(static_cast<GLsizei>(terrain.skirtQueries.size()), terrain.skirtQueries.data());
            terrain.queryContext = context->GetSerial();
            for (size_t i = 0; i < terrain.skirtEdges.size(); ++i) {
                glBeginQuery(GL_SAMPLES_PASSED, terrain.skirtQueries[i]);
                glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(terrain.skirtEdges[i].second), GL_UNSIGNED_INT,
                               reinterpret_cast<const void*>(terrain.skirtEdges[i].first * sizeof(unsigned int)));
                glEndQuery(GL_SAMPLES_PASSED);
            }
            terrain.skirtStage = tagTerrainMesh::SKIRTS_ASKED;
        } else if (firstDraw < terrainIndices.size())
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(terrainIndices.size() - firstDraw), GL_UNSIGNED_INT,
                           buffered ? reinterpret_cast<const void*>(firstDraw * sizeof(unsigned int)) : terrainIndices.data() + firstDraw);
    }
    if (buffered) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glEnable(GL_NORMALIZE);   // models may carry a scale
    if (baked) glEnable(GL_LIGHTING);
}

void CGlRenderer::DrawWater(const CLevelData& level) {
    if (level.waters.empty()) return;
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (const tagWaterDef& w : level.waters) {
        glColor4ub(w.colour[0], w.colour[1], w.colour[2], w.colour[3]);
        if (w.shape == 0) {
            glBegin(GL_TRIANGLE_FAN);
            glVertex3f(w.a, w.surface, w.b);
            for (int i = 0; i <= 48; ++i) {
                const float t = i * 2 * PI / 48;
                glVertex3f(w.a + std::cos(t) * w.c, w.surface, w.b + std::sin(t) * w.c);
            }
            glEnd();
        } else {
            glBegin(GL_QUADS);
            glVertex3f(w.a, w.surface, w.b);
            glVertex3f(w.c, w.surface, w.b);
            glVertex3f(w.c, w.surface, w.d);
            glVertex3f(w.a, w.surface, w.d);
            glEnd();
        }
    }
    glDepthMask(GL_TRUE);
    glEnable(GL_LIGHTING);
}

void CGlRenderer::DrawInstance(COrvelModelInstance* inst, const tagView& view, int depth) {
    if (!inst || depth > MAX_DEPTH || inst->IsFinished()) return;
    const int kind = inst->GetKind();
    if (planning) {
        // What the drawing below would draw; anything but opaque models is not followed.
        if (kind == KIND_MODEL && inst->GetAlpha() > 0.0f) {
            COrvelResource* res = inst->GetResource();
            const CModelData* model = res ? res->GetModel() : nullptr;
            if (inst->IsTerrainObject()) planFailed = true;
            if (model && IsInstanceInView(inst, view)) {
                bool seeThrough = inst->GetAlpha() < 1.0f;
                for (const tagPartDef& p : model->parts) seeThrough = seeThrough || p.colour[3] < 255;
                COrvelSkeleton* skeleton = inst->GetSkeleton();
                if (seeThrough || (skeleton && !skeleton->GetMarks().empty())) planFailed = true;
                else DrawMesh(inst, *MeshOf(inst, *model), 1.0f);
            }
        } else if ((kind == KIND_LAYER || kind == KIND_PARTICLES) && inst->GetAlpha() > 0.0f) {
            planFailed = true;
        }
        for (int i = 0; i < inst->GetChildCount(); ++i) DrawInstance(inst->GetChild(i), view, depth + 1);
        return;
    }
    int drawn = 0;
    if (kind == KIND_MODEL && inst->GetAlpha() > 0.0f) {
        COrvelResource* res = inst->GetResource();
        const CModelData* model = res ? res->GetModel() : nullptr;
        bool tooSmall = false;
        if (inst->IsTerrainObject()) {
            // Scenery smaller than a pixel or two on screen is left out.
            float p[3], d[3];
            inst->GetPosition(p);
            Sub3(p, view.pos, d);
            tooSmall = inst->GetBoundingRadius() * pixelsPerUnit < 1.5f * Length3(d);
        }
        if (model && !tooSmall && IsInstanceInView(inst, view)) {
            const tagModelMesh* mesh = MeshOf(inst, *model);
            float alpha = std::min(inst->GetAlpha(), 1.0f);
            bool seeThrough = alpha < 1.0f;
            for (const tagPartDef& p : model->parts) seeThrough = seeThrough || p.colour[3] < 255;
            if (seeThrough) translucent.push_back({inst, mesh, alpha});
            else DrawMesh(inst, *mesh, 1.0f);
            COrvelSkeleton* skeleton = inst->GetSkeleton();
            if (skeleton && !skeleton->GetMarks().empty()) marked.push_back(inst);
            drawn = 1;
            ++drawnInstances;
        }
        // Shadows fall from models placed by the game, not from the level's own scenery.
        COrvelSkeleton* skeleton = inst->GetSkeleton();
        if (model && sceneLevel && !inst->IsTerrainObject() && inst->GetShadowFlag() && (!skeleton || skeleton->GetShadowFlag()) &&
            inst->GetAlpha() >= 0.5f) {
            const tagModelMesh* mesh = MeshOf(inst, *model);
            shadowCasters.push_back({inst, mesh});
        }
    } else if ((kind == KIND_LAYER || kind == KIND_PARTICLES) && inst->GetAlpha() > 0.0f) {
        COrvelResource* res = inst->GetResource();
        const CEffectData* fx = res ? res->GetEffect() : nullptr;
        if (fx) {
            // Marked as seen when drawn, after their own culling.
            (kind == KIND_LAYER ? decals : particleSystems).push_back({inst, fx});
        }
    }
    inst->SetVisibleFlag(drawn);
    for (int i = 0; i < inst->GetChildCount(); ++i) DrawInstance(inst->GetChild(i), view, depth + 1);
}

void CGlRenderer::Sweep() {
    for (auto it = keptShadows.begin(); it != keptShadows.end();)
        it = frame - it->second.frame > SWEEP_FRAMES ? keptShadows.erase(it) : std::next(it);
    for (auto* meshes : {&restMeshes, &bonedMeshes})
        for (auto it = meshes->begin(); it != meshes->end();) {
            if (frame - it->second.lastFrame > SWEEP_FRAMES) {
                ReleaseMesh(it->second);
                it = meshes->erase(it);
            } else {
                ++it;
            }
        }
}

void CGlRenderer::UploadTerrain() {
    if (!context || terrain.pos.empty()) return;
    terrain.contextSerial = context->GetSerial();
    const size_t posBytes = terrain.pos.size() * sizeof(float), normalBytes = terrain.normal.size() * sizeof(float);
    // Room behind the colours for the lit ones (rgb floats per corner), filled when baked.
    const size_t colourEnd = posBytes + normalBytes + terrain.colour.size();
    const size_t litAt = (colourEnd + 3) / 4 * 4;
    std::vector<unsigned char> all(litAt + terrain.pos.size() * sizeof(float));
    std::memcpy(all.data(), terrain.pos.data(), posBytes);
    std::memcpy(all.data() + posBytes, terrain.normal.data(), normalBytes);
    std::memcpy(all.data() + posBytes + normalBytes, terrain.colour.data(), terrain.colour.size());
    terrain.normalOffset = static_cast<long long>(posBytes);
    terrain.colourOffset = static_cast<long long>(posBytes + normalBytes);
    terrain.litOffset = static_cast<long long>(litAt);
    terrain.vbo = context->NewBuffer(GL_ARRAY_BUFFER, all.data(), static_cast<long long>(all.size()));
    terrain.ibo = context->NewBuffer(GL_ELEMENT_ARRAY_BUFFER, nullptr, 0);
    if (!terrain.vbo || !terrain.ibo) ReleaseTerrain();
}

void CGlRenderer::ReleaseTerrain() {
    ReleaseSkirtQueries();
    if (context && terrain.contextSerial == context->GetSerial()) {
        context->DeleteBuffer(terrain.vbo);
        context->DeleteBuffer(terrain.ibo);
    }
    terrain.vbo = terrain.ibo = 0;
    terrain.litValid = terrain.seenValid = false;
    terrain.contextSerial = 0;
}

void CGlRenderer::Release(CGlContext& ctx) {
    context = &ctx;
    ReleaseStream();
    ReleaseTerrain();
    terrain = tagTerrainMesh{};
    keptShadows.clear();
    for (auto* meshes : {&restMeshes, &bonedMeshes}) {
        for (auto& [model, mesh] : *meshes) ReleaseMesh(mesh);
        meshes->clear();
    }
}

// Whether any scene still holds the level the terrain buffers were made for.
bool CGlRenderer::LevelStillShown() const {
    for (int id : system->GetSceneIds()) {
        const CScene* sc = system->GetScene(id);
        if (!sc) continue;
        for (int h : sc->instances) {
            COrvelModelInstance* inst = system->GetInstance(h);
            if (inst && inst->GetKind() == KIND_LEVEL && inst->GetTerrain() && inst->GetTerrain()->GetLevel() == terrain.level) return true;
        }
    }
    return false;
}

void CGlRenderer::Render(COrvelWorld* w, int sceneId, CGlContext& ctx, const tagScreenMapping& screen) {
    drawnInstances = 0;
    drawnTriangles = 0;
    coverage.any = coverage.blended = 0;
    std::fill(coverage.rect, coverage.rect + 4, 0.0f);
    coverage.parts.clear();
    coverageWhole = coverageFull = false;
    drawView = nullptr;
    region = tagRegion{};
    planDrawn = nullptr;
    ctx.mode = CGlContext::MODE_3D;
    world = w;
    context = &ctx;
    system = w ? w->GetSceneSystem() : nullptr;
    if (!system) return;
    CScene* scene = system->GetScene(sceneId);
    if (!scene) return;
    if (++frame % SWEEP_FRAMES == 0) Sweep();

    // Viewport: left, top, right, bottom in pixels of the video mode; all 0 the whole screen.
    int l = scene->viewport[0], t = scene->viewport[1], r = scene->viewport[2], b = scene->viewport[3];
    if (l == 0 && t == 0 && r == 0 && b == 0) { r = screen.videoWidth; b = screen.videoHeight; }
    l = std::clamp(l, 0, screen.videoWidth); r = std::clamp(r, 0, screen.videoWidth);
    t = std::clamp(t, 0, screen.videoHeight); b = std::clamp(b, 0, screen.videoHeight);
    if (r - l < 1 || b - t < 1) return;
    const GLint vx = static_cast<GLint>(std::lround(screen.offsetX + l * screen.scale));
    const GLint vy = static_cast<GLint>(std::lround(screen.offsetY + (screen.videoHeight - b) * screen.scale));
    const GLsizei vw = static_cast<GLsizei>(std::lround((r - l) * screen.scale));
    const GLsizei vh = static_cast<GLsizei>(std::lround((b - t) * screen.scale));
    if (vw < 1 || vh < 1) return;

    tagView view;
    MakeSceneView(*scene, vw, vh, &view);
    viewportRect[0] = l;
    viewportRect[1] = t;
    viewportRect[2] = r;
    viewportRect[3] = b;
    pixelsPerUnit = vh * 0.5f / std::max(view.tanY, 0.0001f);

    // The level of the scene, if it holds one: terrain, water, sky, sun and fog.
    COrvelModelInstance* levelInstance = nullptr;
    for (int h : scene->instances) {
        COrvelModelInstance* inst = system->GetInstance(h);
        if (inst && inst->GetKind() == KIND_LEVEL && inst->GetTerrain()) { levelInstance = inst; break; }
    }
    const CLevelData* level = levelInstance ? levelInstance->GetTerrain()->GetLevel() : nullptr;
    sceneLevel = level;

    glViewport(vx, vy, vw, vh);
    glEnable(GL_SCISSOR_TEST);
    glScissor(vx, vy, vw, vh);
    const tagDayState* day = levelInstance ? &levelInstance->GetTerrain()->GetDayState() : nullptr;

    // Lighting: the level's sun and ambient, then what a render effect of the scene sets.
    tagLighting light = {{0.3f, -1.0f, 0.5f}, {0.8f, 0.8f, 0.75f}, {0.45f, 0.45f, 0.45f}};
    if (level && day) {
        Copy3(day->sunDir, light.sunDir);
        for (int i = 0; i < 3; ++i) { light.sun[i] = day->sunColour[i]; light.ambient[i] = day->ambient[i]; }
        if (!level->lights.empty()) {
            const tagLightDef& L = level->lights[0];
            Copy3(L.dir, light.sunDir);
            for (int i = 0; i < 3; ++i) light.sun[i] *= std::min(L.colour[i] * L.intensity, 1.5f);
        }
    }
    float clear[3] = {0, 0, 0};
    int hasClear = 0;
    if (level && day) { Copy3(day->fogColour, clear); hasClear = 1; }
    effectCounts = tagEffectCounts{};
    for (int h : scene->instances) {
        COrvelModelInstance* inst = system->GetInstance(h);
        if (!inst || inst->GetKind() != KIND_RENDERFX || inst->GetAlpha() <= 0.0f) continue;
        const CEffectData* fx = inst->GetResource() ? inst->GetResource()->GetEffect() : nullptr;
        if (!fx) continue;
        ApplyRenderEffect(*fx, light, clear, &hasClear);
        inst->SetVisibleFlag(1);
        ++effectCounts.renderFx;
    }

    glViewport(vx, vy, vw, vh);
    glEnable(GL_SCISSOR_TEST);
    glScissor(vx, vy, vw, vh);
    if (stencilBits < 0) {
        GLint bits = 0;
        glGetIntegerv(GL_STENCIL_BITS, &bits);
        stencilBits = bits;
    }
    const GLbitfield stencil = stencilBits > 0 ? GL_STENCIL_BUFFER_BIT : 0;
    glClearStencil(0);
    // A kept layer: cleared where the last view drew, as a fresh one would be, unless only
    // the parts that moved are drawn again (below).
    auto clearKept = [&](const int* r) {
        region.cleared = true;
        if (r[2] <= 0 || r[3] <= 0) return;
        glDepthMask(GL_TRUE);
        glStencilMask(~0u);
        glScissor(r[0], r[1], r[2], r[3]);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glScissor(vx, vy, vw, vh);
    };
    const bool keptRoad = keptKey >= 0;
    // Where the target is chosen after the plan: once, before the first thing drawn.
    bool targetChosen = !keptRoad || !keptTarget;
    auto chooseTarget = [&](const int* rect) {
        const bool direct = !targetChosen && keptTarget(rect);
        targetChosen = true;
        return direct;
    };
    bool keptCleared = false;
    if (keptRoad && (hasClear || level)) {
        chooseTarget(nullptr);
        clearKept(keptLast);
        keptCleared = true;
    }
    if (hasClear) {
        CoverViewport();
        // The sky is the fog's colour at the horizon, as far as the fog reaches.
        glClearColor(clear[0], clear[1], clear[2], 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | stencil);
    } else if (!depthCleared && (level || AnythingToDraw(*scene))) {
        // A view with nothing to draw leaves the depth alone: the software renderer pays for
        // every pixel cleared.
        glClear(GL_DEPTH_BUFFER_BIT | stencil);
    }

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const float n = view.nearPlane;
    glFrustum(-view.tanX * n, view.tanX * n, -view.tanY * n, view.tanY * n, n, view.farPlane);
    glMatrixMode(GL_MODELVIEW);
    // Eye x along the camera's right, y up, looking down -z along its forward.
    const float* c = view.pos;
    const GLfloat eye[16] = {
        view.right[0], view.up[0], -view.forward[0], 0,
        view.right[1], view.up[1], -view.forward[1], 0,
        view.right[2], view.up[2], -view.forward[2], 0,
        -Dot3(view.right, c), -Dot3(view.up, c), Dot3(view.forward, c), 1};
    glLoadMatrixf(eye);
    std::copy(eye, eye + 16, eyeMatrix);
    drawView = &view;
    planDrawn = nullptr;
    if (keptRoad) {
        tagPlan now;
        const float mapping[7] = {static_cast<float>(screen.videoWidth), static_cast<float>(screen.videoHeight),
                                  static_cast<float>(screen.drawableWidth), static_cast<float>(screen.drawableHeight),
                                  screen.scale, screen.offsetX, screen.offsetY};
        const float frameKey[] = {static_cast<float>(vx), static_cast<float>(vy), static_cast<float>(vw), static_cast<float>(vh),
                                  static_cast<float>(l), static_cast<float>(t), static_cast<float>(r), static_cast<float>(b),
                                  static_cast<float>(sceneId), static_cast<float>(stencilBits), static_cast<float>(hasClear)};
        const void* ids[2] = {w, scene};
        now.key.resize((sizeof(ids) + sizeof(float) - 1) / (sizeof(float)));
        std::memcpy(now.key.data(), ids, sizeof(ids));
        now.key.insert(now.key.end(), frameKey, frameKey + sizeof(frameKey) / sizeof(float));
        now.key.insert(now.key.end(), mapping, mapping + 7);
        now.key.insert(now.key.end(), reinterpret_cast<const float*>(&view), reinterpret_cast<const float*>(&view) + sizeof(view) / sizeof(float));
        now.key.insert(now.key.end(), reinterpret_cast<const float*>(&light), reinterpret_cast<const float*>(&light) + sizeof(light) / sizeof(float));
        now.key.insert(now.key.end(), clear, clear + 3);
        planning = true;
        planFailed = keptCleared;
        planOut = &now.pieces;
        for (int h : scene->instances) DrawInstance(system->GetInstance(h), view, 0);
        planning = false;
        planOut = nullptr;
        now.valid = !planFailed;
        tagPlan& last = planned[keptKey];
        float changed[4];
        bool any = false;
        bool moved = (keptLayer || !targetChosen) && now.valid && last.valid && ChangedRegion(last, now, changed, &any, &region.parts);
        if (moved) {
            region.partial = true;
            if (any) {
                // Drawable pixels, rounded outwards, within the viewport.
                const int x0 = std::max(static_cast<int>(std::floor(screen.offsetX + changed[0] * screen.scale)), static_cast<int>(vx));
                const int x1 = std::min(static_cast<int>(std::ceil(screen.offsetX + changed[2] * screen.scale)), static_cast<int>(vx + vw));
                const int top = static_cast<int>(std::floor(screen.offsetY + changed[1] * screen.scale));
                const int bottom = static_cast<int>(std::ceil(screen.offsetY + changed[3] * screen.scale));
                const int y0 = std::max(screen.drawableHeight - bottom, static_cast<int>(vy));
                const int y1 = std::min(screen.drawableHeight - top, static_cast<int>(vy + vh));
                if (x1 > x0 && y1 > y0) {
                    region.rect[0] = x0;
                    region.rect[1] = y0;
                    region.rect[2] = x1 - x0;
                    region.rect[3] = y1 - y0;
                }
            }
            targetDepthFar = false;
            region.direct = chooseTarget(region.rect);
            if (!region.direct && !keptLayer) {
                // The layer does not hold the last view: drawn whole into it.
                region = tagRegion{};
                moved = false;
            }
        }
        if (moved) {
            glDepthMask(GL_TRUE);
            glStencilMask(~0u);
            glScissor(region.rect[0], region.rect[1], region.rect[2], region.rect[3]);
            if (region.rect[2] > 0 && !(region.direct && targetDepthFar)) {
                // A target holding more than the view keeps its colours and stencil: the
                // view's pixels go over them.
                glClearColor(0, 0, 0, 0);
                glClear(region.direct ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            }
            region.cleared = true;
        } else if (!keptCleared) {
            chooseTarget(nullptr);
            clearKept(keptLast);
        }
        last = std::move(now);
        planDrawn = &last.pieces;
        planAt = 0;
    }

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    // The camera's frame mirrors GL's, so outward faces wind clockwise on screen. Lighting is
    // one-sided, which costs the vertex stage half as much: a face is lit by its outward normal,
    // so the back of a single sheet shows the light of its front.
    glFrontFace(GL_CW);
    glEnable(GL_LIGHTING);
    glEnable(GL_NORMALIZE);
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    glShadeModel(GL_SMOOTH);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glAlphaFunc(GL_GREATER, 0.5f);

    float* sunDir = light.sunDir;
    float* sun = light.sun;
    const float* ambient = light.ambient;
    Normalize3(sunDir);
    // Sun and ambient together stay below white, so lit ground keeps its colour.
    for (int i = 0; i < 3; ++i)
        if (sun[i] + ambient[i] > 1.05f) sun[i] = std::max(0.0f, 1.05f - ambient[i]);
    const GLfloat towardsSun[4] = {-sunDir[0], -sunDir[1], -sunDir[2], 0};
    const GLfloat diffuse[4] = {sun[0], sun[1], sun[2], 1};
    const GLfloat amb[4] = {ambient[0], ambient[1], ambient[2], 1};
    const GLfloat none[4] = {0, 0, 0, 1};
    glEnable(GL_LIGHT0);
    glLightfv(GL_LIGHT0, GL_POSITION, towardsSun);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT0, GL_AMBIENT, none);
    glLightfv(GL_LIGHT0, GL_SPECULAR, none);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, amb);

    if (level && day) {
        glEnable(GL_FOG);
        glFogi(GL_FOG_MODE, GL_LINEAR);
        const GLfloat fogColour[4] = {day->fogColour[0], day->fogColour[1], day->fogColour[2], 1};
        glFogfv(GL_FOG_COLOR, fogColour);
        const float fogEnd = std::min(level->fogFar, view.farPlane);
        glFogf(GL_FOG_START, std::min(level->fogNear, fogEnd * 0.9f));
        glFogf(GL_FOG_END, fogEnd);
    } else {
        glDisable(GL_FOG);
    }

    if (level) {
        if (terrain.level != level || terrain.serial != level->serial || terrain.shortcuts != terrainShortcuts ||
            (terrain.vbo && terrain.contextSerial != ctx.GetSerial()))
            BuildTerrain(*level);
        const float terrainLight[9] = {towardsSun[0], towardsSun[1], towardsSun[2], diffuse[0], diffuse[1], diffuse[2],
                                       amb[0], amb[1], amb[2]};
        DrawTerrain(view, levelInstance->GetTerrain()->GetDetail(), terrainLight, hasClear != 0);
        // A level's view is handed to the driver in three parts (the ground, the models, the
        // rest): a software renderer's threads then draw each while the next is prepared on
        // this thread, instead of the whole frame once this thread is done with it.
        glFlush();
    } else if (terrain.level && !LevelStillShown()) {
        // The level is gone: so are its buffers.
        ReleaseTerrain();
        terrain = tagTerrainMesh{};
    }
    translucent.clear();
    decals.clear();
    particleSystems.clear();
    shadowCasters.clear();
    marked.clear();
    BeginModels();
    for (int h : scene->instances) DrawInstance(system->GetInstance(h), view, 0);
    EndModels();
    if (level) glFlush();
    if (planDrawn) {
        // The drawing met other pieces than the plan: the next view draws all.
        if (planAt != planDrawn->size()) planned[keptKey].valid = false;
        planDrawn = nullptr;
    }

    if (level) CoverViewport();
    // Anything blended over what was there before: water, shadows, decals, marks, particles
    // and see-through models.
    if (!translucent.empty() || !decals.empty() || !marked.empty() || !particleSystems.empty() ||
        (level && !level->waters.empty()) || (day && !shadowCasters.empty()))
        coverage.blended = 1;
    if (day) DrawShadows(*day, light);
    // Decals, marks and particles blend over what is drawn and write no depth.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.004f);
    for (const tagEffect& d : decals) DrawDecal(d, view);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.0f, -2.0f);
    for (COrvelModelInstance* inst : marked) DrawMarks(inst);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthMask(GL_TRUE);
    glAlphaFunc(GL_GREATER, 0.5f);
    glDisable(GL_BLEND);

    // See-through things last, over what they cover.
    if (level) DrawWater(*level);
    if (!translucent.empty()) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        BeginModels();
        for (const tagTranslucent& tr : translucent) DrawMesh(tr.instance, *tr.mesh, tr.alpha);
        EndModels();
        glDepthMask(GL_TRUE);
    }
    if (!particleSystems.empty()) {
        // Unlit, each its own colour.
        glDisable(GL_LIGHTING);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        glAlphaFunc(GL_GREATER, 0.004f);
        for (const tagEffect& p : particleSystems) DrawParticles(p, view);
        glDepthMask(GL_TRUE);
    }

    glDisable(GL_ALPHA_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_COLOR_MATERIAL);
    glFrontFace(GL_CCW);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    drawView = nullptr;
}
