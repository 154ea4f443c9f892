// The game's component registry as the program links it: every component type of the game
// registered under its element name by its own class, and nothing else.
#include "core/ComponentDef.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The 133 element names expected in the registry, one per component type of the game.
const char* const kComponentTypes[] = {
    "animator", "backLaser", "balloon", "balloonBase", "barRender", "body", "builderHudButtonGo", "builderLeftBar",
    "builderNonoverlap", "builderResourceDisplay", "builderRivetable", "builderSaveable", "builderSelectable",
    "builderTool", "builderToolDelete", "builderToolEnemyEdit", "builderToolGrab", "builderTrayPiece", "buildTutorial",
    "buildZone", "camera", "cameraGameAuto", "cannon", "cannonShell", "cannonTargetSource", "crewMan", "crewManager",
    "crewManSpot", "cutscene", "debrisManager", "director", "distanceJoint", "enemyShipAi", "explosive",
    "filterGroupFamily", "flamer", "focusGroup", "forceApplier", "game", "grabDingus", "groundDebugDraw", "gun",
    "gunManager", "gunTraceAi", "health", "leaderboard", "levelInfo", "levelLogic", "levelSelectMenu", "levelTimer",
    "lightningGun", "lightningRod", "lobChaser", "lobPathRender", "lobTargetable", "lobTargetSource", "mine", "mirv",
    "mirvCanister", "motor", "optionsMenu", "particleEmitter", "particleSystem", "particleModColor",
    "particleModToColor", "particleModScale", "particleModToScale", "particleModDrag", "particleModGravity",
    "particleModAccel", "piece", "pieceDeathEffect", "placement", "playerData", "playerShipAi", "powerLobTargetSource",
    "powerManager", "prismaticJoint", "randomAnimator", "rapidRifle", "raycastCollider", "renderLayer",
    "resourceManager", "revoluteJoint", "revoluteSpring", "rifle", "rocketLauncher", "saplin", "saplinLauncher",
    "scoreAttackEnd", "screenDarken", "shapeRender", "shapeRenderFill", "shapeSource", "ship", "shipBuilder",
    "shipDetritus", "shipMaterial", "shipReticle", "spawner", "splashScreen", "splineFollower", "spoolingText",
    "spring", "spriteRender", "spriteSource", "startScreen", "surfaceWalker", "targetChaser", "targetFlag",
    "teamOwned", "textRender", "tileLineBetween", "timeBomber", "timedKill", "trailFx", "transformAttach",
    "turnToVelocity", "tutorial", "tutorialBox", "uiButton", "uiCheckBox", "uiDispatch", "uiTab", "uiTarget",
    "uiTargetCursor", "uiVictoryMenu", "victoryPiece", "weld", "weldJoint", "swfSource", "swfRender",
    "woPhysicalSettings"};

TEST(ComponentRegistryTest, HoldsEveryComponentTypeOfTheGameAndTheBase)
{
    // The set drops repeats, so a size of 133 also shows the array has no duplicate name.
    std::set<std::string> expected(std::begin(kComponentTypes), std::end(kComponentTypes));
    ASSERT_EQ(expected.size(), 133u);
    // mponent is expected as well, and it is the one name whose element name is expected to be
    // empty.
    expected.insert("mponent");

    std::set<std::string> registered;
    for (const auto& [name, def] : componentRegistry()) {
        registered.insert(name);
        // The test stops on a null definition, because the checks after it dereference def.
        ASSERT_TRUE(def) << name;
        // Registered by its own class: the definition's names are the class's.
        EXPECT_EQ(def->m_name, name);
        EXPECT_EQ(def->m_elementName, name == "mponent" ? std::string() : name);
    }
    // Checking in both directions reports a missing type and an extra registration under separate
    // messages.
    for (const std::string& name : expected)
        EXPECT_TRUE(registered.count(name)) << "not registered: " << name;
    for (const std::string& name : registered)
        EXPECT_TRUE(expected.count(name)) << "not a component type of the game: " << name;
    // 134 is the 133 game types plus mponent; together with the two loops, this rules out any
    // entry beyond the expected names.
    EXPECT_EQ(componentRegistry().size(), 134u);
}

} // namespace
