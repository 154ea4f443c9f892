/*
 * Runs the material tutorial's opening step. enter shows a box on the right ship indicator,
 * anchored to centerCenter, and the step exits, handing over to StateMaterialPiece, as soon as no
 * indicator is found.
 */
#include "builder/StateMaterialIntro.h"

#include "builder/StateMaterialPiece.h"

void StateMaterialIntro::enter()
{
    GameObject* indicator = rightIndicator();
    if (!indicator) {
        exit(true);
        return;
    }
    showBox("/templs/tutorial/materialIntro", indicator);
    anchorBoxTo("centerCenter", 0.5f, 0.5f, 0, 0);
}

StrongPtr<TutorialState> StateMaterialIntro::next() const
{
    return StrongPtr<TutorialState>(new StateMaterialPiece);
}

void StateMaterialIntro::update(float)
{
    if (!rightIndicator())
        exit(true);
}
