#pragma once
#include "base/Matrix.h"
#include "flow/DirectorState.h"

#include <vector>

class GameObject;

// The level's opening: the physics rests, the world's builder music plays and the camera pans
// from the enemy ships to the build zone, pausing at each stop; then the dialogue. "buildSelect"
// skips to the dialogue once a press held from the screen before has been released. A restart
// (g_skipIntro) goes straight to building.
class StateIntro : public DirectorState {
public:
    void enter(DirectorState* previous) override;
    void exit(DirectorState* next) override;
    void update(float dt) override;
    std::string name() const override { return "intro"; }

    // The world's builder music for the level logic's full template name.
    static const char* musicFor(const std::string& levelLogicName);

    GameObject* m_camera = nullptr;
    bool m_skipHeld = true;
    float m_pause = 0;
    std::vector<Vec2> m_points;
    unsigned m_pointIndex = 0;
};
