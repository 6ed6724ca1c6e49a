/*
 * Each call sets the drawn-instance count to zero and switches the context to its 3-D mode.
 */
#include "engine/sdl/GlRenderer.h"
#include <GL/gl.h>
#include "engine/OrvelWorld.h"
#include "engine/sdl/GlContext.h"

void CGlRenderer::Render(COrvelWorld* world, int scene, CGlContext& context, const tagScreenMapping& screen) {
    (void)world;
    (void)scene;
    (void)screen;
    drawnInstances = 0;
    context.mode = CGlContext::MODE_3D;
}
