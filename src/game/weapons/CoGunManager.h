#pragma once
#include "core/ComponentDecl.h"
#include "core/GoEvent.h"

// The ship's choice of what all its guns shoot at. Other components may set the target directly
// or answer the choose-target event.
class CoGunManager : public Component {
    HV_COMPONENT(CoGunManager)
public:
    using Event = GoEventT<void()>;

    CoGunManager();

    // Null while there is none.
    StrongPtr<GameObject> m_target;
    StrongPtr<Event> m_chooseTargetEvent;
};
HV_COMPONENT_TEMPL(CoGunManager);
