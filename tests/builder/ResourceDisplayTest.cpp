// The builder's resource display over the left bar's level: the dial's arm and sectors, the
// rolling digits and the gun bulbs with their hints.
#include "LeftBarLevel.h"

#include "builder/CoBuilderResourceDisplay.h"
#include "core/CoAnimator.h"
#include "core/CoPlacement.h"
#include "physical/CoShapeSource.h"
#include "physical/ShapePoly.h"
#include "render/CoRenderLayer.h"
#include "support/ErrorCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

// Records every request the object's animator is handed, with all its flags.
class CoAnimRecord : public Component {
    // A test component that records what the animator is asked to play instead of checking what it
    // shows.
    HV_COMPONENT(CoAnimRecord)
public:
    // One request: the name, speed, whether it replaces what plays, whether it runs reversed, and
    // whether it loops; defaulted equality lets whole lists be compared.
    struct Played {
        std::string name;
        float speed;
        bool replace, reverse, loop;
        bool operator==(const Played&) const = default;
    };
    // Replaces the animator's play hook with a recorder; with no animator bound it does nothing.
    void start(int) override
    {
        if (!m_animator)
            return;
        m_animator->m_play = [this](AnimPlayParams* p) {
            // Loop is recorded as true only when the request both overrides looping and turns it
            // on, so a request that leaves looping alone records false.
            m_played.push_back({p->name, p->speed, p->interrupt, p->reverse, p->loopOverride && p->loop});
        };
    }
    CoAnimator* m_animator = nullptr;
    std::vector<Played> m_played;
};
using CoTemplCoAnimRecord = CoTemplOf<CoAnimRecord>;
// Binds the object's "animator" component to m_animator, which start needs.
HV_DEFINE_COMPONENT(CoAnimRecord)
{
    requireComponent("animator", &CoAnimRecord::m_animator);
}

// Lets gtest print requests readably in failure messages.
std::ostream& operator<<(std::ostream& os, const CoAnimRecord::Played& p)
{
    return os << p.name << " x" << p.speed << (p.replace ? " at once" : " queued") << (p.reverse ? " reversed" : "")
              << (p.loop ? " looping" : " once");
}

namespace {

using namespace leftBarXml;
using Played = CoAnimRecord::Played;

constexpr float kPi = 3.1415927f;

// Templates for the display's bulbs and hints (both recording their animations), the bulb effect
// and the three sector fills.
const char* kDisplayParts = R"(<gos>
  <go name="bulb"><placement/><renderLayer/><animator/><animRecord/><transformAttach/></go>
  <go name="bulbFx"><placement/></go>
  <go name="hint"><placement/><renderLayer/><animator/><animRecord/><transformAttach/></go>
  <go name="bronze"><placement/><renderLayer/><shapeSource/></go>
  <go name="silver"><placement/><renderLayer/><shapeSource/></go>
  <go name="gold"><placement/><renderLayer/><shapeSource/></go>
</gos>)";

// The display at (-200, -200) from the bar: a dial of radius 80 turning from left to right over
// the top, four digits and four bulb places.
std::string displayXml()
{
    // The arm limits at -80 and 80 from the arm give a radius of 80 and angles of -pi and 0.
    std::string s = "<go name=\"resourceDisplay\">" + offset(-200, -200) +
                    "<renderLayer><layer>2</layer></renderLayer>" + box(-25, -25, 25, 25) +
                    "<uiTarget/><builderResourceDisplay><templBulb>/templs/rd/bulb</templBulb>"
                    "<templBulbFx>/templs/rd/bulbFx</templBulbFx><templGunTierHint>/templs/rd/hint</templGunTierHint>"
                    "<templFillBronze>/templs/rd/bronze</templFillBronze><templFillSilver>/templs/rd/silver"
                    "</templFillSilver><templFillGold>/templs/rd/gold</templFillGold></builderResourceDisplay>"
                    "<go name=\"dialArm\">" +
                    offset(0, 0) + "</go><go name=\"attachDialArmMin\">" + offset(-80, 0) +
                    "</go><go name=\"attachDialArmMax\">" + offset(80, 0) + "</go><go name=\"dialBackground\">" +
                    offset(0, 0) + "<renderLayer/></go>";
    // Digits go right to left: number0 at x 30 holds the lowest digit, number3 at x -30 the
    // highest.
    for (int k = 0; k < 4; ++k)
        s += "<go name=\"number" + std::to_string(k) + "\">" + offset(30.0f - 20 * k, 40) +
             "<animator/><animRecord/></go>";
    for (int i = 0; i < 4; ++i)
        s += "<go name=\"attachBulb0" + std::to_string(i) + "\">" + offset(-60.0f + 40 * i, 80) +
             "<transformAttach><targetGo>parent</targetGo></transformAttach></go>";
    return s + "</go>";
}

class ResourceDisplay : public ::testing::Test, public LeftBarLevel {
protected:
    // The part templates are written before any level is loaded.
    ResourceDisplay() { putTemplates("templs/rd/parts.xml", kDisplayParts); }

    // The level with that budget, the builder and one frame, which sets the display up.
    CoBuilderResourceDisplay* make(const Budget& b = {})
    {
        Contents contents;
        contents.display = displayXml();
        loadLevel(b, contents);
        makeBuilder();
        return display();
    }
    CoBuilderResourceDisplay* display() { return componentOf<CoBuilderResourceDisplay>(barPart("resourceDisplay")); }
    // The requests recorded so far for an object; tests clear this list to see only what the next
    // update asks for.
    static std::vector<Played>& played(GameObject* go) { return componentOf<CoAnimRecord>(go)->m_played; }
    // Destroyed children are skipped, so killed hints or effects are not counted.
    std::vector<GameObject*> childrenNamed(GameObject* parent, const std::string& templ)
    {
        std::vector<GameObject*> out;
        for (const StrongPtr<GameObject>& c : parent->m_children)
            if (c->templName() == templ && !c->isDestroyed())
                out.push_back(c.get());
        return out;
    }

    ErrorCapture errors;
};

TEST_F(ResourceDisplay, TheArmRestsAtTheUsedShareOfTheMaximumAndMovesUnderTheSpring)
{
    const struct {
        int maxMaterial;
        int used;
        float share;
    } cases[] = {{100, 0, 0}, {100, 20, 0.2f}, {20, 20, 1}, {10, 20, 1}, {0, 0, 1}, {0, 20, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "max " << c.maxMaterial << " used " << c.used);
        Budget b;
        b.maxMaterial = c.maxMaterial;
        CoBuilderResourceDisplay* d = make(b);
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(d->m_ship);
        // From the left direction to the right one over the top (y grows downward).
        EXPECT_NEAR(d->m_dialMin, -kPi, 1e-5);
        EXPECT_NEAR(d->m_dialMax, 0, 1e-6);
        // Usage is set directly and the arm is put at rest at its minimum, so one step can be
        // checked by hand.
        resources()->m_usedMaterial = c.used;
        d->m_dialAngle = d->m_dialMin;
        d->m_dialSpeed = 0;
        // Example: share 0.2 gives a target of -pi * 0.8.
        const float target = d->m_dialMin * (1 - c.share) + d->m_dialMax * c.share;
        d->updateDial(0.1f);
        // One step of 0.1 s sets the speed to (target - angle) * 16 * 0.1 and then moves the angle
        // by the new speed times 0.1; for share 0.2 that is 0.628 * 1.6 = 1.005, so the angle
        // becomes -pi + 0.1005.
        const float speed = (target - d->m_dialMin) * 16 * 0.1f;
        EXPECT_NEAR(d->m_dialSpeed, speed, 1e-5);
        EXPECT_NEAR(d->m_dialAngle, d->m_dialMin + speed * 0.1f, 1e-5);
        // 600 steps of 1/60 s, ten seconds, settle the arm on its target.
        for (int i = 0; i < 600; ++i)
            d->updateDial(1.0f / 60);
        EXPECT_NEAR(d->m_dialAngle, target, 1e-4);
        // The arm is turned by the angle (cos and sin in its first column) and stays at the
        // display's position.
        Mat3 m = barPart("dialArm")->getPlacement()->m_transform;
        EXPECT_NEAR(m.m[0], std::cos(d->m_dialAngle), 1e-5);
        EXPECT_NEAR(m.m[1], std::sin(d->m_dialAngle), 1e-5);
        EXPECT_EQ(m.translation(), goPosition(barPart("resourceDisplay")));
        // Each case is torn down fully before the next loads its own level.
        ship = nullptr;
        builderGo = nullptr;
        env->killAll();
        env = nullptr;
        resetInput();
    }
}

TEST_F(ResourceDisplay, EachSectorIsAFiniteArcOfAtMostOneTurn)
{
    const struct {
        const char* what;
        int maxMaterial, silver, gold;
        float silverEnd, goldEnd; // end angles, NaN when not checked
    } cases[] = {
        {"thresholds inside", 100, 60, 30, -kPi * 0.4f, -kPi * 0.7f},
        {"no maximum", 0, 60, 30, NAN, NAN},
        {"huge threshold", 1, 1000000, 0, NAN, NAN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Budget b;
        b.maxMaterial = c.maxMaterial;
        b.silverMaterial = c.silver;
        b.goldMaterial = c.gold;
        make(b);
        std::vector<GameObject*> sectors;
        for (const StrongPtr<GameObject>& s : barPart("dialBackground")->m_children)
            sectors.push_back(s.get());
        // The dial background gets exactly three sectors, in the order bronze, silver, gold, each
        // on layer -1.
        ASSERT_EQ(sectors.size(), 3u);
        const char* order[] = {"bronze", "silver", "gold"};
        const Vec2 centre = goPosition(barPart("dialArm"));
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(sectors[i]->templName(), order[i]);
            EXPECT_EQ(componentOf<CoRenderLayer>(sectors[i])->m_layer, -1);
            auto* poly = dynamic_cast<ShapePoly*>(componentOf<CoShapeSource>(sectors[i])->shape());
            ASSERT_NE(poly, nullptr);
            // Each sector is one ring that starts at the dial's centre and has at most 183 points,
            // all finite and within the radius of 80.
            ASSERT_EQ(poly->m_rings.size(), 1u);
            const ShapePoly::Ring& ring = poly->m_rings[0];
            EXPECT_EQ(ring.front(), centre);
            EXPECT_LE(ring.size(), 2u + 181u);
            for (const Vec2& p : ring) {
                EXPECT_TRUE(std::isfinite(p.m[0]) && std::isfinite(p.m[1]));
                EXPECT_LE(length(p - centre), 80.001f);
            }
            // Bronze must end at 0.02 in every case; silver's and gold's ends are checked only
            // where the thresholds fall inside the dial.
            const float expected[] = {0.02f, c.silverEnd, c.goldEnd};
            if (!std::isnan(expected[i])) {
                const Vec2 end = ring.back() - centre;
                EXPECT_NEAR(std::atan2(end.m[1], end.m[0]), expected[i], 1e-4) << order[i];
            }
        }
        ship = nullptr;
        builderGo = nullptr;
        env->killAll();
        env = nullptr;
        resetInput();
    }
}

TEST_F(ResourceDisplay, DigitsShowTheLowestFourAndRollForwardThroughEveryValue)
{
    CoBuilderResourceDisplay* d = make();
    // Only the four lowest digits of 12345 are shown: 5, 4, 3 and 2, lowest first.
    resources()->m_usedMaterial = 12345;
    for (auto& digit : d->m_digits)
        played(digit.digitGo).clear();
    d->updateDigits();
    const int shown[] = {5, 4, 3, 2};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(d->m_digits[k].shown, shown[k]);
    // The highest digit rolls forward from 0 to 2 through 1: the first request replaces what plays
    // and the rest are queued.
    EXPECT_EQ(played(d->m_digits[3].digitGo),
              (std::vector<Played>{{"1", 1, true, false, false}, {"2", 1, false, false, false}}));

    // From 8 to 1 the lowest digit rolls forward through 9 and 0 instead of back.
    resources()->m_usedMaterial = 8;
    d->updateDigits();
    played(d->m_digits[0].digitGo).clear();
    resources()->m_usedMaterial = 1;
    d->updateDigits();
    EXPECT_EQ(played(d->m_digits[0].digitGo),
              (std::vector<Played>{{"9", 1, true, false, false}, {"0", 1, false, false, false},
                                   {"1", 1, false, false, false}}));
    // Unchanged, nothing is played.
    d->updateDigits();
    EXPECT_EQ(played(d->m_digits[0].digitGo).size(), 3u);
}

TEST_F(ResourceDisplay, BulbsLightInTheColourOfTheGunCountAndHintsShowEachCountsMedal)
{
    Budget b;
    b.maxGuns = 4;
    b.goldGun = 2;
    b.silverGun = 3;
    CoBuilderResourceDisplay* d = make(b);
    ASSERT_EQ(d->m_bulbs.size(), 4u);
    std::vector<GameObject*> hints = childrenNamed(barPart("resourceDisplay"), "hint");
    ASSERT_EQ(hints.size(), 4u);
    // Hint i is for a count of i + 1 guns: counts 1 and 2 are within goldGun, 3 within silverGun
    // and 4 beyond both, giving 2, 2, 1 and 0.
    const char* hintNames[] = {"2", "2", "1", "0"};
    for (size_t i = 0; i < 4; ++i) {
        // Each hint loops, is drawn in its bulb's layer chain and sits where its bulb sits; every
        // bulb starts by playing "off" at once.
        EXPECT_EQ(played(hints[i]), (std::vector<Played>{{hintNames[i], 1, true, false, true}})) << i;
        EXPECT_EQ(componentOf<CoRenderLayer>(hints[i])->m_layerParent.get(), d->m_bulbs[i].bulbGo);
        EXPECT_EQ(goPosition(hints[i]), goPosition(d->m_bulbs[i].bulbGo));
        EXPECT_EQ(played(d->m_bulbs[i].bulbGo), (std::vector<Played>{{"off", 1, true, false, false}}));
        played(d->m_bulbs[i].bulbGo).clear();
    }
    // Bulb 1 sits at its attach point "attachBulb01".
    EXPECT_EQ(goPosition(d->m_bulbs[1].bulbGo), goPosition(barPart("attachBulb01")));

    // Effects are counted as live "bulbFx" children of the bulb.
    auto fxCount = [&](size_t i) { return childrenNamed(d->m_bulbs[i].bulbGo, "bulbFx").size(); };
    // Lighting a bulb plays its colour at once with one new effect; a colour change on a lit bulb
    // plays the old colour reversed at double speed, then the new one queued, with another effect;
    // a bulb going out plays its colour reversed and gets no effect.
    const struct {
        int guns;
        std::vector<std::vector<Played>> requests; // per bulb, made by this change
        std::vector<size_t> effects;               // per bulb, all so far
    } steps[] = {
        {3,
         {{{"silver", 1, true, false, false}},
          {{"silver", 1, true, false, false}},
          {{"silver", 1, true, false, false}},
          {}},
         {1, 1, 1, 0}},
        {4,
         {{{"silver", 2, true, true, false}, {"bronze", 2, false, false, false}},
          {{"silver", 2, true, true, false}, {"bronze", 2, false, false, false}},
          {{"silver", 2, true, true, false}, {"bronze", 2, false, false, false}},
          {{"bronze", 1, true, false, false}}},
         {2, 2, 2, 1}},
        {3,
         {{{"bronze", 2, true, true, false}, {"silver", 2, false, false, false}},
          {{"bronze", 2, true, true, false}, {"silver", 2, false, false, false}},
          {{"bronze", 2, true, true, false}, {"silver", 2, false, false, false}},
          {{"bronze", 2, true, true, false}}},
         {3, 3, 3, 1}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << s.guns << " guns");
        resources()->m_usedGuns = s.guns;
        d->updateBulbs();
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(played(d->m_bulbs[i].bulbGo), s.requests[i]) << "bulb " << i + 1;
            EXPECT_EQ(fxCount(i), s.effects[i]) << "bulb " << i + 1;
            // A bulb is lit exactly when its index is below the gun count.
            EXPECT_EQ(d->m_bulbs[i].lit, int(i) < s.guns);
            played(d->m_bulbs[i].bulbGo).clear();
        }
        // The same count again changes nothing.
        d->updateBulbs();
        for (size_t i = 0; i < 4; ++i)
            EXPECT_TRUE(played(d->m_bulbs[i].bulbGo).empty());
    }
}

TEST_F(ResourceDisplay, WithoutAShipNothingIsSetUpAndMissingPartsAreReportedOnce)
{
    Contents contents;
    // A display with no templates and none of its parts.
    contents.display = "<go name=\"resourceDisplay\">" + offset(-200, -200) + "<renderLayer/>" + box(-25, -25, 25, 25) +
                   "<uiTarget/><builderResourceDisplay/></go>";
    loadLevel({}, contents);
    makeBuilder();
    auto* d = display();
    ASSERT_TRUE(d->m_ship);
    builder->m_ship = nullptr;
    // The ship is taken from both the builder and the display.
    d->m_ship = nullptr;
    // The builder looks for its ship again each pass and finds none by this family.
    frames(2);
    EXPECT_FALSE(d->m_ship);
    builder->m_ship = ship;
    // Once the builder has its ship again, the display finds it within three frames, but with no
    // bulb template it makes no bulbs.
    frames(3);
    EXPECT_TRUE(d->m_ship);
    EXPECT_TRUE(d->m_bulbs.empty());
    // Set up twice, reported once.
    for (const char* missing : {"\"dialArm\"", "\"dialBackground\"", "\"number0\""}) {
        int n = 0;
        for (const std::string& m : errors.messages())
            n += m.find(missing) != std::string::npos;
        EXPECT_EQ(n, 1) << missing;
    }
}

} // namespace
