#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>
#include "engine/backend/SceneView.h"

// Tests on a face's corners on screen (window pixels) telling that GL gives it no pixel,
// for faces left out before the driver sets them up.
namespace glscreen {
// Whether a span on screen, widened by a sixteenth of a pixel against rounding, holds a
// pixel's centre (a whole number and a half); a span far off is said to.
inline bool HoldsCentre(float lo, float hi) {
    constexpr float MARGIN = 1.0f / 16;
    lo -= MARGIN + 0.5f;
    hi += MARGIN - 0.5f;
    if (!(hi - lo < 1.0f) || !(lo > -1e6f && hi < 1e6f)) return true;
    const int whole = static_cast<int>(hi);
    const int below = whole - (static_cast<float>(whole) > hi ? 1 : 0);   // the floor of hi
    return static_cast<float>(below) >= lo;
}

// Whether a small face on screen (corners a, b, c; box x0..x1, y0..y1) may hold a pixel's
// centre: one lies inside it or within a sixteenth of a pixel of its edges.
inline bool CoversCentre(const float* a, const float* b, const float* c, float x0, float x1, float y0, float y1) {
    constexpr float MARGIN = 1.0f / 16;
    const float area = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
    if (!(std::fabs(area) > 1e-6f)) return true;   // edge-on or unknown: left to GL
    const float sign = area > 0 ? 1.0f : -1.0f;
    const float* corner[3] = {a, b, c};
    float ex[3], ey[3], reach[3];
    for (int k = 0; k < 3; ++k) {
        const float* p = corner[k];
        const float* q = corner[(k + 1) % 3];
        ex[k] = q[0] - p[0];
        ey[k] = q[1] - p[1];
        reach[k] = -MARGIN * std::sqrt(ex[k] * ex[k] + ey[k] * ey[k]);
    }
    for (float cy = std::floor(y0 - 0.5f) + 0.5f; cy <= y1 + 0.5f; cy += 1.0f)
        for (float cx = std::floor(x0 - 0.5f) + 0.5f; cx <= x1 + 0.5f; cx += 1.0f) {
            bool inside = true;
            for (int k = 0; k < 3 && inside; ++k)
                inside = sign * (ex[k] * (cy - corner[k][1]) - ey[k] * (cx - corner[k][0])) >= reach[k];
            if (inside) return true;
        }
    return false;
}

// Whether a span on screen lies wholly before or after the viewport's span [at, at + size],
// with a pixel to spare.
inline bool Beside(float lo, float hi, float at, float size) { return hi < at - 1.0f || lo > at + size + 1.0f; }
}

class COrvelWorld;
class COrvelModelInstance;
class CGlContext;
class CModelData;
class CLevelData;
class CSceneSystem;
class CScene;
class CEffectData;
struct tagDayState;

// Where the video mode sits in the window's drawable.
struct tagScreenMapping {
    int videoWidth = 800, videoHeight = 600;
    int drawableWidth = 800, drawableHeight = 600;
    float scale = 1, offsetX = 0, offsetY = 0;
};

// Draws a scene in 3-D from its camera, in its viewport: the terrain coloured by its
// layers, water, and the models with their colours or textures in their current poses,
// lit by the level's sun and fogged towards the horizon. Plain fixed-function OpenGL; the
// terrain and every model mesh live in buffers of the context (made anew for a new context),
// a posed model drawn from its rest mesh with each bone's matrix.
// Called with the drawing lock held and the context current.
class CGlRenderer {
public:
    // Frees the GL objects it made; with the context current. The context's own end frees
    // whatever is left.
    void Release(CGlContext& context);
    void Render(COrvelWorld* world, int scene, CGlContext& context, const tagScreenMapping& screen);
    int GetDrawnInstances() const { return drawnInstances; }
    int GetDrawnTriangles() const { return drawnTriangles; }
    // What the last frame drew besides models and terrain.
    struct tagEffectCounts { int marks = 0, decals = 0, particles = 0, shadows = 0, renderFx = 0; };
    const tagEffectCounts& GetEffectCounts() const { return effectCounts; }
    // Where the last Render drew, for a page kept from frame to frame: the bounds of all it
    // drew in video-mode pixels (left, top, right, bottom; none when any is 0), and whether
    // anything of it blended with what was there before.
    // parts: the same bounds piece by piece (each drawn box), at most MAX_PARTS; empty when
    // only the whole is known.
    static constexpr size_t MAX_PARTS = 24;
    struct tagCoverage {
        int any = 0, blended = 0;
        float rect[4] = {0, 0, 0, 0};
        std::vector<std::array<float, 4>> parts;
    };
    const tagCoverage& GetCoverage() const { return coverage; }
    // Set while a view without a level is drawn into a target whose owner cleared the depth
    // and stencil where the last view drew (a kept page's layer): Render leaves them then.
    void SetDepthCleared(bool on) { depthCleared = on; }
    // A view drawn into a layer that keeps its pixels from frame to frame (key: the layer).
    // kept: the layer holds what the last Render under this key drew, within last (drawable
    // pixels, bottom up: x, y, width, height). Render then clears and draws only where a
    // drawn piece moved or changed since that Render (its old and new bounds), and leaves the
    // rest as it is; where it cannot tell it clears last and draws all, as a fresh layer.
    // Off again with key -1; Forget: the layer's pixels are gone.
    void SetKeptLayer(int key, bool kept, const int last[4]);
    void ForgetKeptLayer(int key) { planned.erase(key); }
    // A kept layer's view whose target is chosen once the plan is made (nothing is bound
    // for it before): target gets where the pieces moved (drawable pixels, bottom up), or
    // null when the view is drawn whole; it binds the framebuffer to draw into and answers
    // whether that is one that already holds what the last Render under this key drew
    // everywhere but there (the window's page), even where the layer does not. Render then
    // clears only the depth there and draws only there. Off with an empty function.
    using tagTarget = std::function<bool(const int* rect)>;
    void SetKeptTarget(tagTarget choose) { keptTarget = std::move(choose); }
    // Told by the choice of target: the one chosen holding the view's pixels around it
    // already has the far plane's depth where the pieces moved, which is then not cleared.
    void SetTargetDepthFar(bool on) { targetDepthFar = on; }
    // After a Render into a kept layer: whether it drew only within rect (drawable pixels,
    // bottom up), and outside it left the layer's pixels as they were (an empty rect: none);
    // cleared: the layer was cleared as asked (else the caller clears last).
    // parts: where within rect the pixels can differ (video pixels: left, top, right, bottom).
    // direct: drawn where the target chose to hold the rest already (SetKeptTarget).
    struct tagRegion {
        bool partial = false, cleared = false, direct = false;
        int rect[4] = {0, 0, 0, 0};
        std::vector<std::array<float, 4>> parts;
    };
    const tagRegion& GetRegion() const { return region; }
    // Off: the terrain drawn the plain way, every face and its corners packed row by row, for
    // a test to compare the shortcuts with. On by default; for every renderer.
    static void SetTerrainShortcuts(bool on) { terrainShortcuts = on; }

private:
    // A batch of the model's parts drawn alike (same picture, same alpha).
    struct tagPartMesh {
        std::vector<float> pos, normal, uv;   // three vertices per triangle
        std::vector<unsigned char> vertexColour;   // 4 per vertex: its part's colour
        unsigned char colour[4] = {200, 200, 200, 255};
        int textureHandle = -1;               // resource handle of the part's picture
        int skinSlot = -1;                    // which of the model's pictures it is (SetTexture slot)
        int bone = -1;                        // the bone it rides on (posed models); -1 fixed
        // Drawn from buffers once uploaded: shared vertices, indexed.
        unsigned int vbo = 0, ibo = 0;
        int indexCount = 0;
        long long normalOffset = 0, uvOffset = 0, colourOffset = 0;
        std::vector<unsigned int> sharedOf;   // per vertex above: its shared vertex in the buffer
        int sharedCount = 0;
        std::vector<float> sharedPos, sharedNormal;   // the buffer's vertices and triangles, kept for the frame's stream
        std::vector<unsigned char> sharedColour;
        std::vector<unsigned int> sharedIndex;
        float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};   // bounds of pos
        // For its shadow, made when first cast: pos's corners once each, triangles over them.
        mutable std::vector<float> shadowCorners;
        mutable std::vector<unsigned int> shadowTriangles;
    };
    struct tagModelMesh {
        const CModelData* model = nullptr;
        unsigned int modelSerial = 0;
        unsigned int build = 0;               // tells this build of the mesh from any other
        bool boned = false;                   // batches split by bone, posed by the bone's matrix
        int lastFrame = 0;
        unsigned int contextSerial = 0;       // the context its buffers live in; 0 none
        size_t partCount = 0;                 // of the model it was made from
        std::vector<tagPartMesh> parts;       // batches
    };
    // A square of cells drawn at levels of detail (every corner, every 2nd, every 4th ...);
    // the coarser ones hang skirts from their edges so no gap shows against a neighbour drawn
    // at another level (against one at the same level the edges meet, and no skirt is drawn).
    static constexpr int LOD_LEVELS = 4;
    struct tagChunk {
        float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};   // bounds, skirts included
        // Per level: the surface's triangles, then the skirts of its edges at z0, z1, x0, x1;
        // ends[lod][0] is where the surface ends, ends[lod][1 + e] where edge e's skirt does.
        std::vector<unsigned int> indices[LOD_LEVELS];
        int ends[LOD_LEVELS][5] = {};
    };
    struct tagTerrainMesh {
        const CLevelData* level = nullptr;
        unsigned int serial = 0;
        bool shortcuts = true;                     // made with the shortcuts on
        std::vector<float> pos, normal;            // the corners, then their lowered copies (skirts)
        std::vector<unsigned char> colour;
        std::vector<tagChunk> chunks;              // rows of chunksX along x, chunksZ rows
        int chunksX = 0, chunksZ = 0;
        float cellSize = 0;
        // The index buffer holds the frame's triangles, put together each frame.
        unsigned int vbo = 0, ibo = 0, contextSerial = 0;
        long long normalOffset = 0, colourOffset = 0;
        // The corners' colours lit by a steady sun, as the lighting would give them (rgb floats,
        // also in the vertex buffer at litOffset): drawn unlit while the light stays as baked.
        // Baked once a light is seen two frames running.
        std::vector<float> lit;
        long long litOffset = 0;
        bool litValid = false;
        float litLight[9] = {}, seenLight[9] = {};   // towards the sun, its colour, the ambient
        bool seenValid = false;
        // The frame's list as last put in the index buffer, and what it was made from (the
        // view, the viewport, the detail, culling): used again while these stay.
        static constexpr int LIST_KEY = 24;
        float listKey[LIST_KEY] = {};
        bool listValid = false;
        size_t listSurface = 0;
        // The list's skirts edge by edge (first index, count in the list). A skirt is seen only
        // through a gap, tested against the ground alone (drawn just before it on a cleared
        // depth): while the list stays, the second frame asks the driver which pass any
        // sample, the third leaves the others out for as long as the list stays.
        std::vector<std::pair<size_t, size_t>> skirtEdges;
        enum { SKIRTS_ALL, SKIRTS_ASKED, SKIRTS_SEEN };
        int skirtStage = SKIRTS_ALL;
        std::vector<unsigned int> skirtQueries;   // GL queries, one per edge, while asked
        unsigned int queryContext = 0;            // the context they live in
        // Each corner's place on screen this frame (x, y in window pixels; 1 when in front of
        // the eye's plane), made as a face first needs it.
        std::vector<float> screen;
        std::vector<unsigned int> screenStamp;
        unsigned int screenPass = 0;
    };
    using tagView = tagSceneView;
    struct tagTranslucent { COrvelModelInstance* instance; const tagModelMesh* mesh; float alpha; };
    struct tagEffect { COrvelModelInstance* instance; const CEffectData* effect; };
    struct tagShadowCaster { COrvelModelInstance* instance; const tagModelMesh* mesh; };
    // The lighting of a frame: the level's sun, or what a render effect sets.
    struct tagLighting { float sunDir[3], sun[3], ambient[3]; };

    void BuildMesh(const CModelData& model, bool boned, tagModelMesh& out);
    const tagModelMesh* MeshOf(COrvelModelInstance* instance, const CModelData& model);
    void BuildTerrain(const CLevelData& level);
    // light: towards the sun (unit), the sun's colour, the ambient, as given to GL.
    // depthCleared: the frame's depth was cleared just before (the skirts then tested
    // against the ground alone).
    void DrawTerrain(const tagView& view, float detail, const float light[9], bool depthCleared);
    // Whether the terrain can be drawn from colours lit by this light (baking them if the
    // light was the same last frame).
    bool BakeTerrainLight(const float light[9]);
    void DrawWater(const CLevelData& level);
    void DrawInstance(COrvelModelInstance* instance, const tagView& view, int depth);
    void DrawMesh(COrvelModelInstance* instance, const tagModelMesh& mesh, float alpha);
    void DrawTransform(COrvelModelInstance* instance, float m[9], float t[3]);
    // The pose of a bone as a GL matrix (column-major), from the skeleton's current pose.
    static void BoneMatrix(class COrvelSkeleton& skeleton, int bone, float out[16]);
    // For a batch of a mesh split by bone: pushes the bone's pose onto the model-view matrix
    // (answers whether it did; pop it after the draw).
    static bool PushBone(class COrvelSkeleton* skeleton, const tagModelMesh& mesh, const tagPartMesh& part);
    bool SphereVisible(const tagView& view, const float centre[3], float radius) const;
    static bool BoxVisible(const tagView& view, const float lo[3], const float hi[3]);
    // GlEffects.cpp: what the game places besides models.
    void ApplyRenderEffect(const CEffectData& fx, tagLighting& light, float clear[3], int* hasClear) const;
    void DrawShadows(const tagDayState& day, const tagLighting& light);
    static void ShadowShape(const tagPartMesh& part);
    void DrawMarks(COrvelModelInstance* instance);
    void DrawDecal(const tagEffect& decal, const tagView& view);
    void DrawParticles(const tagEffect& particles, const tagView& view);
    int BindEffectTexture(int resourceHandle, int repeat);
    void Sweep();
    void UploadMesh(tagModelMesh& mesh);
    void ReleaseMesh(tagModelMesh& mesh);
    void UploadTerrain();
    void ReleaseTerrain();
    // The client arrays enabled, by ARRAY_ bits; 0 also unbinds the buffers.
    enum { ARRAY_VERTEX = 1, ARRAY_NORMAL = 2, ARRAY_UV = 4, ARRAY_COLOUR = 8 };
    void UseArrays(int wanted);
    void BeginModels();   // culling on, arrays as none
    void EndModels();     // arrays off, buffers unbound, culling off
    int arrays = 0;
    // Opaque plain-coloured batches of a frame, placed in the world and drawn together at the
    // end of the models (GlRendererModels.cpp).
    struct tagModelStream;
    std::shared_ptr<tagModelStream> stream;
    void ReleaseStream();   // frees the kept buffer of the stream
    // Binds a part's vertices (from its buffers or its arrays) and draws it; the arrays it
    // reads must be enabled (UseArrays).
    // colours: per vertex, or null for the current colour.
    void DrawPart(const tagPartMesh& part, int normals, int uvs, const unsigned char* colours = nullptr);
    bool LevelStillShown() const;
    bool AnythingToDraw(const CScene& scene) const;   // a model, decal or particle system shown
    // Coverage: the whole viewport, or a box (lo, hi) placed by a column-major matrix.
    void CoverViewport();
    void CoverBox(const float matrix[16], const float lo[3], const float hi[3]);
    // The box's bounds on screen (video pixels, padded, within the viewport): 0 none, 1 in r,
    // 2 the whole viewport (a corner at or behind the near plane).
    int BoxOnScreen(const float matrix[16], const float lo[3], const float hi[3], float r[4]) const;
    // The same for points (three floats each), as tight as their own bounds on screen.
    int PointsOnScreen(const float matrix[16], const std::vector<float>& points, float r[4]) const;
    int BoundsOnScreen(const float matrix[16], const float* points, size_t count, float r[4]) const;
    // A kept layer's drawing: each piece drawn (in drawing order) with what its pixels depend
    // on, and what the whole view depends on; compared with the last Render's to find where
    // the layer can change.
    struct tagPlanned {
        const void* instance = nullptr;
        const void* part = nullptr;
        unsigned int build = 0;
        float matrix[16] = {}, bone[16] = {};
        float rect[4] = {0, 0, 0, 0};
        int cover = 0;          // as BoxOnScreen answers
        bool fromKept = false;  // drawn from the stream's kept buffer (set by the drawing pass)
    };
    struct tagPlan {
        bool valid = false;
        std::vector<float> key;
        std::vector<tagPlanned> pieces;
    };
    // Walks the scene as the drawing does, without drawing; false when something is met whose
    // pixels the plan cannot follow (see-through models, effects).
    bool PlanPieces(CScene& scene, const tagView& view, std::vector<tagPlanned>& out);
    // Where the layer of key can change, from the last plan to this one (video pixels); false: anywhere.
    static bool ChangedRegion(const tagPlan& last, const tagPlan& now, float out[4], bool* any, std::vector<std::array<float, 4>>* parts);
    std::unordered_map<int, tagPlan> planned;
    int keptKey = -1;
    bool keptLayer = false;
    int keptLast[4] = {0, 0, 0, 0};
    tagRegion region;
    tagTarget keptTarget;
    bool planning = false;          // DrawInstance, DrawMesh only plan
    bool planFailed = false;
    std::vector<tagPlanned>* planOut = nullptr;
    std::vector<tagPlanned>* planDrawn = nullptr;   // the drawing pass marks fromKept here
    size_t planAt = 0;

    COrvelWorld* world = nullptr;
    CSceneSystem* system = nullptr;
    CGlContext* context = nullptr;
    std::unordered_map<const CModelData*, tagModelMesh> restMeshes;    // models drawn unposed
    std::unordered_map<const CModelData*, tagModelMesh> bonedMeshes;   // models drawn on a skeleton
    tagTerrainMesh terrain;
    const CLevelData* sceneLevel = nullptr;
    std::vector<tagTranslucent> translucent;
    std::vector<tagEffect> decals, particleSystems;
    std::vector<tagShadowCaster> shadowCasters;
    std::vector<COrvelModelInstance*> marked;
    std::vector<float> effectScratch;
    std::vector<float> shadowVertices, shadowPlaced;   // the frame's flattened shadows; a part placed
    std::vector<unsigned int> shadowIndices, shadowSlot;
    // Each caster's flattened faces as last made, and what they were made of: used again
    // while the caster, its pose, the ground under it and the sun stay.
    struct tagKeptShadow {
        const tagModelMesh* mesh = nullptr;
        unsigned int build = 0;
        std::vector<float> key, vertices;
        std::vector<unsigned int> indices;   // from the caster's first vertex
        float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
        int frame = 0;
    };
    std::unordered_map<const COrvelModelInstance*, tagKeptShadow> keptShadows;
    std::vector<float> shadowKey;
    tagEffectCounts effectCounts;
    int stencilBits = -1;
    bool depthCleared = false;
    bool targetDepthFar = false;
    std::vector<std::pair<float, int>> chunkOrder;   // distance, chunk
    std::vector<int> chunkLod;                       // each chunk's level this frame
    std::vector<unsigned int> terrainIndices;        // the frame's terrain triangles: surfaces, then skirts
    std::vector<unsigned int> skirtIndices;
    // Whether the eye is over the map and above its ground (the faces of the ground turned
    // away from it are then hidden).
    bool EyeAboveGround(const tagView& view) const;
    // Draws the frame's terrain list (surfaces up to surface, then skirts) and ends the
    // terrain's drawing state.
    // ask: each skirt edge drawn within a query of the samples that pass.
    void DrawTerrainList(size_t surface, bool cull, bool buffered, bool baked, bool ask = false);
    // The list with only the skirts whose edge passed a sample when asked (the queries read
    // and freed); answers whether it could read them.
    bool KeepSeenSkirts();
    void ReleaseSkirtQueries();
    // The lens times the eye: world to clip space, as GL maps a corner this frame.
    void ClipMatrix(float out[16]) const;
    // Leaves out of the list the terrain faces GL gives no pixel: wholly beside the viewport,
    // holding no pixel's centre, or (cullBack) turned clearly away from the eye. clip: the
    // projection times the eye's matrix (column-major); viewport: GL's.
    // edges: ranges of the list (first index, count) kept apart, moved with what is left of
    // them (an emptied one removed); none: the whole list.
    void DropUnseenTerrainFaces(std::vector<unsigned int>& list, const float clip[16], const int viewport[4], bool cullBack,
                                std::vector<std::pair<size_t, size_t>>* edges = nullptr);
    float pixelsPerUnit = 1;   // on screen, of something one unit across at one unit away
    std::vector<tagPartMesh> partScratch;
    std::vector<unsigned char> fadeScratch, fadeShared;
    tagCoverage coverage;
    bool coverageWhole = false;   // the parts gave way to the whole
    bool coverageFull = false;    // the whole viewport is covered
    int viewportRect[4] = {0, 0, 0, 0};   // left, top, right, bottom of this Render, video pixels
    float eyeMatrix[16] = {};
    const tagView* drawView = nullptr;
    int frame = 0;
    int drawnInstances = 0, drawnTriangles = 0;
    static inline bool terrainShortcuts = true;
};
