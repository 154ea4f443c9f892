#pragma once
#include "core/Component.h"
#include "core/ComponentDecl.h"

#include <functional>
#include <map>
#include <string>

class Env;
class GameObject;

// The game component of every environment ("/templs/game/game"): it carries level requests, and
// its static step switches levels between frames. Every screen is a level: the first frame loads
// "/levels/startScreen".
class CoGame : public Component {
    HV_COMPONENT(CoGame)
public:
    using Callback = std::function<void()>;
    using Params = std::map<std::string, std::string>;

    // The per-frame game-flow step: the first level on the first call, then any requested change.
    static void tick();
    // The object holding the environment's CoGame, or null.
    static GameObject* findGameGo(Env* env);
    // Builds the level's environment and makes it current.
    static void loadLevel(const std::string& path, const Params& params, const Callback& onLoaded);

    // A level change carried out by the next tick; params are kept by the first form.
    void requestLevel(const std::string& path, const Callback& onLoaded);
    void requestLevel(const std::string& path, const Params& params, const Callback& onLoaded);

    void start(int phase) override;
    void think(float dt) override;

    std::string m_nextLevel;
    Params m_nextParams;
    Callback m_onNextLoaded;
};
HV_COMPONENT_TEMPL(CoGame);

// Holds the battle HUD while its fast-forward button is down (null when released): the frame
// loop then runs five simulation passes a frame.
void setFastForwardGo(GameObject* go);
