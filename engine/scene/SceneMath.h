#pragma once
#include <cmath>

// Small inline helpers of the scene code. Matrices are row-vector 3x3 (v x M), as in
// engine/VectorMath.h; quaternions are (x, y, z, w).
namespace scenemath {

inline void Copy3(const float* a, float* o) { o[0] = a[0]; o[1] = a[1]; o[2] = a[2]; }
inline void Set3(float* o, float x, float y, float z) { o[0] = x; o[1] = y; o[2] = z; }
inline void Sub3(const float* a, const float* b, float* o) { o[0] = a[0] - b[0]; o[1] = a[1] - b[1]; o[2] = a[2] - b[2]; }
inline void Add3(const float* a, const float* b, float* o) { o[0] = a[0] + b[0]; o[1] = a[1] + b[1]; o[2] = a[2] + b[2]; }
inline float Dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline void Cross3(const float* a, const float* b, float* o) {
    const float x = a[1] * b[2] - a[2] * b[1], y = a[2] * b[0] - a[0] * b[2], z = a[0] * b[1] - a[1] * b[0];
    o[0] = x; o[1] = y; o[2] = z;
}
inline float Length3(const float* a) { return std::sqrt(Dot3(a, a)); }
inline bool Normalize3(float* a) {
    const float l = Length3(a);
    if (!(l > 1e-12f)) return false;
    a[0] /= l; a[1] /= l; a[2] /= l;
    return true;
}

inline void Identity(float* m) { for (int i = 0; i < 9; ++i) m[i] = (i % 4 == 0) ? 1.0f : 0.0f; }
// o = v x M (o may alias v)
inline void MulVec(const float* v, const float* m, float* o) {
    const float x = v[0] * m[0] + v[1] * m[3] + v[2] * m[6];
    const float y = v[0] * m[1] + v[1] * m[4] + v[2] * m[7];
    const float z = v[0] * m[2] + v[1] * m[5] + v[2] * m[8];
    o[0] = x; o[1] = y; o[2] = z;
}
// o = A x B (o may alias)
inline void MulMat(const float* a, const float* b, float* o) {
    float r[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
    for (int i = 0; i < 9; ++i) o[i] = r[i];
}
inline void Transpose(const float* m, float* o) {
    float r[9] = {m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8]};
    for (int i = 0; i < 9; ++i) o[i] = r[i];
}
inline bool Inverse(const float* m, float* o) {
    const float c00 = m[4] * m[8] - m[5] * m[7], c01 = m[5] * m[6] - m[3] * m[8], c02 = m[3] * m[7] - m[4] * m[6];
    const float det = m[0] * c00 + m[1] * c01 + m[2] * c02;
    if (!(std::fabs(det) > 1e-20f)) return false;
    const float id = 1.0f / det;
    float r[9] = {c00 * id, (m[2] * m[7] - m[1] * m[8]) * id, (m[1] * m[5] - m[2] * m[4]) * id,
                  c01 * id, (m[0] * m[8] - m[2] * m[6]) * id, (m[2] * m[3] - m[0] * m[5]) * id,
                  c02 * id, (m[1] * m[6] - m[0] * m[7]) * id, (m[0] * m[4] - m[1] * m[3]) * id};
    for (int i = 0; i < 9; ++i) o[i] = r[i];
    return true;
}

// Quaternion turning by angle (radians) about a unit axis.
inline void QuatAxis(const float* axis, float angle, float* q) {
    const float s = std::sin(angle * 0.5f);
    q[0] = axis[0] * s; q[1] = axis[1] * s; q[2] = axis[2] * s; q[3] = std::cos(angle * 0.5f);
}
// q = a then b (apply a first)
inline void QuatThen(const float* a, const float* b, float* q) {
    // b * a
    const float x = b[3] * a[0] + b[0] * a[3] + b[1] * a[2] - b[2] * a[1];
    const float y = b[3] * a[1] - b[0] * a[2] + b[1] * a[3] + b[2] * a[0];
    const float z = b[3] * a[2] + b[0] * a[1] - b[1] * a[0] + b[2] * a[3];
    const float w = b[3] * a[3] - b[0] * a[0] - b[1] * a[1] - b[2] * a[2];
    q[0] = x; q[1] = y; q[2] = z; q[3] = w;
}
// Degrees about x, then y, then z.
inline void QuatEuler(float rx, float ry, float rz, float* q) {
    const float d = 3.14159265358979f / 180.0f;
    const float ax[3] = {1, 0, 0}, ay[3] = {0, 1, 0}, az[3] = {0, 0, 1};
    float a[4], b[4], c[4];
    QuatAxis(ax, rx * d, a);
    QuatAxis(ay, ry * d, b);
    QuatAxis(az, rz * d, c);
    float t[4];
    QuatThen(a, b, t);
    QuatThen(t, c, q);
}
// Row-vector matrix of q: v x M turns v by q.
inline void QuatToMatrix(const float* q, float* m) {
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    // Column form R, stored transposed.
    const float r00 = 1 - 2 * (y * y + z * z), r01 = 2 * (x * y - z * w), r02 = 2 * (x * z + y * w);
    const float r10 = 2 * (x * y + z * w), r11 = 1 - 2 * (x * x + z * z), r12 = 2 * (y * z - x * w);
    const float r20 = 2 * (x * z - y * w), r21 = 2 * (y * z + x * w), r22 = 1 - 2 * (x * x + y * y);
    m[0] = r00; m[1] = r10; m[2] = r20;
    m[3] = r01; m[4] = r11; m[5] = r21;
    m[6] = r02; m[7] = r12; m[8] = r22;
}
inline void QuatNormalize(float* q) {
    const float l = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    if (!(l > 1e-12f)) { q[0] = q[1] = q[2] = 0; q[3] = 1; return; }
    for (int i = 0; i < 4; ++i) q[i] /= l;
}
// Normalised linear blend along the shorter arc; good enough between neighbouring keys.
inline void QuatBlend(const float* a, const float* b, float t, float* q) {
    float d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
    const float s = d < 0 ? -1.0f : 1.0f;
    for (int i = 0; i < 4; ++i) q[i] = a[i] * (1 - t) + b[i] * s * t;
    QuatNormalize(q);
}

// Ray against triangle (two-sided). t along dir; false when missed or t outside [0, maxT].
inline bool RayTriangle(const float* o, const float* d, const float* a, const float* b, const float* c, float maxT, float* t) {
    float e1[3], e2[3], p[3], s[3], q[3];
    Sub3(b, a, e1);
    Sub3(c, a, e2);
    Cross3(d, e2, p);
    const float det = Dot3(e1, p);
    if (std::fabs(det) < 1e-12f) return false;
    const float inv = 1.0f / det;
    Sub3(o, a, s);
    const float u = Dot3(s, p) * inv;
    if (u < 0.0f || u > 1.0f) return false;
    Cross3(s, e1, q);
    const float v = Dot3(d, q) * inv;
    if (v < 0.0f || u + v > 1.0f) return false;
    const float tt = Dot3(e2, q) * inv;
    if (tt < 0.0f || tt > maxT) return false;
    *t = tt;
    return true;
}

// Ray against an axis-aligned box: entry distance within [0, maxT].
inline bool RayBox(const float* o, const float* d, const float* mn, const float* mx, float maxT, float* tEnter) {
    float t0 = 0.0f, t1 = maxT;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < 1e-20f) {
            if (o[i] < mn[i] || o[i] > mx[i]) return false;
            continue;
        }
        const float inv = 1.0f / d[i];
        float a = (mn[i] - o[i]) * inv, b = (mx[i] - o[i]) * inv;
        if (a > b) { const float x = a; a = b; b = x; }
        if (a > t0) t0 = a;
        if (b < t1) t1 = b;
        if (t0 > t1) return false;
    }
    *tEnter = t0;
    return true;
}

// Deterministic hashing for generated content (the game's random sequence stays untouched).
inline unsigned int Hash(unsigned int x) {
    x ^= x >> 16; x *= 0x7feb352dU; x ^= x >> 15; x *= 0x846ca68bU; x ^= x >> 16;
    return x;
}
inline float HashUnit(unsigned int seed, unsigned int i) { return (Hash(seed * 0x9E3779B9U ^ Hash(i)) & 0xFFFFFF) / 16777216.0f; }

}  // namespace scenemath
