#include "engine/backend/sdl/GlRenderer.h"
#include <GL/gl.h>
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
constexpr int CHUNK_CELLS = 32;
constexpr int MAX_DEPTH = 32;            // of attached children
constexpr int SWEEP_FRAMES = 300;        // posed meshes unused this long are dropped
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

bool CGlRenderer::SphereVisible(const tagView& v, const float c[3], float r) const { return SceneSphereVisible(v, c, r); }

void CGlRenderer::BuildMesh(const CModelData& model, COrvelSkeleton* skeleton, tagModelMesh& out) {
    out.model = &model;
    out.modelSerial = model.serial;
    out.parts.resize(model.parts.size());
    std::vector<float>& posed = posedScratch;
    std::vector<int> pictures;   // the model's distinct pictures in order of first use
    for (size_t p = 0; p < model.parts.size(); ++p) {
        const tagPartDef& part = model.parts[p];
        tagPartMesh& mesh = out.parts[p];
        for (int i = 0; i < 4; ++i) mesh.colour[i] = part.colour[i];
        mesh.textureHandle = part.textureHandle;
        mesh.skinSlot = -1;
        if (part.textureHandle >= 0) {
            auto at = std::find(pictures.begin(), pictures.end(), part.textureHandle);
            mesh.skinSlot = static_cast<int>(at - pictures.begin());
            if (at == pictures.end()) pictures.push_back(part.textureHandle);
        }
        const size_t vertexCount = part.vertices.size() / 3;
        posed.resize(part.vertices.size());
        for (size_t i = 0; i < vertexCount; ++i) {
            if (skeleton && part.bone >= 0) skeleton->PosePoint(part.bone, &part.vertices[i * 3], &posed[i * 3]);
            else Copy3(&part.vertices[i * 3], &posed[i * 3]);
        }
        const bool hasUv = part.uvs.size() >= vertexCount * 2 && vertexCount > 0;
        const size_t triangles = part.triangles.size() / 3;
        mesh.pos.clear();
        mesh.normal.clear();
        mesh.uv.clear();
        mesh.pos.reserve(triangles * 9);
        mesh.normal.reserve(triangles * 9);
        if (hasUv) mesh.uv.reserve(triangles * 6);
        for (size_t t = 0; t < triangles; ++t) {
            const int* idx = &part.triangles[t * 3];
            if (idx[0] < 0 || idx[1] < 0 || idx[2] < 0 || static_cast<size_t>(std::max({idx[0], idx[1], idx[2]})) >= vertexCount) continue;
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
                if (hasUv) mesh.uv.insert(mesh.uv.end(), &part.uvs[idx[k] * 2], &part.uvs[idx[k] * 2] + 2);
            }
        }
    }
}

const CGlRenderer::tagModelMesh* CGlRenderer::MeshOf(COrvelModelInstance* inst, const CModelData& model) {
    COrvelSkeleton* skeleton = inst->GetSkeleton();
    if (!skeleton || model.bones.empty()) {
        tagModelMesh& m = restMeshes[&model];
        if (m.model != &model || m.modelSerial != model.serial || m.parts.size() != model.parts.size()) BuildMesh(model, nullptr, m);
        m.lastFrame = frame;
        return &m;
    }
    skeleton->UpdatePose();
    tagModelMesh& m = posedMeshes[inst->GetModelHandle()];
    if (m.model != &model || m.modelSerial != model.serial || m.poseSerial != skeleton->GetPoseSerial() ||
        m.parts.size() != model.parts.size()) {
        BuildMesh(model, skeleton, m);
        m.poseSerial = skeleton->GetPoseSerial();
    }
    m.lastFrame = frame;
    return &m;
}

void CGlRenderer::BuildTerrain(const CLevelData& level) {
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

    const size_t corners = static_cast<size_t>(vx) * vz;
    terrain.pos.resize(corners * 2 * 3);
    terrain.normal.resize(terrain.pos.size());
    terrain.colour.resize(corners * 2 * 4);
    const float skirt = cs * 2.0f;
    for (int z = 0; z < vz; ++z)
        for (int x = 0; x < vx; ++x) {
            const size_t v = static_cast<size_t>(z) * vx + x;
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

    terrain.lodDistance = CHUNK_CELLS * cs * 1.5f;
    for (int z0 = 0; z0 < cz; z0 += CHUNK_CELLS)
        for (int x0 = 0; x0 < cx; x0 += CHUNK_CELLS) {
            tagChunk chunk;
            const int x1 = std::min(cx, x0 + CHUNK_CELLS), z1 = std::min(cz, z0 + CHUNK_CELLS);
            for (int lod = 0; lod < LOD_LEVELS; ++lod) {
                const int step = 1 << lod;
                std::vector<unsigned int>& out = chunk.indices[lod];
                auto at = [&](int x, int z) { return static_cast<unsigned int>(std::min(z, z1) * vx + std::min(x, x1)); };
                for (int z = z0; z < z1; z += step)
                    for (int x = x0; x < x1; x += step) {
                        // The same two triangles per cell as the collision and height queries.
                        const unsigned int a = at(x, z), b = at(x, z + step), c = at(x + step, z), d = at(x + step, z + step);
                        out.insert(out.end(), {a, b, c, c, b, d});
                    }
                if (lod == 0) continue;
                auto hang = [&](unsigned int p, unsigned int q) {
                    const unsigned int lp = static_cast<unsigned int>(corners) + p, lq = static_cast<unsigned int>(corners) + q;
                    out.insert(out.end(), {p, q, lq, p, lq, lp});
                };
                for (int x = x0; x < x1; x += step) { hang(at(x, z0), at(x + step, z0)); hang(at(x, z1), at(x + step, z1)); }
                for (int z = z0; z < z1; z += step) { hang(at(x0, z), at(x0, z + step)); hang(at(x1, z), at(x1, z + step)); }
            }
            float lo = 1e30f, hi = -1e30f;
            for (int z = z0; z <= z1; ++z)
                for (int x = x0; x <= x1; ++x) {
                    const float h = level.Corner(x, z);
                    lo = std::min(lo, h);
                    hi = std::max(hi, h);
                }
            lo -= skirt;
            const float ex = (x1 - x0) * cs * 0.5f, ez = (z1 - z0) * cs * 0.5f, ey = (hi - lo) * 0.5f;
            Set3(chunk.centre, x0 * cs - hx + ex, (lo + hi) * 0.5f, z0 * cs - hz + ez);
            chunk.radius = std::sqrt(ex * ex + ey * ey + ez * ez);
            terrain.chunks.push_back(std::move(chunk));
        }
}

void CGlRenderer::DrawTerrain(const tagView& view, float detail) {
    if (terrain.pos.empty()) return;
    glDisable(GL_TEXTURE_2D);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, terrain.pos.data());
    glNormalPointer(GL_FLOAT, 0, terrain.normal.data());
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, terrain.colour.data());
    for (const tagChunk& chunk : terrain.chunks) {
        if (!SphereVisible(view, chunk.centre, chunk.radius)) continue;
        float d[3];
        Sub3(chunk.centre, view.pos, d);
        const float distance = Length3(d) - chunk.radius;
        // Less detail draws the coarser levels nearer: 0 full, 0.1 ~ 0.7 of the distance, 0.5 a third.
        const float lodDistance = terrain.lodDistance / (1.0f + 4.0f * std::clamp(detail, 0.0f, 1.0f));
        const int lod = distance < lodDistance ? 0 : (distance < lodDistance * 2 ? 1 : 2);
        const std::vector<unsigned int>& indices = chunk.indices[lod];
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, indices.data());
        drawnTriangles += static_cast<int>(indices.size() / 3);
    }
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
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

void CGlRenderer::DrawMesh(COrvelModelInstance* inst, const tagModelMesh& mesh, float alpha) {
    float m[9], t[3];
    inst->GetWorldTransform(m, t);
    const GLfloat matrix[16] = {m[0], m[1], m[2], 0, m[3], m[4], m[5], 0, m[6], m[7], m[8], 0, t[0], t[1], t[2], 1};
    glPushMatrix();
    glMultMatrixf(matrix);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    COrvelSkeleton* skeleton = inst->GetSkeleton();
    for (const tagPartMesh& part : mesh.parts) {
        if (part.pos.empty()) continue;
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
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(2, GL_FLOAT, 0, part.uv.data());
            glColor4ub(255, 255, 255, static_cast<GLubyte>(std::clamp(part.colour[3] * alpha, 0.0f, 255.0f)));
        } else {
            glDisable(GL_ALPHA_TEST);
            glDisable(GL_TEXTURE_2D);
            glColor4ub(part.colour[0], part.colour[1], part.colour[2], static_cast<GLubyte>(std::clamp(part.colour[3] * alpha, 0.0f, 255.0f)));
        }
        glVertexPointer(3, GL_FLOAT, 0, part.pos.data());
        glNormalPointer(GL_FLOAT, 0, part.normal.data());
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(part.pos.size() / 3));
        drawnTriangles += static_cast<int>(part.pos.size() / 9);
        if (textured) glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glPopMatrix();
}

void CGlRenderer::DrawInstance(COrvelModelInstance* inst, const tagView& view, int depth) {
    if (!inst || depth > MAX_DEPTH || inst->IsFinished()) return;
    const int kind = inst->GetKind();
    int drawn = 0;
    if (kind == KIND_MODEL && inst->GetAlpha() > 0.0f) {
        COrvelResource* res = inst->GetResource();
        const CModelData* model = res ? res->GetModel() : nullptr;
        if (model && IsInstanceInView(inst, view)) {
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
    for (auto it = posedMeshes.begin(); it != posedMeshes.end();) {
        if (frame - it->second.lastFrame > SWEEP_FRAMES) it = posedMeshes.erase(it);
        else ++it;
    }
    for (auto it = restMeshes.begin(); it != restMeshes.end();) {
        if (frame - it->second.lastFrame > SWEEP_FRAMES) it = restMeshes.erase(it);
        else ++it;
    }
}

void CGlRenderer::Render(COrvelWorld* w, int sceneId, CGlContext& ctx, const tagScreenMapping& screen) {
    drawnInstances = 0;
    drawnTriangles = 0;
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
    if (hasClear) {
        // The sky is the fog's colour at the horizon, as far as the fog reaches.
        glClearColor(clear[0], clear[1], clear[2], 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | stencil);
    } else {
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

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    // The camera's frame mirrors GL's, so outward faces wind clockwise on screen; with
    // two-sided lighting the lit side is then always the one seen, whatever the winding.
    glFrontFace(GL_CW);
    glEnable(GL_LIGHTING);
    glEnable(GL_NORMALIZE);
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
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
        if (terrain.level != level || terrain.serial != level->serial) BuildTerrain(*level);
        DrawTerrain(view, levelInstance->GetTerrain()->GetDetail());
    }
    translucent.clear();
    decals.clear();
    particleSystems.clear();
    shadowCasters.clear();
    marked.clear();
    for (int h : scene->instances) DrawInstance(system->GetInstance(h), view, 0);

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
        for (const tagTranslucent& tr : translucent) DrawMesh(tr.instance, *tr.mesh, tr.alpha);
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
}
