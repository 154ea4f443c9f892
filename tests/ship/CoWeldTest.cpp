/*
 * Tests for welds, which tie a ship's pieces together with joint objects made from a joint
 * template. They check that adding a piece rebuilds every joint, and that a weld left with one
 * piece destroys itself. Only when a builder object exists does that also remove the weld from the
 * ship template and request a save. Further checks cover killed pieces being dropped on rebuild, a
 * missing joint template being reported once, finding the part whose shape covers a rivet point,
 * and pieces joined only through the anchor keeping their distance.
 */
#include "ShipLevel.h"

#include "core/CoPlacement.h"
#include "core/GoTempl.h"
#include "physical/CoWeldJoint.h"
#include "ship/CoPiece.h"
#include "support/ErrorCapture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace shipTest;

namespace {
// Three blocks 40 apart along x, welded in different ways by each test.
const std::string kThree = part("a", "block", 0, 0) + part("b", "block", 40, 0) + part("c", "block", 80, 0);
// The presence of this builder object decides whether a weld's removal reaches the ship template.
const std::string kBuilder = "<go name=\"builder\"><shipBuilder/></go>";
} // namespace

TEST(CoWeld, AddingAPieceRemakesEveryJoint)
{
    ShipLevel level;
    level.loadShip(kThree + weldOf("w", "weld", 20, 0, {"a", "b"}));
    CoWeld* w = level.weld("w");
    ASSERT_EQ(w->m_joints.size(), 1u);
    // Holding the old joint keeps it readable after the rebuild destroys it.
    StrongPtr<GameObject> old = w->m_joints[0];

    w->addPiece(level.part("c"));
    EXPECT_TRUE(old->isDestroyed());
    // Three pieces give two joints, each from the anchor to one other piece.
    ASSERT_EQ(w->m_joints.size(), 2u);
    for (const StrongPtr<GameObject>& joint : w->m_joints)
        EXPECT_FALSE(joint->isDestroyed());
    EXPECT_EQ(level.piece("c")->getWelds(), std::vector<StrongPtr<GameObject>>{level.part("w")});
}

TEST(CoWeld, AWeldLeftWithOnePieceGoesAndLeavesTheShipTemplateOnlyInTheBuilder)
{
    // Without a builder, the template keeps the weld and no save is requested; with one, both
    // happen.
    for (bool inBuilder : {false, true}) {
        ShipLevel level;
        level.load("<gos>" + std::string(inBuilder ? kBuilder : "") +
                   "<go name=\"ship\"><placement/><ship/>" + kThree + weldOf("w", "weld", 20, 0, {"a", "b"}) +
                   "</go></gos>");
        // Holding the weld object lets the test read `isDestroyed` after removal kills it.
        StrongPtr<GameObject> weldGo(level.part("w"));
        GoTempl* shipTempl = level.ship()->templ();
        ASSERT_TRUE(shipTempl->findChild("w"));

        level.weld("w")->removePiece(level.part("a"));
        EXPECT_TRUE(weldGo->isDestroyed()) << inBuilder;
        EXPECT_TRUE(level.piece("a")->getWelds().empty());
        EXPECT_TRUE(level.piece("b")->getWelds().empty());
        EXPECT_EQ(shipTempl->findChild("w") == nullptr, inBuilder);
        EXPECT_EQ(level.coShip()->m_saveRequested, inBuilder);
    }
}

TEST(CoWeld, AWeldWhosePiecesAreAllKilledKeepsNothingAtItsNextRebuild)
{
    ShipLevel level;
    level.loadShip(kThree + weldOf("w", "weld", 20, 0, {"a", "b", "c"}));
    for (const char* name : {"a", "b", "c"})
        level.part(name)->kill();
    CoWeld* w = level.weld("w");
    // Rebuilding drops killed pieces, so with all three gone there is nothing left to join.
    w->rebuildJoints();
    EXPECT_TRUE(w->m_pieces.empty());
    EXPECT_TRUE(w->m_joints.empty());
}

TEST(CoWeld, AWeldWithoutAJointTemplateIsReportedOnceAndJoinsNothing)
{
    ShipLevel level;
    level.putTemplates("templs/ts/bare.xml", R"(<gos><go name="bareWeld">
      <placement/><builderSaveable/><renderLayer/><transformAttach/><weld/></go></gos>)");
    ErrorCapture errors;
    level.loadShip(kThree + weldOf("w", "bareWeld", 20, 0, {"a", "b"}));
    CoWeld* w = level.weld("w");
    w->addPiece(level.part("c"));
    EXPECT_TRUE(w->m_joints.empty());
    EXPECT_EQ(w->m_pieces.size(), 3u);
    // Loading and then adding c both lack a joint template, yet only one error is reported; the
    // pieces are still recorded.
    EXPECT_EQ(errors.count(), 1u);
    EXPECT_TRUE(errors.contains("jointTempl"));
}

TEST(CoWeld, RivetTargetIsThePartWhoseShapeCoversThePoint)
{
    ShipLevel level;
    // host: a rivetable block with a body holding a rivetable plate without a body to the right;
    // frame: no shape of its own, a rivetable block below it.
    std::string plate = "<go name=\"plate\"><placement><childOffset><translate>40, 0</translate></childOffset>"
                        "</placement><shapeSource><shape><circle><radius>10</radius></circle></shape></shapeSource>"
                        "<builderRivetable/></go>";
    // host sits at (100, 100) with a plate circle of radius 10 at offset 40. frame has no shape,
    // and its child block sits at (300, 100).
    level.load("<gos>" + placedAt("host", "block", 100, 100, plate) + "<go name=\"frame\"><placement/>" +
               part("inner", "block", 300, 100) + "</go></gos>");
    GameObject* host = level.go("host");
    GameObject* plateGo = host->findChild("plate");
    GameObject* frame = level.go("frame");
    struct Row {
        const char* name;
        GameObject* object;
        Vec2 point;
        GameObject* expected;
    };
    // (105, 95) falls in host's own shape. (142, 100) lies in the bodiless plate, so its bodied
    // parent host is the answer. (310, 110) is covered by frame's child inner. (200, 300) hits
    // nothing and gives null.
    const Row rows[] = {
        {"rivetable self", host, Vec2(105, 95), host},
        {"parent with body", plateGo, Vec2(142, 100), host},
        {"child", frame, Vec2(310, 110), frame->findChild("inner")},
        {"none", host, Vec2(200, 300), nullptr},
    };
    for (const Row& r : rows)
        EXPECT_EQ(CoWeld::findRivetTarget(r.object, r.point), r.expected) << r.name;
}

TEST(CoWeld, PiecesJoinedOnlyThroughTheAnchorDoNotPushEachOtherApart)
{
    // a and b overlap where the weld holds them; c is drawn highest, so each is joined to c alone.
    for (const char* templ : {"weld", "peg"}) {
        ShipLevel level;
        level.loadShip(part("a", "block", 0, 0) + part("b", "block", 20, 0) + part("c", "block", 10, 30) +
                       weldOf("w", templ, 10, 15, {"c", "a", "b"}));
        // Three pieces give two joints, so a and b are not joined to each other directly.
        ASSERT_EQ(level.weld("w")->m_joints.size(), 2u) << templ;
        const Vec2 start = goPosition(level.part("b")) - goPosition(level.part("a"));
        level.run(180);
        const Vec2 a = goPosition(level.part("a"));
        const Vec2 b = goPosition(level.part("b"));
        ASSERT_TRUE(std::isfinite(a.m[0]) && std::isfinite(a.m[1]) && std::isfinite(b.m[0]) && std::isfinite(b.m[1]))
            << templ;
        const Vec2 d = b - a;
        // After 180 frames, a and b must still be their starting 20 apart within 1, with no
        // overlap push between them.
        EXPECT_NEAR(std::hypot(d.m[0], d.m[1]), std::hypot(start.m[0], start.m[1]), 1.0f) << templ;
        const CoPiece* pa = CoPiece::owning(level.part("a"));
        const CoPiece* pb = CoPiece::owning(level.part("b"));
        ASSERT_TRUE(pa && pb) << templ;
        // `shareWeld` still holds for a and b, since both sit on the one weld.
        EXPECT_TRUE(CoWeld::shareWeld(pa, pb)) << templ;
    }
}
