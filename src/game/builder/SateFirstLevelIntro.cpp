/*
 * Runs the first level's opening tutorial step, which moves its single box between the gun tab and
 * the pea gun as the gun tray closes and opens. The step finishes once a gun is welded to the
 * player's ship. enter and update both go through showForTray, which kills the old box first so
 * that only one is shown.
 */
#include "builder/SateFirstLevelIntro.h"

#include "builder/CoBuilderTrayPiece.h"
#include "builder/StateFirstLevelGunUi.h"
#include "core/ComponentOf.h"
#include "core/GoTempl.h"

namespace {

bool gunTrayOpen(GameObject* tray)
{
    // A missing tray counts as open, so the step looks for the pea gun, and reports it missing,
    // instead of pointing at the tab.
    return !tray || tray->isActiveInTree();
}

} // namespace

void SateFirstLevelIntro::enter()
{
    showForTray(gunTrayOpen(belowLeftBar("pieceTrayGun")));
}

void SateFirstLevelIntro::showForTray(bool open)
{
    if (m_box) {
        m_box->kill();
        m_box = nullptr;
    }
    m_showsGun = open;
    if (!open) {
        GameObject* tab = belowLeftBar("tabGun");
        if (!tab)
            reportMissingTarget("tabGun");
        showBox("/templs/tutorial/firstLevelOpenGuns", tab);
        anchorBox(tab, "tabGun", -1, -1, 120, 40);
        return;
    }
    GameObject* pea = nullptr;
    if (GameObject* tray = belowLeftBar("pieceTrayGun")) {
        for (const StrongPtr<GameObject>& child : tray->m_children) {
            auto* trayPiece = componentOf<CoBuilderTrayPiece>(live(child.get()));
            GoTempl* templ = trayPiece ? trayPiece->getPieceTempl() : nullptr;
            if (templ && templ->m_name == "peaGunLv0") {
                pea = child.get();
                break;
            }
        }
    }
    if (!pea)
        reportMissingTarget("peaGunLv0");
    showBox("/templs/tutorial/firstLevelIntro", pea);
    anchorBox(pea, "peaGunLv0", 0, 1, 640, 0);
}

StrongPtr<TutorialState> SateFirstLevelIntro::next() const
{
    return StrongPtr<TutorialState>(new StateFirstLevelGunUi);
}

void SateFirstLevelIntro::update(float)
{
    if (hasWeldedGun(playerShip())) {
        exit(true);
        return;
    }
    const bool open = gunTrayOpen(belowLeftBar("pieceTrayGun"));
    // The box is rebuilt only when the tray's state differs from the one it was made for, not on
    // every update.
    if (open != m_showsGun)
        showForTray(open);
}
