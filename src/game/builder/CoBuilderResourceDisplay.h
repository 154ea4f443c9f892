#pragma once
#include "base/Matrix.h"
#include "core/ComponentDecl.h"

#include <set>
#include <string>
#include <vector>

class GoTempl;

// Shows among the builder's controls how much of the level's budget the ship uses and which
// medal that earns: a dial whose arm swings on a damped spring from the minimum to the maximum
// direction with the material used, over bronze, silver and gold sectors reaching to the level's
// thresholds; a four-digit counter of the material that rolls forward one step at a time; and one
// bulb per allowed gun, lit for each gun on the ship in the colour the gun count earns, each with
// a hint of the medal that many guns would earn. It only reads the ship.
//
// Its object provides: direct children "dialArm" (the dial's centre), "attachDialArmMin" and
// "attachDialArmMax" (the arm's end directions; the first's distance is the dial's radius),
// "attachBulb00" onward (with a transformAttach) and "number0" to "number3" (units first, with the
// animations "0" to "9"), and a descendant "dialBackground" that parents the sectors.
class CoBuilderResourceDisplay : public Component {
    HV_COMPONENT(CoBuilderResourceDisplay)
public:
    struct BulbState {
        int tier = 0; // 0 bronze, 1 silver, 2 gold: the colour it shows
        bool lit = false;
        GameObject* bulbGo = nullptr;
    };
    struct DigitState {
        GameObject* digitGo = nullptr;
        int shown = 0;
    };

    void start(int phase) override;
    void think(float dt) override;
    void onKill() override;

    // Until the ship builder has a ship: finds it, lays out the dial's sectors and the bulbs.
    void setup();
    // A dial sector from angle a0 to a1 around c: the centre, then the arc in two-degree steps.
    void makeFill(GoTempl* templ, GameObject* parent, const Vec2& c, float r, float a0, float a1);
    void createBulbs();
    void updateDial(float dt);
    void updateDigits();
    // Counts the digit up (wrapping from 9 to 0) until it shows target.
    void rollDigit(DigitState& digit, int target);
    void updateBulbs();
    // Logs what the display shows whenever it changes: the material counter's value and the bulbs
    // lit (the game's watchers read the ship's cost there).
    void tellShown();

    void setTemplBulb(GoTempl* t) { m_templBulb = t; }
    void setTemplBulbFx(GoTempl* t) { m_templBulbFx = t; }
    void setTemplGunTierHint(GoTempl* t) { m_templGunTierHint = t; }
    void setTemplFillBronze(GoTempl* t) { m_templFillBronze = t; }
    void setTemplFillSilver(GoTempl* t) { m_templFillSilver = t; }
    void setTemplFillGold(GoTempl* t) { m_templFillGold = t; }

    StrongPtr<GoTempl> m_templBulb;
    StrongPtr<GoTempl> m_templBulbFx;
    StrongPtr<GoTempl> m_templGunTierHint;
    StrongPtr<GoTempl> m_templFillBronze;
    StrongPtr<GoTempl> m_templFillSilver;
    StrongPtr<GoTempl> m_templFillGold;
    StrongPtr<GameObject> m_dialArm;
    StrongPtr<GameObject> m_ship;
    StrongPtr<GameObject> m_playerData;
    std::vector<BulbState> m_bulbs;
    DigitState m_digits[4];
    float m_dialAngle = 0;
    float m_dialMin = 0;
    float m_dialMax = 0;
    float m_dialSpeed = 0;
    int m_toldMaterial = -1;
    int m_toldLit = -1;

private:
    // Reports a missing part or template once.
    void reportOnce(const std::string& key, const std::string& message);
    // The object of the template as a child of parent in its render world, not yet initialised;
    // null after a report.
    StrongPtr<GameObject> makeChild(GoTempl* templ, const char* property, GameObject* parent);
    std::set<std::string> m_reported;
};
using CoTemplCoBuilderResourceDisplay = CoTemplOf<CoBuilderResourceDisplay>;
