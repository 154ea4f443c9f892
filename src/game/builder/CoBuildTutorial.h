#pragma once
#include "core/ComponentDecl.h"

// A scripted build tutorial: place a gun on the marked piece "piece27" of the player's ship,
// then press the start button. It announces itself and thinks; nothing starts its steps, which
// are called directly.
class CoBuildTutorial : public Component {
    HV_COMPONENT(CoBuildTutorial)
public:
    CoBuildTutorial();

    void start(int phase) override;
    void think(float dt) override;
    // Lets go of the box, which may hold objects of the level.
    void onKill() override;

    // The gun step: a box pointing at the marked piece, anchored to the hud's top right.
    void enterGunplace();
    // Ends the gun step for the button step once a gun is welded to the marked piece.
    void updateGunPlace();
    // The button step: a box pointing at the start button's label; pressing the button removes
    // the box and the tutorial.
    void enterPressGo();

    // 0 none, 1 the gun step, 2 the button step.
    int m_step = 0;
    StrongPtr<GameObject> m_box;

private:
    void onStartPressed();
};
using CoTemplCoBuildTutorial = CoTemplOf<CoBuildTutorial>;
