#pragma once
// What a scene's camera sees, shared by the backends: the sdl renderer draws what lies in the
// view, the null backend only marks it, so that "was it on screen" has the same answer with
// and without a window.
class CScene;
class CSceneSystem;
class COrvelModelInstance;

struct tagSceneView {
    float pos[3], right[3], up[3], forward[3];
    float nearPlane, farPlane, tanX, tanY;
};

// The scene's viewport in pixels of a video mode (left, top, right, bottom), clamped to the
// mode; false when nothing of it is left.
bool SceneViewport(const CScene& scene, int videoWidth, int videoHeight, int out[4]);
// The scene's camera through a viewport of that many pixels.
void MakeSceneView(const CScene& scene, int viewportWidth, int viewportHeight, tagSceneView* out);
bool SceneSphereVisible(const tagSceneView& view, const float centre[3], float radius);
// A model instance that would be drawn: a model, not faded out, its sphere in the view.
bool IsInstanceInView(COrvelModelInstance* instance, const tagSceneView& view);
// Marks every instance of the scene, children included, as seen or not, as a drawing does.
void MarkSceneVisibility(CSceneSystem* system, const CScene& scene, const tagSceneView& view);
