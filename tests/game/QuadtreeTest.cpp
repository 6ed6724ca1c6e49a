// The loose quadtree of the client's marks: against a brute-force list, and the shapes it
// must take (splits, border objects, merges).
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <vector>
#include "game/Quadtree.h"

namespace {
// A circle on the ground plane that a test can put anywhere; its height stays 0. With isPlaced 0
// the tree keeps it in the unplaced cell and returns it from a query anywhere, whatever its
// position says.
struct Disc : CQuadtreeObject {
    float p[3] = {0, 0, 0};
    float r = 1.0f;
    int placed = 1;
    Disc(float x, float z, float radius, int isPlaced = 1) : r(radius), placed(isPlaced) {
        p[0] = x;
        p[2] = z;
    }
    const float* GetPosition() const override { return p; }
    float GetRadius() const override { return r; }
    int IsPlaced() const override { return placed; }
};

// The root reaches 20480 from the centre on both axes, a leaf holds 12 objects before it splits,
// and a leaf 160 wide splits no more. The last argument turns on the links from objects to cells;
// with 0, RemoveObject answers 0 even for an object just added, as a case below shows.
CQuadtree MakeClientTree() { return CQuadtree(20480.0f, 12, 160.0f, 1); }

std::vector<CQuadtreeObject*> QueryAt(CQuadtree& tree, float x, float z, float r) {
    std::vector<CQuadtreeObject*> out;
    const float p[3] = {x, 0.0f, z};
    tree.Query(p, r, out, 1);
    return out;
}

int Occurrences(const std::vector<CQuadtreeObject*>& v, const CQuadtreeObject* o) {
    return static_cast<int>(std::count(v.begin(), v.end(), o));
}

// Every leaf's count is the size of its set and every object links exactly the cells that
// hold it.
void CheckConsistent(const CQuadtreeCell& cell, std::multiset<const CQuadtreeObject*>& held) {
    if (cell.split) {
        EXPECT_TRUE(cell.objects.empty());
        for (const CQuadtreeCell* c : cell.children) {
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(c->parent, &cell);
            CheckConsistent(*c, held);
        }
        return;
    }
    EXPECT_EQ(cell.count, static_cast<int>(cell.objects.size()));
    for (const CQuadtreeObject* o : cell.objects) {
        EXPECT_EQ(o->nodeLinks.count(const_cast<CQuadtreeCell*>(&cell)), 1u);
        // held is a multiset on purpose: an object lying in three leaves goes in three times, so
        // its size can be compared with the sum of the objects' links.
        held.insert(o);
    }
}

int Depth(const CQuadtreeCell& cell) {
    if (!cell.split) return 0;
    int d = 0;
    for (const CQuadtreeCell* c : cell.children) d = std::max(d, Depth(*c));
    return d + 1;
}
}  // namespace

// Plays a long mix of adds, removals and queries against a plain list of the live objects. The
// seed is fixed, so a failing step comes back on the next run, and the four rounds draw on one
// generator, so they play different sequences.
TEST(Quadtree, MatchesBruteForceOverRandomAddsRemovesAndQueries) {
    std::mt19937 gen(12345);
    for (int round = 0; round < 4; ++round) {
        // Declared before the tree so that it is destroyed after it: the tree holds bare pointers
        // to these objects and must go first.
        std::vector<std::unique_ptr<Disc>> live;
        CQuadtree tree = MakeClientTree();
        // Clusters make deep splits; the spread reaches past the border.
        std::uniform_real_distribution<float> wide(-21000.0f, 21000.0f), near(-300.0f, 300.0f), rad(0.5f, 40.0f);
        std::uniform_int_distribution<int> op(0, 9);
        for (int step = 0; step < 3000; ++step) {
            const int o = op(gen);
            // Five draws in ten add, three remove and two query. An empty list forces an add,
            // which also keeps live.size() - 1 below from wrapping round.
            if (o < 5 || live.empty()) {
                const bool cluster = (step % 3) != 0;
                auto d = std::make_unique<Disc>(cluster ? near(gen) : wide(gen), cluster ? near(gen) : wide(gen), rad(gen));
                tree.AddObject(d.get());
                live.push_back(std::move(d));
                // A new object is found by the very next query.
                const auto found = QueryAt(tree, live.back()->p[0], live.back()->p[2], 1.0f);
                ASSERT_EQ(Occurrences(found, live.back().get()), 1);
            } else if (o < 8) {
                const size_t i = std::uniform_int_distribution<size_t>(0, live.size() - 1)(gen);
                ASSERT_EQ(tree.RemoveObject(live[i].get()), 1);
                EXPECT_TRUE(live[i]->nodeLinks.empty());
                live.erase(live.begin() + static_cast<long>(i));
            } else {
                const float qx = (step & 1) ? near(gen) : wide(gen), qz = (step & 1) ? near(gen) : wide(gen);
                const float qr = std::uniform_real_distribution<float>(0.0f, 600.0f)(gen);
                const auto found = QueryAt(tree, qx, qz, qr);
                std::set<CQuadtreeObject*> distinct(found.begin(), found.end());
                ASSERT_EQ(distinct.size(), found.size()) << "an object returned twice";
                std::set<CQuadtreeObject*> alive;
                for (auto& d : live) alive.insert(d.get());
                for (CQuadtreeObject* f : found) ASSERT_TRUE(alive.count(f)) << "a removed object returned";
                for (auto& d : live) {
                    const float dx = d->p[0] - qx, dz = d->p[2] - qz;
                    // Checked one way only: an object that touches the circle must be found, but
                    // the tree may also return others from the cells it visits. With r 10 and qr
                    // 5, an object 15 away must be there, while one 16 away may or may not be.
                    if (std::sqrt(dx * dx + dz * dz) <= d->r + qr) {
                        ASSERT_EQ(distinct.count(d.get()), 1u) << "missed at step " << step;
                    }
                }
            }
            if (step % 250 == 0) {
                std::multiset<const CQuadtreeObject*> held;
                CheckConsistent(tree.GetRoot(), held);
                size_t inside = 0;
                for (auto& d : live) {
                    const bool inBorder = tree.GetBorderCell().objects.count(d.get()) != 0;
                    // The border cell lies outside the root, so its link is taken off before
                    // comparing. An object in two leaves and the border cell has three links and
                    // adds two, just what the walk from the root finds.
                    inside += inBorder ? d->nodeLinks.size() - 1 : d->nodeLinks.size();
                    EXPECT_GE(d->nodeLinks.size(), 1u);
                }
                EXPECT_EQ(held.size(), inside);
                // An object counts as inside if its square reaches the root's. At x 20500 a radius
                // of 30 gives 20470 and counts; a radius of 10 gives 20490 and does not, so that
                // object is in the border cell alone.
                EXPECT_EQ(tree.CountDistinct(tree.GetRoot()),
                          static_cast<int>(std::count_if(live.begin(), live.end(), [](auto& d) {
                              return std::fabs(d->p[0]) - d->r <= 20480.0f && std::fabs(d->p[2]) - d->r <= 20480.0f;
                          })));
            }
        }
        // Removing everything merges the tree back into its root.
        for (auto& d : live) ASSERT_EQ(tree.RemoveObject(d.get()), 1);
        EXPECT_EQ(tree.GetRoot().split, 0);
        EXPECT_EQ(tree.GetRoot().count, 0);
        EXPECT_EQ(tree.GetBorderCell().count, 0);
    }
}

TEST(Quadtree, SplitsAndBorderCases) {
    {   // The 13th object splits the root; one across the split line comes back once.
        // The objects outlive the tree, as the client's marks do.
        std::vector<std::unique_ptr<Disc>> discs;
        Disc across(0.0f, 0.0f, 5.0f);
        CQuadtree tree = MakeClientTree();
        for (int i = 0; i < 12; ++i) discs.push_back(std::make_unique<Disc>(1000.0f + i * 10.0f, 1000.0f, 1.0f));
        for (auto& d : discs) tree.AddObject(d.get());
        EXPECT_EQ(tree.GetRoot().split, 0);
        tree.AddObject(&across);
        EXPECT_EQ(tree.GetRoot().split, 1);
        // across is centred where the four children meet, so it links one leaf in each. The
        // quadrant holding the other twelve may split further, but across then touches just the
        // leaf at its corner.
        EXPECT_EQ(across.nodeLinks.size(), 4u);
        const auto found = QueryAt(tree, 0.0f, 0.0f, 10.0f);
        EXPECT_EQ(Occurrences(found, &across), 1);
        EXPECT_EQ(tree.CountDistinct(tree.GetRoot()), 13);
    }
    {   // A 160-wide leaf never splits, however many objects it holds.
        std::vector<std::unique_ptr<Disc>> discs;
        CQuadtree tree = MakeClientTree();
        for (int i = 0; i < 200; ++i) {
            discs.push_back(std::make_unique<Disc>(40.0f + (i % 10) * 0.5f, 40.0f + (i / 10) * 0.5f, 0.1f));
            tree.AddObject(discs.back().get());
        }
        const CQuadtreeCell* cell = &tree.GetRoot();
        // Follows the point (42, 42) down to its leaf; the ranges are half open, so a point on a
        // shared edge belongs to one child.
        while (cell->split) {
            const CQuadtreeCell* next = nullptr;
            for (const CQuadtreeCell* c : cell->children)
                if (c->minA <= 42.0f && 42.0f < c->maxA && c->minB <= 42.0f && 42.0f < c->maxB) next = c;
            ASSERT_NE(next, nullptr);
            cell = next;
        }
        EXPECT_FLOAT_EQ(cell->halfSize, 80.0f);
        EXPECT_EQ(cell->count, 200);
        EXPECT_EQ(Depth(tree.GetRoot()), 8);   // 20480 halved eight times is 80
        // All 200 come back though few lie within 1 of the point: they share the one leaf.
        EXPECT_EQ(QueryAt(tree, 42.0f, 45.0f, 1.0f).size(), 200u);
    }
    {   // An object over the edge is in the leaves and the border cell, and found once.
        Disc edge(20470.0f, 0.0f, 20.0f), outside(30000.0f, 0.0f, 1.0f);
        CQuadtree tree = MakeClientTree();
        tree.AddObject(&edge);
        EXPECT_EQ(tree.GetBorderCell().objects.count(&edge), 1u);
        EXPECT_EQ(tree.GetRoot().objects.count(&edge), 1u);
        // The query circle spans 20475 to 20485 and so meets both the root and the border cell,
        // which both hold edge.
        EXPECT_EQ(Occurrences(QueryAt(tree, 20480.0f, 0.0f, 5.0f), &edge), 1);
        tree.AddObject(&outside);
        EXPECT_EQ(outside.nodeLinks.size(), 1u);
        EXPECT_EQ(Occurrences(QueryAt(tree, 30000.0f, 0.0f, 1.0f), &outside), 1);
        EXPECT_EQ(Occurrences(QueryAt(tree, 0.0f, 0.0f, 1.0f), &outside), 0);
    }
    {   // Unplaced objects come back from every query; removing a stranger answers 0.
        Disc lost(5.0f, 5.0f, 1.0f, 0), stranger(1.0f, 1.0f, 1.0f);
        CQuadtree tree = MakeClientTree();
        tree.AddObject(&lost);
        EXPECT_EQ(Occurrences(QueryAt(tree, -9000.0f, 9000.0f, 1.0f), &lost), 1);
        EXPECT_EQ(tree.RemoveObject(&stranger), 0);
        EXPECT_EQ(tree.GetUnplacedCell().count, 1);
        EXPECT_EQ(tree.RemoveObject(&lost), 1);
        EXPECT_TRUE(QueryAt(tree, 0.0f, 0.0f, 100.0f).empty());
        CQuadtree noLinks(20480.0f, 12, 160.0f, 0);
        noLinks.AddObject(&stranger);
        EXPECT_EQ(noLinks.RemoveObject(&stranger), 0);
    }
    {   // Clear flag 0 appends.
        Disc a(0.0f, 0.0f, 1.0f);
        CQuadtree tree = MakeClientTree();
        tree.AddObject(&a);
        // The null entry marks what was there before: flag 0 keeps it and makes 2, flag 1 drops it
        // and leaves 1.
        std::vector<CQuadtreeObject*> out = {nullptr};
        const float p[3] = {0, 0, 0};
        tree.Query(p, 1.0f, out, 0);
        EXPECT_EQ(out.size(), 2u);
        tree.Query(p, 1.0f, out, 1);
        EXPECT_EQ(out.size(), 1u);
    }
}

TEST(Quadtree, MergesClimbWhileCountsAllow) {
    // 40 objects packed near one corner force splits several levels down.
    std::vector<std::unique_ptr<Disc>> discs;
    CQuadtree tree = MakeClientTree();
    for (int i = 0; i < 40; ++i) {
        discs.push_back(std::make_unique<Disc>(-20000.0f + (i % 8) * 30.0f, -20000.0f + (i / 8) * 30.0f, 2.0f));
        tree.AddObject(discs.back().get());
    }
    const int deep = Depth(tree.GetRoot());
    ASSERT_GE(deep, 4);
    // Down to 13 nothing at the root merges; at 12 the whole tree folds back into the root.
    while (discs.size() > 13) {
        ASSERT_EQ(tree.RemoveObject(discs.back().get()), 1);
        discs.pop_back();
    }
    EXPECT_EQ(tree.GetRoot().split, 1);
    // This single removal, from 13 to 12, must fold all the levels asserted above, not just the
    // leaf's own parent.
    ASSERT_EQ(tree.RemoveObject(discs.back().get()), 1);
    discs.pop_back();
    EXPECT_EQ(tree.GetRoot().split, 0);
    EXPECT_EQ(tree.GetRoot().count, 12);
    for (auto& d : discs) {
        // Folding must also drop the links to the child cells, which would otherwise be left
        // pointing at cells that are gone.
        EXPECT_EQ(d->nodeLinks.size(), 1u);
        EXPECT_EQ(d->nodeLinks.count(const_cast<CQuadtreeCell*>(&tree.GetRoot())), 1u);
    }
    EXPECT_EQ(QueryAt(tree, -19900.0f, -19950.0f, 200.0f).size(), 12u);
}
