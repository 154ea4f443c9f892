#include "core/CoPlacement.h"
#include "ship/ShipLevel.h"
#include "weapons/CoCannonTargetSource.h"
#include "weapons/ScoreShotInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// A gun at (100, 0) whose pivot sits 10 units above it; targets with and without an aim spot.
struct AimLevel : ShipLevel {
    explicit AimLevel(const std::string& gunTransform = translate(100, 0))
    {
        const std::string target = "<body><collideBelong><entry>shipPhysical</entry></collideBelong>"
                                   "<collideWith><entry>bulletPhysical</entry></collideWith></body>"
                                   "<health><maxHp>100</maxHp></health>";
        auto box = [&](const std::string& name, float x, float y) {
            return "<go name=\"" + name + "\"><placement><transform>" + translate(x, y) +
                   "</transform></placement><shapeSource><density>0</density><shape><convexPoly><vertices>"
                   "<entry>-20, -20</entry><entry>20, -20</entry><entry>20, 20</entry><entry>-20, 20</entry>"
                   "</vertices></convexPoly></shape></shapeSource>" + target + "</go>";
        };
        load("<gos><go name=\"mine\"><teamOwned><teamId>0</teamId></teamOwned>"
             "<go name=\"gun\"><placement><transform>" + gunTransform +
             "</transform></placement><body/><cannonTargetSource/>"
             "<go name=\"joint\"><placement><childOffset>" + translate(0, -10) + "</childOffset></placement></go>"
             "</go></go>"
             "<go name=\"theirs\"><teamOwned><teamId>1</teamId></teamOwned>" +
             box("right", 500, 200) + box("mirrorRight", -300, 200) +
             "<go name=\"left\"><placement><transform>" + translate(-300, 0) + "</transform></placement>"
             "<go name=\"aimSpot\"><placement><childOffset>" + translate(0, -20) + "</childOffset></placement></go></go>" +
             box("near", 105, -10) + box("mid", 300, -10) + box("ahead", 500, -10) + box("far", 750, -10) +
             "</go></gos>");
    }
    GameObject* gun() { return go("mine")->findChild("gun"); }
    GameObject* of(const char* name) { return go("theirs")->findChild(name); }
    CoCannonTargetSource* source() { return gun()->getComponentOrWarn<CoCannonTargetSource>(); }
};

} // namespace

TEST(StraightAim, AimsBelowTheSpotFromThePivot)
{
    struct Case {
        const char* gunTransform;
        const char* target;
        // Aim point less pivot (before the gun's rotation), and the direction without the 15 units.
        Vec2 d, direction;
        float gunRotation;
    };
    const float r = 0.3f;
    const Vec2 rotatedPivot(100 + 10 * std::sin(r), -10 * std::cos(r));
    for (const Case& c : {
             // No aim spot: the target's origin, 15 lower.
             Case{"<translate>100, 0</translate>", "right", Vec2(400, 225), Vec2(400, 210), 0},
             // The aim spot of a target on the left.
             Case{"<translate>100, 0</translate>", "left", Vec2(-400, 5), Vec2(-400, -10), 0},
             // A turned gun: its own rotation comes off the angle, its pivot turns with it.
             Case{"<translate>100, 0</translate><rotate>0.3</rotate>", "right",
                  Vec2(500, 215) - rotatedPivot, Vec2(500, 200) - rotatedPivot, r},
         }) {
        AimLevel level(c.gunTransform);
        CoCannonTargetSource::Aim a = level.source()->aim(level.of(c.target));
        EXPECT_NEAR(a.jointAngle, std::atan2(c.d.m[1], c.d.m[0]) - c.gunRotation, 1e-5) << c.target;
        const Vec2 unit = c.direction.normalized();
        EXPECT_NEAR(a.direction.m[0], unit.m[0], 1e-5) << c.target;
        EXPECT_NEAR(a.direction.m[1], unit.m[1], 1e-5) << c.target;
    }
}

TEST(StraightAim, MirroredGunNegatesTheAngleOfItsMirrorImage)
{
    AimLevel plain;
    AimLevel mirrored("<translate>100, 0</translate><scale>-1, 1</scale>");
    ASSERT_TRUE(mirrored.gun()->getPlacement()->parallaxedTransform().isMirrored());
    // The mirror image of the right target about the gun's vertical axis is at -300.
    const float angle = plain.source()->aim(plain.of("right")).jointAngle;
    EXPECT_NEAR(mirrored.source()->aim(mirrored.of("mirrorRight")).jointAngle, -angle, 1e-5);
    EXPECT_NE(angle, 0.0f);
}

TEST(StraightAim, ScoresOneSegmentFromTwentyUnitsToTheRange)
{
    AimLevel level;
    auto names = [&](float range) {
        level.source()->m_range = range;
        ScoreShotInfo info;
        level.source()->onScoreShot(level.of("ahead"), info);
        std::vector<GameObject*> out;
        for (const ScoreShotInfo::Hit& h : info.m_hits)
            out.push_back(h.m_go.get());
        return out;
    };
    // "near" lies within the first 20 units of the pivot; "far" beyond the target.
    EXPECT_EQ(names(700), (std::vector<GameObject*>{level.of("mid"), level.of("ahead")}));
    // A path that stops short of the target.
    EXPECT_EQ(names(230), (std::vector<GameObject*>{level.of("mid")}));
}
