/*
 * Indexes circles on the horizontal plane in a tree of square cells, so that a query visits just
 * the leaves it reaches. Insertion walks down from the root and splits full leaves; removal starts
 * at the cells an object is linked to and merges upwards where the rest fits into one leaf.
 * Objects that reach outside the root or have no place go into two extra cells. Queries and counts
 * share one stamp to take an object found in several leaves once, so each ends by moving the stamp
 * on.
 */
#include "game/Quadtree.h"
#include <climits>

namespace {
// Positions are x, y, z; the tree's A axis is z and its B axis x.
inline float PosA(const float* p) { return p[2]; }
inline float PosB(const float* p) { return p[0]; }
}  // namespace

CQuadtree::CQuadtree(float halfSize, int leafLimit, float minSplitHalfSize, int nodeLinks)
    : leafLimit(leafLimit), minSplitHalfSize(minSplitHalfSize), nodeLinks(nodeLinks) {
    InitNode(&root, nullptr, -halfSize, -halfSize, halfSize, halfSize);
    InitNode(&border, nullptr, 0, 0, 0, 0);
    InitNode(&unplaced, nullptr, 0, 0, 0, 0);
}

CQuadtree::~CQuadtree() { Clear(); }

void CQuadtree::InitNode(CQuadtreeCell* cell, CQuadtreeCell* parent, float minA, float minB, float maxA, float maxB) {
    cell->minA = minA;
    cell->minB = minB;
    cell->maxA = maxA;
    cell->maxB = maxB;
    cell->parent = parent;
    cell->split = 0;
    for (CQuadtreeCell*& child : cell->children) child = nullptr;
    cell->count = 0;
    cell->objects.clear();
    cell->halfSize = (maxB - minB) * 0.5f;
}

// Tests the square around the circle, so a circle near a corner may count although it misses the
// cell. Touching counts too: where cells meet at 0, an object at x 0 lands on both sides.
int CQuadtree::Overlaps(const CQuadtreeCell* cell, const float* p, float r) {
    return PosA(p) + r >= cell->minA && PosB(p) + r >= cell->minB && PosA(p) - r <= cell->maxA &&
           PosB(p) - r <= cell->maxB;
}

int CQuadtree::ExtendsBeyond(const CQuadtreeCell* cell, const float* p, float r) {
    return PosA(p) - r < cell->minA || PosB(p) - r < cell->minB || PosA(p) + r > cell->maxA ||
           PosB(p) + r > cell->maxB;
}

void CQuadtree::NextStamp() { stamp = stamp == INT_MAX ? 0 : stamp + 1; }

void CQuadtree::AddObject(CQuadtreeObject* object) {
    if (object) InsertObject(object);
}

// Adding an object twice leaves count alone, which keeps it equal to the size of the set.
void CQuadtree::JoinCell(CQuadtreeCell* cell, CQuadtreeObject* object) {
    if (!cell->objects.insert(object).second) return;
    ++cell->count;
    if (nodeLinks) object->nodeLinks.insert(cell);
}

void CQuadtree::InsertObject(CQuadtreeObject* object) {
    if (!object->IsPlaced()) {
        JoinCell(&unplaced, object);
        return;
    }
    const float* p = object->GetPosition();
    const float r = object->GetRadius();
    InsertInNode(&root, object, p, r);
    // No leaf covers the part outside the root, so the object is listed here as well as in the
    // leaves it reaches.
    if (ExtendsBeyond(&root, p, r)) JoinCell(&border, object);
}

void CQuadtree::InsertInNode(CQuadtreeCell* cell, CQuadtreeObject* object, const float* p, float r) {
    if (!Overlaps(cell, p, r)) return;
    if (cell->split) {
        for (CQuadtreeCell* child : cell->children) InsertInNode(child, object, p, r);
        return;
    }
    // A leaf too small to split grows past the limit instead. With a root half size of 100 and a
    // minimum of 30, cells of 100 and 50 split and cells of 25 do not.
    if (cell->count >= leafLimit && cell->halfSize >= minSplitHalfSize) {
        // Taken from the B side but used for both axes, which works because the root and its
        // quarters are square.
        const float h = cell->halfSize;
        const float rects[4][4] = {
            {cell->minA, cell->minB, cell->minA + h, cell->minB + h},
            {cell->minA, cell->maxB - h, cell->minA + h, cell->maxB},
            {cell->maxA - h, cell->minB, cell->maxA, cell->minB + h},
            {cell->maxA - h, cell->maxB - h, cell->maxA, cell->maxB},
        };
        for (int i = 0; i < 4; ++i) {
            cell->children[i] = new CQuadtreeCell;
            InitNode(cell->children[i], cell, rects[i][0], rects[i][1], rects[i][2], rects[i][3]);
        }
        // Must be set before the objects are put back, or InsertInNode would take the cell for a
        // leaf again.
        cell->split = 1;
        std::set<CQuadtreeObject*> moving;
        moving.swap(cell->objects);
        cell->count = 0;
        for (CQuadtreeObject* o : moving) {
            o->nodeLinks.erase(cell);
            InsertInNode(cell, o, o->GetPosition(), o->GetRadius());
        }
        InsertInNode(cell, object, p, r);
        return;
    }
    JoinCell(cell, object);
}

void CQuadtree::CollectInNode(CQuadtreeCell* cell, const float* p, float r, std::vector<CQuadtreeObject*>& out) {
    if (!Overlaps(cell, p, r)) return;
    if (cell->split) {
        for (CQuadtreeCell* child : cell->children) CollectInNode(child, p, r, out);
        return;
    }
    for (CQuadtreeObject* o : cell->objects) {
        if (o->queryStamp == stamp) continue;
        o->queryStamp = stamp;
        out.push_back(o);
    }
}

void CQuadtree::Query(const float point[3], float radius, std::vector<CQuadtreeObject*>& out, int clear) {
    if (clear) out.clear();
    CollectInNode(&root, point, radius, out);
    // A query that leaves the root's square takes the whole border list, without a distance test.
    if (ExtendsBeyond(&root, point, radius)) {
        for (CQuadtreeObject* o : border.objects) {
            if (o->queryStamp == stamp) continue;
            o->queryStamp = stamp;
            out.push_back(o);
        }
    }
    for (CQuadtreeObject* o : unplaced.objects) out.push_back(o);
    NextStamp();
}

int CQuadtree::RemoveObject(CQuadtreeObject* object) {
    if (!object || !nodeLinks || object->nodeLinks.empty()) return 0;
    DetachObject(object);
    return 1;
}

// Takes the object out of its cells first, then merges in passes: the parents of those cells come
// first, and a merge that succeeds queues the next parent up.
void CQuadtree::DetachObject(CQuadtreeObject* object) {
    for (CQuadtreeCell* cell : object->nodeLinks) {
        if (cell->objects.erase(object)) --cell->count;
        if (cell->parent) pendingSet.insert(cell->parent);
    }
    object->nodeLinks.clear();
    while (!pendingSet.empty()) {
        workSet.swap(pendingSet);
        pendingSet.clear();
        // A merge deletes the cells below it and takes them out of the work set, so the pass
        // walks a copy and skips what is gone.
        const std::vector<CQuadtreeCell*> order(workSet.begin(), workSet.end());
        for (CQuadtreeCell* cell : order) {
            if (!workSet.count(cell) || !cell->split) continue;
            if (TryMerge(cell) && cell->parent && !workSet.count(cell->parent)) pendingSet.insert(cell->parent);
        }
        workSet.clear();
    }
}

int CQuadtree::CountObjects(CQuadtreeCell* cell) {
    if (cell->split) {
        int n = 0;
        for (CQuadtreeCell* child : cell->children) n += CountObjects(child);
        return n;
    }
    int n = 0;
    for (CQuadtreeObject* o : cell->objects) {
        if (o->queryStamp == stamp) continue;
        o->queryStamp = stamp;
        ++n;
    }
    return n;
}

int CQuadtree::CountDistinct(const CQuadtreeCell& cell) {
    const int n = CountObjects(const_cast<CQuadtreeCell*>(&cell));
    NextStamp();
    return n;
}

// Merges when the distinct objects below fit into one leaf. With a limit of 4, two leaves of 3
// that share 2 objects hold 4 and merge, although their counts add up to 6.
int CQuadtree::TryMerge(CQuadtreeCell* cell) {
    const int n = CountObjects(cell);
    NextStamp();
    if (n > leafLimit) return 0;
    for (CQuadtreeCell*& child : cell->children) {
        if (!child) continue;
        CollapseNode(child, &cell->objects);
        workSet.erase(child);
        pendingSet.erase(child);
        delete child;
        child = nullptr;
    }
    cell->split = 0;
    cell->count = n;
    if (nodeLinks)
        for (CQuadtreeObject* o : cell->objects) o->nodeLinks.insert(cell);
    return 1;
}

// Empties a cell and deletes its children, but not the cell itself, which stays with the caller.
// The target set collects the objects; Clear passes none, so they are just unlinked.
void CQuadtree::CollapseNode(CQuadtreeCell* cell, std::set<CQuadtreeObject*>* target) {
    if (!cell->split) {
        for (CQuadtreeObject* o : cell->objects) {
            o->nodeLinks.erase(cell);
            if (target) target->insert(o);
        }
        cell->count = 0;
        cell->objects.clear();
        return;
    }
    if (target) {
        workSet.erase(cell);
        pendingSet.erase(cell);
    }
    for (CQuadtreeCell*& child : cell->children) {
        if (!child) continue;
        CollapseNode(child, target);
        workSet.erase(child);
        pendingSet.erase(child);
        delete child;
        child = nullptr;
    }
    cell->split = 0;
}

void CQuadtree::Clear() {
    CollapseNode(&root, nullptr);
    CollapseNode(&border, nullptr);
    CollapseNode(&unplaced, nullptr);
    workSet.clear();
    pendingSet.clear();
}
