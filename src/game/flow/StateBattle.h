#pragma once
#include "flow/DirectorState.h"

class GameObject;

// The battle itself: the director reports it running, its sound and music start, and the camera
// keeps both ships framed, by the level's automatic camera when it has one. The level logic ends
// it.
class StateBattle : public DirectorState {
public:
    void enter(DirectorState* previous) override;
    void update(float dt) override;
    std::string name() const override { return "battle"; }

    GameObject* m_camera = nullptr;
};
