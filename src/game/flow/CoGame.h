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
    // Builds the level's environment, makes it current, then calls onLoaded. The arguments are
    // copies: the caller's component dies with the old environment.
    static void loadLevel(std::string path, Params params, Callback onLoaded);

    // A level change carried out by the next tick; the first form keeps the parameters already
    // recorded. An empty path is no request.
    void requestLevel(const std::string& path, const Callback& onLoaded);
    void requestLevel(const std::string& path, const Params& params, const Callback& onLoaded);
    // Requests "/levels/levelSelectMenu".
    void gotoLevelSelect(bool skipIntro);
    // Requests "/levels/startScreen".
    void gotoStartScreen();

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
HV_COMPONENT_TEMPL(CoGame);
