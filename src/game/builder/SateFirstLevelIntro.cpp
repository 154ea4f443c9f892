#include "builder/SateFirstLevelIntro.h"

#include "builder/CoBuilderTrayPiece.h"
#include "builder/StateFirstLevelGunUi.h"
#include "core/ComponentOf.h"
#include "core/GoTempl.h"

void SateFirstLevelIntro::enter()
{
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

void SateFirstLevelIntro::exit(bool advance)
{
    leave(advance, StrongPtr<TutorialState>(new StateFirstLevelGunUi));
}

void SateFirstLevelIntro::update(float)
{
    if (hasGun(playerShip()))
        exit(true);
}
