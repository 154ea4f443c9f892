#pragma once
#include "core/ComponentDecl.h"
#include "core/GoEvent.h"

class CoPiece;
class CoPlacement;
class CoRenderLayer;
class CoShip;

// A part of a ship whose template the builder keeps up to date: on the ship's save it writes its
// placement relative to the ship and its draw layer into its own template; when the builder
// deletes it, it leaves the ship's template and the world.
class CoBuilderSaveable : public Component {
    HV_COMPONENT(CoBuilderSaveable)
public:
    using Event = GoEventT<void()>;

    CoBuilderSaveable();

    // A dead part's events never fire again: their handlers go, and with them the holds that
    // subscribers on the part's own object keep on it.
    void onKill() override;

    // Writes childOffset and layer into the part's template, then fires m_savedEvent.
    void storeToTempl();
    // Fires m_removedEvent, removes the part's template, kills the part and asks the ship to
    // save. The ship the part left, or null (nothing done) when it is on none.
    CoShip* removeFromShip();

    CoPlacement* m_placement = nullptr;
    CoPiece* m_piece = nullptr;
    CoRenderLayer* m_renderLayer = nullptr;
    StrongPtr<Event> m_savedEvent;
    StrongPtr<Event> m_removedEvent;

private:
    // The nearest object at or above the part with a ship; reported when there is none.
    GameObject* findShip(const char* operation);
};
using CoTemplCoBuilderSaveable = CoTemplOf<CoBuilderSaveable>;
