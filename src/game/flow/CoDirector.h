#pragma once
#include "core/ComponentDecl.h"

class Env;

// The per-level director. Here it only carries whether the level was entered to edit the enemy
// ship, which the builder's checks read.
class CoDirector : public Component {
    HV_COMPONENT(CoDirector)
public:
    // Whether some object of env has a director in enemy-edit mode.
    static bool isEnemyEditMode(Env* env);

    void setEnemyEditMode(bool on) { m_enemyEditMode = on; }
    bool enemyEditMode() const { return m_enemyEditMode; }

    bool m_enemyEditMode = false;
};
HV_COMPONENT_TEMPL(CoDirector);
