/*
 * Ties a motor's object to the ship's power manager at start, and answers whether the weld it sits
 * on still holds an attached piece.
 */
#include "ship/CoMotor.h"

#include "core/ComponentOf.h"
#include "ship/CoPiece.h"
#include "ship/CoPowerManager.h"
#include "ship/CoWeld.h"

HV_DEFINE_COMPONENT(CoMotor) {}

void CoMotor::start(int phase)
{
    GameObject* parent = m_owner->m_parent;
    if (!parent) {
        m_owner->getComponentOrWarn<CoPowerManager>();
        return;
    }
    // Only the direct parent is asked, not further ancestors; the manager keeps a strong reference
    // in m_motors.
    if (auto* power = parent->getComponentOrWarn<CoPowerManager>())
        power->m_motors.push_back(StrongPtr<GameObject>(m_owner));
}

bool CoMotor::isAttached()
{
    auto* weld = componentOf<CoWeld>(m_owner);
    // Only the weld's first piece decides; the weld's other pieces are not looked at.
    if (!weld || weld->m_pieces.empty() || !weld->m_pieces.front())
        return false;
    auto* piece = componentOf<CoPiece>(weld->m_pieces.front().get());
    return piece && piece->m_attached;
}
