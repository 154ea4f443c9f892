/*
 * Tests for the ship material component, which scales damage by type from a map read from
 * templates. They check that a missing type falls back to a default, that a frozen piece gets a
 * bonus except against ice, that duplicate keys keep the first entry, and that a template's map
 * replaces the inherited one. The second test checks that the map is written back in key order.
 */
#include "ShipLevel.h"

#include "core/GoTempl.h"
#include "ship/CoShipMaterial.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

using namespace shipTest;

namespace {
std::string material(const std::string& entries)
{
    return "<shipMaterial><damageScale>" + entries + "</damageScale></shipMaterial>";
}
std::string entry(const char* key, const char* val)
{
    return std::string("<entry><key>") + key + "</key><val>" + val + "</val></entry>";
}
} // namespace

TEST(CoShipMaterial, FactorsComeFromTheMapWithALowDefaultAndAnIceBonus)
{
    ShipLevel level;
    // "fireproof" sets both fire and crush, so "own" can show that its own fire-only map drops
    // crush entirely.
    level.putTemplates("templs/ts/materials.xml",
                       "<gos><go name=\"fireproof\" templs=\"/templs/ts/solid\">" +
                           material(entry("fire", "0.5") + entry("crush", "0.8")) + "</go></gos>");
    level.loadShip(part("a", "solid", 0, 0, material(entry("fire", "0.5"))) +
                   part("twice", "solid", 40, 0, material(entry("fire", "0.5") + entry("fire", "2.0"))) +
                   part("own", "fireproof", 80, 0, material(entry("fire", "1.0"))));
    CoPiece* a = level.piece("a");
    auto scale = [&](const char* name, const char* type) {
        return level.part(name)->getComponentOrWarn<CoShipMaterial>()->getDamageScale(type);
    };
    struct Row {
        float ice;
        const char* type;
        float expected;
    };
    // At no freeze, fire is 0.5 from the map and crush or an empty type gets 0.19. Any freeze,
    // even 0.01, adds 0.2: fire 0.7, crush 0.39. Ice stays 0.19 whether frozen or not.
    const Row rows[] = {
        {0, "fire", 0.5f},   {0, "crush", 0.19f},  {0, "", 0.19f},    {0.01f, "fire", 0.7f},
        {3, "crush", 0.39f}, {3, "ice", 0.19f},    {0, "ice", 0.19f},
    };
    for (const Row& r : rows) {
        // The freeze level is set on piece a, and the scale of part a reads it.
        a->m_freezeLevel = r.ice;
        EXPECT_FLOAT_EQ(scale("a", r.type), r.expected) << r.ice << " " << r.type;
    }
    // The first of two entries counts; a map set by a template replaces the inherited one whole.
    EXPECT_FLOAT_EQ(scale("twice", "fire"), 0.5f);
    EXPECT_EQ(level.part("own")->getComponentOrWarn<CoShipMaterial>()->m_damageScale,
              (std::map<std::string, float>{{"fire", 1.0f}}));
    EXPECT_FLOAT_EQ(scale("own", "crush"), 0.19f);
}

TEST(CoShipMaterial, TheMapIsWrittenBackSortedByKey)
{
    ShipLevel level;
    level.loadShip(part("a", "solid", 0, 0, material(entry("fire", "0.5") + entry("crush", "0.25"))));
    auto* templ = dynamic_cast<CoTemplProps*>(level.part("a")->templ()->getOrCreateCoTempl("shipMaterial"));
    ASSERT_TRUE(templ);
    TiXmlElement element("shipMaterial");
    templ->write(&element);
    std::vector<std::pair<std::string, std::string>> written;
    for (const TiXmlElement* e = element.FirstChildElement("damageScale")->FirstChildElement("entry"); e;
         e = e->NextSiblingElement("entry"))
        written.emplace_back(e->FirstChildElement("key")->GetText(), e->FirstChildElement("val")->GetText());
    // Keys come back sorted, crush before fire, though entered fire first, and values carry six
    // decimals.
    EXPECT_EQ(written, (std::vector<std::pair<std::string, std::string>>{{"crush", "0.250000"}, {"fire", "0.500000"}}));
}
