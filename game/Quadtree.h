#pragma once
#include <set>
#include <vector>

class CQuadtreeCell;

// What the quadtree indexes. The tree keeps pointers to objects it does not own; each object
// carries the bookkeeping the tree needs (its query stamp and the cells that hold it).
class CQuadtreeObject {
public:
    virtual ~CQuadtreeObject() = default;
    virtual const float* GetPosition() const = 0;   // x, y, z; only x and z count
    virtual float GetRadius() const = 0;
    virtual int IsPlaced() const { return 1; }      // 0: no place in the plane

    // The tree's stamps start at 0 and only grow, so a new object is never taken as seen.
    int queryStamp = -1;
    std::set<CQuadtreeCell*> nodeLinks;
};

// One node. A is the objects' z, B their x.
class CQuadtreeCell {
public:
    float minA = 0, minB = 0, maxA = 0, maxB = 0;
    int split = 0;
    CQuadtreeCell* parent = nullptr;
    // (low A, low B), (low A, high B), (high A, low B), (high A, high B).
    CQuadtreeCell* children[4] = {nullptr, nullptr, nullptr, nullptr};
    int count = 0;
    std::set<CQuadtreeObject*> objects;
    float halfSize = 0;
};

// A loose index of circles on the horizontal plane: an object sits in every leaf its circle
// reaches, leaves split past a limit and merge back when removals allow.
class CQuadtree {
public:
    CQuadtree(float halfSize, int leafLimit, float minSplitHalfSize, int nodeLinks);
    ~CQuadtree();
    CQuadtree(const CQuadtree&) = delete;
    CQuadtree& operator=(const CQuadtree&) = delete;

    void AddObject(CQuadtreeObject* object);
    int RemoveObject(CQuadtreeObject* object);   // 0 when links are off or it is in no cell
    // Appends every object whose cell the circle reaches, each once.
    void Query(const float point[3], float radius, std::vector<CQuadtreeObject*>& out, int clear);
    void Clear();

    // For inspection.
    const CQuadtreeCell& GetRoot() const { return root; }
    const CQuadtreeCell& GetBorderCell() const { return border; }
    const CQuadtreeCell& GetUnplacedCell() const { return unplaced; }
    int CountDistinct(const CQuadtreeCell& cell);   // distinct objects below the cell

private:
    void InitNode(CQuadtreeCell* cell, CQuadtreeCell* parent, float minA, float minB, float maxA, float maxB);
    void InsertObject(CQuadtreeObject* object);
    void InsertInNode(CQuadtreeCell* cell, CQuadtreeObject* object, const float* position, float radius);
    void JoinCell(CQuadtreeCell* cell, CQuadtreeObject* object);
    void CollectInNode(CQuadtreeCell* cell, const float* point, float radius, std::vector<CQuadtreeObject*>& out);
    void DetachObject(CQuadtreeObject* object);
    int CountObjects(CQuadtreeCell* cell);
    int TryMerge(CQuadtreeCell* cell);
    void CollapseNode(CQuadtreeCell* cell, std::set<CQuadtreeObject*>* target);
    void NextStamp();
    static int Overlaps(const CQuadtreeCell* cell, const float* point, float radius);
    static int ExtendsBeyond(const CQuadtreeCell* cell, const float* point, float radius);

    CQuadtreeCell root, border, unplaced;
    int leafLimit;
    float minSplitHalfSize;
    int nodeLinks;
    int stamp = 0;
    std::set<CQuadtreeCell*> workSet, pendingSet;
};
