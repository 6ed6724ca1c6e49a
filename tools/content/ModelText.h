/*
 * Accumulates a line-based text document in memory: construction writes the header line, each
 * later call adds to the end, and Text hands back the result. Nothing is reordered or removed, so
 * callers must issue statements in the order they want them in the output.
 */
#pragma once
#include <string>

// Builds the text of a .j3d model or a .skl animation statement by statement.
class CModelText {
public:
    // The default gives "J3D 1" as the first line; another magic replaces only the word before the
    // 1.
    explicit CModelText(const char* magic = "J3D") { text = std::string(magic) + " 1\n"; }

    void Comment(const std::string& c) { text += "# " + c + "\n"; }
    void Bone(const std::string& name, const std::string& parent, float x, float y, float z);
    void Box(const std::string& name, const std::string& bone, const float mn[3], const float mx[3], const int colour[3], const std::string& extra = "");
    void Ellipsoid(const std::string& name, const std::string& bone, const float c[3], const float r[3], const int colour[3], const std::string& extra = "");
    void Cylinder(const std::string& name, const std::string& bone, const float a[3], const float b[3], float r0, float r1, const int colour[3], const std::string& extra = "");
    void Node(const std::string& name, const std::string& bone, const float p[3], const float dir[3] = nullptr, const float up[3] = nullptr, float radius = 0);
    void Camera(const std::string& name, const float p[3], const float dir[3], float fov);
    void Property(const std::string& name, const std::string& value = "");
    void Frames(int frames, float rate);
    void Key(const std::string& bone, int frame, float rx, float ry, float rz, const float* move = nullptr);
    void Range(const std::string& name, int first, int last);
    // Goes in verbatim, so the caller does any quoting and number formatting, for which Num and
    // Quote are public.
    void Line(const std::string& line) { text += line + "\n"; }

    // The reference follows later appends and lasts only as long as this object; copy it to keep a
    // snapshot.
    const std::string& Text() const { return text; }

    static std::string Num(float v);
    static std::string Quote(const std::string& s);

private:
    std::string text;
};
