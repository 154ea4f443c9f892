#pragma once
#include "core/ComponentDecl.h"
#include "core/GoEvent.h"

#include <string>

class GoTempl;

// On the player's ship: the material and gun slots its live pieces use while it is built, and
// whether one more piece of a template still fits the level's budgets.
class CoResourceManager : public Component {
    HV_COMPONENT(CoResourceManager)
public:
    using Event = GoEventT<void()>;

    CoResourceManager();

    void start(int phase) override;
    // Recounts the totals while the player builds; fires m_changedEvent when either moved.
    void think(float dt) override;
    // Listeners hold their owners; letting them go here breaks the cycle through this ship.
    void onKill() override;

    // "" when one more piece of pieceTempl fits, else the text the builder shows for it. Uses the
    // totals of the last count.
    std::string checkCost(GoTempl* pieceTempl);

    // The totals of the last count: "costMaterial" and "costGun" of the live attached pieces.
    int materialUsed() const { return m_usedMaterial; }
    int gunsUsed() const { return m_usedGuns; }

    int m_usedMaterial = 0;
    int m_usedGuns = 0;
    StrongPtr<Event> m_changedEvent;

private:
    bool m_shipMissingReported = false;
};
using CoTemplCoResourceManager = CoTemplOf<CoResourceManager>;
