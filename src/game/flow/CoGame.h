#pragma once
#include "core/ComponentDecl.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

class Env;
class GameObject;

// The game component of every environment ("/templs/game/game"): it carries level requests, and
// its static step switches levels between frames. Every screen is a level: the first frame loads
// "/levels/startScreen". It also shows the optional frame-rate overlay ("drawFps").
class CoGame : public Component {
    HV_COMPONENT(CoGame)
public:
    using Callback = std::function<void()>;
    using Params = std::map<std::string, std::string>;

    // The per-frame game-flow step: the first level on the first call, then at most one
    // requested change (a request made while the first level starts included).
    static void tick();
    // The object holding the environment's CoGame, or null.
    static GameObject* findGameGo(Env* env);
    // The CoGame of env, or null.
    static CoGame* find(Env* env);
    // Builds the level's environment (or takes the kept one built for it, keepLevel), makes it
    // current, then calls onLoaded. The arguments are copies: the caller's component dies with
    // the old environment. A battle level (with a "/playerShip") that cannot be built whole is
    // not entered: the level select is loaded in its place.
    static void loadLevel(std::string path, Params params, Callback onLoaded);
    // Builds a battle level's environment with the player's ship (makePlayerShip), after killing
    // oldEnv's objects when there is one. When it could not be built whole it is let go, the
    // player is told once, in the player's words with what its building reported, and the result
    // is null; else the reports its building raised are shown.
    static StrongPtr<Env> buildBattleLevel(Env* oldEnv, const std::string& path, const Params& params);
    // Keeps a battle level built beside the current screen (path and params as it was built
    // with) while its cutscene plays: loadLevel enters it, without building it again, when that
    // level is requested with those params; loading any other level but the cutscene screen lets
    // it go. A level kept before is let go first.
    static void keepLevel(const StrongPtr<Env>& level, const std::string& path, const Params& params);
    // Lets the kept level go, its objects killed; nothing when none is kept.
    static void dropKeptLevel();

    // A level change carried out by the next tick; the first form keeps the parameters already
    // recorded. An empty path is no request.
    void requestLevel(const std::string& path, const Callback& onLoaded);
    void requestLevel(const std::string& path, const Params& params, const Callback& onLoaded);
    // The level select; on a first visit (the first level never started) and without skipIntro,
    // first the opening cutscene "intro". An empty level list goes to the level select.
    void gotoLevelSelect(bool skipIntro);
    // Requests "/levels/startScreen"; parameters and callback stay as they are.
    void gotoStartScreen();
    // The attract mode: four built-in battles ("laserBoss", "mirvMan", "bigFish", "iceGun"), each
    // the level of that key with "/templs/attractShips/levelShip_<name>" as its player ship (a
    // name without a level requests "/level"). Begins the next battle, or after the fourth goes
    // back to the start screen.
    void nextAttractShip();
    // The attract level's callback: the new level's game object runs an attract battle and knows
    // how many have started. Runs after the level's start hooks, which still see no attract mode.
    static void onAttractLevelLoaded(int index);
    // Restarts the current level with the enemy ship of that template opened in the builder; the
    // enemy editing stays on for every later level start until the level select clears it.
    void editEnemyShip(const std::string& name);
    // The developer keys, held: "cheatRealLevelSelect" requests the level select (every frame
    // while held); "restartLevel" wins an undecided battle at once with 8000 material and 40 guns
    // (nothing in a level without a level logic).
    void checkDeveloperKeys();

    // Starts the level at that position of the ordered level list (negative: the progress's
    // "lastLevel"): first its cutscene when it was never started and skipCutscene is false;
    // otherwise its "level" folder with the player's copy of its ship as "/playerShip". An index
    // outside the list, or a ship copy that cannot be made, is reported and requests nothing.
    // Before a cutscene the level is entered (prepareEntry) and built, and kept while the
    // cutscene plays (keepLevel): one that cannot be built is told then, and no cutscene plays
    // (the level select stays, or is requested).
    void startLevel(int index, bool skipCutscene);
    // A level's entry: the player's copy of its ship (ensurePlayerShip) and the progress's
    // "lastLevel" (index, kept inside the list), saved, which the level's logic reads when it is
    // built. The parameters to build it with; empty when the ship copy cannot be made.
    Params prepareEntry(int index, const std::string& levelPath, const std::string& key);
    // The path of the player's copy of the level's ship ("/save/playerShips/levelShip_<key>"),
    // copied file by file from the level's "playerShip" folder when there is no copy yet (a copy
    // folder without template files counts as none). An existing copy is never overwritten.
    // "" after a report when the key cannot name a folder or the copy cannot be made.
    std::string ensurePlayerShip(const std::string& levelPath, const std::string& key);
    // Tells the player, once for its cause, that the save folder could not take the ship copy in
    // the template folder, which the game holds until it can (fs::writeSave).
    static void tellShipHeld(const std::string& folder);
    // Whether the cutscene name + "cutscene" plays: cutscenes are on ("playCutscenes") and its
    // script exists.
    static bool cutscenePlays(const std::string& name);
    // The cutscene name + "cutscene", then level index (negative: the level select). Goes on at
    // once when cutscenes are off ("playCutscenes") or the script does not exist.
    void playCutscene(const std::string& name, int index);
    // The cutscene level's callback: plays the cutscene of "/levels/cutscenes/base".
    static void onCutsceneLevelLoaded(const std::string& name, int index);
    // Where a cutscene goes on: the level select for a negative index, else that level without
    // its cutscene.
    void afterCutscene(int index);
    // A level loaded with a "/playerShip" whose own folder has no template "ship" gets the
    // object "/activeLevel/ship" made from "/playerShip/ship" itself, so the builder's saves go
    // to that template's own file. When a file of the player's ship copy (shipPath) is damaged or
    // cannot be read, the level (levelPath, ".../level") starts with its starting ship instead,
    // after a report that names the file.
    static void makePlayerShip(Env* env, const std::string& shipPath, const std::string& levelPath);

    void start(int phase) override;
    // Measures think passes, not frames: under fast-forward the figure is five times the rate.
    void think(float dt) override;

    std::string m_nextLevel;
    // Alias path -> template directory, linked in ascending alias order.
    Params m_nextParams;
    Callback m_onNextLoaded;
    StrongPtr<GameObject> m_fpsDisplay;
    int64_t m_fpsTimes[10] = {};
    int m_fpsIndex = 0;
    float m_fps = 0;
    // This level runs an attract battle; how many attract battles have started.
    bool m_attractMode = false;
    int m_attractIndex = 0;
};
using CoTemplCoGame = CoTemplOf<CoGame>;
