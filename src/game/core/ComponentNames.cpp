/*
 * A fixed table of component element names, with a named std::string constant for each, so that
 * code can name a component's element without spelling out the text. Each constant copies the
 * table entry at its own position. The names have the form elementNameOf gives (the class name
 * without its first two characters, first letter lower-cased), but nothing here checks that any
 * class registers under them.
 */
#include "core/ComponentNames.h"

// The size must equal the number of entries, 133 here. One entry too many does not compile, and
// one too few leaves a null pointer at the end, from which the constant for the last index would
// be built.
const std::array<const char*, 133> componentElementNames = {
    "animator",
    "backLaser",
    "balloon",
    "balloonBase",
    "barRender",
    "body",
    "builderHudButtonGo",
    "builderLeftBar",
    "builderNonoverlap",
    "builderResourceDisplay",
    "builderRivetable",
    "builderSaveable",
    "builderSelectable",
    "builderTool",
    "builderToolDelete",
    "builderToolEnemyEdit",
    "builderToolGrab",
    "builderTrayPiece",
    "buildTutorial",
    "buildZone",
    "camera",
    "cameraGameAuto",
    "cannon",
    "cannonShell",
    "cannonTargetSource",
    "crewMan",
    "crewManager",
    "crewManSpot",
    "cutscene",
    "debrisManager",
    "director",
    "distanceJoint",
    "enemyShipAi",
    "explosive",
    "filterGroupFamily",
    "flamer",
    "focusGroup",
    "forceApplier",
    "game",
    "grabDingus",
    "groundDebugDraw",
    "gun",
    "gunManager",
    "gunTraceAi",
    "health",
    "leaderboard",
    "levelInfo",
    "levelLogic",
    "levelSelectMenu",
    "levelTimer",
    "lightningGun",
    "lightningRod",
    "lobChaser",
    "lobPathRender",
    "lobTargetable",
    "lobTargetSource",
    "mine",
    "mirv",
    "mirvCanister",
    "motor",
    "optionsMenu",
    "particleEmitter",
    "particleSystem",
    "particleModColor",
    "particleModToColor",
    "particleModScale",
    "particleModToScale",
    "particleModDrag",
    "particleModGravity",
    "particleModAccel",
    "piece",
    "pieceDeathEffect",
    "placement",
    "playerData",
    "playerShipAi",
    "powerLobTargetSource",
    "powerManager",
    "prismaticJoint",
    "randomAnimator",
    "rapidRifle",
    "raycastCollider",
    "renderLayer",
    "resourceManager",
    "revoluteJoint",
    "revoluteSpring",
    "rifle",
    "rocketLauncher",
    "saplin",
    "saplinLauncher",
    "scoreAttackEnd",
    "screenDarken",
    "shapeRender",
    "shapeRenderFill",
    "shapeSource",
    "ship",
    "shipBuilder",
    "shipDetritus",
    "shipMaterial",
    "shipReticle",
    "spawner",
    "splashScreen",
    "splineFollower",
    "spoolingText",
    "spring",
    "spriteRender",
    "spriteSource",
    "startScreen",
    "surfaceWalker",
    "targetChaser",
    "targetFlag",
    "teamOwned",
    "textRender",
    "tileLineBetween",
    "timeBomber",
    "timedKill",
    "trailFx",
    "transformAttach",
    "turnToVelocity",
    "tutorial",
    "tutorialBox",
    "uiButton",
    "uiCheckBox",
    "uiDispatch",
    "uiTab",
    "uiTarget",
    "uiTargetCursor",
    "uiVictoryMenu",
    "victoryPiece",
    "weld",
    "weldJoint",
    "swfSource",
    "swfRender",
    "woPhysicalSettings",
};

namespace elementNames {
// Each constant is built when this file's static objects are initialised, from an index that must
// match its name's place in the table; moving an entry without updating the indices gives
// constants the wrong text.
const std::string animator = componentElementNames[0];
const std::string backLaser = componentElementNames[1];
const std::string balloon = componentElementNames[2];
const std::string balloonBase = componentElementNames[3];
const std::string barRender = componentElementNames[4];
const std::string body = componentElementNames[5];
// Entries keep their inner capitals, as here, and registry lookups compare whole strings exactly,
// so "builderhudbuttongo" would not match this name.
const std::string builderHudButtonGo = componentElementNames[6];
const std::string builderLeftBar = componentElementNames[7];
const std::string builderNonoverlap = componentElementNames[8];
const std::string builderResourceDisplay = componentElementNames[9];
const std::string builderRivetable = componentElementNames[10];
const std::string builderSaveable = componentElementNames[11];
const std::string builderSelectable = componentElementNames[12];
const std::string builderTool = componentElementNames[13];
const std::string builderToolDelete = componentElementNames[14];
const std::string builderToolEnemyEdit = componentElementNames[15];
const std::string builderToolGrab = componentElementNames[16];
const std::string builderTrayPiece = componentElementNames[17];
// The table is not in the order componentRegistry iterates. Its std::map compares bytes, and 'T'
// comes before 'e', so "buildTutorial" sorts ahead of every "builder" name although it stands
// after them here.
const std::string buildTutorial = componentElementNames[18];
const std::string buildZone = componentElementNames[19];
const std::string camera = componentElementNames[20];
const std::string cameraGameAuto = componentElementNames[21];
const std::string cannon = componentElementNames[22];
const std::string cannonShell = componentElementNames[23];
const std::string cannonTargetSource = componentElementNames[24];
const std::string crewMan = componentElementNames[25];
const std::string crewManager = componentElementNames[26];
// Likewise "crewManSpot" sorts before "crewManager" in the registry, because 'S' is below 'a',
// though it comes after it here.
const std::string crewManSpot = componentElementNames[27];
const std::string cutscene = componentElementNames[28];
const std::string debrisManager = componentElementNames[29];
const std::string director = componentElementNames[30];
const std::string distanceJoint = componentElementNames[31];
const std::string enemyShipAi = componentElementNames[32];
const std::string explosive = componentElementNames[33];
const std::string filterGroupFamily = componentElementNames[34];
const std::string flamer = componentElementNames[35];
const std::string focusGroup = componentElementNames[36];
const std::string forceApplier = componentElementNames[37];
const std::string game = componentElementNames[38];
const std::string grabDingus = componentElementNames[39];
const std::string groundDebugDraw = componentElementNames[40];
const std::string gun = componentElementNames[41];
const std::string gunManager = componentElementNames[42];
const std::string gunTraceAi = componentElementNames[43];
const std::string health = componentElementNames[44];
const std::string leaderboard = componentElementNames[45];
const std::string levelInfo = componentElementNames[46];
const std::string levelLogic = componentElementNames[47];
const std::string levelSelectMenu = componentElementNames[48];
const std::string levelTimer = componentElementNames[49];
const std::string lightningGun = componentElementNames[50];
const std::string lightningRod = componentElementNames[51];
const std::string lobChaser = componentElementNames[52];
const std::string lobPathRender = componentElementNames[53];
const std::string lobTargetable = componentElementNames[54];
const std::string lobTargetSource = componentElementNames[55];
const std::string mine = componentElementNames[56];
const std::string mirv = componentElementNames[57];
const std::string mirvCanister = componentElementNames[58];
const std::string motor = componentElementNames[59];
const std::string optionsMenu = componentElementNames[60];
const std::string particleEmitter = componentElementNames[61];
const std::string particleSystem = componentElementNames[62];
// The particleMod names stand after particleSystem rather than in sorted order, so each index here
// must follow the table as it stands, not the alphabet.
const std::string particleModColor = componentElementNames[63];
const std::string particleModToColor = componentElementNames[64];
const std::string particleModScale = componentElementNames[65];
const std::string particleModToScale = componentElementNames[66];
const std::string particleModDrag = componentElementNames[67];
const std::string particleModGravity = componentElementNames[68];
const std::string particleModAccel = componentElementNames[69];
const std::string piece = componentElementNames[70];
const std::string pieceDeathEffect = componentElementNames[71];
// Holds the same text as the "placement" string that CoTransformAttach uses both to require its
// placement sibling and to find the target's placement component.
const std::string placement = componentElementNames[72];
const std::string playerData = componentElementNames[73];
const std::string playerShipAi = componentElementNames[74];
const std::string powerLobTargetSource = componentElementNames[75];
const std::string powerManager = componentElementNames[76];
const std::string prismaticJoint = componentElementNames[77];
const std::string randomAnimator = componentElementNames[78];
const std::string rapidRifle = componentElementNames[79];
const std::string raycastCollider = componentElementNames[80];
const std::string renderLayer = componentElementNames[81];
const std::string resourceManager = componentElementNames[82];
const std::string revoluteJoint = componentElementNames[83];
const std::string revoluteSpring = componentElementNames[84];
const std::string rifle = componentElementNames[85];
const std::string rocketLauncher = componentElementNames[86];
const std::string saplin = componentElementNames[87];
const std::string saplinLauncher = componentElementNames[88];
const std::string scoreAttackEnd = componentElementNames[89];
const std::string screenDarken = componentElementNames[90];
const std::string shapeRender = componentElementNames[91];
// A name that extends another, as "shapeRenderFill" extends "shapeRender", is a separate key; the
// registry's find matches whole strings only, never a prefix.
const std::string shapeRenderFill = componentElementNames[92];
const std::string shapeSource = componentElementNames[93];
const std::string ship = componentElementNames[94];
const std::string shipBuilder = componentElementNames[95];
const std::string shipDetritus = componentElementNames[96];
const std::string shipMaterial = componentElementNames[97];
const std::string shipReticle = componentElementNames[98];
const std::string spawner = componentElementNames[99];
const std::string splashScreen = componentElementNames[100];
const std::string splineFollower = componentElementNames[101];
const std::string spoolingText = componentElementNames[102];
const std::string spring = componentElementNames[103];
const std::string spriteRender = componentElementNames[104];
const std::string spriteSource = componentElementNames[105];
const std::string startScreen = componentElementNames[106];
const std::string surfaceWalker = componentElementNames[107];
const std::string targetChaser = componentElementNames[108];
const std::string targetFlag = componentElementNames[109];
const std::string teamOwned = componentElementNames[110];
const std::string textRender = componentElementNames[111];
const std::string tileLineBetween = componentElementNames[112];
const std::string timeBomber = componentElementNames[113];
const std::string timedKill = componentElementNames[114];
const std::string trailFx = componentElementNames[115];
// The same text as the name CoTransformAttach's definition registers under, and as the key its
// cycle walk looks up in a target's components.
const std::string transformAttach = componentElementNames[116];
const std::string turnToVelocity = componentElementNames[117];
const std::string tutorial = componentElementNames[118];
const std::string tutorialBox = componentElementNames[119];
const std::string uiButton = componentElementNames[120];
const std::string uiCheckBox = componentElementNames[121];
const std::string uiDispatch = componentElementNames[122];
const std::string uiTab = componentElementNames[123];
const std::string uiTarget = componentElementNames[124];
const std::string uiTargetCursor = componentElementNames[125];
const std::string uiVictoryMenu = componentElementNames[126];
const std::string victoryPiece = componentElementNames[127];
const std::string weld = componentElementNames[128];
const std::string weldJoint = componentElementNames[129];
// The last three entries follow weldJoint, out of sorted order. Adding a name at the end of the
// table, as these were added, leaves every earlier index and constant unchanged.
const std::string swfSource = componentElementNames[130];
const std::string swfRender = componentElementNames[131];
// Index 132 is the last valid one. std::array's operator[] does not check bounds, so a larger
// index here would read past the table.
const std::string woPhysicalSettings = componentElementNames[132];
} // namespace elementNames
