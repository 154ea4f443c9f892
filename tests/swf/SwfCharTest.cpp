// Display lists, depth slots, scale propagation and used marks of sprites read from our writer's
// files.
#include "SwfFixtures.h"

using namespace swftest;

// Matrices are 3×3 with the x translation in m[6]. For the quarter turn, x' = −y and y' = x, so x
// 0..2, y 0..1 maps to x −1..0, y 0..2. An empty box maps to the unbounded rectangle.
TEST(SwfTransformBounds, Corners)
{
    Mat3 quarter = Mat3::identity();
    quarter.m[0] = 0;
    quarter.m[1] = 1;
    quarter.m[3] = -1;
    quarter.m[4] = 0;
    Mat3 mirror = Mat3::identity();
    mirror.m[0] = -1;
    Mat3 moved = makeTranslation(Vec2(5, -2));
    struct Case {
        Rect box;
        Mat3 m;
        Rect expected;
    } cases[] = {
        {Rect(0, 0, 2, 1), quarter, Rect(-1, 0, 0, 2)},
        {Rect(1, 0, 3, 1), mirror, Rect(-3, 0, -1, 1)},
        {Rect(1, 0, 3, 1), moved, Rect(6, -2, 8, -1)},
        {Rect::empty(), Mat3::identity(), Rect::unbounded()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(transformBounds(c.box, c.m), c.expected);
}

class SwfCharTest : public SwfTest {};

// Sprite 2 declares 4 frames. Frame 0 places shape 1 at depth 5 with a colour multiply. Frame 1
// moves it to x 300 while it keeps its character and colour transform. Frame 2 removes it. Frame 3
// has no commands.
TEST_F(SwfCharTest, DisplayListsCarryModificationsAndRemoves)
{
    swfw::Tags t;
    t.defineShape(32, 1, rectShape(0, 0, 10, 10));
    swfw::Tags inner;
    swfw::Place first = placeAt(5, 1, 100, 0);
    first.hasCxForm = true;
    first.cxform.hasMult = true;
    first.cxform.mult[0] = 10;
    inner.placeObject2(first);
    inner.showFrame();
    swfw::Place modify;
    modify.depth = 5;
    modify.move = true;
    modify.hasMatrix = true;
    modify.matrix = swfw::Matrix::translate(300, 0);
    inner.placeObject2(modify);
    inner.removeObject2(9);  // nothing at depth 9: no change
    inner.showFrame();
    inner.removeObject2(5);
    inner.showFrame();
    inner.end();
    t.defineSprite(2, 4, inner);
    StrongPtr<Swf> swf = loadBytes(fileOf(t));
    SwfSprite* s = spriteAt(swf.get(), 2);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->displayList(1).size(), 1u);
    // Display lists are keyed by depth, so at(5) is the entry placed at depth 5.
    const SwfPlace* e = s->displayList(1).at(5);
    EXPECT_EQ(e->m_charId, 1);
    EXPECT_EQ(e->m_matrix.m[6], 300.0f);
    EXPECT_TRUE(e->m_hasColorTransform);
    EXPECT_EQ(e->m_colorTransform.m_mult[0], 10);
    EXPECT_EQ(s->displayList(0).at(5)->m_matrix.m[6], 100.0f);
    EXPECT_TRUE(s->displayList(2).empty());
    EXPECT_TRUE(s->displayList(3).empty());  // a frame without commands shows the one before
}

// Sprite 10 shows shape, shape, sprite 11 (2 slots), shape; sprite 11 shows a frameless sprite.
TEST_F(SwfCharTest, SlotCountsAndDepthOffsets)
{
    swfw::Tags t;
    t.defineShape(32, 1, rectShape(0, 0, 10, 10));
    t.defineSprite(13, 0, swfw::Tags());
    swfw::Tags mid;
    mid.placeObject2(placeChar(1, 13));
    mid.showFrame();
    mid.end();
    t.defineSprite(11, 1, mid);
    swfw::Tags top;
    top.placeObject2(placeChar(1, 1));
    top.placeObject2(placeChar(2, 1));
    top.placeObject2(placeChar(3, 11));
    top.placeObject2(placeChar(4, 1));
    top.showFrame();
    top.end();
    t.defineSprite(10, 1, top);
    StrongPtr<Swf> swf = loadBytes(fileOf(t));
    SwfSprite* s = spriteAt(swf.get(), 10);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(spriteAt(swf.get(), 11)->slotCount(), 2);
    EXPECT_EQ(s->slotCount(), 4);
    const SwfDisplayList& list = s->displayList(0);
    // Depths 1 and 2 both sit at z 0, depth 3 one 0.0001 step up, and depth 4 three steps up, past
    // the two slots of sprite 11 at depth 3.
    EXPECT_EQ(list.at(1)->m_z, 0.0f);
    EXPECT_EQ(list.at(2)->m_z, 0.0f);
    EXPECT_EQ(list.at(3)->m_z, 0.0001f);
    EXPECT_EQ(list.at(4)->m_z, 3 * 0.0001f);
    // A sprite with no frames takes no slots, both as computed and as stored in m_slotCount.
    EXPECT_EQ(spriteAt(swf.get(), 13)->slotCount(), 0);
    EXPECT_EQ(spriteAt(swf.get(), 13)->m_slotCount, 0);
}

TEST_F(SwfCharTest, ScalesPropagateAndMarksReachNestedSprites)
{
    swfw::Tags t;
    t.defineShape(32, 1, rectShape(0, 0, 10, 10));
    t.defineShape(32, 2, rectShape(0, 0, 10, 10));
    swfw::Tags child;
    swfw::Place scaled = placeChar(1, 1);
    scaled.hasMatrix = true;
    // Scales x by 0.5 and y by 3.
    scaled.matrix = swfw::Matrix::affine(0.5, 0, 0, 3.0, 0, 0);
    child.placeObject2(scaled);
    child.showFrame();
    child.end();
    t.defineSprite(3, 1, child);
    swfw::Tags parent;
    swfw::Place rotated = placeChar(1, 3);
    rotated.hasMatrix = true;
    rotated.matrix = swfw::Matrix::affine(0, 2.0, -2.0, 0, 0, 0);  // a quarter turn, doubled
    parent.placeObject2(rotated);
    parent.showFrame();
    parent.end();
    t.defineSprite(4, 1, parent);
    StrongPtr<Swf> swf = loadBytes(fileOf(t));
    SwfSprite* root = spriteAt(swf.get(), 4);
    ASSERT_NE(root, nullptr);
    // The root starts from 0.05 until propagateScale is run from a given value.
    EXPECT_EQ(root->m_maxScale, 0.05f);  // without a cache
    // Starting from 1, sprite 3 gets the parent's doubling, 2, and shape 1 gets 2 × 3 = 6 from its
    // larger axis. Shape 2 is never placed, so it keeps 0.0000001.
    root->m_maxScale = 1.0f;
    root->propagateScale();
    EXPECT_FLOAT_EQ(swf->charAt(3)->m_maxScale, 2.0f);
    EXPECT_FLOAT_EQ(swf->charAt(1)->m_maxScale, 6.0f);
    EXPECT_FLOAT_EQ(swf->charAt(2)->m_maxScale, 0.0000001f);
    // Only characters reachable through placements from a used root are marked, so shape 2 stays
    // unmarked.
    root->m_used = true;
    root->markUsed();
    EXPECT_TRUE(swf->charAt(3)->m_used);
    EXPECT_TRUE(swf->charAt(1)->m_used);
    EXPECT_FALSE(swf->charAt(2)->m_used);
}
