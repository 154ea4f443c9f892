#include "ShipLevel.h"

#include "core/CoPlacement.h"
#include "core/GoTempl.h"
#include "core/WoThinker.h"
#include "physical/CoBody.h"
#include "physical/CoShapeSource.h"
#include "physical/CoWeldJoint.h"
#include "physical/CoRevoluteJoint.h"
#include "render/CoRenderLayer.h"
#include "ship/CoPiece.h"
#include "ship/CoWeld.h"
#include "support/ErrorCapture.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <functional>

using namespace shipTest;

namespace {
// Runs f on a thread of its own with a stack of that many bytes.
void runOnStack(size_t bytes, const std::function<void()>& f)
{
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, bytes);
    pthread_t thread;
    auto call = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, call, const_cast<std::function<void()>*>(&f)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

// A victory piece "root" with a bodied child, three blocks, a weld of three and a peg of two.
std::string sampleShip()
{
    std::string turret = "<go name=\"turret\"><placement/><shapeSource><shape><circle><radius>4</radius></circle>"
                         "</shape></shapeSource><body/></go>";
    return part("root", "block", 0, 0, "<victoryPiece/>" + turret) + part("b1", "block", 40, 0, layer(3)) +
           part("b2", "block", 80, 0) + part("b3", "block", 80, 40) +
           weldOf("w1", "weld", 30, 0, {"root", "b1", "b2"}) + weldOf("peg", "peg", 80, 15, {"b2", "b3"});
}

Mat3 translation(float x, float y)
{
    Mat3 m = Mat3::identity();
    m.m[6] = x;
    m.m[7] = y;
    return m;
}
} // namespace

TEST(CoShip, AShipFromTemplatesRecordsItsPiecesAndJoinsThemThroughItsWelds)
{
    ShipLevel level;
    level.loadShip(sampleShip());
    CoShip* ship = level.coShip();

    // One record per piece in start order; a record's bodies are its descendants' then its own.
    ASSERT_EQ(ship->m_pieceRecords.size(), 4u);
    const char* order[] = {"root", "b1", "b2", "b3"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(ship->m_pieceRecords[i]->m_pieceGo.get(), level.part(order[i])) << i;
        EXPECT_EQ(ship->m_pieceRecords[i]->m_piece, level.piece(order[i])) << i;
    }
    const ShipPieceData& root = *ship->m_pieceRecords[0];
    ASSERT_EQ(root.m_bodies.size(), 2u);
    EXPECT_EQ(root.m_bodies[0].m_go.get(), level.part("root")->findChild("turret"));
    EXPECT_EQ(root.m_bodies[1].m_go.get(), level.part("root"));
    EXPECT_EQ(ship->m_victoryPiece.get(), level.part("root"));

    // The weld of three ties both joints to b1, the highest layer, at the bodies under its point.
    CoWeld* w1 = level.weld("w1");
    EXPECT_EQ(w1->m_anchor.get(), level.part("b1"));
    ASSERT_EQ(w1->m_joints.size(), 2u);
    GameObject* expectedOther[] = {level.part("root"), level.part("b2")};
    for (size_t i = 0; i < 2; ++i) {
        auto* joint = w1->m_joints[i]->getComponentOrWarn<CoWeldJoint>("weldJoint");
        ASSERT_TRUE(joint);
        EXPECT_EQ(joint->body0(), level.part("b1"));
        EXPECT_EQ(joint->body1(), expectedOther[i]);
        EXPECT_EQ(w1->m_joints[i]->m_parent, level.part("w1"));
    }
    // It draws on b1 at 0.5 and follows it at its offset from b1.
    auto* weldLayer = level.part("w1")->getComponentOrWarn<CoRenderLayer>("renderLayer");
    EXPECT_EQ(weldLayer->m_layer, 0.5f);
    EXPECT_EQ(weldLayer->m_layerParent.get(), level.part("b1"));
    level.part("b1")->getPlacement()->setTransform(translation(700, 100));
    Vec2 at = goPosition(level.part("w1"));
    EXPECT_NEAR(at.m[0], 690, 1e-3);
    EXPECT_NEAR(at.m[1], 100, 1e-3);

    // The peg makes one revolute joint between b2 (first of equal layers) and b3.
    CoWeld* peg = level.weld("peg");
    ASSERT_EQ(peg->m_joints.size(), 1u);
    auto* pin = peg->m_joints[0]->getComponentOrWarn<CoRevoluteJoint>("revoluteJoint");
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->body0(), level.part("b2"));
    EXPECT_EQ(pin->body1(), level.part("b3"));

    // A piece lists its welds in the order they registered.
    std::vector<StrongPtr<GameObject>> expected{level.part("w1"), level.part("peg")};
    EXPECT_EQ(level.piece("b2")->getWelds(), expected);
}

TEST(CoShip, ConnectivityWalkFollowsLiveWeldsOnly)
{
    ShipLevel level;
    level.loadShip(part("v", "block", 0, 0) + part("a", "block", 40, 0) + part("b", "block", 80, 0) +
                   weldOf("wva", "weld", 20, 0, {"v", "a"}) + weldOf("wab", "weld", 60, 0, {"a", "b"}));
    CoShip* ship = level.coShip();

    // Loose pieces are still walked over.
    level.piece("a")->m_attached = false;
    CoShip::PieceSet reached;
    ship->collectConnected(reached, level.part("v"));
    EXPECT_EQ(reached, (CoShip::PieceSet{level.part("v"), level.part("a"), level.part("b")}));

    level.part("wva")->kill();
    reached.clear();
    ship->collectConnected(reached, level.part("v"));
    EXPECT_EQ(reached, CoShip::PieceSet{level.part("v")});
    EXPECT_TRUE(level.piece("v")->m_welds.empty());
}

TEST(CoShip, WeldWalksOfALongChainNeedNoDeepStack)
{
    // A chain of pieces welded one to the next, made without a level; both walks over it run on
    // a 256 KB stack, far less than a call per piece would take.
    const size_t n = 20000;
    std::vector<StrongPtr<GameObject>> pieces, welds;
    for (size_t i = 0; i < n; ++i) {
        pieces.emplace_back(new GameObject);
        pieces.back()->addComponent("piece", StrongPtr<Component>(new CoPiece));
    }
    for (size_t i = 0; i + 1 < n; ++i) {
        welds.emplace_back(new GameObject);
        auto* weld = static_cast<CoWeld*>(welds.back()->addComponent("weld", StrongPtr<Component>(new CoWeld)));
        weld->m_pieces = {pieces[i], pieces[i + 1]};
        for (size_t j : {i, i + 1})
            pieces[j]->getComponentOrWarn<CoPiece>()->addWeld(welds.back().get());
    }
    StrongPtr<CoShip> ship(new CoShip);
    CoShip::PieceSet reached;
    std::vector<StrongPtr<GameObject>> group;
    runOnStack(256 * 1024, [&] {
        ship->collectConnected(reached, pieces[n / 2].get());
        pieces.front()->getComponentOrWarn<CoPiece>()->collectWeldedGroup(group);
    });
    EXPECT_EQ(reached.size(), n);
    ASSERT_EQ(group.size(), n);
    for (size_t i = 0; i < n; ++i)
        ASSERT_EQ(group[i], pieces[i]) << i;
    // The welds and pieces hold each other.
    for (const StrongPtr<GameObject>& w : welds)
        w->getComponentOrWarn<CoWeld>()->m_pieces.clear();
}

TEST(CoShip, ConnectivityCheckCutsLooseWhatNoLongerReachesAGunByWelds)
{
    struct Case {
        const char* name;
        bool gunOnA;
        bool killWab;
        bool keepGunless;
        std::vector<bool> attached; // v, a, b
    };
    const Case cases[] = {
        {"all joined with a gun", true, false, false, {true, true, true}},
        {"b cut off", true, true, false, {true, true, false}},
        {"no gun", false, false, false, {false, false, false}},
        {"no gun, kept whole", false, false, true, {true, true, true}},
        {"no gun, kept whole, b cut off", false, true, true, {true, true, false}},
    };
    for (const Case& c : cases) {
        ShipLevel level;
        level.loadShip(part("v", "block", 0, 0, "<victoryPiece/>") + part("a", "block", 40, 0, c.gunOnA ? "<gun/>" : "") +
                       part("b", "block", 80, 0) + weldOf("wva", "weld", 20, 0, {"v", "a"}) +
                       weldOf("wab", "weld", 60, 0, {"a", "b"}));
        if (c.killWab)
            level.part("wab")->kill();
        level.env->m_time = 3.5f;
        if (c.keepGunless) {
            level.coShip()->checkConnectivity(true);
        } else {
            level.coShip()->m_connectivityDirty = true;
            level.coShip()->think(1.0f / 60);
            EXPECT_FALSE(level.coShip()->m_connectivityDirty);
        }
        const char* names[] = {"v", "a", "b"};
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(level.piece(names[i])->m_attached, c.attached[i]) << c.name << " " << names[i];
            if (!c.attached[i]) {
                EXPECT_EQ(level.piece(names[i])->m_detachTime, 3.5f) << c.name;
            }
        }
    }
}

TEST(CoShip, UniqueNamesCountOnAndTheTemplateKeepsTheCounter)
{
    ShipLevel level;
    level.loadShip(part("a", "block", 0, 0), 500, 300, "<nextId>5</nextId>");
    CoShip* ship = level.coShip();
    EXPECT_EQ(ship->makeUniqueName("weld"), "weld5");
    EXPECT_EQ(ship->m_nextId, 6);
    auto* templ = dynamic_cast<CoTemplProps*>(level.ship()->templ()->getOrCreateCoTempl("ship"));
    ASSERT_TRUE(templ);
    EXPECT_EQ(*templ->value<int>("nextId"), 6);
    EXPECT_TRUE(templ->isSet("nextId"));
    EXPECT_TRUE(ship->m_saveRequested);

    // The next think writes the counter into the ship's file.
    level.run(1);
    EXPECT_FALSE(ship->m_saveRequested);
    EXPECT_NE(level.get("proj/bin/data/objects/levels/test/level.xml").find("<nextId>6</nextId>"), std::string::npos);

    ShipLevel fresh;
    fresh.loadShip(part("a", "block", 0, 0));
    EXPECT_EQ(fresh.coShip()->makeUniqueName("gun"), "gun2");
}

TEST(CoShip, BoundsAreWorkedOutOncePerPassAndCountLoosePiecesForTwoSeconds)
{
    ShipLevel level;
    level.loadShip(part("a", "block", 0, 0) + part("b", "block", 100, 0));
    CoShip* ship = level.coShip();
    level.run(1);
    Rect first = ship->getBounds();
    EXPECT_NEAR(first.x0, 480, 1);
    EXPECT_NEAR(first.x1, 620, 1);

    // Within the pass the box is not walked again, whatever moved.
    level.part("b")->getPlacement()->setTransform(translation(900, 300));
    EXPECT_EQ(ship->getBounds(), first);
    level.run(1);
    EXPECT_NEAR(ship->getBounds().x1, 920, 1);

    // A piece cut loose at 10.0 counts until 12.0.
    CoPiece* b = level.piece("b");
    b->m_attached = false;
    b->m_detachTime = 10.0f;
    level.env->m_time = 12.0f;
    EXPECT_NEAR(ship->getBounds().x1, 920, 1);
    level.env->m_time = 12.1f;
    EXPECT_LT(ship->getBounds().x1, 600);

    // The clock set back to 0 meets old values again: the box is still made anew.
    b->m_attached = true;
    level.env->m_time = 0.5f;
    Rect before = ship->getBounds();
    level.part("a")->getPlacement()->setTransform(translation(-2000, 300));
    level.env->resetTime();
    level.run(2, 0.25f);
    level.env->m_time = 0.5f;
    EXPECT_NE(ship->getBounds(), before);
    EXPECT_LT(ship->getBounds().x0, -1900);

    // Records of killed pieces go; with nothing counted the box is empty.
    level.part("a")->kill();
    level.part("b")->kill();
    level.run(1);
    EXPECT_TRUE(ship->getBounds().isEmpty());
    EXPECT_TRUE(ship->m_pieceRecords.empty());
}

TEST(CoShip, PieceRecordsHoldTheirBodiesAfterAChildIsKilled)
{
    ShipLevel level;
    std::string arm = "<go name=\"arm\"><placement/><shapeSource><shape><circle><radius>4</radius></circle>"
                      "</shape></shapeSource><body/></go>";
    level.loadShip(part("a", "block", 0, 0, arm));
    StrongPtr<ShipPieceData> record = level.coShip()->m_pieceRecords[0];
    ASSERT_EQ(record->m_bodies.size(), 2u);
    GameObject* armGo = level.part("a")->findChild("arm");
    armGo->kill();
    // The walk that prunes killed children from their parent drops the tree's last hold.
    level.part("a")->findDescendant("nothing");
    level.run(1);
    std::vector<CoBody*> live;
    record->forEachLiveBody([&](CoBody* body) { live.push_back(body); });
    EXPECT_EQ(live, std::vector<CoBody*>{level.part("a")->getComponentOrWarn<CoBody>("body")});
    // The killed body's object is still held and readable.
    EXPECT_TRUE(record->m_bodies[0].m_go->isDestroyed());
}
