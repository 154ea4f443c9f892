/*
 * Keeps a ship piece's hit points. start scales the set maxHp by the ship's health multiplier and
 * fills the hit points. takeDamage is the entry point for every hit: it either passes the hit to
 * the welded non-spreader pieces (spreadDamage) or applies it here. applyDamage scales the hit by
 * the material while the piece is attached, flashes the piece, darkens its tint, and at zero or
 * below fires the death event before killing the owner. onKill drops the handlers of both events.
 */
#include "ship/CoHealth.h"

#include "base/ErrorReport.h"
#include "base/Format.h"
#include "ship/CoPiece.h"
#include "ship/CoShip.h"
#include "ship/CoShipMaterial.h"
#include "ship/CoWeld.h"
#include "swf/CoSwfRender.h"

#include <climits>
#include <cmath>

HV_DEFINE_COMPONENT(CoHealth)
{
    requireComponent("shipMaterial", &CoHealth::m_shipMaterial);
    requireComponent("piece", &CoHealth::m_piece);
    addProperty("maxHp", &CoHealth::setMaxHp);
    addProperty("damageSpreader", &CoHealth::m_damageSpreader);
}

CoHealth::CoHealth() : m_deathEvent(new Event), m_damagedEvent(new Event) {}

// The flag lets start tell a template that never set maxHp from one that set it; a maxHp of 0 set
// on purpose also leaves the piece taking no damage, but without a report.
void CoHealth::setMaxHp(float maxHp)
{
    m_maxHp = maxHp;
    m_maxHpSet = true;
}

void CoHealth::start(int phase)
{
    // An unset maxHp leaves m_maxHp, and so m_hp, at 0, and the !(m_hp > 0) checks then turn every
    // hit away. The flag is static, so the first such piece of the run is the only one reported.
    if (!m_maxHpSet) {
        // Such a piece ignores every hit; one report is enough to find the data.
        static bool reported = false;
        if (!reported) {
            reported = true;
            reportError(formatString("health of %s sets no maxHp: the piece takes no damage", m_owner->templName()));
        }
    }
    // Without a ship ancestor, or with one lacking CoShip, the multiplier stays 1. The scaling
    // happens in place on m_maxHp, so start is expected to run once per health.
    float multiplier = 1.0f;
    if (GameObject* ship = m_owner->findAncestorWithComponent(CoShip::elementName()))
        if (auto* coShip = ship->getComponentOrWarn<CoShip>())
            multiplier = coShip->m_healthMultiplier;
    m_maxHp *= multiplier;
    m_hp = m_maxHp;
}

void CoHealth::onKill()
{
    m_deathEvent->m_handlers.clear();
    m_damagedEvent->m_handlers.clear();
}

float CoHealth::tintLevel(float hp, float maxHp)
{
    // Worked values: hp == maxHp gives 10.5, so 10 steps and 1.0; half gives 6.5, so 0.6; zero
    // gives 2.5, so 0.2; an overkill to -maxHp gives -5.5, which int() truncates toward zero to
    // -5, so -0.5.
    double g = (double(hp) / double(maxHp) * 0.8 + 0.2) * 10 + 0.5;
    // An overkill (or a heal) far outside the int range stays at the end of the range instead of
    // converting out of range; a value that is no number at all counts as 0.
    int steps;
    if (g != g)
        steps = 0;
    else if (g >= double(INT_MAX))
        steps = INT_MAX;
    else if (g <= double(INT_MIN))
        steps = INT_MIN;
    else
        steps = int(g);
    return float(steps * 0.1);
}

float CoHealth::applyDamage(float amount, std::string damageType)
{
    // !(m_hp > 0) also holds for hit points that are NaN, so those count as dead too.
    if (m_owner->isDestroyed() || !(m_hp > 0))
        return 1.0f;
    // Ice only adds to the piece's ice: no hit points lost, no flash, no tint.
    if (damageType == "ice") {
        if (m_piece)
            m_piece->m_freezeLevel += amount;
        return 1.0f;
    }
    float factor = 1.0f;
    // The material scale needs an attached piece with a material; a loose piece takes the raw
    // amount with factor 1.
    CoPiece* piece = m_owner->getComponentOrWarn<CoPiece>();
    if (piece && piece->m_attached && m_owner->hasComponent(CoShipMaterial::elementName()) && m_shipMaterial)
        factor = m_shipMaterial->getDamageScale(damageType);
    if (piece)
        piece->flash(factor > 0.5f);
    m_hp -= factor * amount;
    // The tint follows the new hit points and is set on the owner and everything below it.
    float t = tintLevel(m_hp, m_maxHp);
    setColorScaleRecursive(m_owner, Vec4(t, t, t, 1.0f));
    if (!(m_hp > 0)) {
        // self keeps a strong reference to the owner while the death handlers run, so the kill
        // that follows still has its object.
        StrongPtr<GameObject> self(m_owner);
        m_deathEvent->fire();
        self->kill();
    } else {
        m_damagedEvent->fire();
    }
    return factor;
}

float CoHealth::takeDamage(float amount, std::string damageType)
{
    if (m_owner->isDestroyed() || !(m_hp > 0))
        return 1.0f;
    // Ice and crushing are never spread: a spreader keeps its own ice and is ground down itself
    // while loose.
    if (damageType != "ice" && damageType != "discoCrush" && m_damageSpreader && m_piece)
        return spreadDamage(amount, damageType);
    return applyDamage(amount, std::move(damageType));
}

float CoHealth::spreadDamage(float amount, const std::string& damageType)
{
    // The spreader fires its own damaged event but loses no hit points. Each receiver takes the
    // full amount, not a share. Receivers are the other living pieces on any of its welds that
    // have a health that is not itself a spreader.
    StrongPtr<GameObject> self(m_owner);
    m_damagedEvent->fire();
    std::vector<StrongPtr<GameObject>> receivers;
    std::vector<StrongPtr<GameObject>> welds = m_piece->getWelds();
    for (const StrongPtr<GameObject>& weldGo : welds) {
        CoWeld* weld = weldGo ? weldGo->getComponentOrWarn<CoWeld>() : nullptr;
        if (!weld)
            continue;
        for (const StrongPtr<GameObject>& go : weld->m_pieces) {
            if (!go || go->isDestroyed() || go.get() == self.get())
                continue;
            // A piece that shares two welds with the spreader is hit once, not twice.
            bool seen = false;
            for (const StrongPtr<GameObject>& r : receivers)
                seen = seen || r.get() == go.get();
            if (seen)
                continue;
            CoHealth* health = go->getComponentOrWarn<CoHealth>();
            if (health && !health->m_damageSpreader)
                receivers.push_back(go);
        }
    }
    float sum = 0;
    int count = 0;
    for (const StrongPtr<GameObject>& go : receivers) {
        // A receiver's death handlers run inside applyDamage, so the check skips any receiver
        // destroyed earlier in this loop.
        if (go->isDestroyed())
            continue;
        if (auto* health = go->getComponentOrWarn<CoHealth>()) {
            sum += health->applyDamage(amount, damageType);
            ++count;
        }
    }
    // With nobody to take the hit it counts as ignored, not as a division by zero.
    return count ? sum / float(count) : 1.0f;
}
