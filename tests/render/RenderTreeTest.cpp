#include "render/RenderTree.h"

#include "core/GameObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <set>

namespace {

// An owner with one renderable of given bounds (or none).
struct Node {
    explicit Node(const Rect* bounds = nullptr) : owner(new GameObject)
    {
        r.m_owner = owner.get();
        if (bounds)
            r.setBounds(*bounds);
    }
    StrongPtr<GameObject> owner;
    Renderable r;
};

std::set<Renderable*> query(RenderTree& tree, const Rect& rect)
{
    std::vector<Renderable*> out;
    tree.query(rect, out);
    return std::set<Renderable*>(out.begin(), out.end());
}

TEST(RenderTree, CeilLog2)
{
    const int cases[][2] = {{-5, 1}, {0, 0}, {1, 0}, {2, 1}, {3, 2}, {512, 9}, {513, 10}, {65536, 16}, {65537, 17},
                            {INT32_MAX, 31}};
    for (const auto& c : cases)
        EXPECT_EQ(ceilLog2(c[0]), c[1]) << c[0];
}

TEST(RenderTree, RenderablesAreFiledByCentreOnTheLevelTheirSizeFits)
{
    const struct {
        Rect bounds;
        RenderTree::Cell cell;
    } cases[] = {
        {Rect(0, 0, 100, 100), {8, 0, 0}},
        {Rect(-10, -10, 10, 10), {8, 0, 0}},        // centre 0
        {Rect(-600, -600, -500, -500), {8, 254, 254}}, // -550 >> 9 = -2, wrapped
        {Rect(0, 0, 512, 10), {8, 0, 0}},
        {Rect(0, 0, 513, 10), {7, 0, 0}},            // ceilLog2(513) = 10
        {Rect(1000, 3000, 1100, 3100), {8, 2, 5}},
        {Rect(131072 + 1000, 0, 131072 + 1100, 10), {8, 2, 0}}, // a level spans 131072 and wraps
        {Rect(0, 0, 70000, 10), {0, 0, 0}},
        // Far away or broken numbers file somewhere without undefined conversions.
        {Rect(-1e30f, -1e30f, 1e30f, 1e30f), {0, 0, 0}},
        {Rect(1e30f, 1e30f, 1e30f, 1e30f), {8, 255, 255}},
        {Rect(NAN, NAN, NAN, NAN), {8, 0, 0}},
    };
    RenderTree tree(9, 17);
    for (const auto& c : cases) {
        RenderTree::Cell got = tree.cellFor(&c.bounds);
        EXPECT_EQ(got, c.cell) << c.bounds.x0 << " " << c.bounds.y0 << " -> level " << got.level << " (" << got.x
                               << ", " << got.y << ")";
    }
    EXPECT_EQ(tree.cellFor(nullptr), (RenderTree::Cell{0, 0, 0}));
}

TEST(RenderTree, QueriesVisitTheCellsNearTheRectangle)
{
    RenderTree tree(9, 17);
    Rect b00(10, 10, 20, 20), bFar(-20, -20, -10, -10), b11(600, 600, 610, 610), bBig(0, 0, 1000, 1000),
        bFarAway(60000, 60000, 60010, 60010);
    Node at00(&b00), atMinus(&bFar), at11(&b11), big(&bBig), unbounded, farAway(&bFarAway);
    for (Node* n : {&at00, &atMinus, &at11, &big, &unbounded, &farAway})
        tree.add(&n->r);

    // The point query reaches half a cell around: on level 8 the four cells from (255, 255) to
    // (0, 0); the unbounded node is in the single cell of level 0.
    EXPECT_EQ(query(tree, Rect(0, 0, 0, 0)), (std::set<Renderable*>{&at00.r, &atMinus.r, &big.r, &unbounded.r}));
    // Coarse: everything filed in a visited cell is returned, bounds are not compared.
    EXPECT_EQ(query(tree, Rect(700, 700, 700, 700)),
              (std::set<Renderable*>{&at00.r, &at11.r, &big.r, &unbounded.r}));
    // A rectangle wider than a level's span visits every cell instead of a wrapped few.
    EXPECT_EQ(query(tree, Rect(-1e6f, -1e6f, 1e6f, 1e6f)).size(), 6u);
    std::vector<Renderable*> all;
    tree.collectAll(all);
    EXPECT_EQ(all.size(), 6u);
}

TEST(RenderTree, RefilingMovesANodeToItsNewCell)
{
    RenderTree tree(9, 17);
    Rect here(10, 10, 20, 20);
    Node n(&here);
    tree.add(&n.r);
    EXPECT_FALSE(n.r.m_pending);
    n.r.setBounds(Rect(5000, 5000, 5010, 5010));
    n.r.m_pending = true;
    EXPECT_EQ(query(tree, Rect(5005, 5005, 5005, 5005)).count(&n.r), 0u); // filed under its old bounds
    tree.refile(&n.r);
    EXPECT_EQ(query(tree, Rect(5005, 5005, 5005, 5005)).count(&n.r), 1u);
    EXPECT_EQ(query(tree, Rect(15, 15, 15, 15)).count(&n.r), 0u);
}

TEST(RenderTree, DeadNodesLeaveAndTheTreeLetsTheirOwnersGo)
{
    auto tree = std::make_unique<RenderTree>(9, 17);
    Rect b(10, 10, 20, 20);
    auto dying = std::make_unique<Node>(&b);
    Node living(&b);
    tree->add(&dying->r);
    tree->add(&living.r);
    EXPECT_EQ(dying->owner->refCount(), 2); // the test's and the tree's

    dying->owner->kill();
    EXPECT_EQ(query(*tree, Rect(15, 15, 15, 15)), (std::set<Renderable*>{&living.r}));
    EXPECT_FALSE(dying->r.isLinked());
    EXPECT_EQ(dying->owner->refCount(), 1);

    // The tree's last owners go with it.
    EXPECT_EQ(living.owner->refCount(), 2);
    tree.reset();
    EXPECT_EQ(living.owner->refCount(), 1);
    EXPECT_FALSE(living.r.isLinked());
}

TEST(RenderTree, ARenderableDestroyedWhileFiledLeavesItsCell)
{
    RenderTree tree(9, 17);
    Rect b(10, 10, 20, 20);
    Node first(&b);
    tree.add(&first.r);
    {
        StrongPtr<GameObject> owner(new GameObject);
        Renderable r;
        r.m_owner = owner.get();
        r.setBounds(b);
        tree.add(&r);
    }
    EXPECT_EQ(query(tree, Rect(15, 15, 15, 15)), (std::set<Renderable*>{&first.r}));
}

// A query returns a cell's renderables in filing order (which gives equal layers their draw
// order); leaving, dying and moving must not reorder the others, and a renderable filed again goes
// last.
TEST(RenderTree, QueriesKeepFilingOrderThroughRemovalDeathAndMoves)
{
    enum Op { Add, Remove, Kill, MoveAway, MoveBack, Unlink, Query };
    struct Step {
        Op op;
        int node;
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
        std::vector<int> order;
    } cases[] = {
        {"filed", {{Add, 0}, {Add, 1}, {Add, 2}}, {0, 1, 2}},
        {"removed from the middle", {{Add, 0}, {Add, 1}, {Add, 2}, {Remove, 1}, {Add, 3}}, {0, 2, 3}},
        {"removed last, then filed", {{Add, 0}, {Add, 1}, {Add, 2}, {Remove, 2}, {Add, 3}}, {0, 1, 3}},
        {"killed", {{Add, 0}, {Add, 1}, {Add, 2}, {Kill, 0}, {Add, 3}}, {1, 2, 3}},
        {"killed, walked, then removed after the walk closed the hole",
         {{Add, 0}, {Add, 1}, {Add, 2}, {Add, 3}, {Kill, 1}, {Query, 0}, {Remove, 2}},
         {0, 3}},
        {"moved away and back goes last", {{Add, 0}, {Add, 1}, {Add, 2}, {MoveAway, 0}, {MoveBack, 0}}, {1, 2, 0}},
        {"moved away", {{Add, 0}, {Add, 1}, {Add, 2}, {MoveAway, 1}}, {0, 2}},
        {"refiled in its own cell goes last", {{Add, 0}, {Add, 1}, {Add, 2}, {MoveBack, 1}}, {0, 2, 1}},
        // Mostly holes: filing closes them first; the slots learnt there must still be right.
        {"filed into a cell of holes",
         {{Add, 0}, {Add, 1}, {Add, 2}, {Add, 3}, {Remove, 0}, {Remove, 1}, {Remove, 2}, {Add, 4}, {Remove, 3}, {Add, 0}},
         {4, 0}},
        {"taken out of its cell, then filed again", {{Add, 0}, {Add, 1}, {Add, 2}, {Unlink, 0}, {MoveBack, 0}}, {1, 2, 0}},
    };
    const Rect home(10, 10, 20, 20), away(5000, 5000, 5010, 5010);
    for (const auto& c : cases) {
        RenderTree tree(9, 17);
        std::vector<std::unique_ptr<Node>> nodes;
        for (int i = 0; i < 5; ++i)
            nodes.push_back(std::make_unique<Node>(&home));
        auto moveTo = [&](Node& n, const Rect& b) {
            n.r.setBounds(b);
            n.r.m_pending = true;
            tree.refile(&n.r);
        };
        std::vector<Renderable*> seen;
        for (const Step& step : c.steps) {
            Node& n = *nodes[size_t(step.node)];
            switch (step.op) {
            case Add: tree.add(&n.r); break;
            case Remove: tree.remove(&n.r); break;
            case Kill: n.owner->kill(); break;
            case MoveAway: moveTo(n, away); break;
            case MoveBack: moveTo(n, home); break;
            case Unlink: n.r.unlink(); break;
            case Query:
                seen.clear();
                tree.query(Rect(15, 15, 15, 15), seen);
                break;
            }
        }
        std::vector<Renderable*> expected;
        for (int i : c.order)
            expected.push_back(&nodes[size_t(i)]->r);
        // Twice: the first walk closes the holes it meets, the second reads the closed cell.
        for (int pass = 0; pass < 2; ++pass) {
            seen.clear();
            tree.query(Rect(15, 15, 15, 15), seen);
            EXPECT_EQ(seen, expected) << c.name << ", pass " << pass;
        }
    }
}

TEST(RenderTree, ARenderableWithoutOwnerIsNeverFiled)
{
    RenderTree tree(9, 17);
    Renderable orphan;
    tree.insert(&orphan);
    EXPECT_FALSE(orphan.isLinked());
    std::vector<Renderable*> all;
    tree.collectAll(all);
    EXPECT_TRUE(all.empty());
}

} // namespace
