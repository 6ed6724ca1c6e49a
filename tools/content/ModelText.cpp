/*
 * Turns each call into one line of text: a keyword, a name, then labelled values, ending in a
 * newline. The statement methods append to the shared string in call order and check nothing
 * against earlier lines. Numbers pass through Num and names through Quote, so spacing and quoting
 * stay uniform, while optional clauses are left out when their argument is empty, null or not
 * positive.
 */
#include "tools/content/ModelText.h"
#include <cmath>
#include <cstdio>

std::string CModelText::Num(float v) {
    // Anything that would round to zero becomes plain 0 first, so -0.0002 gives "0" and not
    // "-0.000".
    if (std::fabs(v) < 0.0005f) v = 0;
    char b[32];
    std::snprintf(b, sizeof(b), "%.3f", v);
    std::string s = b;
    while (!s.empty() && s.back() == '0') s.pop_back();
    // The zero stripping stops at the point, so 10.000 ends as "10." and then "10", while 1.500
    // ends as "1.5".
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}

std::string CModelText::Quote(const std::string& s) {
    // An empty name still needs a visible token, and a blank or # inside one would otherwise split
    // it or look like a comment.
    if (s.empty() || s.find_first_of(" \t#") != std::string::npos) return "\"" + s + "\"";
    return s;
}

namespace {
std::string V(const float* v) { return CModelText::Num(v[0]) + " " + CModelText::Num(v[1]) + " " + CModelText::Num(v[2]); }
std::string C(const int* c) { return std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]); }
std::string B(const std::string& bone) { return bone.empty() ? "" : " bone " + CModelText::Quote(bone); }
}

void CModelText::Bone(const std::string& name, const std::string& parent, float x, float y, float z) {
    const float v[3] = {x, y, z};
    // A bone without a parent gets "-", which keeps the field count fixed.
    text += "bone " + Quote(name) + " " + (parent.empty() ? "-" : Quote(parent)) + " " + V(v) + "\n";
}

void CModelText::Box(const std::string& name, const std::string& bone, const float mn[3], const float mx[3], const int colour[3], const std::string& extra) {
    text += "part " + Quote(name) + " box min " + V(mn) + " max " + V(mx) + B(bone) + " colour " + C(colour) + (extra.empty() ? "" : " " + extra) + "\n";
}

void CModelText::Ellipsoid(const std::string& name, const std::string& bone, const float c[3], const float r[3], const int colour[3], const std::string& extra) {
    text += "part " + Quote(name) + " ellipsoid centre " + V(c) + " radii " + V(r) + B(bone) + " colour " + C(colour) + (extra.empty() ? "" : " " + extra) + "\n";
}

void CModelText::Cylinder(const std::string& name, const std::string& bone, const float a[3], const float b[3], float r0, float r1, const int colour[3], const std::string& extra) {
    // The radii are compared before rounding, so 1 and 1.0001 still write "radius 1 radius2 1".
    text += "part " + Quote(name) + " cylinder from " + V(a) + " to " + V(b) + " radius " + Num(r0) + (r1 != r0 ? " radius2 " + Num(r1) : "") + B(bone) +
            " colour " + C(colour) + (extra.empty() ? "" : " " + extra) + "\n";
}

void CModelText::Node(const std::string& name, const std::string& bone, const float p[3], const float dir[3], const float up[3], float radius) {
    text += "node " + Quote(name) + " pos " + V(p);
    // dir and up may each be null; V reads three floats, so it must not be reached with a null
    // pointer.
    if (dir) text += " dir " + V(dir);
    if (up) text += " up " + V(up);
    text += B(bone);
    if (radius > 0) text += " radius " + Num(radius);
    text += "\n";
}

void CModelText::Camera(const std::string& name, const float p[3], const float dir[3], float fov) {
    text += "camera " + Quote(name) + " pos " + V(p) + " dir " + V(dir) + " fov " + Num(fov) + "\n";
}

void CModelText::Property(const std::string& name, const std::string& value) {
    // The value is put in quotes even when it is a single word, unlike names, which Quote wraps
    // only at need.
    text += "property " + Quote(name) + (value.empty() ? "" : " \"" + value + "\"") + "\n";
}

void CModelText::Frames(int frames, float rate) { text += "frames " + std::to_string(frames) + " rate " + Num(rate) + "\n"; }

void CModelText::Key(const std::string& bone, int frame, float rx, float ry, float rz, const float* move) {
    const float r[3] = {rx, ry, rz};
    text += "key " + Quote(bone) + " " + std::to_string(frame) + " rot " + V(r);
    // A null move drops the clause, whereas a pointer to three zeros writes "move 0 0 0".
    if (move) text += " move " + V(move);
    text += "\n";
}

void CModelText::Range(const std::string& name, int first, int last) {
    text += "range " + Quote(name) + " " + std::to_string(first) + " " + std::to_string(last) + "\n";
}
