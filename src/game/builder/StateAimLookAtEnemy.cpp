/*
 * Runs the aim tutorial's opening step. enter shows a box on the right ship indicator, anchored to
 * centerCenter, and the step exits, handing over to StateAimAimPiece, as soon as no indicator is
 * found.
 */
#include "builder/StateAimLookAtEnemy.h"

#include "builder/StateAimAimPiece.h"

void StateAimLookAtEnemy::enter()
{
    GameObject* indicator = rightIndicator();
    if (!indicator) {
        exit(true);
        return;
    }
    showBox("/templs/tutorial/aimShipArrow", indicator);
    anchorBoxTo("centerCenter", 0.5f, 0.5f, 0, 0);
}

StrongPtr<TutorialState> StateAimLookAtEnemy::next() const
{
    return StrongPtr<TutorialState>(new StateAimAimPiece);
}

void StateAimLookAtEnemy::update(float)
{
    if (!rightIndicator())
        exit(true);
}
