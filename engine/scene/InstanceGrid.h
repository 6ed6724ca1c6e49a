#pragma once
#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

class COrvelModelInstance;

// A scene's top-level instances binned by where they stand (x and z), so that a ray or a
// sphere query looks only at those near it. It knows positions and reaches only: the scene
// system says what each instance is (SetEntry) and tests every candidate itself. Candidates
// come in placement order (ascending handle), as the plain walk of the scene meets them.
class CInstanceGrid {
public:
    static constexpr float kCell = 128.0f;    // units a cell
    static constexpr int kCells = 128;        // cells along x and along z
    static constexpr float kHalf = kCell * kCells * 0.5f;
    static constexpr int kMaxSpan = 24;       // wider than this many cells: never binned

    // What a ray or a sphere query must do with an instance.
    enum : unsigned {
        RAY_NEAR = 1,        // rays look at it where it stands
        RAY_ALWAYS = 2,      // rays look at it wherever they go
        SPHERE_NEAR = 4,     // sphere queries look at it where it stands
        SPHERE_ALWAYS = 8,   // sphere queries look at it wherever they are
    };

    // Enters or changes one instance. The NEAR flags need a finite spot and reach; one that
    // does not fit in the grid is turned into the ALWAYS flag here. heldOnly: changes only one
    // already entered, false (nothing entered) for any other.
    bool SetEntry(int handle, COrvelModelInstance* inst, unsigned flags, const float pos[3], float reach, bool heldOnly = false);
    void RemoveEntry(int handle);
    // Off: an entry's cells are worked out the plain way (for tests that compare the two).
    static void SetShortcuts(bool on);
    size_t Count() const { return entries.size(); }
    bool Has(int handle) const { return entries.count(handle) != 0; }

    // Placement changes noted by the instances, answered before the next query.
    void MarkMoved(int handle);
    bool HasMoved() const { return !moved.empty(); }
    std::vector<int> TakeMoved();

    // The instances a ray from o along the unit direction d over [0, maxT] may meet, with a
    // margin beyond any rounding of the tests that follow.
    void RayCandidates(const float o[3], const float d[3], float maxT, std::vector<std::pair<int, COrvelModelInstance*>>& out);
    // The instances a sphere query round centre may find: those standing within radius plus
    // their own reach in x and z. False, and nothing given, when the sphere covers so much of the
    // grid that a walk of every instance is cheaper.
    bool SphereCandidates(const float centre[3], float radius, std::vector<std::pair<int, COrvelModelInstance*>>& out);

private:
    struct tagEntry {
        COrvelModelInstance* inst = nullptr;
        int handle = -1;
        unsigned flags = 0;
        unsigned stamp = 0;
        int x0 = 0, z0 = 0, x1 = -1, z1 = -1;   // cells held; none when x1 < x0
        bool moved = false;
    };
    // kCells x kCells cells, each made when something is first binned in it: a flat index
    // of the cells made (0 for none, else 1 + its place in lists), itself made with the
    // first cell.
    struct tagCells {
        std::vector<unsigned> index;
        std::vector<std::vector<tagEntry*>> lists;
        bool Empty() const { return index.empty(); }
        std::vector<tagEntry*>& Make(size_t cell);
        const std::vector<tagEntry*>* Find(size_t cell) const {
            const unsigned at = index[cell];
            return at ? &lists[at - 1] : nullptr;
        }
    };
    void Unbin(tagEntry& e);
    void Bin(tagEntry& e);
    tagCells& CellsFor(unsigned nearFlag) { return nearFlag == RAY_NEAR ? rayCells : sphereCells; }
    void SetAlways(std::vector<std::pair<int, COrvelModelInstance*>>& list, const tagEntry& e, bool on);
    void VisitCells(const tagCells& cells, int cx0, int cx1, int cz, std::vector<std::pair<int, COrvelModelInstance*>>& out);
    static void MergeAlways(const std::vector<std::pair<int, COrvelModelInstance*>>& always, size_t from,
                            std::vector<std::pair<int, COrvelModelInstance*>>& out);

    std::unordered_map<int, tagEntry> entries;   // by handle; addresses stay put
    // Rays and sphere queries apart, so that effects, which no ray can meet, never slow a
    // ray down.
    tagCells rayCells, sphereCells;
    std::vector<std::pair<int, COrvelModelInstance*>> rayAlways, sphereAlways;   // by handle
    std::vector<int> moved;
    unsigned stamp = 0;
};
