#pragma once
#include "core/ComponentDecl.h"

#include <string>
#include <vector>

class CoAnimator;

// Keeps its object's art busy: whenever the animator has nothing queued, plays one animation
// picked at random from its list, once.
class CoRandomAnimator : public Component {
    HV_COMPONENT(CoRandomAnimator)
public:
    void start(int phase) override;
    void think(float dt) override;

    // Queues a random name, replacing whatever is queued; nothing without names.
    void playRandom();

    CoAnimator* m_animator = nullptr;
    std::vector<std::string> m_animNames;
};
using CoTemplCoRandomAnimator = CoTemplOf<CoRandomAnimator>;
