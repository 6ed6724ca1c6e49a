/*
 * Turns the text of a level into finished terrain, layer weights, water and placed objects, and
 * answers height, ray, box and water queries on it. Reading has two phases: each statement is
 * checked and stored by its own small reader, then heights, slopes, layers and scattered objects
 * are built in that order, since each step uses the one before. Because nothing is built until all
 * lines are read, statements may come in nearly any order in the file. The height lookup, the ray
 * walk and the box query share one way of cutting a cell into two triangles and must agree on it.
 */
#include "engine/scene/LevelData.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "engine/CollisionQueryResult.h"
#include "engine/Disk.h"
#include "engine/Log.h"
#include "engine/scene/PictureReader.h"
#include "engine/scene/SceneMath.h"
#include "engine/scene/TextReader.h"
#include "engine/Strings.h"

using namespace scenemath;

namespace {
// Raised once for each level read successfully, so the first one gets 1.
unsigned int g_levelSerial = 0;
const float kPi = 3.14159265358979f;

// Eases from 0 to 1 with no slope at either end: 0.25 gives 0.15625, 0.5 stays 0.5. Values outside
// 0..1 are held at the ends.
float Smooth(float t) { return t <= 0 ? 0 : (t >= 1 ? 1 : t * t * (3 - 2 * t)); }

// Value noise on a lattice, smoothly interpolated: about -1..1.
float Lattice(unsigned int seed, int x, int z) {
    // Unsigned arithmetic, so negative coordinates and large products wrap in a defined way.
    // Hashing z inside x keeps (1, 2) and (2, 1) apart.
    const unsigned int h = Hash(seed ^ Hash(static_cast<unsigned int>(x) * 73856093u ^ Hash(static_cast<unsigned int>(z) * 19349663u)));
    // The low 24 bits divided by 2^23, less 1: from -1 to just under 1.
    return (h & 0xFFFFFF) / 8388608.0f - 1.0f;
}

// Blends the four lattice values round the point. Floor, not a plain cast, keeps it continuous
// across zero: -0.25 belongs to cell -1 with fraction 0.75.
float ValueNoise(unsigned int seed, float x, float z) {
    const float fx = std::floor(x), fz = std::floor(z);
    const int ix = static_cast<int>(fx), iz = static_cast<int>(fz);
    const float tx = Smooth(x - fx), tz = Smooth(z - fz);
    const float a = Lattice(seed, ix, iz), b = Lattice(seed, ix + 1, iz);
    const float c = Lattice(seed, ix, iz + 1), d = Lattice(seed, ix + 1, iz + 1);
    const float ab = a + (b - a) * tx, cd = c + (d - c) * tx;
    return ab + (cd - ab) * tz;
}

// Adds octaves of half the strength and twice the detail each, then divides by the total strength
// so that the range stays that of one octave. Four octaves weigh 1 + 0.5 + 0.25 + 0.125 = 1.875.
// Each has its own seed, so their patterns differ.
float Fbm(unsigned int seed, float x, float z, int octaves) {
    float sum = 0, amp = 1, norm = 0, f = 1;
    for (int o = 0; o < octaves; ++o) {
        sum += ValueNoise(seed + o * 1013u, x * f, z * f) * amp;
        norm += amp;
        amp *= 0.5f;
        f *= 2.0f;
    }
    return norm > 0 ? sum / norm : 0;
}

// Membership of v in [lo, hi] with soft edges of width band.
float Band(float v, float lo, float hi, float band) {
    // The soft edge is centred on the limit: for lo 10 and band 4, a value of 8 gives 0, 10 gives
    // 0.5 and 12 gives 1. The smaller of the two edges wins.
    if (band <= 0) return (v >= lo && v <= hi) ? 1.0f : 0.0f;
    const float a = Smooth((v - lo) / band + 0.5f);
    const float b = Smooth((hi - v) / band + 0.5f);
    return a < b ? a : b;
}

struct tagShapeOp { int kind; float x, z, r, v; };   // 0 hill, 1 basin, 2 flatten

// A scatter statement kept until terrain, layers and water are complete. The line number is
// carried along because a missing layer is only found then.
struct tagScatter {
    std::string file;
    int count = 0;
    unsigned int seed = 0;
    std::string layer;
    float scaleLo = 1, scaleHi = 1;
    float maxSlope = 90;
    int line = 0;
};

// Which fields count depends on the kind: flat uses base, noise uses base to seed, image uses the
// file with low and high for black and white.
struct tagHeightSource {
    int kind = 0;   // 0 flat, 1 noise, 2 image
    float base = 0, amplitude = 0, scale = 1000;
    int octaves = 4;
    unsigned int seed = 0;
    std::string image;
    float low = 0, high = 100;
};

// Keeps the trailing separator so that Beside can simply append a file name. A bare name gives an
// empty folder.
std::string FolderOf(const char* name) {
    std::string s = name;
    const size_t cut = s.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : s.substr(0, cut + 1);
}

// A file named in a level: game path when it holds a folder, else beside the level file.
std::string Beside(const std::string& folder, const std::string& file) {
    if (file.find('\\') != std::string::npos || file.find('/') != std::string::npos) return file;
    return folder + file;
}

// A circle has its centre in a, b and its radius in c; a box has its low corner in a, b and its
// high corner in c, d. A box grows by the same amount on each side, so its corners stay square.
bool InWaterShape(const tagWaterDef& w, float x, float z, float grow) {
    if (w.shape == 0) {
        const float dx = x - w.a, dz = z - w.b;
        return dx * dx + dz * dz < (w.c + grow) * (w.c + grow);
    }
    return x >= w.a - grow && x <= w.c + grow && z >= w.b - grow && z <= w.d + grow;
}

// Distance to the shoreline, positive on both sides of it.
float WaterEdgeDistance(const tagWaterDef& w, float x, float z) {
    if (w.shape == 0) return std::fabs(std::sqrt((x - w.a) * (x - w.a) + (z - w.b) * (z - w.b)) - w.c);
    const float dx = std::max(w.a - x, x - w.c), dz = std::max(w.b - z, z - w.d);
    // Inside a box both values are negative and the one nearer zero is the closest side. In a box
    // 0 0 10 20, the point (3, 5) gives -3 and -5, so 3.
    if (dx <= 0 && dz <= 0) return -std::max(dx, dz);
    return std::sqrt(std::max(dx, 0.0f) * std::max(dx, 0.0f) + std::max(dz, 0.0f) * std::max(dz, 0.0f));
}
}  // namespace

// ---------------------------------------------------------------- queries

float CLevelData::Height(float x, float z) const {
    // Without terrain every height is 0.
    if (cellsX <= 0 || cellsZ <= 0) return 0.0f;
    float gx = (x + HalfX()) / cellSize, gz = (z + HalfZ()) / cellSize;
    // Caught before the casts below, which are undefined for NaN and infinity.
    if (!std::isfinite(gx) || !std::isfinite(gz)) return 0.0f;
    // Points beyond the map take the height of the nearest edge.
    gx = gx < 0 ? 0 : (gx > cellsX ? static_cast<float>(cellsX) : gx);
    gz = gz < 0 ? 0 : (gz > cellsZ ? static_cast<float>(cellsZ) : gz);
    int cx = static_cast<int>(gx), cz = static_cast<int>(gz);
    // On the far edge the position equals the cell count; it is read as the last cell with
    // fraction 1, so the corner lookups stay in range.
    if (cx >= cellsX) cx = cellsX - 1;
    if (cz >= cellsZ) cz = cellsZ - 1;
    const float fx = gx - cx, fz = gz - cz;
    // With corners 0, 10, 20 and 40 in this order, the point (0.25, 0.5) is in the first triangle:
    // 2.5 + 10 = 12.5. The point (0.75, 0.75) is in the second: 40 - 5 - 7.5 = 27.5.
    const float h00 = Corner(cx, cz), h10 = Corner(cx + 1, cz), h01 = Corner(cx, cz + 1), h11 = Corner(cx + 1, cz + 1);
    // The diagonal runs from (x+1, z) to (x, z+1), as in CellTriangles.
    if (fx + fz <= 1.0f) return h00 + (h10 - h00) * fx + (h01 - h00) * fz;
    return h11 + (h01 - h11) * (1 - fx) + (h10 - h11) * (1 - fz);
}

// Slopes are measured over one cell width, half a cell to each side, so the normal changes
// gradually instead of jumping between triangles. A rise of 40 along x over a cell of 40 gives
// (-40, 40, 0), tilted 45 degrees. Next to the map edge the outer sample repeats the edge height,
// which flattens the result.
void CLevelData::Normal(float x, float z, float out[3]) const {
    const float e = cellSize * 0.5f;
    const float hl = Height(x - e, z), hr = Height(x + e, z), hd = Height(x, z - e), hu = Height(x, z + e);
    out[0] = hl - hr;
    out[1] = 2 * e;
    out[2] = hd - hu;
    if (!Normalize3(out)) Set3(out, 0, 1, 0);
}

// Gives the two triangles of a cell in world space, nine floats each. They share the edge b to c.
// The indices must be inside the grid.
void CLevelData::CellTriangles(int cx, int cz, float tri[2][9]) const {
    const float x0 = cx * cellSize - HalfX(), z0 = cz * cellSize - HalfZ();
    const float x1 = x0 + cellSize, z1 = z0 + cellSize;
    const float a[3] = {x0, Corner(cx, cz), z0}, b[3] = {x0, Corner(cx, cz + 1), z1};
    const float c[3] = {x1, Corner(cx + 1, cz), z0}, d[3] = {x1, Corner(cx + 1, cz + 1), z1};
    // Counter-clockwise seen from above: the normals face up.
    Copy3(a, tri[0]); Copy3(b, tri[0] + 3); Copy3(c, tri[0] + 6);
    Copy3(c, tri[1]); Copy3(b, tri[1] + 3); Copy3(d, tri[1] + 6);
}

// Walks the cells under the ray one at a time from where it enters the terrain's box, testing two
// triangles in each. The first cell with a hit settles it, as triangles never reach outside their
// cell. The outputs are written only on a hit.
bool CLevelData::RayTerrain(const float o[3], const float d[3], float maxT, float* tOut, float normal[3]) const {
    if (cellsX <= 0 || cellsZ <= 0) return false;
    // The spare unit above and below gives level ground, where lowest and highest are equal, a box
    // with some thickness.
    const float mn[3] = {-HalfX(), minHeight - 1.0f, -HalfZ()}, mx[3] = {HalfX(), maxHeight + 1.0f, HalfZ()};
    float tEnter = 0;
    if (!RayBox(o, d, mn, mx, maxT, &tEnter)) return false;
    // Exit distance of the box.
    float tExit = maxT;
    for (int i = 0; i < 3; ++i) {
        // A ray that doesn't move along an axis never leaves through that pair of faces.
        if (std::fabs(d[i]) < 1e-20f) continue;
        const float a = (mn[i] - o[i]) / d[i], b = (mx[i] - o[i]) / d[i];
        tExit = std::min(tExit, std::max(a, b));
    }
    const float gx0 = (o[0] + d[0] * tEnter + HalfX()) / cellSize, gz0 = (o[2] + d[2] * tEnter + HalfZ()) / cellSize;
    // Rounding can put the entry point slightly outside the border cells, hence the clamp.
    int cx = std::clamp(static_cast<int>(std::floor(gx0)), 0, cellsX - 1);
    int cz = std::clamp(static_cast<int>(std::floor(gz0)), 0, cellsZ - 1);
    const float dgx = d[0] / cellSize, dgz = d[2] / cellSize;
    const int stepX = dgx > 0 ? 1 : (dgx < 0 ? -1 : 0), stepZ = dgz > 0 ? 1 : (dgz < 0 ? -1 : 0);
    // Ray distance at which the current cell ends along one axis. The grid position was taken at
    // tEnter, so that is added back. At grid position 2.25 moving 0.025 cells a unit, the border
    // at 3 is 30 units further. An axis without motion gets a distance too large to be chosen.
    auto boundary = [&](int c, int step, float g0, float dg) -> float {
        if (step == 0) return 1e30f;
        const float next = step > 0 ? static_cast<float>(c + 1) : static_cast<float>(c);
        return tEnter + (next - g0) / dg;
    };
    float tNextX = boundary(cx, stepX, gx0, dgx), tNextZ = boundary(cz, stepZ, gz0, dgz);
    const float tDeltaX = stepX ? std::fabs(1.0f / dgx) : 1e30f, tDeltaZ = stepZ ? std::fabs(1.0f / dgz) : 1e30f;
    // A straight ray crosses fewer borders than cellsX + cellsZ, so this doesn't cut a walk short;
    // it only makes sure the loop ends.
    const int maxSteps = (cellsX + cellsZ) * 2 + 4;
    for (int s = 0; s < maxSteps; ++s) {
        float tri[2][9];
        CellTriangles(cx, cz, tri);
        float best = 1e30f;
        int bestTri = -1;
        for (int k = 0; k < 2; ++k) {
            float t;
            // Both triangles are tried because a steep ray can pass through the two within one
            // cell; the nearer one counts.
            if (RayTriangle(o, d, tri[k], tri[k] + 3, tri[k] + 6, maxT, &t) && t < best) { best = t; bestTri = k; }
        }
        if (bestTri >= 0) {
            *tOut = best;
            // Follows the winding of the triangle, so it points up even when the ray comes from
            // below. Callers that don't need it pass null.
            if (normal) {
                float e1[3], e2[3];
                Sub3(tri[bestTri] + 3, tri[bestTri], e1);
                Sub3(tri[bestTri] + 6, tri[bestTri], e2);
                Cross3(e1, e2, normal);
                if (!Normalize3(normal)) Set3(normal, 0, 1, 0);
            }
            return true;
        }
        const float tCellEnd = std::min(tNextX, tNextZ);
        // The next border lies beyond the box or maxT, so no later cell can be hit.
        if (tCellEnd > tExit) break;
        // Moves across whichever border comes first. On an exact corner it steps along z, and
        // along x on the next turn.
        if (tNextX < tNextZ) { cx += stepX; tNextX += tDeltaX; }
        else { cz += stepZ; tNextZ += tDeltaZ; }
        if (cx < 0 || cz < 0 || cx >= cellsX || cz >= cellsZ) break;
    }
    return false;
}

namespace {
// Triangles a small box gathers on the stack before they join the result in one copy.
constexpr size_t kBoxTrianglesOnStack = 32;
}  // namespace

// Appends the ground triangles that overlap the box to the result, leaving those already in it.
// False means too many and nothing added; a box that touches no cells is a success with nothing
// added.
bool CLevelData::BoxTriangles(const float mn[3], const float mx[3], CCollisionQueryResult* out, size_t limit) const {
    int x0, x1, z0, z1;
    if (!BoxCells(mn, mx, &x0, &x1, &z0, &z1)) return true;
    // Counted by cells, before heights are compared, so a box can be refused although fewer
    // triangles than the limit would have been kept.
    if (static_cast<size_t>(x1 - x0 + 1) * static_cast<size_t>(z1 - z0 + 1) * 2 > limit) return false;
    // Six floats a cell, one normal for each of two triangles. When they aren't built for this
    // grid size, the slower way below reads the corners and leaves the normals to AddTriangle.
    const bool haveNormals = cellNormals.size() == static_cast<size_t>(cellsX) * cellsZ * 6;
    if (!haveNormals) {
        for (int cz = z0; cz <= z1; ++cz)
            for (int cx = x0; cx <= x1; ++cx) {
                float tri[2][9];
                CellTriangles(cx, cz, tri);
                for (int k = 0; k < 2; ++k) {
                    const float lo = std::min({tri[k][1], tri[k][4], tri[k][7]});
                    const float hi = std::max({tri[k][1], tri[k][4], tri[k][7]});
                    // Skips triangles wholly below or above the box. Touching it exactly counts as
                    // overlap.
                    if (hi < mn[1] || lo > mx[1]) continue;
                    out->AddTriangle(tri[k], tri[k] + 3, tri[k] + 6);
                }
            }
        return true;
    }
    // For a small box onto the stack and then appended, else into room made in the result
    // (zero-filled first) and cut to what was kept.
    const size_t most = static_cast<size_t>(x1 - x0 + 1) * static_cast<size_t>(z1 - z0 + 1) * 2;
    float stackTris[kBoxTrianglesOnStack * 9], stackNorms[kBoxTrianglesOnStack * 3];
    const bool onStack = most <= kBoxTrianglesOnStack;
    // Where new triangles begin; everything before this belongs to earlier queries.
    const size_t first = static_cast<size_t>(out->GetNumTriangles());
    size_t count = 0;
    float* tris = stackTris;
    float* norms = stackNorms;
    if (!onStack) {
        // Room for the worst case, every triangle kept. The pointers are taken after both resizes
        // because those may move the storage.
        out->triangles.resize((first + most) * 9);
        out->normals.resize((first + most) * 3);
        tris = out->triangles.data() + first * 9;
        norms = out->normals.data() + first * 3;
    }
    // Kept triangles are packed one after another; the count moves on for both arrays together, so
    // a triangle and its normal share an index.
    VisitCellTriangles(x0, x1, z0, z1, mn[1], mx[1], [&](int, int, const float* t, const float* n, float, float) {
        std::memcpy(tris + count * 9, t, 9 * sizeof(float));
        Copy3(n, norms + count * 3);
        ++count;
    });
    if (onStack) {
        out->triangles.insert(out->triangles.end(), stackTris, stackTris + count * 9);
        out->normals.insert(out->normals.end(), stackNorms, stackNorms + count * 3);
    } else {
        out->triangles.resize((first + count) * 9);
        out->normals.resize((first + count) * 3);
    }
    return true;
}

// Has to run again whenever heights or grid size change, since BoxTriangles checks only the number
// of normals, not their content.
void CLevelData::BuildCellNormals() {
    // Negative sizes count as 0 and give an empty list.
    cellNormals.assign(static_cast<size_t>(std::max(cellsX, 0)) * std::max(cellsZ, 0) * 6, 0.0f);
    for (int cz = 0; cz < cellsZ; ++cz)
        for (int cx = 0; cx < cellsX; ++cx) {
            float tri[2][9];
            CellTriangles(cx, cz, tri);
            for (int k = 0; k < 2; ++k) {
                // The same sums as CCollisionQueryResult::AddTriangle, so the normals are the same.
                float e1[3], e2[3], n[3];
                Sub3(tri[k] + 3, tri[k], e1);
                Sub3(tri[k] + 6, tri[k], e2);
                Cross3(e1, e2, n);
                // A triangle without area has no direction; its normal gets NaN in x instead of a
                // made-up upward one.
                if (!Normalize3(n)) Set3(n, std::nanf(""), 0, 0);
                // In a grid 10 cells wide, the second triangle of cell (3, 2) starts at (20 + 3) *
                // 6 + 3 = 141.
                Copy3(n, &cellNormals[(static_cast<size_t>(cz) * cellsX + cx) * 6 + k * 3]);
            }
        }
}

// Index of the first water area, in file order, that holds the point, or -1. The height of the
// point itself plays no part: what counts is whether the ground there lies below the surface, so
// an island inside the outline is dry.
int CLevelData::FindWater(const float p[3], float radius) const {
    if (!p || !std::isfinite(p[0]) || !std::isfinite(p[2])) return -1;
    // A radius that is negative or not finite is treated as none. Otherwise it widens the area,
    // but the ground is still measured only at the point.
    if (!std::isfinite(radius) || radius < 0) radius = 0;
    const float ground = Height(p[0], p[2]);
    for (size_t i = 0; i < waters.size(); ++i) {
        const tagWaterDef& w = waters[i];
        if (InWaterShape(w, p[0], p[2], radius) && ground < w.surface) return static_cast<int>(i);
    }
    return -1;
}

// The first match wins when a name was given more than once. The pointer leads into the level's
// own list, so it lives no longer than that list stays unchanged.
const std::string* CLevelData::FindProperty(const char* name) const {
    if (!name) return nullptr;
    for (const auto& p : properties)
        if (!StrICmp(p.first.c_str(), name)) return &p.second;
    return nullptr;
}

// Measured from the world's origin to the farthest corner, taking the larger of depth and height
// so that deep basins count as well as hills.
float CLevelData::GetRadius() const {
    const float hx = HalfX(), hz = HalfZ(), hy = std::max(std::fabs(minHeight), std::fabs(maxHeight));
    return std::sqrt(hx * hx + hz * hz + hy * hy);
}

// Sorts objects into coarse squares of several cells each. Buckets hold indices, so this must run
// after the last object is added, and again if the list is changed.
void CLevelData::BuildBuckets() {
    // Rounded up so that a remainder gets a bucket of its own: 100 cells at 16 a bucket would make
    // 7.
    bucketsX = (cellsX + bucketCells - 1) / bucketCells;
    bucketsZ = (cellsZ + bucketCells - 1) / bucketCells;
    buckets.assign(static_cast<size_t>(bucketsX) * bucketsZ, {});
    const float span = bucketCells * cellSize;
    for (size_t i = 0; i < objects.size(); ++i) {
        // Objects placed outside the map go to the nearest edge bucket.
        const int bx = std::clamp(static_cast<int>((objects[i].pos[0] + HalfX()) / span), 0, bucketsX - 1);
        const int bz = std::clamp(static_cast<int>((objects[i].pos[2] + HalfZ()) / span), 0, bucketsZ - 1);
        buckets[static_cast<size_t>(bz) * bucketsX + bx].push_back(static_cast<int>(i));
    }
}

// ---------------------------------------------------------------- reading

namespace {
// The statements of a level file as they are read, before the terrain is built.
struct tagLevelRead {
    // Borrowed from the shared pointer in Read, which outlives this state.
    CLevelData* L = nullptr;
    std::string folder;
    tagHeightSource source;
    // Separate flags, because the values can't show whether a statement was given: an empty
    // description or a height of 0 is legal.
    bool haveTerrain = false, haveHeight = false, haveDescription = false;
    std::vector<tagShapeOp> ops;
    std::vector<tagScatter> scatters;
    size_t items = 0;      // objects, children and scattered objects so far
    std::string error;     // why the last statement was refused
    // Often called with the state's own error text, which then assigns to itself; that leaves it
    // unchanged.
    bool Fail(const std::string& why) {
        error = why;
        return false;
    }
};

// Bound on positions, heights and most lengths, in world units.
const float kLimit = 1e6f;

// Like tagLevelRead::Fail for the building steps, which get the read state as const.
bool Refuse(std::string& error, const std::string& why) {
    error = why;
    return false;
}

bool ReadDescriptionLine(tagLevelRead& r, const CTextReader::Line& line) {
    CLevelData* L = r.L;
    const size_t n = line.tokens.size();
    if (n != 2) return r.Fail("\"description\" needs one text");
    if (r.haveDescription) return r.Fail("\"description\" given twice");
    L->description = line.tokens[1];
    r.haveDescription = true;
    return true;
}

bool ReadPropertyLine(tagLevelRead& r, const CTextReader::Line& line) {
    CLevelData* L = r.L;
    const size_t n = line.tokens.size();
    if (n != 2 && n != 3) return r.Fail("\"property\" needs a name and optionally a value");
    if (static_cast<int>(L->properties.size()) >= CLevelData::MAX_PROPERTIES) return r.Fail("too many properties");
    if (line.tokens[1].empty()) return r.Fail("empty property name");
    // Repeated names are kept, and FindProperty then answers with the first. A missing value is
    // stored as empty text.
    L->properties.emplace_back(line.tokens[1], n == 3 ? line.tokens[2] : std::string());
    return true;
}

bool ReadTerrainLine(tagLevelRead& r, const CTextReader::Line& line) {
    CLevelData* L = r.L;
    CTextReader::Attributes at;
    std::string& error = r.error;
    // terrain cells <x> <z> size <cell size>
    if (r.haveTerrain) return r.Fail("\"terrain\" given twice");
    if (!at.Parse(line, 1, {{"cells", 2}, {"size", 1}}, error)) return r.Fail(error);
    if (!at.Has("cells")) return r.Fail("\"terrain\" needs \"cells\"");
    if (!at.Int("cells", 0, 0, 1, CLevelData::MAX_CELLS, &L->cellsX, error) || !at.Int("cells", 1, 0, 1, CLevelData::MAX_CELLS, &L->cellsZ, error))
        return r.Fail(error);
    if (!at.Float("size", 0, 40.0f, &L->cellSize, error)) return r.Fail(error);
    // Written as a negated range so that NaN, which fails every comparison, is refused too.
    if (!(L->cellSize >= 0.5f && L->cellSize <= 1000.0f)) return r.Fail("cell size out of 0.5..1000");
    r.haveTerrain = true;
    return true;
}

bool ReadHeightLine(tagLevelRead& r, const CTextReader::Line& line) {
    const size_t n = line.tokens.size();
    CTextReader::Attributes at;
    std::string& error = r.error;
    if (r.haveHeight) return r.Fail("\"height\" given twice");
    if (n < 2) return r.Fail("\"height\" needs flat, noise or image");
    const char* kind = line.tokens[1].c_str();
    if (!StrICmp(kind, "flat")) {
        r.source.kind = 0;
        if (n != 3 || !CTextReader::ToFloat(line.tokens[2], &r.source.base) || std::fabs(r.source.base) > kLimit)
            return r.Fail("\"height flat\" needs one height");
    } else if (!StrICmp(kind, "noise")) {
        r.source.kind = 1;
        if (!at.Parse(line, 2, {{"seed", 1}, {"base", 1}, {"amplitude", 1}, {"scale", 1}, {"octaves", 1}}, error)) return r.Fail(error);
        int seed = 0;
        if (!at.Int("seed", 0, 1, 0, 2147483647, &seed, error) || !at.Float("base", 0, 0, &r.source.base, error) ||
            !at.Float("amplitude", 0, 100, &r.source.amplitude, error) || !at.Float("scale", 0, 1000, &r.source.scale, error) ||
            !at.Int("octaves", 0, 4, 1, 10, &r.source.octaves, error))
            return r.Fail(error);
        r.source.seed = static_cast<unsigned int>(seed);
        // The scale has to be at least 1 because positions are divided by it in BuildHeights.
        if (std::fabs(r.source.base) > kLimit || std::fabs(r.source.amplitude) > kLimit || !(r.source.scale >= 1 && r.source.scale <= kLimit))
            return r.Fail("noise values out of range");
    } else if (!StrICmp(kind, "image")) {
        r.source.kind = 2;
        if (n < 3) return r.Fail("\"height image\" needs a picture");
        r.source.image = line.tokens[2];
        // The options begin after the picture name at token 3. Low may be above high, which turns
        // the picture upside down in height: white is then the lowest ground.
        if (!at.Parse(line, 3, {{"low", 1}, {"high", 1}}, error)) return r.Fail(error);
        if (!at.Float("low", 0, 0, &r.source.low, error) || !at.Float("high", 0, 100, &r.source.high, error)) return r.Fail(error);
        if (std::fabs(r.source.low) > kLimit || std::fabs(r.source.high) > kLimit) return r.Fail("heights out of range");
    } else {
        return r.Fail("unknown height r.source \"" + line.tokens[1] + "\"");
    }
    r.haveHeight = true;
    return true;
}

// Serves hill, basin and flatten, which differ only in what the last number means: a height to
// add, a depth to take away, or the level to pull the ground to.
bool ReadShapeLine(tagLevelRead& r, const CTextReader::Line& line) {
    const size_t n = line.tokens.size();
    const std::string& key = line.tokens[0];
    const char* k = line.tokens[0].c_str();
    std::string& error = r.error;
    // hill <x> <z> <radius> <height>
    if (n != 5) return r.Fail("\"" + key + "\" needs x, z, radius and height");
    float v[4];
    if (!CTextReader::Floats(line, 1, 4, v, error)) return r.Fail(error);
    for (float x : v) if (std::fabs(x) > kLimit) return r.Fail("value out of range");
    // BuildHeights divides by the radius.
    if (!(v[2] > 0)) return r.Fail("radius must be above 0");
    if (r.ops.size() >= 10000) return r.Fail("too many terrain shapes");
    // Kept in file order, which matters: flatten after hill levels the hill, the other way round
    // the hill stands on the flat ground.
    r.ops.push_back({!StrICmp(k, "hill") ? 0 : (!StrICmp(k, "basin") ? 1 : 2), v[0], v[1], v[2], v[3]});
    return true;
}

bool ReadWaterLine(tagLevelRead& r, const CTextReader::Line& line) {
    CLevelData* L = r.L;
    const size_t n = line.tokens.size();
    CTextReader::Attributes at;
    std::string& error = r.error;
    // water <name> circle <x> <z> <radius> surface <h> | water <name> box <x0> <z0> <x1> <z1> surface <h>
    if (n < 3) return r.Fail("\"water\" needs a name and a shape");
    if (L->waters.size() >= 256) return r.Fail("too many water areas");
    tagWaterDef w;
    w.name = line.tokens[1];
    size_t next;
    // A circle fills only three of these, so its unused fourth value is stored as 0.
    float v[4] = {0, 0, 0, 0};
    if (!StrICmp(line.tokens[2].c_str(), "circle")) {
        w.shape = 0;
        if (!CTextReader::Floats(line, 3, 3, v, error)) return r.Fail(error);
        if (!(v[2] > 0)) return r.Fail("radius must be above 0");
        // Options follow the shape's numbers: after three for a circle at token 6, after four for
        // a box at token 7.
        next = 6;
    } else if (!StrICmp(line.tokens[2].c_str(), "box")) {
        w.shape = 1;
        if (!CTextReader::Floats(line, 3, 4, v, error)) return r.Fail(error);
        // InWaterShape compares against low and high directly, so swapped corners would make an
        // area that holds no point.
        if (!(v[0] < v[2] && v[1] < v[3])) return r.Fail("box corners must be given low, then high");
        next = 7;
    } else {
        return r.Fail("unknown water shape \"" + line.tokens[2] + "\"");
    }
    for (float x : v) if (std::fabs(x) > kLimit) return r.Fail("value out of range");
    w.a = v[0]; w.b = v[1]; w.c = v[2]; w.d = v[3];
    if (!at.Parse(line, next, {{"surface", 1}, {"colour", 3}, {"alpha", 1}}, error)) return r.Fail(error);
    if (!at.Has("surface")) return r.Fail("\"water\" needs \"surface\"");
    if (!at.Float("surface", 0, 0, &w.surface, error)) return r.Fail(error);
    for (int i = 0; i < 3; ++i) {
        int c = 0;
        // The default is the area's preset colour, so a missing "colour" leaves it as it was.
        if (!at.Int("colour", i, w.colour[i], 0, 255, &c, error)) return r.Fail(error);
        w.colour[i] = static_cast<unsigned char>(c);
    }
    float a = w.colour[3] / 255.0f;
    // An empty error here means the number was read but out of range; otherwise the parser's own
    // reason is passed on.
    if (!at.Float("alpha", 0, a, &a, error) || a < 0 || a > 1) return r.Fail(error.empty() ? "alpha out of 0..1" : error);
    // Rounded to the nearest step, so alpha 0.5 is 127.5 and becomes 128.
    w.colour[3] = static_cast<unsigned char>(std::lround(a * 255));
    L->waters.push_back(w);
    return true;
}

// Reads one ground layer with its optional rules. The rules are only stored here;
// BuildSlopesAndLayers turns them into weights later.
bool ReadLayerLine(tagLevelRead& r, const CTextReader::Line& line) {
    CLevelData* L = r.L;
    const size_t n = line.tokens.size();
    CTextReader::Attributes at;
    std::string& error = r.error;
    if (n < 2) return r.Fail("\"layer\" needs a name");
    if (static_cast<int>(L->layers.size()) >= CLevelData::MAX_LAYERS) return r.Fail("more than 8 layers");
    tagLayerDef d;
    d.name = line.tokens[1];
    if (d.name.empty() || d.name.size() > 31) return r.Fail("layer names are 1..31 characters");
    if (!at.Parse(line, 2, {{"strength", 1}, {"slope", 2}, {"height", 2}, {"noise", 3}, {"shore", 1}, {"colour", 3}}, error))
        return r.Fail(error);
    if (!at.Float("strength", 0, 1.0f, &d.strength, error)) return r.Fail(error);
    if (!(d.strength >= 0 && d.strength <= 100)) return r.Fail("strength out of 0..100");
    // Remembers which rules were given, since the values read below get defaults either way and
    // can't tell.
    d.hasSlope = at.Has("slope");
    d.hasHeight = at.Has("height");
    d.hasNoise = at.Has("noise");
    d.hasShore = at.Has("shore");
    int seed = 0;
    if (!at.Float("slope", 0, 0, &d.slopeLo, error) || !at.Float("slope", 1, 90, &d.slopeHi, error) ||
        !at.Float("height", 0, 0, &d.heightLo, error) || !at.Float("height", 1, 0, &d.heightHi, error) ||
        !at.Int("noise", 0, 0, 0, 2147483647, &seed, error) || !at.Float("noise", 1, 100, &d.noiseScale, error) ||
        !at.Float("noise", 2, 0.5f, &d.noiseThreshold, error) || !at.Float("shore", 0, 0, &d.shoreWidth, error))
        return r.Fail(error);
    d.noiseSeed = static_cast<unsigned int>(seed);
    // The scale divides positions when the noise is sampled, so 0 must not get through. Without
    // "noise" it isn't used.
    if (d.hasNoise && !(d.noiseScale >= 1 && d.noiseScale <= kLimit)) return r.Fail("noise scale out of range");
    if (d.shoreWidth < 0 || d.shoreWidth > kLimit) return r.Fail("shore width out of range");
    for (int i = 0; i < 3; ++i) {
        int c = 0;
        if (!at.Int("colour", i, d.colour[i], 0, 255, &c, error)) return r.Fail(error);
        d.colour[i] = static_cast<unsigned char>(c);
    }
    // Scatter statements refer to layers by name, ignoring case, so two layers may not differ in
    // case alone.
    for (const auto& other : L->layers)
        if (!StrICmp(other.name.c_str(), d.name.c_str())) return r.Fail("layer \"" + d.name + "\" given twice");
    L->layers.push_back(d);
    return true;
}

bool ReadObjectLine(tagLevelRead& r, const CTextReader::Line& line) {
    CLevelData* L = r.L;
    const size_t n = line.tokens.size();
    const std::string& key = line.tokens[0];
    const char* k = line.tokens[0].c_str();
    CTextReader::Attributes at;
    std::string& error = r.error;
    // object <file> <x> <z> [yaw a] [scale s]   child ... [name n] [property k v]   extra ...
    if (n < 4) return r.Fail("\"" + key + "\" needs a file, x and z");
    // One counter covers objects, children, marks and scatter counts, so the limit applies to
    // their sum.
    if (++r.items > static_cast<size_t>(CLevelData::MAX_ITEMS)) return r.Fail("too many objects");
    float xz[2];
    if (!CTextReader::Floats(line, 2, 2, xz, error)) return r.Fail(error);
    if (std::fabs(xz[0]) > kLimit || std::fabs(xz[1]) > kLimit) return r.Fail("position out of range");
    if (!at.Parse(line, 4, {{"yaw", 1}, {"scale", 1}, {"name", 1}, {"property", 2}, {"y", 1}}, error)) return r.Fail(error);
    float yaw = 0, scale = 1, y = 0;
    if (!at.Float("yaw", 0, 0, &yaw, error) || !at.Float("scale", 0, 1, &scale, error) || !at.Float("y", 0, 0, &y, error))
        return r.Fail(error);
    // The scale check excludes 0 and below as well as NaN.
    if (!(scale > 0 && scale < 1000) || std::fabs(yaw) > 100000 || std::fabs(y) > kLimit) return r.Fail("yaw or scale out of range");
    const std::string file = Beside(r.folder, line.tokens[1]);
    if (!StrICmp(k, "object")) {
        if (at.Has("name") || at.Has("property")) return r.Fail("objects carry no name or property");
        tagObjectDef o;
        o.file = file;
        // Height is left for the end of Read, as the terrain doesn't exist yet.
        o.pos[0] = xz[0]; o.pos[2] = xz[1];
        o.yaw = yaw;
        o.scale = scale;
        L->objects.push_back(o);
    } else {
        tagChildDef c;
        c.file = file;
        c.name = at.Text("name");
        // Here y is a height above the ground; the terrain height is added to it at the end of
        // Read.
        c.pos[0] = xz[0]; c.pos[1] = y; c.pos[2] = xz[1];
        c.yaw = yaw;
        c.scale = scale;
        // "child" and "extra" lines take the same form and share one list; this flag is what tells
        // them apart later.
        c.extra = !StrICmp(k, "extra");
        if (at.Has("property")) c.properties.emplace_back(at.Text("property", 0), at.Text("property", 1));
        L->children.push_back(c);
    }
    return true;
}

// A mark is stored among the children but without a file, and it shares their limit and ground
// placement.
bool ReadMarkLine(tagLevelRead& r, const CTextReader::Line& line) {
    CLevelData* L = r.L;
    const size_t n = line.tokens.size();
    CTextReader::Attributes at;
    std::string& error = r.error;
    // mark <name> <x> <z> [property k v]: a point the game finds by its property
    if (n < 4) return r.Fail("\"mark\" needs a name, x and z");
    if (++r.items > static_cast<size_t>(CLevelData::MAX_ITEMS)) return r.Fail("too many objects");
    tagChildDef c;
    c.name = line.tokens[1];
    if (!CTextReader::Floats(line, 2, 1, &c.pos[0], error) || !CTextReader::Floats(line, 3, 1, &c.pos[2], error)) return r.Fail(error);
    if (std::fabs(c.pos[0]) > kLimit || std::fabs(c.pos[2]) > kLimit) return r.Fail("position out of range");
    if (!at.Parse(line, 4, {{"property", 2}}, error)) return r.Fail(error);
    if (at.Has("property")) c.properties.emplace_back(at.Text("property", 0), at.Text("property", 1));
    // The mark's own name also becomes a property with an empty value, so a search by property
    // finds it even when no property was given. It comes after the given one.
    c.properties.emplace_back(c.name, "");
    L->children.push_back(c);
    return true;
}

bool ReadScatterLine(tagLevelRead& r, const CTextReader::Line& line) {
    const size_t n = line.tokens.size();
    CTextReader::Attributes at;
    std::string& error = r.error;
    // scatter <file> count <n> seed <s> [layer <name>] [scale <lo> <hi>] [maxslope <deg>]
    if (n < 2) return r.Fail("\"scatter\" needs a file");
    if (!at.Parse(line, 2, {{"count", 1}, {"seed", 1}, {"layer", 1}, {"scale", 2}, {"maxslope", 1}}, error)) return r.Fail(error);
    tagScatter s;
    s.file = Beside(r.folder, line.tokens[1]);
    // Kept for the message if the layer turns out to be missing.
    s.line = line.number;
    int seed = 0;
    if (!at.Has("count")) return r.Fail("\"scatter\" needs \"count\"");
    if (!at.Int("count", 0, 0, 0, 100000, &s.count, error) || !at.Int("seed", 0, 1, 0, 2147483647, &seed, error) ||
        !at.Float("scale", 0, 1, &s.scaleLo, error) || !at.Float("scale", 1, 1, &s.scaleHi, error) ||
        !at.Float("maxslope", 0, 90, &s.maxSlope, error))
        return r.Fail(error);
    // Equal ends are allowed and give every object the same size.
    if (!(s.scaleLo > 0 && s.scaleHi >= s.scaleLo && s.scaleHi < 1000)) return r.Fail("bad scale range");
    s.seed = static_cast<unsigned int>(seed);
    // Only the name is kept; it is looked up in PlaceScatters, so the layer may be defined further
    // down in the file.
    s.layer = at.Text("layer");
    // The full count is charged, even though some objects may later be dropped for slope, layer or
    // water.
    r.items += s.count;
    if (r.items > static_cast<size_t>(CLevelData::MAX_ITEMS)) return r.Fail("too many objects");
    r.scatters.push_back(s);
    return true;
}

bool ReadLightLine(tagLevelRead& r, const CTextReader::Line& line) {
    CLevelData* L = r.L;
    const size_t n = line.tokens.size();
    CTextReader::Attributes at;
    std::string& error = r.error;
    if (n < 2) return r.Fail("\"light\" needs a name");
    if (L->lights.size() >= 16) return r.Fail("too many lights");
    tagLightDef d;
    d.name = line.tokens[1];
    if (!at.Parse(line, 2, {{"dir", 3}, {"colour", 3}, {"intensity", 1}, {"glare", 1}}, error)) return r.Fail(error);
    // White unless given. Read on a 0..255 scale and stored as 0..1.
    float c[3] = {255, 255, 255};
    // Without "dir" the light shines straight down: (0, -1, 0).
    for (int i = 0; i < 3; ++i)
        if (!at.Float("dir", i, i == 1 ? -1.0f : 0.0f, &d.dir[i], error) || !at.Float("colour", i, 255, &c[i], error)) return r.Fail(error);
    // The direction is brought to length 1; a zero vector has none and is refused.
    if (!Normalize3(d.dir)) return r.Fail("light direction must not be zero");
    for (int i = 0; i < 3; ++i) {
        if (c[i] < 0 || c[i] > 255) return r.Fail("colour out of 0..255");
        d.colour[i] = c[i] / 255.0f;
    }
    if (!at.Float("intensity", 0, 1, &d.intensity, error) || !at.Float("glare", 0, 0, &d.glare, error)) return r.Fail(error);
    if (d.intensity < 0 || d.intensity > 100 || d.glare < 0 || d.glare > 100) return r.Fail("intensity or glare out of range");
    L->lights.push_back(d);
    return true;
}

// May appear more than once, and each line changes only the colours it names.
bool ReadSkyLine(tagLevelRead& r, const CTextReader::Line& line) {
    CLevelData* L = r.L;
    CTextReader::Attributes at;
    std::string& error = r.error;
    if (!at.Parse(line, 1, {{"day", 3}, {"night", 3}}, error)) return r.Fail(error);
    for (int i = 0; i < 3; ++i) {
        // The present colour, scaled to 0..255, serves as the default, so giving only "day" keeps
        // the night colour.
        float a = L->skyDay[i] * 255, b = L->skyNight[i] * 255;
        if (!at.Float("day", i, a, &a, error) || !at.Float("night", i, b, &b, error)) return r.Fail(error);
        if (a < 0 || a > 255 || b < 0 || b > 255) return r.Fail("colour out of 0..255");
        L->skyDay[i] = a / 255;
        L->skyNight[i] = b / 255;
    }
    return true;
}

// A later line replaces an earlier one. The values go straight into the level before they are
// checked, which does no lasting harm: a refused line makes Read drop the whole level.
bool ReadFogLine(tagLevelRead& r, const CTextReader::Line& line) {
    CLevelData* L = r.L;
    const size_t n = line.tokens.size();
    if (n != 3 || !CTextReader::ToFloat(line.tokens[1], &L->fogNear) || !CTextReader::ToFloat(line.tokens[2], &L->fogFar) ||
        L->fogNear < 0 || L->fogFar <= L->fogNear || L->fogFar > 1e7f)
        return r.Fail("\"fog\" needs a near and a larger far distance");
    return true;
}


// One reader per statement keyword; each answers false with the reason in the read state.
using LevelLineReader = bool (*)(tagLevelRead& r, const CTextReader::Line& line);
// A new statement needs a reader and a row here. Where several keywords share a reader, it looks
// at the line's first token to tell them apart.
const struct {
    const char* keyword;
    LevelLineReader read;
} LEVEL_STATEMENTS[] = {
    {"description", ReadDescriptionLine},
    {"property", ReadPropertyLine},
    {"terrain", ReadTerrainLine},
    {"height", ReadHeightLine},
    {"hill", ReadShapeLine},
    {"basin", ReadShapeLine},
    {"flatten", ReadShapeLine},
    {"water", ReadWaterLine},
    {"layer", ReadLayerLine},
    {"object", ReadObjectLine},
    {"child", ReadObjectLine},
    {"extra", ReadObjectLine},
    {"mark", ReadMarkLine},
    {"scatter", ReadScatterLine},
    {"light", ReadLightLine},
    {"sky", ReadSkyLine},
    {"fog", ReadFogLine},
};

// Ignores case. Null means an unknown keyword, which Read reports as an error instead of skipping
// the line.
LevelLineReader FindLevelStatement(const char* keyword) {
    for (const auto& s : LEVEL_STATEMENTS)
        if (!StrICmp(keyword, s.keyword)) return s.read;
    return nullptr;
}

// Corner heights from the height source and the terrain shapes.
bool BuildHeights(CLevelData& L, const tagLevelRead& r, std::string& error) {
    // Heights sit on cell corners, so there is one more than cells each way: 100 by 100 cells need
    // 101 * 101 = 10201.
    const int vx = L.cellsX + 1, vz = L.cellsZ + 1;
    L.heights.assign(static_cast<size_t>(vx) * vz, r.source.base);
    std::vector<unsigned char> image;
    int iw = 0, ih = 0;
    if (r.source.kind == 2) {
        std::vector<unsigned char> bytes;
        const std::string file = Beside(r.folder, r.source.image);
        // The picture is read only when the height kind asks for it. A file that is missing or
        // can't be decoded refuses the level.
        if (!CDisk::ReadWholeFile(file.c_str(), bytes)) return Refuse(error, "height picture \"" + file + "\" not found");
        const size_t dot = file.find_last_of('.');
        const std::string ext = dot == std::string::npos ? "" : file.substr(dot + 1);
        if (!CPictureReader::Read(bytes.data(), bytes.size(), ext.c_str(), &iw, &ih, image, error))
            return Refuse(error, "height picture \"" + file + "\": " + error);
    }
    for (int z = 0; z < vz; ++z) {
        for (int x = 0; x < vx; ++x) {
            // World position of the corner. Noise is sampled there rather than by index, so hills
            // keep their size when the cell size changes.
            const float wx = x * L.cellSize - L.HalfX(), wz = z * L.cellSize - L.HalfZ();
            float h = r.source.base;
            if (r.source.kind == 1) {
                h = r.source.base + r.source.amplitude * Fbm(r.source.seed, wx / r.source.scale, wz / r.source.scale, r.source.octaves);
            } else if (r.source.kind == 2) {
                // The picture's top row is the north edge.
                const float u = L.cellsX ? static_cast<float>(x) / L.cellsX * (iw - 1) : 0;
                // Turned over because z grows to the north while picture rows run downwards.
                // Corner to corner: with 4 cells and a picture 9 high, z = 1 falls on row 6.
                const float v = L.cellsZ ? (1.0f - static_cast<float>(z) / L.cellsZ) * (ih - 1) : 0;
                const int u0 = static_cast<int>(u), v0 = static_cast<int>(v);
                // At the last column or row there is no further pixel, so the same one is used
                // twice.
                const int u1 = std::min(u0 + 1, iw - 1), v1 = std::min(v0 + 1, ih - 1);
                const float fu = u - u0, fv = v - v0;
                // Only the first of the four bytes, red, counts as height; a grey picture gives
                // the expected result.
                auto px = [&](int a, int b) { return image[(static_cast<size_t>(b) * iw + a) * 4] / 255.0f; };
                const float top = px(u0, v0) + (px(u1, v0) - px(u0, v0)) * fu;
                const float bot = px(u0, v1) + (px(u1, v1) - px(u0, v1)) * fu;
                h = r.source.low + (r.source.high - r.source.low) * (top + (bot - top) * fv);
            }
            for (const auto& op : r.ops) {
                const float d = std::sqrt((wx - op.x) * (wx - op.x) + (wz - op.z) * (wz - op.z));
                // Leaves corners on or outside the rim untouched.
                if (d >= op.r) continue;
                // A cosine bell: 1 in the middle, 0.5 at half the radius, 0 at the rim, so hills
                // join the ground without a crease.
                const float w = 0.5f * (1.0f + std::cos(kPi * d / op.r));
                // Hill and basin add to or take from the height so far. Flatten uses its own
                // weight: at radius 100 the ground is fully level out to 60, then eases back to
                // the old height at 100.
                if (op.kind == 0) h += op.v * w;
                else if (op.kind == 1) h -= op.v * w;
                else h += (op.v - h) * Smooth((op.r - d) / (op.r * 0.4f));
            }
            L.heights[static_cast<size_t>(z) * vx + x] = h;
        }
    }
    // Taken after the shapes, since RayTerrain and GetRadius need the true extremes; a bound that
    // is too tight would make rays miss the peaks.
    L.minHeight = L.maxHeight = L.heights[0];
    for (float h : L.heights) {
        L.minHeight = std::min(L.minHeight, h);
        L.maxHeight = std::max(L.maxHeight, h);
    }
    return true;
}

// Slope and layer maps, per cell; answers the slopes in degrees.
std::vector<float> BuildSlopesAndLayers(CLevelData& L) {
    const size_t cells = static_cast<size_t>(L.cellsX) * L.cellsZ;
    L.slopeMap.assign(cells, 0);
    std::vector<float> slopeDeg(cells, 0.0f);
    for (int z = 0; z < L.cellsZ; ++z)
        for (int x = 0; x < L.cellsX; ++x) {
            float tri[2][9], nsum[3] = {0, 0, 0};
            L.CellTriangles(x, z, tri);
            for (int k = 0; k < 2; ++k) {
                float e1[3], e2[3], nn[3];
                Sub3(tri[k] + 3, tri[k], e1);
                Sub3(tri[k] + 6, tri[k], e2);
                Cross3(e1, e2, nn);
                Normalize3(nn);
                // Adds the two unit normals, so both triangles weigh the same whatever their
                // areas.
                Add3(nsum, nn, nsum);
            }
            Normalize3(nsum);
            // The angle between the normal and straight up. Rounding can push the value slightly
            // past 1, where acos gives NaN, hence the clamp.
            const float deg = std::acos(std::clamp(nsum[1], -1.0f, 1.0f)) * 180.0f / kPi;
            slopeDeg[static_cast<size_t>(z) * L.cellsX + x] = deg;
            // A scale of 256 for 90 degrees: 45 becomes 128, and 90 is held at 255 to fit the
            // byte.
            L.slopeMap[static_cast<size_t>(z) * L.cellsX + x] = static_cast<unsigned char>(std::min(255L, std::lround(deg * 256.0f / 90.0f)));
        }
    L.layerMaps.assign(L.layers.size(), std::vector<unsigned char>(cells, 0));
    for (size_t li = 0; li < L.layers.size(); ++li) {
        const tagLayerDef& d = L.layers[li];
        auto& map = L.layerMaps[li];
        for (int z = 0; z < L.cellsZ; ++z)
            for (int x = 0; x < L.cellsX; ++x) {
                const size_t idx = static_cast<size_t>(z) * L.cellsX + x;
                // The first layer is the ground beneath the others: full weight everywhere, its
                // own rules ignored.
                if (li == 0) { map[idx] = 255; continue; }
                // Rules are judged at the centre of the cell.
                const float wx = (x + 0.5f) * L.cellSize - L.HalfX(), wz = (z + 0.5f) * L.cellSize - L.HalfZ();
                float m = 1.0f;
                // Rules multiply, so a cell must satisfy all of them, and one result of 0 rules
                // the layer out. Slopes fade over 4 degrees, heights over 8 units.
                if (d.hasSlope) m *= Band(slopeDeg[idx], d.slopeLo, d.slopeHi, 4.0f);
                if (d.hasHeight) m *= Band(L.Height(wx, wz), d.heightLo, d.heightHi, 8.0f);
                // Noise is moved to 0..1 and compared with the threshold, with a narrow soft edge.
                // At threshold 0.5, a value of 0.4375 gives 0, 0.5 gives half and 0.5625 gives
                // full weight.
                if (d.hasNoise) m *= Smooth((ValueNoise(d.noiseSeed, wx / d.noiseScale, wz / d.noiseScale) * 0.5f + 0.5f - d.noiseThreshold) * 8.0f + 0.5f);
                if (d.hasShore) {
                    float best = 1e30f;
                    for (const auto& w : L.waters) best = std::min(best, WaterEdgeDistance(w, wx, wz));
                    // The nearest shoreline decides, on land and under water alike. A level
                    // without water has no shore, so the layer gets 0.
                    m *= L.waters.empty() ? 0.0f : Band(best, -d.shoreWidth, d.shoreWidth, L.cellSize);
                }
                map[idx] = static_cast<unsigned char>(std::lround(std::clamp(m, 0.0f, 1.0f) * 255.0f));
            }
    }
    return slopeDeg;
}

// Scattered objects: deterministic from their seeds.
bool PlaceScatters(CLevelData& L, const tagLevelRead& r, const std::vector<float>& slopeDeg, int* line,
                   std::string& error) {
    // Runs after the layer maps are built and before BuildBuckets, which must see the new objects.
    for (const auto& s : r.scatters) {
        int layer = -1;
        if (!s.layer.empty()) {
            for (size_t i = 0; i < L.layers.size(); ++i)
                if (!StrICmp(L.layers[i].name.c_str(), s.layer.c_str())) layer = static_cast<int>(i);
            if (layer < 0) {
                *line = s.line;
                return Refuse(error, "scatter layer \"" + s.layer + "\" not defined");
            }
        }
        for (int i = 0; i < s.count; ++i) {
            // Each object has a block of eight numbers of its own, of which six are used. Dropping
            // one therefore doesn't shift the others, and raising the count leaves the earlier
            // objects where they were.
            const unsigned int base = static_cast<unsigned int>(i) * 8u;
            // Stays one cell away from the edge: with HalfX 2000 and cells of 40, x falls within
            // 1960 of the centre.
            const float x = (HashUnit(s.seed, base) - 0.5f) * 2 * (L.HalfX() - L.cellSize);
            const float z = (HashUnit(s.seed, base + 1) - 0.5f) * 2 * (L.HalfZ() - L.cellSize);
            const int cx = std::clamp(static_cast<int>((x + L.HalfX()) / L.cellSize), 0, L.cellsX - 1);
            const int cz = std::clamp(static_cast<int>((z + L.HalfZ()) / L.cellSize), 0, L.cellsZ - 1);
            const size_t idx = static_cast<size_t>(cz) * L.cellsX + cx;
            // A refused spot is dropped, not tried again, so fewer objects than "count" may
            // appear.
            if (slopeDeg[idx] > s.maxSlope) continue;
            // The layer's weight acts as a chance: the higher it is in this cell, the more objects
            // stay.
            if (layer >= 0 && HashUnit(s.seed, base + 2) * 255.0f >= L.layerMaps[layer][idx]) continue;
            const float p[3] = {x, 0, z};
            // The extra cell width also keeps objects off the rim of a water area where the ground
            // is lower than its surface.
            if (L.FindWater(p, L.cellSize) >= 0) continue;
            tagObjectDef o;
            o.file = s.file;
            o.pos[0] = x; o.pos[2] = z;
            o.yaw = HashUnit(s.seed, base + 3) * 360.0f;
            o.scale = s.scaleLo + (s.scaleHi - s.scaleLo) * HashUnit(s.seed, base + 4);
            // A fixed number for each object, drawn from the same seed and so the same on every
            // load.
            o.keep = HashUnit(s.seed, base + 5);
            L.objects.push_back(o);
        }
    }
    return true;
}
}  // namespace


// Gets just the description and properties, without building terrain. Other statements are skipped
// unchecked, so success here doesn't mean that Read will accept the level. A repeated description
// replaces the earlier one, while Read refuses it.
bool CLevelData::ReadHeader(const unsigned char* data, size_t size, const char* name, CLog* log,
                            std::string& description, std::vector<std::pair<std::string, std::string>>& properties) {
    CTextReader reader;
    if (!reader.Parse(data, size, "LEVEL", 1)) {
        if (log) log->Error("Bad level \"%s\", line %d: %s.", name, reader.GetErrorLine(), reader.GetError().c_str());
        return false;
    }
    // Cleared only once the text has parsed. A failure further down leaves whatever was gathered
    // until then, so use the results only on true.
    description.clear();
    properties.clear();
    for (const auto& line : reader.GetLines()) {
        const std::string& key = line.tokens[0];
        if (!StrICmp(key.c_str(), "description")) {
            if (line.tokens.size() != 2) {
                if (log) log->Error("Bad level \"%s\", line %d: \"description\" needs one text.", name, line.number);
                return false;
            }
            description = line.tokens[1];
        } else if (!StrICmp(key.c_str(), "property")) {
            if (line.tokens.size() != 2 && line.tokens.size() != 3) {
                if (log) log->Error("Bad level \"%s\", line %d: \"property\" needs a name and optionally a value.", name, line.number);
                return false;
            }
            if (static_cast<int>(properties.size()) >= MAX_PROPERTIES) {
                if (log) log->Error("Bad level \"%s\", line %d: too many properties.", name, line.number);
                return false;
            }
            properties.emplace_back(line.tokens[1], line.tokens.size() == 3 ? line.tokens[2] : std::string());
        }
    }
    return true;
}

// Gives a complete level or null, with one error logged. Partly built data is released on the way
// out.
std::shared_ptr<CLevelData> CLevelData::Read(const unsigned char* data, size_t size, const char* name, CLog* log, float* progress) {
    CTextReader reader;
    auto fail = [&](int line, const std::string& why) -> std::shared_ptr<CLevelData> {
        if (log) {
            if (line > 0) log->Error("Bad level \"%s\", line %d: %s.", name, line, why.c_str());
            else log->Error("Bad level \"%s\": %s.", name, why.c_str());
        }
        return nullptr;
    };
    // Progress is optional; null turns it off.
    auto advance = [&](float p) { if (progress) *progress = p; };
    if (!reader.Parse(data, size, "LEVEL", 1)) return fail(reader.GetErrorLine(), reader.GetError());
    auto L = std::make_shared<CLevelData>();
    tagLevelRead r;
    r.L = L.get();
    // Files named without a folder are looked for beside the level, so the name must carry its
    // path.
    r.folder = FolderOf(name);
    for (const auto& line : reader.GetLines()) {
        const LevelLineReader read = FindLevelStatement(line.tokens[0].c_str());
        if (!read) return fail(line.number, "unknown statement \"" + line.tokens[0] + "\"");
        // The first refused line ends the reading.
        if (!read(r, line)) return fail(line.number, r.error);
    }
    // Only the terrain is required. Without a height statement the ground is flat at 0.
    if (!r.haveTerrain) return fail(0, "no \"terrain\"");
    advance(0.1f);
    std::string error;
    if (!BuildHeights(*L, r, error)) return fail(0, error);
    advance(0.4f);
    const std::vector<float> slopeDeg = BuildSlopesAndLayers(*L);
    advance(0.6f);
    int line = 0;
    // The line stays 0 unless a scatter statement is to blame, and fail leaves a 0 out of the
    // message.
    if (!PlaceScatters(*L, r, slopeDeg, &line, error)) return fail(line, error);
    // Objects are put on the ground, given and scattered ones alike, so this has to follow
    // PlaceScatters. Children add the ground to the offset they already carry: y 5 over ground at
    // 12 gives 17.
    for (auto& o : L->objects) o.pos[1] = L->Height(o.pos[0], o.pos[2]);
    for (auto& c : L->children) c.pos[1] += L->Height(c.pos[0], c.pos[2]);
    L->BuildBuckets();
    L->BuildCellNormals();
    // Set once everything has succeeded, so a refused level uses up no number.
    L->serial = ++g_levelSerial;
    // A level without a description shows its file name instead.
    if (L->description.empty()) L->description = name;
    advance(0.7f);
    return L;
}
