/*
 * Tests how a built ship is saved into its template file. Each part's transform relative to the
 * ship, its render layer and its weld piece names are written out. They come back when the ship is
 * made again elsewhere in a new environment. Also tested: a failed write leaves the old file as it
 * was, a ship transform with no inverse keeps the saved offsets, and a part outside any ship is
 * reported and left unchanged. makeShip instances the saved template under the level directory,
 * places it and initialises it.
 */
#include "ShipLevel.h"

#include "core/CoPlacement.h"
#include "core/EnvDir.h"
#include "core/GoTempl.h"
#include "render/CoRenderLayer.h"
#include "ship/CoBuilderSaveable.h"
#include "support/ErrorCapture.h"
#include "support/FileSizeLimit.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cmath>

using namespace shipTest;

namespace {
// The same ship seen as a file under the project data and as the template path it is found by.
const char* kShipFile = "proj/bin/data/objects/save/playerShips/levelShip_t/ship.xml";
const char* kShipPath = "/save/playerShips/levelShip_t/ship";

// The saved ship: a hull drawn over a gun, a part without any placement of its own, a weld.
const char* kSavedShip = R"(<gos><go name="ship"><placement/><ship><nextId>8</nextId></ship>
  <go name="hull3" templs="/templs/ts/block"><placement><childOffset><translate>0, 0</translate></childOffset>
    </placement><renderLayer><layer>2</layer></renderLayer></go>
  <go name="gun7" templs="/templs/ts/block"><placement><childOffset><translate>40, 0</translate></childOffset>
    </placement></go>
  <go name="bare" templs="/templs/ts/block"/>
  <go name="weld9" templs="/templs/ts/weld"><placement><childOffset><translate>20, 0</translate></childOffset>
    </placement><weld><pieces><entry>parent.hull3</entry><entry>parent.gun7</entry></pieces></weld></go>
</go></gos>)";

// Rotation by angle, then translation, with the translation in m[6] and m[7]; place(500, 300, 0)
// is identity rotation moved to (500, 300).
Mat3 place(float x, float y, float angle)
{
    Mat3 m = Mat3::identity();
    m.m[0] = std::cos(angle);
    m.m[1] = std::sin(angle);
    m.m[3] = -std::sin(angle);
    m.m[4] = std::cos(angle);
    m.m[6] = x;
    m.m[7] = y;
    return m;
}

// The saved ship made in the level's directory at the given transform.
StrongPtr<GameObject> makeShip(Env* env, const Mat3& at)
{
    GoTempl* t = env->findTempl(kShipPath);
    StrongPtr<GameObject> ship = t->instantiate(env->getEnvDir("/activeLevel"), false);
    // The transform is set before init, so the parts start out relative to it.
    ship->getPlacement()->setTransform(at);
    ship->init();
    return ship;
}

float layerOf(GameObject* go)
{
    return go->getComponentOrWarn<CoRenderLayer>("renderLayer")->m_layer;
}

const TiXmlElement* childGo(const TiXmlElement* parent, const std::string& name)
{
    // Only direct children named "go" are searched. An element without a name attribute is
    // skipped.
    for (const TiXmlElement* e = parent->FirstChildElement("go"); e; e = e->NextSiblingElement("go"))
        if (e->Attribute("name") && name == e->Attribute("name"))
            return e;
    return nullptr;
}
} // namespace

TEST(CoBuilderSaveable, ASavedShipComesBackWithItsPartsWhereTheyStoodAgainstIt)
{
    ShipLevel level;
    level.put(kShipFile, kSavedShip);
    level.load("<gos/>");
    Mat3 s1 = place(500, 300, 0.2f);
    StrongPtr<GameObject> ship = makeShip(level.env.get(), s1);
    auto* coShip = ship->getComponentOrWarn<CoShip>();

    // Move parts about; the weld follows the hull.
    ship->findChild("hull3")->getPlacement()->setTransform(s1 * place(5, -7, 0.3f));
    ship->findChild("gun7")->getPlacement()->setTransform(s1 * place(50, 3, -0.1f));
    // Still under the hull, which the weld hangs on.
    ship->findChild("gun7")->getComponentOrWarn<CoRenderLayer>("renderLayer")->setLayer(1);
    // The file's nextId of 8 gives "weld8", and the reloaded ship is expected to hold 9.
    EXPECT_EQ(coShip->makeUniqueName("weld"), "weld8");
    const char* names[] = {"hull3", "gun7", "bare", "weld9"};
    std::map<std::string, Mat3> relative;
    std::map<std::string, float> layers;
    for (const char* n : names) {
        GameObject* go = ship->findChild(n);
        // Each part's transform relative to the ship, to be compared after the reload at s2.
        relative[n] = s1.inverse() * go->getPlacement()->m_transform;
        layers[n] = layerOf(go);
    }
    std::vector<std::string> expectedPieces;
    // The expected names take the form "parent." followed by each piece's template name.
    for (const StrongPtr<GameObject>& p : ship->findChild("weld9")->getComponentOrWarn<CoWeld>()->m_pieces)
        expectedPieces.push_back("parent." + p->templName());
    EXPECT_EQ(expectedPieces, (std::vector<std::string>{"parent.hull3", "parent.gun7"}));

    coShip->requestSave();
    // The save happens on the think that follows the request, which then clears it.
    coShip->think(1.0f / 60);
    EXPECT_FALSE(coShip->m_saveRequested);

    // The file: the part that had no placement has one now, holding only its offset.
    TiXmlDocument doc;
    doc.Parse(level.get(kShipFile).c_str());
    const TiXmlElement* shipEl = childGo(doc.RootElement(), "ship");
    ASSERT_TRUE(shipEl);
    const TiXmlElement* barePlacement = childGo(shipEl, "bare")->FirstChildElement("placement");
    ASSERT_TRUE(barePlacement);
    ASSERT_TRUE(barePlacement->FirstChildElement());
    EXPECT_STREQ(barePlacement->FirstChildElement()->Value(), "childOffset");
    // The placement holds nothing but childOffset.
    EXPECT_FALSE(barePlacement->FirstChildElement()->NextSiblingElement());
    std::vector<std::string> saved;
    const TiXmlElement* pieces = childGo(shipEl, "weld9")->FirstChildElement("weld")->FirstChildElement("pieces");
    for (const TiXmlElement* e = pieces->FirstChildElement("entry"); e; e = e->NextSiblingElement("entry"))
        saved.push_back(e->GetText());
    EXPECT_EQ(saved, expectedPieces);

    // A new environment, the ship somewhere else.
    ship = nullptr;
    // A second environment named "other" reads the ship back from the file that was just written.
    level.load("<gos/>", "other");
    Mat3 s2 = place(1200, 100, -0.5f);
    StrongPtr<GameObject> again = makeShip(level.env.get(), s2);
    for (const char* n : names) {
        GameObject* go = again->findChild(n);
        ASSERT_TRUE(go) << n;
        Mat3 r = s2.inverse() * go->getPlacement()->m_transform;
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(r.m[i], relative[n].m[i], 1e-3) << n << " " << i;
        EXPECT_EQ(layerOf(go), layers[n]) << n;
    }
    EXPECT_EQ(again->getComponentOrWarn<CoShip>()->m_nextId, 9);
}

TEST(CoBuilderSaveable, AFailedSaveIsReportedAndLeavesTheOldFileWhole)
{
    ShipLevel level;
    level.put(kShipFile, kSavedShip);
    level.load("<gos/>");
    StrongPtr<GameObject> ship = makeShip(level.env.get(), place(500, 300, 0));
    ErrorCapture errors;
    {
        // A 64-byte limit makes the write fail while the limit is in scope.
        FileSizeLimit limit(64);
        ship->getComponentOrWarn<CoShip>()->saveTempl();
    }
    EXPECT_EQ(errors.count(), 1u);
    // The file is byte for byte the one put before the failed save.
    EXPECT_EQ(level.get(kShipFile), kSavedShip);
}

TEST(CoBuilderSaveable, AShipWithoutInverseKeepsTheSavedOffsetsAndStillSavesLayers)
{
    ShipLevel level;
    level.put(kShipFile, kSavedShip);
    level.load("<gos/>");
    StrongPtr<GameObject> ship = makeShip(level.env.get(), place(500, 300, 0));
    Mat3 flat = place(500, 300, 0);
    // With angle 0 the sine entries are already 0. Zeroing the cosines makes the matrix all zero
    // in its rotation part, so it has no inverse.
    flat.m[0] = flat.m[4] = 0;
    ship->getPlacement()->setTransform(flat);
    int savedEvents = 0;
    for (const char* n : {"hull3", "gun7"})
        ship->findChild(n)->getComponentOrWarn<CoBuilderSaveable>()->m_savedEvent->connect(ship.get(),
                                                                                           [&] { ++savedEvents; });
    ship->findChild("gun7")->getComponentOrWarn<CoRenderLayer>("renderLayer")->setLayer(6);

    ErrorCapture errors;
    for (const char* n : {"hull3", "gun7"})
        ship->findChild(n)->getComponentOrWarn<CoBuilderSaveable>()->storeToTempl();
    // One report across both stores, yet both parts still raise their saved event.
    EXPECT_EQ(errors.count(), 1u);
    EXPECT_EQ(savedEvents, 2);
    auto* placement = dynamic_cast<CoTemplProps*>(ship->findChild("gun7")->templ()->getOrCreateCoTempl("placement"));
    const Mat3* offset = placement->value<Mat3>("childOffset");
    ASSERT_TRUE(offset);
    for (int i = 0; i < 9; ++i)
        EXPECT_TRUE(std::isfinite(offset->m[i]));
    // The stored offset stays the file's 40 rather than something computed through the singular
    // matrix.
    EXPECT_EQ(offset->m[6], 40);
    auto* layerTempl = dynamic_cast<CoTemplProps*>(ship->findChild("gun7")->templ()->getOrCreateCoTempl("renderLayer"));
    // The layer is stored even though the offset could not be.
    EXPECT_EQ(*layerTempl->value<float>("layer"), 6);
}

TEST(CoBuilderSaveable, APartOutsideAnyShipIsReportedAndLeftAsItIs)
{
    ShipLevel level;
    level.load("<gos><go name=\"loose\" templs=\"/templs/ts/block\"/></gos>");
    GameObject* loose = level.go("loose");
    auto* saveable = loose->getComponentOrWarn<CoBuilderSaveable>();
    int events = 0;
    saveable->m_savedEvent->connect(loose, [&] { ++events; });
    saveable->m_removedEvent->connect(loose, [&] { ++events; });

    ErrorCapture errors;
    saveable->storeToTempl();
    // No ship to remove from, so nullptr is returned. Together with the store, this gives two
    // reports and no events.
    EXPECT_EQ(saveable->removeFromShip(), nullptr);
    EXPECT_EQ(errors.count(), 2u);
    EXPECT_EQ(events, 0);
    EXPECT_FALSE(loose->isDestroyed());
    // The template gains no childOffset from the failed store.
    EXPECT_FALSE(loose->templ()->getOrCreateCoTempl("placement")->isSet("childOffset"));
}
