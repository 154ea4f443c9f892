#include "builder/StateAimAimPiece.h"

#include "builder/CoTargetFlag.h"
#include "core/ComponentOf.h"
#include "core/Env.h"

void StateAimAimPiece::enter()
{
    Env* e = env();
    GameObject* enemy = e ? live(e->findGo("/activeLevel/enemyShip000")) : nullptr;
    GameObject* target = enemy ? live(enemy->findDescendant("name1096")) : nullptr;
    if (!target)
        reportError("Cannont find aim tutorial target");
    showBox("/templs/tutorial/aimPiece", target);
    m_target = target;
    // The core sits in a notch of the ship, open to the sky only up and to the left, between the
    // trunk and the deck: the box hangs there, wherever the view shows the core.
    hangFrom(target, 1, 1, kUpLeft);
}

void StateAimAimPiece::update(float)
{
    Env* e = env();
    if (!e)
        return;
    // Only the first flag counts.
    const auto& flags = e->gosWithComponent("targetFlag");
    auto* flag = flags.empty() ? nullptr : componentOf<CoTargetFlag>(flags.front().get());
    if (flag && flag->m_targetPiece) {
        exit(true);
        return;
    }
    hangFrom(m_target.get(), 1, 1, kUpLeft);
}
