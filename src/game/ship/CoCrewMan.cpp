/*
 * A ship's crew member: sit ties it to a seat, through the seat's transform, no gravity on its
 * body, the seat's sit loop, and a handler on the damaged event of the nearest object with hit
 * points. Hits replay "hit" then the sit loop until surrender sets m_surrendered. Each missing
 * sibling or seat data is warned about once, tracked in the m_reported bit set; onKill drops the
 * handler and the seat.
 */
#include "ship/CoCrewMan.h"

#include "core/AnimPlay.h"
#include "core/CoAnimator.h"
#include "core/CoTransformAttach.h"
#include "core/ComponentOf.h"
#include "physical/CoBody.h"
#include "ship/CoCrewManSpot.h"
#include "ship/CoHealth.h"

namespace {
// One bit each in m_reported.
enum Missing : unsigned { kAnimator = 1, kBody = 2, kTransformAttach = 4, kSpot = 8 };
} // namespace

HV_DEFINE_COMPONENT(CoCrewMan)
{
    // The level logic finds the crew of a beaten side through the environment's list.
    m_addToTypeList = true;
    requireComponent("animator", &CoCrewMan::m_animator);
    requireComponent("body", &CoCrewMan::m_body);
    requireComponent("transformAttach", &CoCrewMan::m_transformAttach);
}

void CoCrewMan::onKill()
{
    if (m_damagedHandler)
        m_damagedHandler->m_owner = nullptr;
    m_damagedHandler = nullptr;
    // Drops the hold on the seat object.
    m_spot = nullptr;
}

// On a miss the lookup runs only for its warning, once per bit: two calls with a null body warn
// once and leave m_reported at 2.
bool CoCrewMan::present(Component* sibling, const std::string& elementName, unsigned bit)
{
    if (sibling)
        return true;
    if (!(m_reported & bit) && m_owner) {
        m_reported |= bit;
        m_owner->getComponentOrWarn<Component>(elementName);
    }
    return false;
}

CoCrewManSpot* CoCrewMan::spotData()
{
    // No seat is not reported; only a seat lacking its data is.
    if (!m_spot)
        return nullptr;
    if (auto* spot = componentOf<CoCrewManSpot>(m_spot.get()))
        return spot;
    if (!(m_reported & kSpot)) {
        m_reported |= kSpot;
        m_spot->getComponentOrWarn<CoCrewManSpot>();
    }
    return nullptr;
}

void CoCrewMan::play(const std::string& name, bool loop, bool replace)
{
    if (!present(m_animator, "animator", kAnimator))
        return;
    AnimPlay request(name);
    request->loopOverride = true;
    request->loop = loop;
    // Replace sets interrupt, cutting in on the animation playing.
    request->interrupt = replace;
    m_animator->m_play(request.get());
}

void CoCrewMan::sit(GameObject* seat)
{
    // A second seating takes the new seat's hits instead of the old one's.
    if (m_damagedHandler)
        m_damagedHandler->m_owner = nullptr;
    m_damagedHandler = nullptr;

    // Stored even when null: sit(nullptr) only unseats and stops listening for hits.
    m_spot = seat;
    if (!seat)
        return;
    // Each missing sibling skips its own step only; the others still run.
    if (present(m_transformAttach, "transformAttach", kTransformAttach))
        m_transformAttach->setTargetGo(m_spot);
    if (present(m_body, "body", kBody))
        m_body->setGravityEffected(false);
    if (CoCrewManSpot* spot = spotData())
        play(spot->m_sitAnim, true, true);

    if (auto* health = componentOf<CoHealth>(seat->findAncestorWithComponent("health")))
        m_damagedHandler = health->m_damagedEvent->connect(m_owner, [this] { onSeatDamaged(); });
}

void CoCrewMan::onSeatDamaged()
{
    if (!m_spot || m_surrendered)
        return;
    play("hit", false, true);
    // Not interrupting, so the sit loop does not cut "hit" short.
    if (CoCrewManSpot* spot = spotData())
        play(spot->m_sitAnim, true, false);
}

void CoCrewMan::surrender()
{
    // Set first, so later hits stop at the check in onSeatDamaged.
    m_surrendered = true;
    play("surrender", true, true);
}
