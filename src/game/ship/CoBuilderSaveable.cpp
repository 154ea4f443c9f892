/*
 * Keeps a ship part's template in step with the builder: storeToTempl works out the part's
 * placement relative to the nearest ship at or above it and its render layer, writes them into the
 * part's template and fires the saved event. removeFromShip fires the removed event first, then
 * drops the template, kills the part and asks the ship to save. Both hold the part's object for
 * the whole call.
 */
#include "ship/CoBuilderSaveable.h"

#include "base/ErrorReport.h"
#include "base/Format.h"
#include "core/CoPlacement.h"
#include "core/GoTempl.h"
#include "render/CoRenderLayer.h"
#include "ship/CoPiece.h"
#include "ship/CoShip.h"

#include <cmath>

HV_DEFINE_COMPONENT(CoBuilderSaveable)
{
    requireComponent("placement", &CoBuilderSaveable::m_placement);
    requireComponent("piece", &CoBuilderSaveable::m_piece);
    requireComponent("renderLayer", &CoBuilderSaveable::m_renderLayer);
}

// Both events exist from construction, so fire and the handler clearing in onKill need no null
// checks.
CoBuilderSaveable::CoBuilderSaveable() : m_savedEvent(new Event), m_removedEvent(new Event) {}

void CoBuilderSaveable::onKill()
{
    m_savedEvent->m_handlers.clear();
    m_removedEvent->m_handlers.clear();
}

GameObject* CoBuilderSaveable::findShip(const char* operation)
{
    // With no owner there is no ship; the report then carries an empty name.
    GameObject* ship = m_owner ? m_owner->findAncestorWithComponent(CoShip::elementName()) : nullptr;
    if (!ship)
        reportError(formatString("builderSaveable %s: part %s is not in a ship", operation,
                                 m_owner ? m_owner->templName() : std::string()));
    return ship;
}

void CoBuilderSaveable::storeToTempl()
{
    StrongPtr<GameObject> self(m_owner);
    GameObject* ship = findShip("storeToTempl");
    if (!ship)
        return;
    GoTempl* templ = self->templ();
    if (m_placement) {
        if (auto* shipPlacement = ship->getComponentOrWarn<CoPlacement>("placement")) {
            // Ship inverse times part: a ship at (100,0) and a part at (130,20), neither rotated
            // nor scaled, give an offset translated by (30,20).
            Mat3 relative = shipPlacement->parallaxedTransform().inverse() * m_placement->parallaxedTransform();
            bool finite = true;
            for (float v : relative.m)
                finite = finite && std::isfinite(v);
            if (!finite) {
                // A ship squashed flat has no inverse: the saved offset stays what it was rather
                // than turning into infinities the next load would place the part at.
                if (auto* coShip = ship->getComponentOrWarn<CoShip>())
                    coShip->reportUnplaceablePart(self.get());
            } else if (templ) {
                // A template of another kind is skipped without a report.
                if (auto* t = dynamic_cast<CoTemplProps*>(templ->getOrCreateCoTempl("placement"))) {
                    t->setValue<Mat3>("childOffset", relative);
                    t->m_inDocument = true;
                }
            }
        }
    }
    // The layer is written even when the offset was not, for an unplaceable part too.
    if (m_renderLayer && templ) {
        if (auto* t = dynamic_cast<CoTemplProps*>(templ->getOrCreateCoTempl("renderLayer"))) {
            t->setValue<float>("layer", m_renderLayer->m_layer);
            t->m_inDocument = true;
        }
    }
    // Fires whether or not anything was written.
    m_savedEvent->fire();
}

CoShip* CoBuilderSaveable::removeFromShip()
{
    StrongPtr<GameObject> self(m_owner);
    // The ship is held too, so it stays alive through the kill of its part for the save request.
    StrongPtr<GameObject> ship(findShip("removeFromShip"));
    if (!ship)
        return nullptr;
    // Fired before the template goes and the part dies, so handlers still see both.
    m_removedEvent->fire();
    if (GoTempl* templ = self->templ())
        templ->remove();
    self->kill();
    auto* coShip = ship->getComponentOrWarn<CoShip>();
    if (coShip)
        coShip->requestSave();
    return coShip;
}
