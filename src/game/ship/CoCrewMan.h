#pragma once
#include "core/ComponentDecl.h"
#include "core/GoEvent.h"

#include <string>

class CoAnimator;
class CoBody;
class CoCrewManSpot;
class CoTransformAttach;

// One crew member of a ship, sat on a seat by the crew manager. Seated, it follows the seat,
// floats without gravity and loops the seat's sit animation; it flinches when the piece that
// holds the seat is hit and survives, and once its side has lost its last gun it surrenders and
// ignores hits from then on.
class CoCrewMan : public Component {
    HV_COMPONENT(CoCrewMan)
public:
    using DamagedHandler = GoEventT<void()>::Handler;

    // Lets the seat go, so a killed crew member holds nothing of its ship.
    void onKill() override;

    // Takes the seat: follows it, loops its sit animation and listens to the hits on the nearest
    // object at or above it that has hit points.
    void sit(GameObject* seat);
    // The seat's piece was hit and lives: plays "hit", then sits again.
    void onSeatDamaged();
    // Loops "surrender" for good; hits no longer show.
    void surrender();

    CoAnimator* m_animator = nullptr;
    CoBody* m_body = nullptr;
    CoTransformAttach* m_transformAttach = nullptr;
    StrongPtr<GameObject> m_spot;
    bool m_surrendered = false;
    StrongPtr<DamagedHandler> m_damagedHandler;

private:
    void play(const std::string& name, bool loop, bool replace);
    // The seat's data; a seat without it is reported on the first look only.
    CoCrewManSpot* spotData();
    // A required sibling that is missing is reported the first time it is needed.
    bool present(Component* sibling, const std::string& elementName, unsigned bit);
    unsigned m_reported = 0;
};
using CoTemplCoCrewMan = CoTemplOf<CoCrewMan>;
