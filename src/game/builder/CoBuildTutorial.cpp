/*
 * Runs a two-step builder tutorial on the player's ship. enterGunplace shows a box pointing at a
 * marked piece. updateGunPlace, called from outside, advances once that piece is welded to a gun.
 * enterPressGo then puts up a box at the start-battle button and subscribes to its press, which
 * kills the box and the tutorial's owner. Each missing object along the way is logged, and the
 * step either stops or goes on without it.
 */
#include "builder/CoBuildTutorial.h"

#include "base/Log.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "core/GoTempl.h"
#include "ship/CoPiece.h"
#include "ship/CoWeld.h"
#include "ui/CoTutorialBox.h"
#include "ui/CoUiButton.h"

HV_DEFINE_COMPONENT(CoBuildTutorial)
{
}

namespace {

// Log categories, one per step method.
const char* const kGunPlace = "CoBuildTutorial.enterGunplace";
const char* const kUpdateGunPlace = "CoBuildTutorial.updateGunPlace";
const char* const kPressGo = "CoBuildTutorial.enterPressGo";

// Null for a missing or destroyed object, so later lookups need to test only one pointer.
GameObject* live(GameObject* go)
{
    return go && !go->isDestroyed() ? go : nullptr;
}

// The marked piece of the player's ship; each missing link is logged under the category.
GameObject* markedPiece(Env* env, const char* category)
{
    GameObject* ship = env ? live(env->findGo("/activeLevel/ship")) : nullptr;
    if (!ship) {
        logLine(category, "!playerShip");
        return nullptr;
    }
    GameObject* piece = live(ship->findDescendant("piece27"));
    if (!piece)
        logLine(category, "!target");
    return piece;
}

} // namespace

CoBuildTutorial::CoBuildTutorial()
{
    logLine("CoBuildTutorial", "CoBuildTutorial");
}

void CoBuildTutorial::start(int)
{
    registerThinker(2.0f);
}

void CoBuildTutorial::think(float)
{
    // Its steps are run by whoever calls them.
}

void CoBuildTutorial::onKill()
{
    // Lets go of the box when the tutorial is killed.
    m_box = nullptr;
}

void CoBuildTutorial::enterGunplace()
{
    logLine(kGunPlace, "enter");
    // The step is recorded before any lookup, so it is set even when the box cannot be made.
    m_step = 1;
    Env* e = env();
    GameObject* piece = markedPiece(e, kGunPlace);
    GoTempl* templ = e ? e->findTempl("/templs/tutorial/builderPlaceGun") : nullptr;
    if (!templ) {
        logLine(kGunPlace, "!templ");
        return;
    }
    m_box = templ->instantiate(m_owner->m_envDir, true);
    auto* box = componentOf<CoTutorialBox>(m_box.get());
    // e is non-null here, since the template was found through it.
    GameObject* hud = live(e->findGo("/activeLevel/hud"));
    if (!hud)
        logLine(kGunPlace, "!hud");
    GameObject* corner = hud ? live(hud->findChild("topRight")) : nullptr;
    // The box is anchored to the HUD's top-right corner when both exist, and points at the piece.
    if (box && corner)
        box->anchorTo(corner, 1, -1, -200, 200);
    if (box && piece)
        box->addTarget(piece);
}

void CoBuildTutorial::updateGunPlace()
{
    GameObject* piece = markedPiece(env(), kUpdateGunPlace);
    auto* coPiece = componentOf<CoPiece>(piece);
    if (!coPiece)
        return;
    // Any weld of the piece that joins a live gun-bearing object ends this step.
    for (const StrongPtr<GameObject>& weld : coPiece->getWelds()) {
        auto* coWeld = componentOf<CoWeld>(weld.get());
        if (!coWeld)
            continue;
        for (const StrongPtr<GameObject>& joined : coWeld->m_pieces) {
            if (joined && !joined->isDestroyed() && joined->hasComponent("gun")) {
                if (m_box)
                    m_box->kill();
                // The box is killed first and enterPressGo replaces it; the return stops the scan.
                enterPressGo();
                return;
            }
        }
    }
}

void CoBuildTutorial::enterPressGo()
{
    logLine(kPressGo, "enter");
    m_step = 2;
    Env* e = env();
    GameObject* hud = e ? live(e->findGo("/activeLevel/hud")) : nullptr;
    if (!hud) {
        logLine(kUpdateGunPlace, "!hud");
        return;
    }
    GameObject* button = live(hud->findDescendant("buttonStartBattle"));
    if (!button) {
        logLine(kUpdateGunPlace, "!button");
        return;
    }
    if (auto* uiButton = button->getComponentOrWarn<CoUiButton>()) {
        // The weak reference lets the handler do nothing if the tutorial is already gone.
        WeakPtr<CoBuildTutorial> self(this);
        // The subscription ends when this object is killed.
        uiButton->m_pressEvent->connect(m_owner, [self]() {
            if (CoBuildTutorial* tutorial = self.get())
                tutorial->onStartPressed();
        });
    }
    GameObject* label = live(button->findDescendant("label"));
    if (!label)
        logLine(kUpdateGunPlace, "!target");
    GoTempl* templ = e->findTempl("/templs/tutorial/builderPressGo");
    if (!templ) {
        logLine(kUpdateGunPlace, "!templ");
        return;
    }
    // The old box, already killed by the gun step, is only let go.
    m_box = templ->instantiate(m_owner->m_envDir, false);
    if (!m_box)
        return;
    // The new box is started here, before it is anchored to the label.
    m_box->init();
    auto* box = componentOf<CoTutorialBox>(m_box.get());
    if (box && label) {
        box->anchorTo(label, 1, 1, -200, -100);
        box->addTarget(label);
    }
}

void CoBuildTutorial::onStartPressed()
{
    if (m_box)
        m_box->kill();
    // Killing the owner ends the tutorial itself.
    if (!m_owner->isDestroyed())
        m_owner->kill();
}
