#pragma once
#include "base/RefCounted.h"
#include "core/GameObject.h"

#include <string>

class CoCamera;
class CoShipBuilder;
class CoTutorialBox;
class Env;

// One step of a builder tutorial: it shows one tutorial box pointing at a part of the builder
// screen or the level, waits until the player has done what the box asks, then removes its box
// and hands the next step to its tutorial. The tutorial sets m_owner just before entering.
class TutorialState : public RefCounted {
public:
    ~TutorialState() override;

    // Shows the step's box.
    virtual void enter() {}
    // Removes the step's box and, when advance is true, hands over to the next step (leave with
    // next()).
    virtual void exit(bool advance);
    // Tests whether the player has done what the box asks; exits with true when so.
    virtual void update(float dt) {}
    // A new object of the step that follows this one; null for the last step of a chain.
    virtual StrongPtr<TutorialState> next() const { return StrongPtr<TutorialState>(); }
    // False for a step that tells about what the player has just done at the step before (the
    // information it points into): a level played again, which goes on after the steps already
    // answered, goes past it as well.
    virtual bool standsAlone() const { return true; }

    // Makes the box from the template as an uninitialised child of the tutorial's object, adds
    // the target (when there is one) and initialises it. A box held before is released, not
    // killed. A missing template is reported and leaves the step without a box.
    void showBox(const std::string& templPath, GameObject* target);
    // Adds one more target to the box, when both exist.
    void addBoxTarget(GameObject* target);
    // Keeps the builder's info box shown while the step lasts: its box points into the panel.
    void holdInfoBox();
    // Places the box next to the anchor object (see CoTutorialBox::anchorTo); a missing anchor
    // object is reported under that name and leaves the box where its template puts it.
    void anchorBox(GameObject* anchor, const std::string& anchorName, float anchorX, float anchorY, float offsetX,
                   float offsetY);
    // anchorBox with one of the builder screen's anchor objects, found by name.
    void anchorBoxTo(const std::string& anchorName, float anchorX, float anchorY, float offsetX, float offsetY);
    // Hangs the box by a point of it (anchor as for anchorBox) at an offset in "ui" units from a
    // piece of a ship, and keeps it on the screen: called every pass, the box goes along with the
    // piece as the view moves, so its pointer always comes to the piece from the same side,
    // through the same open sky.
    void hangFrom(GameObject* piece, float anchorX, float anchorY, const Vec2& offset);
    // Moves the box, grown to its full size with its outline, onto the screen right of the left
    // bar where it would reach past an edge.
    void keepBoxOnScreen();
    // Makes target the box's only target when it is not already.
    void retarget(GameObject* target);

    // The environment of the tutorial's object.
    Env* env() const;
    // The level's ship builder, or null while there is none.
    CoShipBuilder* builder() const;
    // The builder's left bar object, or null.
    GameObject* leftBar() const;
    // A named object at any depth below the left bar, or null.
    GameObject* belowLeftBar(const std::string& name) const;
    // "topCenter", "centerCenter" or "bottomRight": below the parent of the left bar, or null.
    GameObject* anchorObject(const std::string& name) const;
    // The camera's right ship indicator: set while a ship lies wholly beyond the right edge.
    GameObject* rightIndicator() const;
    // "/activeLevel/ship", or null.
    GameObject* playerShip() const;
    // Whether a gun has been put on the ship: a live gun below it whose piece, still the ship's, a
    // weld holds. A gun being dragged holds none (a grab lets go of the held pieces' welds until
    // the drop makes them again), nor does one dropped loose.
    static bool hasWeldedGun(GameObject* ship);
    // The object, or null when there is none or it has been killed.
    static GameObject* live(GameObject* go);
    // What is drawn at an attach point (a point that draws nothing, where its parent puts a
    // picture of its own making): the shown child of the point's parent that stands on it, or,
    // without one, the point itself. A box points at what the player sees there.
    static GameObject* drawnAt(GameObject* point);
    // Reports a missing box target under its name.
    static void reportMissingTarget(const std::string& name);

    GameObject* m_owner = nullptr;
    StrongPtr<GameObject> m_box;
    // The step was answered and handed over: a last step, updated on, is not counted again.
    bool m_handedOver = false;
    // The builder whose info box the step holds shown, until it leaves.
    WeakPtr<CoShipBuilder> m_infoHeld;

protected:
    // The exit every step shares: kills the box and, when advancing (the player has done what it
    // asked), hands next (which may be null for the last step) to the tutorial.
    void leave(bool advance, StrongPtr<TutorialState> next);
    CoTutorialBox* box() const;
};
