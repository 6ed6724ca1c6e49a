/*
 * Keeps scene instances in a flat grid over x and z and hands out short candidate lists for ray
 * and sphere queries. Each entry sits either in the cells its reach covers or, when it doesn't fit
 * the grid, in a list that every query of that kind adds. Queries mark entries with a running
 * stamp so that one spanning several cells is given once, then sort by handle and merge in the
 * second list. Entries own the cell range they were binned with, and cells hold pointers to
 * entries, so an entry has to leave its cells before its range changes or it is erased.
 */
#include "engine/scene/InstanceGrid.h"
#include <algorithm>
#include <cmath>

namespace {
using tagItem = std::pair<int, COrvelModelInstance*>;
// Chooses between the two cell formulas in SetEntry. For values inside the grid both give the same
// cell. Shared by all grids.
bool g_cellShortcuts = true;

// Finite values only; those far outside the grid land just beyond its edge.
int CellOf(double at) {
    // Clamped before the cast because turning a double too large for an int into one is undefined.
    // With kHalf 8192, a value of 1e9 becomes 16384 and lands in cell 192, past the last cell 127.
    const double within = std::clamp(at, -2.0 * CInstanceGrid::kHalf, 2.0 * CInstanceGrid::kHalf);
    return static_cast<int>(std::floor((within + CInstanceGrid::kHalf) / CInstanceGrid::kCell));
}
// CellOf of a value already inside the grid: nothing to clamp, and at its lowest the sum is
// +0, so cutting the fraction off is the floor.
int CellWithin(double at) { return static_cast<int>((at + CInstanceGrid::kHalf) / CInstanceGrid::kCell); }
int ClampCell(int c) { return std::clamp(c, 0, CInstanceGrid::kCells - 1); }

bool ByHandle(const tagItem& a, const tagItem& b) { return a.first < b.first; }
}  // namespace

void CInstanceGrid::SetShortcuts(bool on) { g_cellShortcuts = on; }

// Keeps the list sorted by handle, which MergeAlways relies on. Turning on an entry already listed
// refreshes its instance pointer; turning off one that isn't listed does nothing.
void CInstanceGrid::SetAlways(std::vector<tagItem>& list, const tagEntry& e, bool on) {
    auto it = std::lower_bound(list.begin(), list.end(), tagItem(e.handle, nullptr), ByHandle);
    const bool there = it != list.end() && it->first == e.handle;
    if (on && !there) list.insert(it, tagItem(e.handle, e.inst));
    else if (on) it->second = e.inst;
    else if (there) list.erase(it);
}

// Gives the list of a cell, creating it on first use. The reference holds only until the next
// call, since adding a list can move the others.
std::vector<CInstanceGrid::tagEntry*>& CInstanceGrid::tagCells::Make(size_t cell) {
    if (index.empty()) index.assign(static_cast<size_t>(kCells) * kCells, 0u);
    unsigned& at = index[cell];
    if (!at) {
        lists.emplace_back();
        at = static_cast<unsigned>(lists.size());
    }
    return lists[at - 1];
}

// Finds the entry by its stored flags and cell range, so it must run before either is overwritten.
// Afterwards the range is empty.
void CInstanceGrid::Unbin(tagEntry& e) {
    for (unsigned near : {RAY_NEAR, SPHERE_NEAR}) {
        if (!(e.flags & near)) continue;
        tagCells& cells = CellsFor(near);
        if (cells.Empty()) continue;
        for (int z = e.z0; z <= e.z1; ++z)
            for (int x = e.x0; x <= e.x1; ++x) {
                const unsigned at = cells.index[static_cast<size_t>(z) * kCells + x];
                if (!at) continue;
                std::vector<tagEntry*>& cell = cells.lists[at - 1];
                auto it = std::find(cell.begin(), cell.end(), &e);
                if (it != cell.end()) {
                    *it = cell.back();
                    // The last pointer has filled the gap. That changes the order within the cell,
                    // which is harmless because candidates are sorted later.
                    cell.pop_back();
                }
            }
    }
    e.x0 = e.z0 = 0;
    e.x1 = e.z1 = -1;
}

void CInstanceGrid::Bin(tagEntry& e) {
    for (unsigned near : {RAY_NEAR, SPHERE_NEAR}) {
        if (!(e.flags & near)) continue;
        tagCells& cells = CellsFor(near);
        for (int z = e.z0; z <= e.z1; ++z)
            for (int x = e.x0; x <= e.x1; ++x) cells.Make(static_cast<size_t>(z) * kCells + x).push_back(&e);
    }
}

// Files an entry under its new place, touching only the lists that change. New handles are created
// unless heldOnly is set.
bool CInstanceGrid::SetEntry(int handle, COrvelModelInstance* inst, unsigned flags, const float pos[3], float reach, bool heldOnly) {
    auto held = heldOnly ? entries.find(handle) : entries.end();
    if (heldOnly && held == entries.end()) return false;
    tagEntry& e = heldOnly ? held->second : entries[handle];
    // What the lists of those every query looks at hold of it: unchanged when it was entered
    // before as the same instance with the same flags.
    const bool same = e.handle == handle && e.inst == inst;
    // Read before the flags are replaced. These are the flags as stored, with any change from NEAR
    // to ALWAYS already made, and are compared below with flags treated the same way.
    const unsigned before = e.flags;
    e.inst = inst;
    e.handle = handle;
    // The cells the instance's reach covers, with a unit to spare; a spot or reach that is not
    // finite, or that leaves the grid, makes it one that every query looks at.
    int x0 = 0, z0 = 0, x1 = -1, z1 = -1;
    if (flags & (RAY_NEAR | SPHERE_NEAR)) {
        // At x 100 with reach 20 the range is 79..121, which is cell 64 at both ends.
        const double r = static_cast<double>(reach) + 1.0;
        bool fits = std::isfinite(pos[0]) && std::isfinite(pos[1]) && std::isfinite(pos[2]) && std::isfinite(reach) && reach >= 0;
        if (fits) {
            const double lx = pos[0] - r, hx = pos[0] + r, lz = pos[2] - r, hz = pos[2] + r;
            // The upper edge is excluded because x = 8192 would give cell 128, one too many.
            // Height picks no cell but is limited too, since the margin in RayCandidates assumes
            // no centre lies farther than kHalf on any axis.
            fits = lx >= -kHalf && hx < kHalf && lz >= -kHalf && hz < kHalf && std::fabs(pos[1]) <= kHalf;
            if (fits) {
                if (g_cellShortcuts) x0 = CellWithin(lx), x1 = CellWithin(hx), z0 = CellWithin(lz), z1 = CellWithin(hz);
                else x0 = CellOf(lx), x1 = CellOf(hx), z0 = CellOf(lz), z1 = CellOf(hz);
                fits = x1 - x0 < kMaxSpan && z1 - z0 < kMaxSpan;
            }
        }
        if (!fits) {
            x0 = z0 = 0;
            x1 = z1 = -1;
            // Falling back to ALWAYS keeps the instance findable: it costs time in every query but
            // is not missed.
            if (flags & RAY_NEAR) flags = (flags & ~RAY_NEAR) | RAY_ALWAYS;
            if (flags & SPHERE_NEAR) flags = (flags & ~SPHERE_NEAR) | SPHERE_ALWAYS;
        }
    }
    const unsigned near = RAY_NEAR | SPHERE_NEAR;
    // An instance that moves within the same cells skips this block. Unbin has to see the old
    // flags and range, Bin the new ones.
    if (x0 != e.x0 || x1 != e.x1 || z0 != e.z0 || z1 != e.z1 || (flags & near) != (e.flags & near)) {
        Unbin(e);
        e.flags = flags;
        e.x0 = x0, e.x1 = x1, e.z0 = z0, e.z1 = z1;
        Bin(e);
    }
    e.flags = flags;
    // The ALWAYS lists hold their own copy of the instance pointer, so a changed instance must
    // pass this point. Cells point at the entry and see the change by themselves.
    if (same && before == flags) return true;
    SetAlways(rayAlways, e, (flags & RAY_ALWAYS) != 0);
    SetAlways(sphereAlways, e, (flags & SPHERE_ALWAYS) != 0);
    return true;
}

// Cells hold the entry's address, so it leaves them before it is erased. Its handle may stay in
// the moved list; TakeMoved copes with that.
void CInstanceGrid::RemoveEntry(int handle) {
    auto it = entries.find(handle);
    if (it == entries.end()) return;
    tagEntry& e = it->second;
    Unbin(e);
    SetAlways(rayAlways, e, false);
    SetAlways(sphereAlways, e, false);
    entries.erase(it);
}

// The flag keeps a handle from being listed twice between two calls of TakeMoved. Unknown handles
// are ignored.
void CInstanceGrid::MarkMoved(int handle) {
    auto it = entries.find(handle);
    if (it == entries.end() || it->second.moved) return;
    it->second.moved = true;
    moved.push_back(handle);
}

// Empties the list and clears the flags so that later moves are noted again. Handles removed in
// the meantime are still returned, and the caller has to expect them.
std::vector<int> CInstanceGrid::TakeMoved() {
    std::vector<int> out;
    out.swap(moved);
    for (int h : out) {
        auto it = entries.find(h);
        if (it != entries.end()) it->second.moved = false;
    }
    return out;
}

// Gathers a run of cells in one row. The caller must have advanced the stamp for this query,
// otherwise entries seen by the previous one would be left out.
void CInstanceGrid::VisitCells(const tagCells& cells, int cx0, int cx1, int cz, std::vector<tagItem>& out) {
    for (int cx = cx0; cx <= cx1; ++cx) {
        const std::vector<tagEntry*>* cell = cells.Find(static_cast<size_t>(cz) * kCells + cx);
        if (!cell) continue;
        for (tagEntry* e : *cell) {
            if (e->stamp == stamp) continue;
            e->stamp = stamp;
            out.emplace_back(e->handle, e->inst);
        }
    }
}

void CInstanceGrid::MergeAlways(const std::vector<tagItem>& always, size_t from, std::vector<tagItem>& out) {
    // out[0, from) is what the cells gave; both halves in handle order make one.
    std::sort(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(from), ByHandle);
    out.insert(out.end(), always.begin(), always.end());
    std::inplace_merge(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(from), out.end(), ByHandle);
}

void CInstanceGrid::RayCandidates(const float o[3], const float d[3], float maxT, std::vector<tagItem>& out) {
    out.clear();
    // New entries start with stamp 0, so 0 can't mark a query. When the counter wraps, old stamps
    // are cleared so that none equals a coming one by chance.
    if (++stamp == 0) {
        for (auto& kv : entries) kv.second.stamp = 0;
        stamp = 1;
    }
    if (!rayCells.Empty()) {
        // The float sphere tests that follow may pass a sphere a little beyond its reach or
        // the ray's ends, by at most about 5e-4 of the distance between origin and centre:
        // the ray is widened and lengthened by more than that.
        const double ox = o[0], oy = o[1], oz = o[2], dx = d[0], dz = d[2];
        // From the origin this is 2 + 0.001 * 24576, about 26.6 units, and it grows with the
        // distance of the ray's start.
        const double m = 2.0 + 1e-3 * (std::fabs(ox) + std::fabs(oy) + std::fabs(oz) + 3.0 * kHalf);
        double ta = -m, tb = static_cast<double>(maxT) + m;
        // Clipped to the grid (widened too).
        auto clip = [&](double at, double along) {
            const double lo = -kHalf - m, hi = kHalf + m;
            // A ray running along the other axis never crosses these edges, so dividing would be
            // useless: it is either between them or misses.
            if (std::fabs(along) < 1e-12) return at >= lo && at <= hi;
            double t0 = (lo - at) / along, t1 = (hi - at) / along;
            if (t0 > t1) std::swap(t0, t1);
            ta = std::max(ta, t0);
            tb = std::min(tb, t1);
            return ta <= tb;
        };
        if (clip(ox, dx) && clip(oz, dz)) {
            const double za = oz + dz * ta, zb = oz + dz * tb;
            const int cz0 = ClampCell(CellOf(std::min(za, zb) - m)), cz1 = ClampCell(CellOf(std::max(za, zb) + m));
            for (int cz = cz0; cz <= cz1; ++cz) {
                // The stretch of the ray over this row of cells, widened by the margin.
                double sa = ta, sb = tb;
                if (std::fabs(dz) >= 1e-12) {
                    // Row 64 covers z 0..128; with a margin of 26.6 the ray is followed from -26.6
                    // to 154.6. Neighbouring rows overlap, and the stamp drops the repeats.
                    const double lo = -kHalf + cz * static_cast<double>(kCell) - m, hi = lo + kCell + 2.0 * m;
                    double t0 = (lo - oz) / dz, t1 = (hi - oz) / dz;
                    if (t0 > t1) std::swap(t0, t1);
                    sa = std::max(sa, t0);
                    sb = std::min(sb, t1);
                    if (sa > sb) continue;
                }
                const double xa = ox + dx * sa, xb = ox + dx * sb;
                const int cx0 = ClampCell(CellOf(std::min(xa, xb) - m)), cx1 = ClampCell(CellOf(std::max(xa, xb) + m));
                VisitCells(rayCells, cx0, cx1, cz, out);
            }
        }
    }
    MergeAlways(rayAlways, out.size(), out);
}

// Entries were binned with their own reach, so only the query's radius is added here. Without
// binned entries the answer is just the ALWAYS list, however large the sphere.
bool CInstanceGrid::SphereCandidates(const float centre[3], float radius, std::vector<tagItem>& out) {
    out.clear();
    if (++stamp == 0) {
        for (auto& kv : entries) kv.second.stamp = 0;
        stamp = 1;
    }
    if (!sphereCells.Empty()) {
        const double cx = centre[0], cz = centre[2];
        const double m = 1.0 + 1e-4 * (std::fabs(cx) + std::fabs(cz) + radius);
        const double r = static_cast<double>(radius) + m;
        // A sphere off the grid or not finite meets no cells but still gets the ALWAYS list.
        if (std::isfinite(cx) && std::isfinite(cz) && std::isfinite(r) && cx + r >= -kHalf && cx - r < kHalf &&
            cz + r >= -kHalf && cz - r < kHalf) {
            const int x0 = ClampCell(CellOf(cx - r)), x1 = ClampCell(CellOf(cx + r));
            const int z0 = ClampCell(CellOf(cz - r)), z1 = ClampCell(CellOf(cz + r));
            // The limit is 16384 / 16 = 1024 cells: 32 by 32 is still walked, 33 by 32 is refused.
            // This comes before any visit, so the list is empty on refusal.
            if ((x1 - x0 + 1) * (z1 - z0 + 1) > kCells * kCells / 16) return false;
            for (int z = z0; z <= z1; ++z) VisitCells(sphereCells, x0, x1, z, out);
        }
    }
    MergeAlways(sphereAlways, out.size(), out);
    return true;
}
