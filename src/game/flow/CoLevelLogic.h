#pragma once
#include "core/ComponentDecl.h"

class Env;

// The referee of a battle level: knows which level is played and decides the battle when a team
// loses its last victory piece or its last working gun. The deciding death plays the killing
// blow and takes the battle HUD away; the battle then ends on the first whole second at least 2
// seconds later with the closing sounds and the victory or fail menu, a win being graded and
// recorded. The object that carries it also carries the debris manager that takes the debris of
// dying pieces.
class CoLevelLogic : public Component {
    HV_COMPONENT(CoLevelLogic)
public:
    // The level logic of env's first object with one, or null.
    static CoLevelLogic* find(Env* env);

    // Takes the level-info object that the progress's last level names.
    void start(int phase) override;
    // Marks the level started (not in an attract battle), captures the player's usage when the
    // battle starts, and closes the battle when its end time has come.
    void think(float dt) override;

    // The usage of the player's ship (team 0): the last one listed counts.
    void captureShipCosts();
    // The closing sounds and music and the victory or fail menu; a win with a known level is
    // graded and recorded. In an attract battle only the next attract battle follows.
    void endBattle(bool won);

    // A victory piece is dying (still alive and listed): its team loses when no other live
    // victory piece is of its team.
    void onVictoryPieceDeath(GameObject* piece);
    // A gun died or was cut off: its team loses, its crew surrendering, when no other gun of its
    // team is on a piece still attached to its ship.
    void onGunDeath(GameObject* gun);
    // The sound of the deciding blow; the battle HUD goes.
    void killingBlow();

    // The fail menu's buttons: the same level again straight to building, or the level select.
    void retryLevel();
    void quitLevel();

    GameObject* levelInfo() const { return m_levelInfo.get(); }

    // Why a side lost: its last victory piece (its core) died, or its last working gun.
    enum EndCause { kEndNoCause = 0, kEndVictoryPiece = 1, kEndGuns = 2 };
    // The menu's line, under its title, that says how the battle ended: a localisation key, ""
    // when no death decided it.
    static const char* reasonText(bool won, int cause);

    // A side has lost; later deaths change nothing.
    bool m_battleOver = false;
    int m_loserTeam = -1;
    // Why m_loserTeam lost; kEndNoCause when a developer key or button ended the battle.
    int m_endCause = kEndNoCause;
    // What the player's ship used, as captured when the battle started; 0 before any capture.
    int m_materialUsed = 0;
    int m_gunsUsed = 0;
    // The whole second of the environment's clock at which the battle ends; 0: none pending.
    int m_endTime = 0;
    bool m_battleStarted = false;
    // Set by the director when it shows the battle HUD; the killing blow removes it.
    StrongPtr<GameObject> m_battleHud;
    StrongPtr<GameObject> m_levelInfo;

private:
    void decide(int team, int cause);
    // The usage of the first (or, with last, the last) team-0 ship listed.
    void captureUsage(bool last);
    // Whether the first think has looked at the level's start yet.
    bool m_startSeen = false;
};
using CoTemplCoLevelLogic = CoTemplOf<CoLevelLogic>;
