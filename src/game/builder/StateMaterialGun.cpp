/*
 * Runs the material tutorial step that shows a box on the gun tray, anchored to centerCenter, and
 * then hands over to StateMaterialGunTip.
 */
#include "builder/StateMaterialGun.h"

#include "builder/CoBuilderTrayPiece.h"
#include "builder/CoShipBuilder.h"
#include "builder/StateMaterialGunTip.h"
#include "core/ComponentOf.h"
#include "core/GoTempl.h"

void StateMaterialGun::enter()
{
    showBox("/templs/tutorial/materialGun", belowLeftBar("pieceTrayGun"));
    anchorBoxTo("centerCenter", 0.5f, 0.5f, 0, 0);
}

StrongPtr<TutorialState> StateMaterialGun::next() const
{
    return StrongPtr<TutorialState>(new StateMaterialGunTip);
}

void StateMaterialGun::update(float)
{
    CoShipBuilder* b = builder();
    auto* trayPiece = b ? componentOf<CoBuilderTrayPiece>(b->m_infoSubject.get()) : nullptr;
    GoTempl* templ = trayPiece ? trayPiece->getPieceTempl() : nullptr;
    // Goes by the template name of the tray piece whose information is shown, so either of these
    // two guns ends the step. Any other subject, or none, keeps it running.
    if (templ && (templ->m_name == "peaGunLv0" || templ->m_name == "cannonLv0"))
        exit(true);
}
