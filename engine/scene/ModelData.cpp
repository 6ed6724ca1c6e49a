/*
 * Turns the text of a model file into a CModelData, or into null with a logged reason when a
 * statement is bad. CModelData::Read walks the parsed lines, offers each line first to the
 * animation timeline builder and then to a table of statement readers, which check their values
 * before they add to the model. Those readers share a tagModelRead, which carries the model, the
 * current line, the vertex total and the first error. The shape readers turn boxes, ellipsoids and
 * cylinders into triangles that face outward, while a mesh brings its own. Checks that need the
 * whole file, and the bounds, come after the last line.
 */
#include "engine/scene/ModelData.h"
#include <cmath>
#include "engine/Log.h"
#include "engine/scene/AnimationData.h"
#include "engine/scene/SceneMath.h"
#include "engine/scene/TextReader.h"
#include "engine/Strings.h"

using namespace scenemath;

namespace {
const float kPi = 3.14159265358979f;

// Adds a triangle of a convex solid, turned so that it faces away from the solid's centre.
void AddFacing(tagPartDef& p, int a, int b, int c, const float* centre) {
    // These pointers hold because nothing is added to the vertices in here; an AddVertex between
    // them and their last use could move the storage.
    const float* va = &p.vertices[a * 3];
    const float* vb = &p.vertices[b * 3];
    const float* vc = &p.vertices[c * 3];
    float e1[3], e2[3], n[3], mid[3], out[3];
    Sub3(vb, va, e1);
    Sub3(vc, va, e2);
    Cross3(e1, e2, n);
    for (int i = 0; i < 3; ++i) mid[i] = (va[i] + vb[i] + vc[i]) / 3.0f;
    Sub3(mid, centre, out);
    // This is the squared length of the cross product, so triangles under about 5e-11 in area are
    // dropped. Cones rely on it: where one ring has shrunk to a point, one of the two triangles of
    // each side has two corners in the same place.
    if (Dot3(n, n) < 1e-20f) return;   // degenerate
    // Swapping b and c reverses the normal, so callers may list corners either way round. For the
    // unit box's x = 0 face the first triangle's normal comes out as (1, 0, 0) while out points to
    // -x, so 0, 1, 2 is stored as 0, 2, 1.
    if (Dot3(n, out) < 0) { const int t = b; b = c; c = t; }
    p.triangles.push_back(a);
    p.triangles.push_back(b);
    p.triangles.push_back(c);
}

// Returns the number of the new vertex for use in triangles. Positions (3 floats) and texture
// coordinates (2 floats) must grow together, as one number indexes both.
int AddVertex(tagPartDef& p, float x, float y, float z, float u, float v) {
    p.vertices.push_back(x);
    p.vertices.push_back(y);
    p.vertices.push_back(z);
    p.uvs.push_back(u);
    p.uvs.push_back(v);
    return static_cast<int>(p.vertices.size() / 3 - 1);
}

// Room for n more vertices and t more triangles, so that a shape grows its lists once.
void Reserve(tagPartDef& p, size_t n, size_t t) {
    p.vertices.reserve(p.vertices.size() + n * 3);
    p.uvs.reserve(p.uvs.size() + n * 2);
    p.triangles.reserve(p.triangles.size() + t * 3);
}

// The face table picks min (0) or max (1) on each axis. Its four corners must run round the edge
// of the face, because the two triangles split it along the line from corner 0 to corner 2; the
// turning sense does not matter, as AddFacing settles it.
void MakeBox(tagPartDef& p, const float* mn, const float* mx) {
    Reserve(p, 24, 12);
    const float c[3] = {(mn[0] + mx[0]) * 0.5f, (mn[1] + mx[1]) * 0.5f, (mn[2] + mx[2]) * 0.5f};
    // Four vertices per face so that every face has its own texture corners.
    static const int faces[6][4][3] = {
        {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}}, {{1, 0, 0}, {1, 0, 1}, {1, 1, 1}, {1, 1, 0}},
        {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}, {{0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}},
        {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 1}},
    };
    static const float uv[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    for (const auto& f : faces) {
        int idx[4];
        for (int k = 0; k < 4; ++k)
            idx[k] = AddVertex(p, f[k][0] ? mx[0] : mn[0], f[k][1] ? mx[1] : mn[1], f[k][2] ? mx[2] : mn[2], uv[k][0], uv[k][1]);
        AddFacing(p, idx[0], idx[1], idx[2], c);
        AddFacing(p, idx[0], idx[2], idx[3], c);
    }
}

// Builds two poles and rings - 1 rings between them. With 10 segments there are 5 ring steps, so 4
// rings of 10 and 42 vertices, and 20 cap triangles plus 3 bands of 20 make 80. Few segments still
// give 3 steps, since 4 / 2 would leave a single ring.
void MakeEllipsoid(tagPartDef& p, const float* c, const float* r, int segments) {
    const int rings = segments / 2 < 3 ? 3 : segments / 2;
    Reserve(p, static_cast<size_t>(rings - 1) * segments + 2, static_cast<size_t>(rings - 1) * segments * 2);
    const int top = AddVertex(p, c[0], c[1] + r[1], c[2], 0.5f, 0);
    std::vector<int> ring((rings - 1) * segments);
    // Runs from 1 to rings - 1, because at 0 and at rings the sine is zero and the whole ring
    // would fall onto a pole, which has its own single vertex.
    for (int i = 1; i < rings; ++i) {
        const float phi = kPi * i / rings;
        for (int j = 0; j < segments; ++j) {
            const float th = 2 * kPi * j / segments;
            ring[(i - 1) * segments + j] = AddVertex(p, c[0] + r[0] * std::sin(phi) * std::sin(th), c[1] + r[1] * std::cos(phi),
                                                     c[2] + r[2] * std::sin(phi) * std::cos(th), static_cast<float>(j) / segments,
                                                     static_cast<float>(i) / rings);
        }
    }
    const int bottom = AddVertex(p, c[0], c[1] - r[1], c[2], 0.5f, 1);
    for (int j = 0; j < segments; ++j) {
        // The last column joins back to column 0, which closes the surface without a second set of
        // vertices.
        const int j2 = (j + 1) % segments;
        AddFacing(p, top, ring[j], ring[j2], c);
        // There is one band fewer than there are rings: 5 steps give rings 0 to 3 and bands 0 to
        // 2. Here i counts from 0, unlike in the loop that made the vertices.
        for (int i = 0; i + 1 < rings - 1; ++i) {
            const int a = ring[i * segments + j], b = ring[i * segments + j2];
            const int d = ring[(i + 1) * segments + j], e = ring[(i + 1) * segments + j2];
            AddFacing(p, a, d, e, c);
            AddFacing(p, a, e, b, c);
        }
        AddFacing(p, bottom, ring[(rings - 2) * segments + j2], ring[(rings - 2) * segments + j], c);
    }
}

// Sweeps a circle round the axis at both ends, with r0 at from and r1 at to; a zero radius at one
// end makes a cone. Fails only when the axis cannot be normalized, and then before anything is
// added to the part.
bool MakeCylinder(tagPartDef& p, const float* from, const float* to, float r0, float r1, int sides) {
    float axis[3];
    Sub3(to, from, axis);
    if (!Normalize3(axis)) return false;
    float side[3], other[3];
    const float y[3] = {0, 1, 0}, x[3] = {1, 0, 0};
    // The helper vector must not be near parallel to the axis, or the cross product shrinks
    // towards zero. From 0.9 upward in y the axis has at most about 0.44 left in x, so x is a
    // sound choice there.
    Cross3(std::fabs(axis[1]) < 0.9f ? y : x, axis, side);
    Normalize3(side);
    Cross3(axis, side, other);
    // The midpoint of the axis lies inside the solid for cylinders and cones alike, which
    // AddFacing needs to tell outside from inside.
    const float c[3] = {(from[0] + to[0]) * 0.5f, (from[1] + to[1]) * 0.5f, (from[2] + to[2]) * 0.5f};
    Reserve(p, static_cast<size_t>(sides) * 2 + 2, static_cast<size_t>(sides) * 4);
    std::vector<int> lo(sides), hi(sides);
    for (int j = 0; j < sides; ++j) {
        const float th = 2 * kPi * j / sides;
        const float cs = std::cos(th), sn = std::sin(th);
        float d[3];
        for (int i = 0; i < 3; ++i) d[i] = side[i] * cs + other[i] * sn;
        lo[j] = AddVertex(p, from[0] + d[0] * r0, from[1] + d[1] * r0, from[2] + d[2] * r0, static_cast<float>(j) / sides, 1);
        hi[j] = AddVertex(p, to[0] + d[0] * r1, to[1] + d[1] * r1, to[2] + d[2] * r1, static_cast<float>(j) / sides, 0);
    }
    // Both cap centres are added even when a radius is zero, so the vertex count stays at sides *
    // 2 + 2 as reserved; just the cap triangles are left out below.
    const int cLo = AddVertex(p, from[0], from[1], from[2], 0.5f, 1);
    const int cHi = AddVertex(p, to[0], to[1], to[2], 0.5f, 0);
    for (int j = 0; j < sides; ++j) {
        const int j2 = (j + 1) % sides;
        AddFacing(p, lo[j], hi[j], hi[j2], c);
        AddFacing(p, lo[j], hi[j2], lo[j2], c);
        if (r0 > 0) AddFacing(p, cLo, lo[j], lo[j2], c);
        if (r1 > 0) AddFacing(p, cHi, hi[j2], hi[j], c);
    }
    return true;
}

// The colour passed in doubles as the default: components the line does not give keep their value.
// On failure some of them may already have been overwritten.
bool ReadColour(const CTextReader::Attributes& at, unsigned char* colour, std::string& error) {
    for (int i = 0; i < 3; ++i) {
        int v = 0;
        if (!at.Int("colour", i, colour[i], 0, 255, &v, error)) return false;
        colour[i] = static_cast<unsigned char>(v);
    }
    float a = colour[3] / 255.0f;
    if (!at.Float("alpha", 0, a, &a, error)) return false;
    if (a < 0 || a > 1) { error = "alpha out of 0..1"; return false; }
    // Rounding rather than cutting off lets an alpha that was not given survive the trip through
    // float and back to the same byte. An alpha of 0.5 is 127.5 and becomes 128.
    colour[3] = static_cast<unsigned char>(std::lround(a * 255));
    return true;
}

// Reads three numbers, taking the fallback for those not given, and refuses any whose size is
// above limit. The components before a bad one are already written to out.
bool ReadVec(const CTextReader::Attributes& at, const char* name, const float* fallback, float* out, float limit, std::string& error) {
    for (int i = 0; i < 3; ++i) {
        if (!at.Float(name, i, fallback[i], &out[i], error)) return false;
        if (std::fabs(out[i]) > limit) { error = std::string("\"") + name + "\" out of range"; return false; }
    }
    return true;
}

// A model file as it is read: the model so far and where the reader stands.
struct tagModelRead {
    CModelData* m = nullptr;
    const std::vector<CTextReader::Line>* lines = nullptr;
    size_t li = 0;              // the line being read; a mesh moves it on to its "end"
    size_t totalVertices = 0;   // over the parts read so far
    std::string error;
    int errorLine = 0;
    // Returns false so that a reader can leave with "return r.Fail(...)". The reason passed in is
    // often r.error itself, through a reader's local reference, which is harmless as a string may
    // be assigned to itself.
    bool Fail(int line, const std::string& why) {
        errorLine = line;
        error = why;
        return false;
    }
};

// Largest absolute coordinate accepted in the file, and also the largest radius.
const float kLimit = 1e6f;

bool ReadBoneLine(tagModelRead& r, const CTextReader::Line& line) {
    CModelData* m = r.m;
    const size_t n = line.tokens.size();
    std::string& error = r.error;
    // bone <name> <parent or -> <x> <y> <z>
    if (n != 6) return r.Fail(line.number, "\"bone\" needs a name, a parent (or -) and a position");
    if (static_cast<int>(m->bones.size()) >= CModelData::MAX_BONES) return r.Fail(line.number, "too many bones");
    tagBoneDef b;
    b.name = line.tokens[1];
    if (b.name.empty() || b.name.size() > 63) return r.Fail(line.number, "bad bone name");
    // FindBone ignores case, so "Arm" and "arm" count as the same bone.
    if (m->FindBone(b.name.c_str()) >= 0) return r.Fail(line.number, "bone \"" + b.name + "\" given twice");
    if (line.tokens[2] != "-") {
        // A parent has to stand above its children in the file, so a parent's index is lower than
        // the child's. This rules out loops, and lets code that goes through the bones in order
        // meet parents first.
        b.parent = m->FindBone(line.tokens[2].c_str());
        if (b.parent < 0) return r.Fail(line.number, "parent bone \"" + line.tokens[2] + "\" not defined before");
    }
    if (!CTextReader::Floats(line, 3, 3, b.rest, error)) return r.Fail(line.number, error);
    for (float v : b.rest) if (std::fabs(v) > kLimit) return r.Fail(line.number, "bone position out of range");
    m->bones.push_back(b);
    return true;
}

// The shapes of a part; each reads the part's attributes and makes its vertices.
bool ReadBoxShape(tagModelRead& r, const CTextReader::Line& line, const CTextReader::Attributes& at, tagPartDef& p) {
    // Both corners are required, so the zero fallback below is not used. The comparison is strict
    // on all three axes: a flat box is refused.
    std::string& error = r.error;
    const float zero[3] = {0, 0, 0};
    float mn[3], mx[3];
    if (!at.Has("min") || !at.Has("max")) return r.Fail(line.number, "a box needs \"min\" and \"max\"");
    if (!ReadVec(at, "min", zero, mn, kLimit, error) || !ReadVec(at, "max", zero, mx, kLimit, error)) return r.Fail(line.number, error);
    for (int i = 0; i < 3; ++i) if (!(mn[i] < mx[i])) return r.Fail(line.number, "box \"min\" must lie below \"max\"");
    MakeBox(p, mn, mx);
    return true;
}

bool ReadEllipsoidShape(tagModelRead& r, const CTextReader::Line& line, const CTextReader::Attributes& at, tagPartDef& p) {
    std::string& error = r.error;
    const float zero[3] = {0, 0, 0};
    float c[3], rr[3];
    if (!ReadVec(at, "centre", zero, c, kLimit, error)) return r.Fail(line.number, error);
    // "radii" wins when both are given, and "radius" is then not looked at. A single radius is
    // copied to all three axes.
    if (at.Has("radii")) {
        if (!ReadVec(at, "radii", zero, rr, kLimit, error)) return r.Fail(line.number, error);
    } else {
        if (!at.Has("radius")) return r.Fail(line.number, "a sphere needs \"radius\" or \"radii\"");
        if (!at.Float("radius", 0, 0, &rr[0], error)) return r.Fail(line.number, error);
        rr[1] = rr[2] = rr[0];
    }
    // Written as !(v > 0) so that a value that is not a number is refused too.
    for (float v : rr) if (!(v > 0) || v > kLimit) return r.Fail(line.number, "radius must be above 0");
    int seg = 10;
    if (!at.Int("segments", 0, 10, 4, 64, &seg, error)) return r.Fail(line.number, error);
    MakeEllipsoid(p, c, rr, seg);
    return true;
}

bool ReadCylinderShape(tagModelRead& r, const CTextReader::Line& line, const CTextReader::Attributes& at, tagPartDef& p) {
    std::string& error = r.error;
    const float zero[3] = {0, 0, 0};
    float a[3], b[3], r0 = 0, r1 = 0;
    if (!at.Has("from") || !at.Has("to") || !at.Has("radius")) return r.Fail(line.number, "a cylinder needs \"from\", \"to\" and \"radius\"");
    if (!ReadVec(at, "from", zero, a, kLimit, error) || !ReadVec(at, "to", zero, b, kLimit, error)) return r.Fail(line.number, error);
    // "radius" must be read first, as it is the fallback for "radius2": a radius of 2 alone gives
    // a straight cylinder, and with "radius2" 0 a cone with its tip at "to".
    if (!at.Float("radius", 0, 0, &r0, error) || !at.Float("radius2", 0, r0, &r1, error)) return r.Fail(line.number, error);
    if (!(r0 >= 0) || !(r1 >= 0) || r0 > kLimit || r1 > kLimit || (r0 <= 0 && r1 <= 0)) return r.Fail(line.number, "bad cylinder radius");
    int sides = 8;
    if (!at.Int("sides", 0, 8, 3, 64, &sides, error)) return r.Fail(line.number, error);
    // The radii and sides have been checked by now, so coinciding ends are the one reason left for
    // failure.
    if (!MakeCylinder(p, a, b, r0, r1, sides)) return r.Fail(line.number, "cylinder ends coincide");
    return true;
}

// Reads the lines after the part line itself, moving r.li along. It stops on "end", not past it,
// because the loop in Read steps on by one. Faces keep the winding given in the file, as AddFacing
// is not used here.
bool ReadMeshShape(tagModelRead& r, const CTextReader::Line& line, const CTextReader::Attributes&, tagPartDef& p) {
    std::string& error = r.error;
    // v <x> <y> <z> [<u> <v>]   f <a> <b> <c>   ...   end
    bool closed = false;
    std::vector<int> tris;
    for (++r.li; r.li < r.lines->size(); ++r.li) {
        const auto& ml = (*r.lines)[r.li];
        const std::string& mk = ml.tokens[0];
        if (!StrICmp(mk.c_str(), "end")) { closed = true; break; }
        if (!StrICmp(mk.c_str(), "v")) {
            // The counts include the keyword, so 4 tokens carry a position and 6 a position with
            // texture coordinates; u and v stay 0 when left out.
            if (ml.tokens.size() != 4 && ml.tokens.size() != 6) return r.Fail(ml.number, "\"v\" needs x y z and optionally u v");
            float v[5] = {0, 0, 0, 0, 0};
            if (!CTextReader::Floats(ml, 1, static_cast<int>(ml.tokens.size()) - 1, v, error)) return r.Fail(ml.number, error);
            for (int i = 0; i < 3; ++i) if (std::fabs(v[i]) > kLimit) return r.Fail(ml.number, "vertex out of range");
            // Tested before the vertex is added, against earlier parts plus this one, so a runaway
            // mesh stops at the limit instead of growing until its "end".
            if (r.totalVertices + p.vertices.size() / 3 >= static_cast<size_t>(CModelData::MAX_VERTICES)) return r.Fail(ml.number, "too many vertices");
            AddVertex(p, v[0], v[1], v[2], v[3], v[4]);
        } else if (!StrICmp(mk.c_str(), "f")) {
            if (ml.tokens.size() != 4) return r.Fail(ml.number, "\"f\" needs three vertex numbers");
            // Face numbers start at 0 in each mesh and may name just the vertices already read:
            // after four "v" lines, 0 to 3 are valid.
            const int count = static_cast<int>(p.vertices.size() / 3);
            for (int i = 1; i <= 3; ++i) {
                int idx = 0;
                if (!CTextReader::ToInt(ml.tokens[i], 0, count - 1, &idx))
                    return r.Fail(ml.number, "face vertex \"" + ml.tokens[i] + "\" not defined");
                tris.push_back(idx);
            }
            // tris holds three entries per face, so this allows as many faces as MAX_VERTICES.
            if (tris.size() > static_cast<size_t>(CModelData::MAX_VERTICES) * 3) return r.Fail(ml.number, "too many faces");
        } else {
            return r.Fail(ml.number, "unknown mesh statement \"" + mk + "\" (a mesh ends with \"end\")");
        }
    }
    if (!closed) return r.Fail(line.number, "mesh without \"end\"");
    if (tris.empty()) return r.Fail(line.number, "mesh without faces");
    p.triangles = std::move(tris);
    return true;
}

using PartShapeReader = bool (*)(tagModelRead& r, const CTextReader::Line& line, const CTextReader::Attributes& at,
                                 tagPartDef& p);
// "sphere" and "ellipsoid" share a reader, so either word takes "radius" or "radii". A new shape
// needs an entry here, and its attributes in the list in ReadPartLine.
const struct {
    const char* shape;
    PartShapeReader read;
} PART_SHAPES[] = {
    {"box", ReadBoxShape},
    {"sphere", ReadEllipsoidShape},
    {"ellipsoid", ReadEllipsoidShape},
    {"cylinder", ReadCylinderShape},
    {"mesh", ReadMeshShape},
};

PartShapeReader FindPartShape(const char* shape) {
    for (const auto& s : PART_SHAPES)
        if (!StrICmp(shape, s.shape)) return s.read;
    return nullptr;
}

bool ReadPartLine(tagModelRead& r, const CTextReader::Line& line) {
    CModelData* m = r.m;
    const size_t n = line.tokens.size();
    std::string& error = r.error;
    // part <name> <shape> attributes...; a mesh continues with v/f lines up to "end"
    if (n < 3) return r.Fail(line.number, "\"part\" needs a name and a shape");
    if (static_cast<int>(m->parts.size()) >= CModelData::MAX_PARTS) return r.Fail(line.number, "too many parts");
    tagPartDef p;
    p.name = line.tokens[1];
    const std::string& shape = line.tokens[2];
    CTextReader::Attributes at;
    // One attribute list serves all shapes; each shape reader looks up the names it needs, so
    // "sides" on a box has no effect. The number beside a name is how many values it takes.
    if (!at.Parse(line, 3, {{"min", 3}, {"max", 3}, {"centre", 3}, {"radius", 1}, {"radii", 3}, {"from", 3}, {"to", 3},
                             {"radius2", 1}, {"segments", 1}, {"sides", 1}, {"bone", 1}, {"colour", 3}, {"alpha", 1},
                             {"texture", 1}, {"solid", 1}},
                  error))
        return r.Fail(line.number, error);
    if (at.Has("bone")) {
        p.bone = m->FindBone(at.Text("bone").c_str());
        if (p.bone < 0) return r.Fail(line.number, "bone \"" + at.Text("bone") + "\" not defined before");
    }
    if (!ReadColour(at, p.colour, error)) return r.Fail(line.number, error);
    p.texture = at.Text("texture");
    if (!at.Int("solid", 0, 1, 0, 1, &p.solid, error)) return r.Fail(line.number, error);
    const PartShapeReader read = FindPartShape(shape.c_str());
    if (!read) return r.Fail(line.number, "unknown shape \"" + shape + "\"");
    // The shape reader has already filled in the error and its line, which for a mesh can lie
    // further down than this part line.
    if (!read(r, line, at, p)) return false;
    // Built-in shapes are counted after they are made, which is affordable because they are small:
    // an ellipsoid of 64 segments has 31 * 64 + 2 = 1986 vertices.
    r.totalVertices += p.vertices.size() / 3;
    if (r.totalVertices > static_cast<size_t>(CModelData::MAX_VERTICES)) return r.Fail(line.number, "too many vertices");
    m->parts.push_back(std::move(p));
    return true;
}

bool ReadNodeLine(tagModelRead& r, const CTextReader::Line& line) {
    CModelData* m = r.m;
    const size_t n = line.tokens.size();
    std::string& error = r.error;
    // node <name> pos x y z [dir x y z] [up x y z] [bone B] [radius r]
    if (n < 2) return r.Fail(line.number, "\"node\" needs a name");
    if (static_cast<int>(m->nodes.size()) >= CModelData::MAX_NODES) return r.Fail(line.number, "too many nodes");
    tagNodeDef d;
    d.name = line.tokens[1];
    if (d.name.empty() || d.name.size() > 63) return r.Fail(line.number, "bad node name");
    CTextReader::Attributes at;
    if (!at.Parse(line, 2, {{"pos", 3}, {"dir", 3}, {"up", 3}, {"bone", 1}, {"radius", 1}}, error)) return r.Fail(line.number, error);
    const float zero[3] = {0, 0, 0}, fwd[3] = {0, 0, 1}, up[3] = {0, 1, 0};
    if (!ReadVec(at, "pos", zero, d.pos, kLimit, error) || !ReadVec(at, "dir", fwd, d.dir, kLimit, error) ||
        !ReadVec(at, "up", up, d.up, kLimit, error))
        return r.Fail(line.number, error);
    // Both vectors are stored at unit length. Left out, they are +z for the direction and +y for
    // up.
    if (!Normalize3(d.dir) || !Normalize3(d.up)) return r.Fail(line.number, "node direction and up must not be zero");
    if (!at.Float("radius", 0, 0, &d.radius, error)) return r.Fail(line.number, error);
    if (d.radius < 0 || d.radius > kLimit) return r.Fail(line.number, "bad node radius");
    if (at.Has("bone")) {
        d.bone = m->FindBone(at.Text("bone").c_str());
        if (d.bone < 0) return r.Fail(line.number, "bone \"" + at.Text("bone") + "\" not defined before");
    }
    m->nodes.push_back(d);
    return true;
}

bool ReadCameraLine(tagModelRead& r, const CTextReader::Line& line) {
    CModelData* m = r.m;
    const size_t n = line.tokens.size();
    std::string& error = r.error;
    if (n < 2) return r.Fail(line.number, "\"camera\" needs a name");
    if (m->cameras.size() >= 64) return r.Fail(line.number, "too many cameras");
    tagCameraDef c;
    c.name = line.tokens[1];
    CTextReader::Attributes at;
    if (!at.Parse(line, 2, {{"pos", 3}, {"dir", 3}, {"up", 3}, {"fov", 1}}, error)) return r.Fail(line.number, error);
    const float zero[3] = {0, 0, 0}, fwd[3] = {0, 0, 1}, up[3] = {0, 1, 0};
    if (!ReadVec(at, "pos", zero, c.pos, kLimit, error) || !ReadVec(at, "dir", fwd, c.dir, kLimit, error) ||
        !ReadVec(at, "up", up, c.up, kLimit, error))
        return r.Fail(line.number, error);
    if (!Normalize3(c.dir) || !Normalize3(c.up)) return r.Fail(line.number, "camera direction and up must not be zero");
    if (!at.Float("fov", 0, 60.0f, &c.fov, error)) return r.Fail(line.number, error);
    // The bounds themselves are refused, and so is a value that is not a number, since the test is
    // for being inside.
    if (!(c.fov > 1 && c.fov < 179)) return r.Fail(line.number, "camera fov out of 1..179");
    m->cameras.push_back(c);
    return true;
}

bool ReadPropertyLine(tagModelRead& r, const CTextReader::Line& line) {
    CModelData* m = r.m;
    const size_t n = line.tokens.size();
    if (n != 2 && n != 3) return r.Fail(line.number, "\"property\" needs a name and optionally a value");
    if (static_cast<int>(m->properties.size()) >= CModelData::MAX_PROPERTIES) return r.Fail(line.number, "too many properties");
    if (line.tokens[1].empty()) return r.Fail(line.number, "empty property name");
    // Names are not checked for repeats; FindProperty gives the first. A property without a value
    // is stored with an empty one.
    m->properties.emplace_back(line.tokens[1], n == 3 ? line.tokens[2] : std::string());
    return true;
}

bool ReadRangeLine(tagModelRead& r, const CTextReader::Line& line) {
    CModelData* m = r.m;
    const size_t n = line.tokens.size();
    if (n != 4) return r.Fail(line.number, "\"range\" needs a name, a first and a last frame");
    tagRangeDef rd;
    rd.name = line.tokens[1];
    // Both frames are inclusive, so a range of a single frame is allowed. The real length of the
    // animation may not be known yet, so here the frames are held against the general maximum, and
    // Read compares them with the actual count at the end.
    if (!CTextReader::ToInt(line.tokens[2], 0, CAnimationData::MAX_FRAMES - 1, &rd.first) ||
        !CTextReader::ToInt(line.tokens[3], 0, CAnimationData::MAX_FRAMES - 1, &rd.last) || rd.last < rd.first)
        return r.Fail(line.number, "bad range frames");
    if (m->FindRange(rd.name.c_str()) >= 0) return r.Fail(line.number, "range \"" + rd.name + "\" given twice");
    if (m->ranges.size() >= 256) return r.Fail(line.number, "too many ranges");
    m->ranges.push_back(rd);
    return true;
}

// Serves both "shadow" and "dynamic" and tells them apart by the keyword. Any other keyword routed
// here would set dynamic.
bool ReadSwitchLine(tagModelRead& r, const CTextReader::Line& line) {
    CModelData* m = r.m;
    const std::string& key = line.tokens[0];
    const size_t n = line.tokens.size();
    int v = 0;
    if (n != 2 || !CTextReader::ToInt(line.tokens[1], 0, 1, &v)) return r.Fail(line.number, "\"" + key + "\" needs 0 or 1");
    (!StrICmp(key.c_str(), "shadow") ? m->shadow : m->dynamic) = v;
    return true;
}

// One reader per statement keyword; each answers false with the line and reason in the read state.
using ModelLineReader = bool (*)(tagModelRead& r, const CTextReader::Line& line);
// Keywords must be written in lower case here, because FindModelStatement compares their first
// letter as it stands with the lowered first letter from the file.
const struct {
    const char* keyword;
    ModelLineReader read;
} MODEL_STATEMENTS[] = {
    {"bone", ReadBoneLine},
    {"part", ReadPartLine},
    {"node", ReadNodeLine},
    {"camera", ReadCameraLine},
    {"property", ReadPropertyLine},
    {"range", ReadRangeLine},
    {"shadow", ReadSwitchLine},
    {"dynamic", ReadSwitchLine},
};

ModelLineReader FindModelStatement(const char* keyword) {
    // The first letter is a cheap filter before the full comparison, which still decides between
    // "part" and "property".
    for (const auto& s : MODEL_STATEMENTS)
        if (AsciiLower(*keyword) == s.keyword[0] && !StrICmp(keyword, s.keyword)) return s.read;
    return nullptr;
}
}  // namespace

// Returns the index, or -1 for null or an unknown name. Reading name[0] is allowed even for an
// empty std::string, where it gives the terminating zero.
int CModelData::FindBone(const char* name) const {
    if (!name) return -1;
    const char lead = AsciiLower(*name);
    for (size_t i = 0; i < bones.size(); ++i)
        if (AsciiLower(bones[i].name[0]) == lead && !StrICmp(bones[i].name.c_str(), name)) return static_cast<int>(i);
    return -1;
}

// Node names may repeat in a file, and the first one is found.
int CModelData::FindNode(const char* name) const {
    if (!name) return -1;
    for (size_t i = 0; i < nodes.size(); ++i)
        if (!StrICmp(nodes[i].name.c_str(), name)) return static_cast<int>(i);
    return -1;
}

int CModelData::FindRange(const char* name) const {
    if (!name) return -1;
    for (size_t i = 0; i < ranges.size(); ++i)
        if (!StrICmp(ranges[i].name.c_str(), name)) return static_cast<int>(i);
    return -1;
}

// The pointer leads into the properties list and holds until that list changes.
const std::string* CModelData::FindProperty(const char* name) const {
    if (!name) return nullptr;
    for (const auto& p : properties)
        if (!StrICmp(p.first.c_str(), name)) return &p.second;
    return nullptr;
}

// A bone counts as its own descendant, and a negative bone or ancestor gives false. The guard ends
// the walk after MAX_BONES + 1 steps should the parent links ever form a loop. The bone must be a
// valid index if it is not negative.
bool CModelData::IsDescendant(int bone, int ancestor) const {
    for (int guard = 0; bone >= 0 && guard <= MAX_BONES; ++guard) {
        if (bone == ancestor) return true;
        bone = bones[bone].parent;
    }
    return false;
}

// Sets the box of each part, then the box, corners and radius of the model, from the vertices as
// stored. The radius is measured from the model's origin, not from the middle of the box: a lone
// vertex at (3, 0, 4) gives a box without size but a radius of 5.
void CModelData::ComputeBounds() {
    bool any = false;
    float mn[3] = {0, 0, 0}, mx[3] = {0, 0, 0};
    float r2 = 0;
    auto take = [&](const float* v) {
        for (int i = 0; i < 3; ++i) {
            if (!any || v[i] < mn[i]) mn[i] = v[i];
            if (!any || v[i] > mx[i]) mx[i] = v[i];
        }
        any = true;
        r2 = std::max(r2, Dot3(v, v));
    };
    for (auto& p : parts) {
        // first restarts for each part, whereas any inside take spans the whole model.
        bool first = true;
        for (size_t i = 0; i + 2 < p.vertices.size(); i += 3) {
            const float* v = &p.vertices[i];
            for (int k = 0; k < 3; ++k) {
                if (first || v[k] < p.boxMin[k]) p.boxMin[k] = v[k];
                if (first || v[k] > p.boxMax[k]) p.boxMax[k] = v[k];
            }
            first = false;
            take(v);
        }
    }
    // A model without vertices gets its bounds from its bones and nodes; with none of these
    // either, box and radius are zero.
    if (!any) {
        for (const auto& b : bones) take(b.rest);
        for (const auto& n : nodes) take(n.pos);
    }
    for (int i = 0; i < 3; ++i) { boxMin[i] = mn[i]; boxMax[i] = mx[i]; }
    // The bits of the corner number choose the sides: 2 is max x, 4 is max z, and 1 is min y, the
    // other way round from the rest. Corner 0 is (min x, max y, min z) and corner 3 is (max x, min
    // y, min z).
    for (int c = 0; c < 8; ++c) {
        corners[c][0] = (c & 2) ? mx[0] : mn[0];
        corners[c][1] = (c & 1) ? mn[1] : mx[1];
        corners[c][2] = (c & 4) ? mx[2] : mn[2];
    }
    radius = std::sqrt(r2);
}

std::shared_ptr<CModelData> CModelData::Read(const unsigned char* data, size_t size, const char* name, CLog* log) {
    CTextReader reader;
    auto fail = [&](int line, const std::string& why) -> std::shared_ptr<CModelData> {
        if (log) {
            if (line > 0) log->Error("Bad model \"%s\", line %d: %s.", name, line, why.c_str());
            else log->Error("Bad model \"%s\": %s.", name, why.c_str());
        }
        return nullptr;
    };
    if (!reader.Parse(data, size, "J3D", 1)) return fail(reader.GetErrorLine(), reader.GetError());
    auto m = std::make_shared<CModelData>();
    CAnimationData::CBuilder timeline;
    std::string error;
    tagModelRead r;
    r.m = m.get();
    r.lines = &reader.GetLines();
    // The index lives in r so that a mesh can use up its own lines: a part at index 10 whose "end"
    // is at 20 makes the loop go on at 21.
    for (r.li = 0; r.li < r.lines->size(); ++r.li) {
        const auto& line = (*r.lines)[r.li];
        // Negative is an error, positive means the timeline took the line, and 0 leaves it to the
        // statement table. The timeline is asked first, so it wins any keyword known to both.
        const int handled = timeline.Statement(line, error);
        if (handled < 0) return fail(line.number, error);
        if (handled > 0) continue;
        const ModelLineReader read = FindModelStatement(line.tokens[0].c_str());
        if (!read) return fail(line.number, "unknown statement \"" + line.tokens[0] + "\"");
        if (!read(r, line)) return fail(r.errorLine, r.error);
    }
    // These checks wait until all lines are read, so animation keys may name bones that are
    // defined further down.
    if (!timeline.Empty()) {
        auto anim = std::make_shared<CAnimationData>();
        if (!timeline.Finish(*anim, error)) return fail(0, error);
        for (const auto& t : anim->tracks)
            if (m->FindBone(t.c_str()) < 0) return fail(0, "animation key for unknown bone \"" + t + "\"");
        // Frames count from 0 and last is inclusive, so with 30 frames the highest valid last is
        // 29.
        for (const auto& rd : m->ranges)
            if (rd.last >= anim->frames) return fail(0, "range \"" + rd.name + "\" runs past the last frame");
        m->timeline = anim;
    } else if (!m->ranges.empty()) {
        return fail(0, "ranges without an animation");
    }
    // Bone maps check this: every load of the same file gives the same number.
    m->serial = CTextReader::Digest(data, size);
    // Has to follow the loop, since it needs all parts, or the bones and nodes when there are no
    // vertices.
    m->ComputeBounds();
    return m;
}
