#pragma once
#include "core/ComponentDecl.h"

// A developer tool of the builder: a press on a piece of another team restarts the level with
// that enemy ship opened in the builder, so that the enemy's own template is edited.
class CoBuilderToolEnemyEdit : public Component {
    HV_COMPONENT(CoBuilderToolEnemyEdit)
public:
    // Connects to the press of the nearest "uiTarget" at or above the tool and says what it
    // waits for ("builderCheat").
    void start(int phase) override;
    // A release does nothing. A hovered object of another team that is in no ship, or a ship
    // whose template names no parent, is logged and left alone.
    void onPress(bool pressed);
};
using CoTemplCoBuilderToolEnemyEdit = CoTemplOf<CoBuilderToolEnemyEdit>;
