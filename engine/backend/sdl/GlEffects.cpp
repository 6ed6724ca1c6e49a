// The things the game places besides models and terrain: marks on models, decals on the
// ground, particle systems, render effects and model shadows.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <algorithm>
#include <array>
#include <map>
#include <cmath>
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelResource.h"
#include "engine/OrvelSkeleton.h"
#include "engine/OrvelTerrain.h"
#include "engine/backend/sdl/GlContext.h"
#include "engine/backend/sdl/GlRenderer.h"
#include "engine/scene/EffectData.h"
#include "engine/scene/LevelData.h"
#include "engine/scene/SceneMath.h"
#include "engine/scene/SceneSystem.h"

using namespace scenemath;

namespace {
constexpr float PI = 3.14159265358979f;
constexpr int MAX_PARTICLES = 4096;      // drawn per system
constexpr int MAX_DECAL_GRID = 16;       // cells a side of a draped decal

// A stable number in [0, 1) for particle k of an instance, stream s.
float Hash01(unsigned int a, unsigned int b, unsigned int s) {
    unsigned int h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ s * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return static_cast<float>(h & 0xFFFFFF) / 16777216.0f;
}

// Two unit vectors across a direction.
void Across(const float d[3], float u[3], float v[3]) {
    const float helper[3] = {std::fabs(d[1]) < 0.9f ? 0.0f : 1.0f, std::fabs(d[1]) < 0.9f ? 1.0f : 0.0f, 0.0f};
    Cross3(d, helper, u);
    if (!Normalize3(u)) Set3(u, 1, 0, 0);
    Cross3(d, u, v);
    if (!Normalize3(v)) Set3(v, 0, 0, 1);
}

GLubyte Byte(float v) { return static_cast<GLubyte>(std::clamp(v, 0.0f, 255.0f)); }
}

int CGlRenderer::BindEffectTexture(int resourceHandle, int repeat) {
    if (resourceHandle < 0) return 0;
    const int id = system->GetTextureId(resourceHandle);
    return id >= 0 && context->BindTexture(id, repeat) ? 1 : 0;
}

void CGlRenderer::ApplyRenderEffect(const CEffectData& fx, tagLighting& light, float clear[3], int* hasClear) const {
    if (fx.Has("ambient"))
        for (int i = 0; i < 3; ++i) light.ambient[i] = fx.Get("ambient", i) / 255.0f;
    if (fx.Has("light"))
        for (int i = 0; i < 3; ++i) light.sun[i] = fx.Get("light", i) / 255.0f;
    if (fx.Has("lightdir")) {
        float d[3] = {fx.Get("lightdir", 0), fx.Get("lightdir", 1), fx.Get("lightdir", 2)};
        if (Normalize3(d)) Copy3(d, light.sunDir);
    }
    if (fx.Has("clear")) {
        for (int i = 0; i < 3; ++i) clear[i] = fx.Get("clear", i) / 255.0f;
        *hasClear = 1;
    }
    // Brightness scales all light; contrast moves light from the shaded side to the lit one.
    const float brightness = fx.Get("brightness", 0, 1.0f), contrast = std::max(fx.Get("contrast", 0, 1.0f), 0.01f);
    for (int i = 0; i < 3; ++i) {
        light.sun[i] *= contrast * brightness;
        light.ambient[i] *= brightness / contrast;
    }
}

// The corners of a part once each (its mesh lists three per triangle), and its triangles
// over them, made the first time the part casts a shadow.
void CGlRenderer::ShadowShape(const tagPartMesh& part) {
    if (!part.shadowTriangles.empty() || part.pos.size() < 9) return;
    std::map<std::array<float, 3>, unsigned int> seen;
    for (size_t i = 0; i + 2 < part.pos.size(); i += 3) {
        const std::array<float, 3> p = {part.pos[i], part.pos[i + 1], part.pos[i + 2]};
        auto [it, fresh] = seen.emplace(p, static_cast<unsigned int>(part.shadowCorners.size() / 3));
        if (fresh) part.shadowCorners.insert(part.shadowCorners.end(), p.begin(), p.end());
        part.shadowTriangles.push_back(it->second);
    }
    part.shadowTriangles.resize(part.shadowTriangles.size() / 3 * 3);
}

// Every caster squashed onto the ground plane under it along the sun, darkening the ground once
// per pixel (the stencil keeps overlapping triangles from darkening it twice). Squashed flat, a
// closed surface's faces towards the sun cover the same ground as those away from it, and a
// sheet is in its mesh once for each side: only the faces whose placed winding looks towards
// the sun are sent, flattened here, all casters in one draw. A shadow wholly out of view is left
// out.
void CGlRenderer::DrawShadows(const tagDayState& day, const tagLighting& light) {
    if (shadowCasters.empty() || !sceneLevel || light.sunDir[1] > -0.05f) return;
    const float strength = std::clamp(day.shadowStrength, 0.0f, 1.0f) * 0.55f;
    if (strength <= 0.01f) return;
    const float* L = light.sunDir;
    const float ax = L[0] / L[1], az = L[2] / L[1];
    shadowVertices.clear();
    shadowIndices.clear();
    for (const tagShadowCaster& c : shadowCasters) {
        float m[9], t[3];
        DrawTransform(c.instance, m, t);
        const float h = sceneLevel->Height(t[0], t[2]) + 0.05f;
        const float model[16] = {m[0], m[1], m[2], 0, m[3], m[4], m[5], 0, m[6], m[7], m[8], 0, t[0], t[1], t[2], 1};
        COrvelSkeleton* skeleton = c.instance->GetSkeleton();
        const size_t firstVertex = shadowVertices.size(), firstIndex = shadowIndices.size();
        // What the shadow is made of: the ground under it, the sun, and where each part is.
        shadowKey.assign({h, L[0], L[1], L[2]});
        for (const tagPartMesh& part : c.mesh->parts) {
            if (part.pos.empty() || part.colour[3] < 128) continue;
            ShadowShape(part);
            float placed[16];
            if (c.mesh->boned && skeleton && part.bone >= 0) {
                float bone[16];
                BoneMatrix(*skeleton, part.bone, bone);
                for (int col = 0; col < 4; ++col)
                    for (int r = 0; r < 4; ++r) {
                        float sum = 0;
                        for (int k = 0; k < 4; ++k) sum += model[k * 4 + r] * bone[col * 4 + k];
                        placed[col * 4 + r] = sum;
                    }
            } else {
                std::copy(model, model + 16, placed);
            }
            shadowKey.insert(shadowKey.end(), placed, placed + 16);
        }
        float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
        tagKeptShadow& kept = keptShadows[c.instance];
        kept.frame = frame;
        const unsigned int base = static_cast<unsigned int>(firstVertex / 3);
        if (kept.mesh == c.mesh && kept.build == c.mesh->build && kept.key == shadowKey) {
            // A caster that stands as it stood: its flattened faces as they were.
            shadowVertices.insert(shadowVertices.end(), kept.vertices.begin(), kept.vertices.end());
            for (const unsigned int i : kept.indices) shadowIndices.push_back(base + i);
            std::copy(kept.lo, kept.lo + 3, lo);
            std::copy(kept.hi, kept.hi + 3, hi);
        } else {
            size_t placing = 4;
            for (const tagPartMesh& part : c.mesh->parts) {
                if (part.pos.empty() || part.colour[3] < 128) continue;
                const float* placed = &shadowKey[placing];
                placing += 16;
                const size_t corners = part.shadowCorners.size() / 3;
                shadowPlaced.resize(corners * 3);
                for (size_t i = 0; i < corners; ++i) {
                    const float* v = &part.shadowCorners[i * 3];
                    for (int k = 0; k < 3; ++k) shadowPlaced[i * 3 + k] = placed[k] * v[0] + placed[4 + k] * v[1] + placed[8 + k] * v[2] + placed[12 + k];
                }
                shadowSlot.assign(corners, ~0u);
                const std::vector<unsigned int>& tri = part.shadowTriangles;
                for (size_t f = 0; f + 2 < tri.size(); f += 3) {
                    const float* a = &shadowPlaced[tri[f] * 3];
                    const float* b = &shadowPlaced[tri[f + 1] * 3];
                    const float* q = &shadowPlaced[tri[f + 2] * 3];
                    float e1[3], e2[3], n[3];
                    Sub3(b, a, e1);
                    Sub3(q, a, e2);
                    Cross3(e1, e2, n);
                    if (!(Dot3(n, L) < 0)) continue;
                    for (int k = 0; k < 3; ++k) {
                        const unsigned int corner = tri[f + k];
                        if (shadowSlot[corner] == ~0u) {
                            // v' = v - L (v.y - h) / L.y: every point lands on the plane y = h.
                            const float* v = &shadowPlaced[corner * 3];
                            const float flat[3] = {v[0] - ax * (v[1] - h), h, v[2] - az * (v[1] - h)};
                            shadowSlot[corner] = static_cast<unsigned int>(shadowVertices.size() / 3);
                            shadowVertices.insert(shadowVertices.end(), flat, flat + 3);
                            for (int j = 0; j < 3; ++j) {
                                lo[j] = std::min(lo[j], flat[j]);
                                hi[j] = std::max(hi[j], flat[j]);
                            }
                        }
                        shadowIndices.push_back(shadowSlot[corner]);
                    }
                }
            }
            kept.mesh = c.mesh;
            kept.build = c.mesh->build;
            kept.key = shadowKey;
            kept.vertices.assign(shadowVertices.begin() + static_cast<std::ptrdiff_t>(firstVertex), shadowVertices.end());
            kept.indices.clear();
            for (size_t i = firstIndex; i < shadowIndices.size(); ++i) kept.indices.push_back(shadowIndices[i] - base);
            std::copy(lo, lo + 3, kept.lo);
            std::copy(hi, hi + 3, kept.hi);
        }
        if (shadowIndices.size() == firstIndex || (drawView && !BoxVisible(*drawView, lo, hi))) {
            shadowVertices.resize(firstVertex);
            shadowIndices.resize(firstIndex);
            continue;
        }
        ++effectCounts.shadows;
    }
    if (shadowIndices.empty()) return;
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-2.0f, -4.0f);
    if (stencilBits > 0) {
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_EQUAL, 0, 0xFF);
        glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    }
    glColor4f(0, 0, 0, strength);
    arrays = 0;
    UseArrays(ARRAY_VERTEX);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glVertexPointer(3, GL_FLOAT, 0, shadowVertices.data());
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(shadowIndices.size()), GL_UNSIGNED_INT, shadowIndices.data());
    UseArrays(0);
    if (stencilBits > 0) glDisable(GL_STENCIL_TEST);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_LIGHTING);
}

// Marks ride in the rest space of their bone: posed with the skeleton, drawn as squares
// across the direction they were shot from, just in front of the surface.
void CGlRenderer::DrawMarks(COrvelModelInstance* inst) {
    COrvelSkeleton* skeleton = inst->GetSkeleton();
    if (!skeleton) return;
    float m[9], t[3];
    inst->GetWorldTransform(m, t);
    const GLfloat matrix[16] = {m[0], m[1], m[2], 0, m[3], m[4], m[5], 0, m[6], m[7], m[8], 0, t[0], t[1], t[2], 1};
    glPushMatrix();
    glMultMatrixf(matrix);
    for (const tagModelMark& mark : skeleton->GetMarks()) {
        if (!mark.used || mark.alpha <= 0.0f) continue;
        float p[3], d[3], u[3], v[3];
        if (mark.bone >= 0) {
            skeleton->PosePoint(mark.bone, mark.pos, p);
            skeleton->PoseVector(mark.bone, mark.dir, d);
        } else {
            Copy3(mark.pos, p);
            Copy3(mark.dir, d);
        }
        if (!Normalize3(d)) Set3(d, 0, 0, 1);
        Across(d, u, v);
        const float half = mark.size * 0.5f;
        for (int i = 0; i < 3; ++i) p[i] -= d[i] * half * 0.05f;
        const int textured = BindEffectTexture(mark.image, 0);
        if (textured) {
            glEnable(GL_TEXTURE_2D);
            glColor4f(1, 1, 1, std::min(mark.alpha, 1.0f));
        } else {
            // Without its picture a mark is a dark wound.
            glDisable(GL_TEXTURE_2D);
            glColor4f(0.35f, 0.04f, 0.03f, std::min(mark.alpha, 1.0f));
        }
        glBegin(GL_QUADS);
        glNormal3f(-d[0], -d[1], -d[2]);
        glTexCoord2f(0, 1); glVertex3f(p[0] - (u[0] + v[0]) * half, p[1] - (u[1] + v[1]) * half, p[2] - (u[2] + v[2]) * half);
        glTexCoord2f(1, 1); glVertex3f(p[0] + (u[0] - v[0]) * half, p[1] + (u[1] - v[1]) * half, p[2] + (u[2] - v[2]) * half);
        glTexCoord2f(1, 0); glVertex3f(p[0] + (u[0] + v[0]) * half, p[1] + (u[1] + v[1]) * half, p[2] + (u[2] + v[2]) * half);
        glTexCoord2f(0, 0); glVertex3f(p[0] - (u[0] - v[0]) * half, p[1] - (u[1] - v[1]) * half, p[2] - (u[2] - v[2]) * half);
        glEnd();
        ++effectCounts.marks;
    }
    glPopMatrix();
}

// A ground decal lies in the instance's x-z plane, draped over the terrain when there is one;
// a sky layer is a tiled plane at its height above the camera, drifting with its speed.
void CGlRenderer::DrawDecal(const tagEffect& e, const tagView& view) {
    const CEffectData& fx = *e.effect;
    COrvelModelInstance* inst = e.instance;
    const float age = inst->GetAge();
    float alpha = fx.Get("alpha", 0, 1.0f) * std::min(inst->GetAlpha(), 1.0f);
    const float lifetime = fx.Get("lifetime", 0, 0.0f), fade = fx.Get("fade", 0, 0.0f);
    if (lifetime > 0 && fade > 0 && age > lifetime - fade) alpha *= std::clamp((lifetime - age) / fade, 0.0f, 1.0f);
    if (alpha <= 0.004f) return;
    const GLubyte colour[4] = {Byte(fx.Get("colour", 0, 255)), Byte(fx.Get("colour", 1, 255)), Byte(fx.Get("colour", 2, 255)), Byte(alpha * 255)};
    const int textured = BindEffectTexture(fx.textureHandle, 1);
    if (textured) glEnable(GL_TEXTURE_2D);
    else glDisable(GL_TEXTURE_2D);
    glColor4ubv(colour);

    if (fx.Get("sky", 0, 0) > 0.5f) {
        const float height = fx.Get("height", 0, 500.0f), tile = fx.Get("tile", 0, 1.0f);
        const float reach = view.farPlane, y = view.pos[1] + height;
        const float shift = fx.Get("speed", 0, 0.0f) * age / std::max(fx.Get("size", 0, 1000.0f), 0.001f);
        glBegin(GL_QUADS);
        glNormal3f(0, height >= 0 ? -1.0f : 1.0f, 0);
        glTexCoord2f(shift, 0); glVertex3f(view.pos[0] - reach, y, view.pos[2] - reach);
        glTexCoord2f(shift + tile, 0); glVertex3f(view.pos[0] + reach, y, view.pos[2] - reach);
        glTexCoord2f(shift + tile, tile); glVertex3f(view.pos[0] + reach, y, view.pos[2] + reach);
        glTexCoord2f(shift, tile); glVertex3f(view.pos[0] - reach, y, view.pos[2] + reach);
        glEnd();
        ++effectCounts.decals;
        inst->SetVisibleFlag(1);
        return;
    }

    float m[9], t[3];
    inst->GetWorldTransform(m, t);
    // grow: the share of its size a decal gains per second until it is whole (a spreading pool).
    const float grow = fx.Get("grow", 0, 0.0f);
    const float share = grow > 0 ? std::clamp(age * grow, 0.05f, 1.0f) : 1.0f;
    const float half = fx.Get("size", 0, 1.0f) * share * 0.5f;
    float ax[3] = {m[0], m[1], m[2]}, az[3] = {m[6], m[7], m[8]};
    const float sx = Length3(ax), sz = Length3(az);
    if (!Normalize3(ax) || !Normalize3(az)) return;
    float centre[3];
    Copy3(t, centre);
    if (!SphereVisible(view, centre, half * std::max(sx, sz) * 1.5f + 1.0f)) return;
    const float lift = 0.03f + half * 0.002f;
    const int grid = sceneLevel ? std::clamp(static_cast<int>(std::ceil(2 * half * std::max(sx, sz) / std::max(sceneLevel->cellSize, 0.001f))) * 2, 1, MAX_DECAL_GRID) : 1;
    effectScratch.clear();
    for (int j = 0; j <= grid; ++j)
        for (int i = 0; i <= grid; ++i) {
            const float fu = static_cast<float>(i) / grid, fv = static_cast<float>(j) / grid;
            const float a = (fu * 2 - 1) * half * sx, b = (fv * 2 - 1) * half * sz;
            float p[3] = {t[0] + ax[0] * a + az[0] * b, t[1] + ax[1] * a + az[1] * b, t[2] + ax[2] * a + az[2] * b};
            if (sceneLevel) p[1] = std::max(p[1], sceneLevel->Height(p[0], p[2])) + lift;
            else p[1] += lift;
            effectScratch.insert(effectScratch.end(), {p[0], p[1], p[2], fu, fv});
        }
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.0f, -2.0f);
    glNormal3f(0, 1, 0);
    glBegin(GL_TRIANGLES);
    for (int j = 0; j < grid; ++j)
        for (int i = 0; i < grid; ++i) {
            const int corner[6] = {j * (grid + 1) + i, (j + 1) * (grid + 1) + i, j * (grid + 1) + i + 1,
                                   j * (grid + 1) + i + 1, (j + 1) * (grid + 1) + i, (j + 1) * (grid + 1) + i + 1};
            for (int k : corner) {
                const float* v = &effectScratch[static_cast<size_t>(k) * 5];
                glTexCoord2f(v[3], v[4]);
                glVertex3f(v[0], v[1], v[2]);
            }
        }
    glEnd();
    glDisable(GL_POLYGON_OFFSET_FILL);
    ++effectCounts.decals;
    inst->SetVisibleFlag(1);
}

// A particle system is worked out from its age alone, so every frame at the same time looks
// the same: particle k is born at k / rate (all at once without a rate), leaves the emitter
// inside the spread cone around the instance's forward axis, falls or rises with gravity,
// drifts with the wind, and changes size and alpha from start to end over its life.
void CGlRenderer::DrawParticles(const tagEffect& e, const tagView& view) {
    const CEffectData& fx = *e.effect;
    COrvelModelInstance* inst = e.instance;
    const float age = inst->GetAge();
    const float life = fx.Get("particlelife", 0, 1.0f);
    if (life <= 0) return;
    const float rate = fx.Get("rate", 0, 0.0f), emitFor = fx.Get("lifetime", 0, 0.0f);
    const int count = static_cast<int>(std::min(fx.Get("count", 0, 1.0f), static_cast<float>(MAX_PARTICLES)));
    if (count <= 0) return;
    float m[9], t[3];
    inst->GetWorldTransform(m, t);
    const float scale = std::max(Length3(&m[6]), 0.0001f);
    const float radius = fx.GetRadius() * scale + 1.0f;
    if (!SphereVisible(view, t, radius + 0.5f * std::fabs(fx.Get("gravity")) * life * life)) return;
    float forward[3] = {m[6], m[7], m[8]};
    if (!Normalize3(forward)) Set3(forward, 0, 1, 0);
    float u[3], v[3];
    Across(forward, u, v);
    const float speed = fx.Get("speed"), spread = fx.Get("spread") * PI / 180.0f, gravity = fx.Get("gravity"), wind = fx.Get("wind");
    const float size0 = fx.Get("size", 0, 1.0f), size1 = fx.Get("size", 1, size0);
    const float alpha0 = fx.Get("alpha", 0, 1.0f), alpha1 = fx.Get("alpha", 1, alpha0);
    const float area[3] = {fx.Get("area", 0), fx.Get("area", 1), fx.Get("area", 2)};
    const float fade = std::min(inst->GetAlpha(), 1.0f);
    const GLubyte r = Byte(fx.Get("colour", 0, 255)), g = Byte(fx.Get("colour", 1, 255)), b = Byte(fx.Get("colour", 2, 255));
    // The newest particles still alive: born from first to last.
    long first = 0, last = count - 1;
    if (rate > 0) {
        long born = static_cast<long>(std::floor(age * rate));
        if (emitFor > 0) born = std::min(born, static_cast<long>(std::ceil(emitFor * rate)) - 1);
        last = born;
        first = std::max(0L, static_cast<long>(std::ceil((age - life) * rate)));
        first = std::max(first, last - count + 1);
    }
    if (last < first) return;
    const int textured = BindEffectTexture(fx.textureHandle, 0);
    if (textured) glEnable(GL_TEXTURE_2D);
    else glDisable(GL_TEXTURE_2D);
    const unsigned int seed = static_cast<unsigned int>(inst->GetModelHandle());
    glBegin(GL_QUADS);
    for (long k = first; k <= last; ++k) {
        const float birth = rate > 0 ? static_cast<float>(k) / rate : 0.0f;
        const float a = age - birth;
        if (a < 0 || a > life) continue;
        const unsigned int ku = static_cast<unsigned int>(k);
        const float turn = Hash01(seed, ku, 1) * 2 * PI, tilt = std::sqrt(Hash01(seed, ku, 2)) * spread;
        const float pace = speed * (0.75f + 0.5f * Hash01(seed, ku, 3));
        float dir[3];
        for (int i = 0; i < 3; ++i)
            dir[i] = forward[i] * std::cos(tilt) + (u[i] * std::cos(turn) + v[i] * std::sin(turn)) * std::sin(tilt);
        float p[3];
        for (int i = 0; i < 3; ++i) p[i] = t[i] + (Hash01(seed, ku, 4 + i) - 0.5f) * area[i] * scale + dir[i] * pace * a * scale;
        p[1] += 0.5f * gravity * a * a * scale;
        p[0] += wind * a * scale;
        const float f = a / life;
        const float half = (size0 + (size1 - size0) * f) * 0.5f * scale;
        const float alpha = (alpha0 + (alpha1 - alpha0) * f) * fade;
        if (alpha <= 0.002f || half <= 0) continue;
        glColor4ub(r, g, b, Byte(alpha * 255));
        // Facing the camera.
        const float* R = view.right;
        const float* U = view.up;
        glTexCoord2f(0, 1); glVertex3f(p[0] - (R[0] + U[0]) * half, p[1] - (R[1] + U[1]) * half, p[2] - (R[2] + U[2]) * half);
        glTexCoord2f(1, 1); glVertex3f(p[0] + (R[0] - U[0]) * half, p[1] + (R[1] - U[1]) * half, p[2] + (R[2] - U[2]) * half);
        glTexCoord2f(1, 0); glVertex3f(p[0] + (R[0] + U[0]) * half, p[1] + (R[1] + U[1]) * half, p[2] + (R[2] + U[2]) * half);
        glTexCoord2f(0, 0); glVertex3f(p[0] - (R[0] - U[0]) * half, p[1] - (R[1] - U[1]) * half, p[2] - (R[2] - U[2]) * half);
        ++effectCounts.particles;
    }
    glEnd();
    inst->SetVisibleFlag(1);
}
