/*
 * Judges a held placement in the ship builder and rebuilds a ship's joints. check gathers the live
 * held pieces, asks BuilderOverlapChecks for violations and draws their union through one
 * invalid-shape object. Only when the placement is valid does it spawn a preview at each rivet
 * spot that joins held and unheld pieces. Each call kills the previous call's previews and makes
 * new ones. rebuildJoints removes the existing welds and makes a new weld or motor per rivet spot,
 * from templates derived into the ship's folder.
 */
#include "builder/BuilderPlacement.h"

#include "base/ErrorReport.h"
#include "base/Format.h"
#include "builder/BuilderOverlapChecks.h"
#include "core/CoPlacement.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "physical/CoShapeSource.h"
#include "physical/ShapeMulti.h"
#include "ship/CoBuilderSaveable.h"
#include "ship/CoPiece.h"
#include "ship/CoShip.h"
#include "ship/CoWeld.h"
#include "swf/CoSwfRender.h"

#include <algorithm>
#include <cmath>

namespace {
const char* const kWeldTempl = "/templs/ship/weld";
const char* const kMotorTempl = "/templs/ship/motor";

// Objects under the ship that carry a piece component; none for a null ship.
std::vector<GameObject*> piecesOf(GameObject* ship)
{
    std::vector<GameObject*> pieces;
    if (ship)
        ship->collectWithComponent("piece", pieces);
    return pieces;
}

// A spot becomes a motor when any of its pieces is a wheel.
bool isMotorSpot(const RivetSpot& spot)
{
    return std::any_of(spot.pieces.begin(), spot.pieces.end(), CoPiece::isWheel);
}

// The flag belongs to the caller, so each template kind is reported at most once per flag.
void reportMissingOnce(bool& reported, const char* property, GameObject* tool)
{
    if (reported)
        return;
    reported = true;
    reportError(formatString("builderToolGrab %s has no %s template", tool ? tool->templName() : std::string(),
                             property));
}
} // namespace

// The cosine swings the factor between 1.175 and 1.425, with a period of about 1.57 clock units;
// at clock 0 a scale of 2 becomes 2.85.
float BuilderPlacement::previewScale(float s, float clock)
{
    return s * (1.3f + 0.125f * std::cos(4.0f * clock));
}

bool BuilderPlacement::check(GameObject* tool, GameObject* ship, const std::vector<StrongPtr<GameObject>>& held,
                             float clock)
{
    std::vector<GameObject*> heldPieces;
    // Null and destroyed held objects are dropped before judging.
    for (const StrongPtr<GameObject>& h : held)
        if (h && !h->isDestroyed())
            heldPieces.push_back(h.get());

    std::vector<OverlapViolation> violations;
    findOverlapViolations(heldPieces, violations);
    if (!violations.empty()) {
        m_invalid = true;
        // All violation regions are merged into one shape, so one object draws the whole overlap.
        StrongPtr<ShapeMulti> area(new ShapeMulti);
        for (const OverlapViolation& v : violations)
            if (v.region)
                area->m_children.push_back(v.region);
        area->recalc();
        // An existing drawing object only gets the new shape; a new one is made under the tool
        // only when none exists and the template is set.
        if (m_invalidShape) {
            if (auto* source = m_invalidShape->getComponentOrWarn<CoShapeSource>("shapeSource"))
                source->setShape(area);
        } else if (!m_invalidTempl) {
            reportMissingOnce(m_invalidTemplReported, "invalidTempl", tool);
        } else if (tool) {
            m_invalidShape = m_invalidTempl->instantiateChild(tool, false);
            if (m_invalidShape) {
                if (auto* source = m_invalidShape->getComponentOrWarn<CoShapeSource>("shapeSource"))
                    source->setShape(area);
                // The shape is set before init, so the object starts with it.
                m_invalidShape->init();
            }
        }
    } else {
        m_invalid = false;
        // A valid placement kills any overlap drawing left from before.
        removeInvalidShape();
    }

    // The previous call's previews are always removed, whether the placement is valid or not.
    removePreviews();
    bool attached = false;
    if (m_invalid)
        return attached;

    std::vector<RivetSpot> spots;
    findRivetSpots(piecesOf(ship), spots);
    for (const RivetSpot& spot : spots) {
        size_t heldCount = 0;
        for (GameObject* p : spot.pieces)
            heldCount += std::find(heldPieces.begin(), heldPieces.end(), p) != heldPieces.end();
        // A spot whose pieces are all held, or none held, joins nothing new; only mixed spots
        // count as attaching.
        if (heldCount == 0 || heldCount == spot.pieces.size())
            continue;
        attached = true;
        bool motor = isMotorSpot(spot);
        GoTempl* templ = motor ? m_futureMotor.get() : m_futureWeld.get();
        if (!templ) {
            reportMissingOnce(motor ? m_futureMotorReported : m_futureWeldReported,
                              motor ? "futureMotor" : "futureWeld", tool);
            continue;
        }
        // Without a tool there is no parent for the preview, though attached stays true.
        if (!tool)
            continue;
        StrongPtr<GameObject> preview = templ->instantiateChild(tool, false);
        if (!preview)
            continue;
        if (CoPlacement* placement = preview->getComponentOrWarn<CoPlacement>("placement"))
            placement->setTransform(makeTranslation(spot.centre));
        if (auto* render = preview->getComponentOrWarn<CoSwfRender>("swfRender")) {
            // The preview pulses around its template's x scale and gets a greenish colour added.
            render->setScale(previewScale(render->m_scaleV.m[0], clock));
            render->m_colorAdd = Vec4(0.2f, 0.3f, 0.2f, 0.0f);
        }
        // Init runs after the placement and look are set.
        preview->init();
        m_previews.push_back(preview);
    }
    return attached;
}

void BuilderPlacement::removePreviews()
{
    for (const StrongPtr<GameObject>& p : m_previews)
        if (p)
            p->kill();
    m_previews.clear();
}

void BuilderPlacement::removeInvalidShape()
{
    if (m_invalidShape)
        m_invalidShape->kill();
    m_invalidShape = nullptr;
}

bool BuilderPlacement::rebuildJoints(GameObject* ship)
{
    if (!ship || ship->isDestroyed())
        return false;
    Env* env = ship->env();
    GoTempl* weldTempl = env ? env->findTempl(kWeldTempl) : nullptr;
    GoTempl* motorTempl = env ? env->findTempl(kMotorTempl) : nullptr;
    // Taking the welds first would leave a ship that falls apart, and save it so.
    if (!weldTempl || !motorTempl) {
        reportError(formatString("Ship %s keeps its joints: template %s is missing", ship->templName(),
                                 !weldTempl ? kWeldTempl : kMotorTempl));
        return false;
    }
    auto* coShip = ship->getComponentOrWarn<CoShip>();
    GoTempl* shipTempl = ship->templ();
    if (!coShip || !shipTempl)
        return false;
    // Holds the ship alive while its welds are removed and its joints are made.
    StrongPtr<GameObject> hold(ship);

    std::vector<GameObject*> found;
    ship->collectWithComponent("weld", found);
    // Strong copies keep each weld valid while earlier removals change the ship.
    std::vector<StrongPtr<GameObject>> welds(found.begin(), found.end());
    for (const StrongPtr<GameObject>& w : welds) {
        if (w->isDestroyed())
            continue;
        // Saveable welds leave through removeFromShip; others are simply killed.
        if (auto* saveable = w->getComponentOrWarn<CoBuilderSaveable>())
            saveable->removeFromShip();
        else
            w->kill();
    }

    std::vector<GameObject*> pieces = piecesOf(ship);
    // The pieces stay held while the joints start: a joint may kill a piece as it starts.
    std::vector<StrongPtr<GameObject>> holdPieces(pieces.begin(), pieces.end());
    std::vector<RivetSpot> spots;
    findRivetSpots(pieces, spots);
    for (const RivetSpot& spot : spots) {
        GoTempl* base = isMotorSpot(spot) ? motorTempl : weldTempl;
        // In the ship's folder, so that the weld template's own parents resolve.
        StrongPtr<GoTempl> templ = base->createDerived(shipTempl->m_dir, shipTempl);
        if (!templ)
            continue;
        // Each derived template gets a unique name from the ship, so several joints can share one
        // base template.
        templ->rename(coShip->makeUniqueName("weld"));
        StrongPtr<GameObject> joint = templ->instantiateChild(ship, false);
        if (!joint)
            continue;
        if (CoPlacement* placement = joint->getComponentOrWarn<CoPlacement>("placement"))
            placement->setTransform(makeTranslation(spot.centre));
        if (auto* weld = joint->getComponentOrWarn<CoWeld>()) {
            // Pieces killed when an earlier joint started are left out.
            for (GameObject* p : spot.pieces)
                if (!p->isDestroyed())
                    weld->addPiece(p);
        }
        joint->init();
    }
    // True even when no spot produced a joint.
    return true;
}
