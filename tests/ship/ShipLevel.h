#pragma once
// Ships in levels loaded from template files, with the pieces, welds and pegs the tests build
// ships from. Components that other areas own ("victoryPiece", "gun") are stood in for by plain
// markers while no class of that name is registered.
#include "core/CoTempl.h"
#include "core/ComponentDef.h"
#include "physical/PhysicalLevel.h"
#include "ship/CoPiece.h"
#include "ship/CoShip.h"
#include "ship/CoWeld.h"

#include <string>

namespace shipTest {

class MarkerComponent : public Component {
public:
    explicit MarkerComponent(ComponentDef* def) : m_def(def) {}
    ComponentDef* getDef() const override { return m_def; }
    ComponentDef* m_def;
};

class MarkerDef : public ComponentDef {
public:
    explicit MarkerDef(const std::string& name)
    {
        m_name = name;
        m_elementName = name;
        m_parentDef = Component::MyDef::instance();
    }
    StrongPtr<Component> createComponent() const override
    {
        return StrongPtr<Component>(new MarkerComponent(const_cast<MarkerDef*>(this)));
    }
    StrongPtr<CoTempl> createTempl(const TiXmlElement* element) const override
    {
        StrongPtr<CoTemplProps> t(new CoTemplProps(this));
        if (element)
            t->parse(element);
        return t;
    }
};

inline void registerMarker(const std::string& name)
{
    if (!findComponentDef(name))
        (new MarkerDef(name))->registerSelf();
}

// 40 x 40 rivetable blocks (dense enough to be dynamic bodies), the same with hit points, a
// material and art, a weld and a peg, and their joints.
inline const char* kParts = R"(<gos>
  <go name="block">
    <placement/>
    <shapeSource><density>2</density><shape><convexPoly><vertices>
      <entry>-20, -20</entry><entry>20, -20</entry><entry>20, 20</entry><entry>-20, 20</entry>
    </vertices></convexPoly></shape></shapeSource>
    <body>
      <collideBelong><entry>shipPhysical</entry></collideBelong>
      <collideWith><entry>groundPhysical</entry><entry>shipPhysical</entry></collideWith>
    </body>
    <renderLayer/>
    <builderSaveable/>
    <builderRivetable/>
    <piece/>
  </go>
  <go name="solid" templs="/templs/ts/block">
    <health><maxHp>100</maxHp></health>
    <shipMaterial/>
    <swfRender/>
  </go>
  <go name="weldJoint"><placement/><weldJoint/></go>
  <go name="pegJoint"><placement/><revoluteJoint/></go>
  <go name="weld">
    <placement/><builderSaveable/><renderLayer/><transformAttach/>
    <weld><jointTempl>/templs/ts/weldJoint</jointTempl></weld>
  </go>
  <go name="peg">
    <placement/><builderSaveable/><renderLayer/><transformAttach/>
    <weld><isPeg>true</isPeg><jointTempl>/templs/ts/pegJoint</jointTempl></weld>
  </go>
</gos>)";

// The effects pieces make: ice blocks that ride on their host, two kinds of ground dust, the mark
// of a piece cut loose.
inline const char* kEffects = R"(<gos>
  <go name="iceBlock"><placement/><swfRender/><transformAttach><targetGo>parent</targetGo></transformAttach></go>
  <go name="disconnectedPiece"><placement/></go>
  <go name="lightDriveDust"><placement/><renderLayer/></go>
  <go name="heavyDriveDust"><placement/><renderLayer/></go>
</gos>)";

// A "go" element: name, parent template (under /templs/ts), place relative to its parent, extra
// inner XML.
inline std::string part(const std::string& name, const std::string& templ, float x, float y,
                        const std::string& inner = "")
{
    return "<go name=\"" + name + "\" templs=\"/templs/ts/" + templ + "\"><placement><childOffset><translate>" +
           std::to_string(x) + ", " + std::to_string(y) + "</translate></childOffset></placement>" + inner + "</go>";
}

// The same for an object without a parent, which is placed by its own transform.
inline std::string placedAt(const std::string& name, const std::string& templ, float x, float y,
                            const std::string& inner = "")
{
    return "<go name=\"" + name + "\" templs=\"/templs/ts/" + templ + "\"><placement><transform><translate>" +
           std::to_string(x) + ", " + std::to_string(y) + "</translate></transform></placement>" + inner + "</go>";
}

// A weld element listing sibling pieces.
inline std::string weldOf(const std::string& name, const std::string& templ, float x, float y,
                          std::initializer_list<const char*> pieces)
{
    std::string list;
    for (const char* p : pieces)
        list += std::string("<entry>parent.") + p + "</entry>";
    return part(name, templ, x, y, "<weld><pieces>" + list + "</pieces></weld>");
}

inline std::string layer(float v)
{
    return "<renderLayer><layer>" + std::to_string(v) + "</layer></renderLayer>";
}

// A material taking the given share of fire damage.
inline std::string fireScale(float scale)
{
    return "<shipMaterial><damageScale><entry><key>fire</key><val>" + std::to_string(scale) +
           "</val></entry></damageScale></shipMaterial>";
}

} // namespace shipTest

class ShipLevel : public PhysicalLevel {
public:
    ShipLevel()
    {
        shipTest::registerMarker("victoryPiece");
        shipTest::registerMarker("gun");
        putTemplates("templs/ts/parts.xml", shipTest::kParts);
        putTemplates("templs/vfx/vfx.xml", shipTest::kEffects);
        // What a level logic reads at its start: the progress and the (empty) level list.
        putTemplates("templs/playerData/playerData.xml", "<gos><go name=\"playerData\"><playerData/></go></gos>");
        putTemplates("templs/levelInfos/levelInfos.xml", "<gos><go name=\"stub\"/></gos>");
        // Ship pieces and the ground are solid against each other.
        putTemplates("templs/game/game.xml", R"(<gos><go name="game"><woPhysicalSettings>
          <physicalBits><entry>groundPhysical</entry><entry>shipPhysical</entry></physicalBits>
        </woPhysicalSettings></go></gos>)");
    }

    // A ship "ship" at (x, y) whose children are the given elements.
    static std::string shipXml(const std::string& children, float x = 500, float y = 300,
                               const std::string& shipInner = "")
    {
        return "<go name=\"ship\"><placement><transform><translate>" + std::to_string(x) + ", " + std::to_string(y) +
               "</translate></transform></placement><ship>" + shipInner + "</ship>" + children + "</go>";
    }
    // A level holding just that ship.
    Env* loadShip(const std::string& children, float x = 500, float y = 300, const std::string& shipInner = "")
    {
        return load("<gos>" + shipXml(children, x, y, shipInner) + "</gos>");
    }

    GameObject* ship() { return go("ship"); }
    CoShip* coShip() { return ship()->getComponentOrWarn<CoShip>(); }
    GameObject* part(const std::string& name) { return ship()->findChild(name); }
    CoPiece* piece(const std::string& name) { return part(name)->getComponentOrWarn<CoPiece>(); }
    CoWeld* weld(const std::string& name) { return part(name)->getComponentOrWarn<CoWeld>(); }
};
