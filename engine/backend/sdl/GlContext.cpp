#define GL_GLEXT_PROTOTYPES 1
#include "engine/backend/sdl/GlContext.h"
#include <GL/gl.h>
#include <GL/glext.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>
#include "engine/core/TextureTable.h"

CGlContext::CGlContext(void* sdlContext) : handle(sdlContext) {}

CGlContext::~CGlContext() {
    for (auto& [id, e] : textures) glDeleteTextures(1, &e.name);
    if (gammaTexture) glDeleteTextures(1, &gammaTexture);
    if (gammaProgram) glDeleteProgram(gammaProgram);
}

unsigned int CGlContext::BindTexture(int textureId, int repeat, int asFont) {
    CTextureTable& table = CTextureTable::Get();
    tagTexture* t = table.FindMutable(textureId);
    if (!t) return 0;
    const long long key = static_cast<long long>(textureId) * 2 + (asFont ? 1 : 0);
    auto it = textures.find(key);
    if (it != textures.end() && (it->second.serial != t->serial || it->second.width != t->width || it->second.height != t->height)) {
        // The id now names another picture.
        glDeleteTextures(1, &it->second.name);
        textures.erase(it);
        it = textures.end();
    }
    if (it == textures.end()) {
        std::lock_guard<std::mutex> lock(table.Lock());
        if (t->width <= 0 || t->height <= 0 || t->rgba.size() < static_cast<size_t>(t->width) * t->height * 4) return 0;
        tagEntry e;
        e.serial = t->serial;
        e.width = t->width;
        e.height = t->height;
        glGenTextures(1, &e.name);
        glBindTexture(GL_TEXTURE_2D, e.name);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        const size_t bytes = static_cast<size_t>(t->width) * t->height * 4;
        bool opaque = true;
        for (size_t i = 3; i < bytes && opaque; i += 4) opaque = t->rgba[i] == 255;
        if (asFont && opaque) {
            std::vector<unsigned char> coverage(bytes);
            for (size_t i = 0; i < bytes; i += 4) {
                coverage[i] = coverage[i + 1] = coverage[i + 2] = 255;
                coverage[i + 3] = std::max({t->rgba[i], t->rgba[i + 1], t->rgba[i + 2]});
            }
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width, t->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, coverage.data());
        } else {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width, t->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, t->rgba.data());
        }
        glGenerateMipmap(GL_TEXTURE_2D);
        t->uploaded = 1;
        it = textures.emplace(key, e).first;
    } else {
        glBindTexture(GL_TEXTURE_2D, it->second.name);
    }
    if (it->second.repeat != repeat) {
        const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        it->second.repeat = repeat;
    }
    return it->second.name;
}

void CGlContext::Sweep() {
    CTextureTable& table = CTextureTable::Get();
    for (auto it = textures.begin(); it != textures.end();) {
        const tagTexture* current = table.Find(static_cast<int>(it->first / 2));
        if (!current || current->serial != it->second.serial) {
            glDeleteTextures(1, &it->second.name);
            it = textures.erase(it);
        } else {
            ++it;
        }
    }
}

namespace {
unsigned int CompileShader(GLenum type, const char* source) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) { glDeleteShader(s); return 0; }
    return s;
}

const char* GAMMA_VERTEX =
    "#version 120\n"
    "void main() { gl_Position = gl_Vertex; gl_TexCoord[0] = gl_MultiTexCoord0; }\n";
const char* GAMMA_FRAGMENT =
    "#version 120\n"
    "uniform sampler2D picture; uniform float exponent;\n"
    "void main() { vec3 c = texture2D(picture, gl_TexCoord[0].xy).rgb;\n"
    "  gl_FragColor = vec4(pow(c, vec3(exponent)), 1.0); }\n";
}

void CGlContext::ApplyGamma(float gamma, int dw, int dh) {
    if (std::fabs(gamma - 0.5f) < 0.005f || gammaFailed || dw <= 0 || dh <= 0) return;
    if (!gammaProgram) {
        GLuint vs = CompileShader(GL_VERTEX_SHADER, GAMMA_VERTEX);
        GLuint fs = CompileShader(GL_FRAGMENT_SHADER, GAMMA_FRAGMENT);
        if (vs && fs) {
            gammaProgram = glCreateProgram();
            glAttachShader(gammaProgram, vs);
            glAttachShader(gammaProgram, fs);
            glLinkProgram(gammaProgram);
            GLint ok = 0;
            glGetProgramiv(gammaProgram, GL_LINK_STATUS, &ok);
            if (!ok) { glDeleteProgram(gammaProgram); gammaProgram = 0; }
        }
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        if (!gammaProgram) {
            std::fprintf(stderr, "Gamma shader unavailable; gamma stays at its neutral value.\n");
            gammaFailed = 1;
            return;
        }
    }
    if (!gammaTexture || gammaWidth != dw || gammaHeight != dh) {
        if (!gammaTexture) glGenTextures(1, &gammaTexture);
        glBindTexture(GL_TEXTURE_2D, gammaTexture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, dw, dh, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        gammaWidth = dw;
        gammaHeight = dh;
    }
    // 0 squares the colours (darker), 1 takes their square root (brighter).
    const float exponent = std::pow(2.0f, (0.5f - gamma) * 2.0f);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glViewport(0, 0, dw, dh);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, gammaTexture);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, dw, dh);
    glUseProgram(gammaProgram);
    glUniform1i(glGetUniformLocation(gammaProgram, "picture"), 0);
    glUniform1f(glGetUniformLocation(gammaProgram, "exponent"), exponent);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0); glVertex2f(-1, -1);
    glTexCoord2f(1, 0); glVertex2f(1, -1);
    glTexCoord2f(1, 1); glVertex2f(1, 1);
    glTexCoord2f(0, 1); glVertex2f(-1, 1);
    glEnd();
    glUseProgram(0);
    glPopAttrib();
    mode = MODE_NONE;
}
