#pragma once
#include "base/Matrix.h"
#include "builder/BuilderPlacement.h"
#include "core/ComponentDecl.h"
#include "platform/InputButtonHandler.h"

#include <string>
#include <utility>
#include <vector>

class CoShipBuilder;
class GoTempl;

// The builder's main tool, on the tool object under the builder's "buildSpace": a press on an own
// piece selects it, holding or dragging it moves the piece (or, with "buildModMultiGrab" held,
// its welded group), and the drop keeps a valid placement, rebuilding every joint of the ship, or
// puts everything back. A press on empty space pans the camera while held.
class CoBuilderToolGrab : public Component {
    HV_COMPONENT(CoBuilderToolGrab)
public:
    enum State { kIdle = 0, kPressed = 1, kMoving = 2, kRotating = 4 };

    void start(int phase) override;
    void think(float dt) override;
    // An unfinished move or rotation is undone.
    void onKill() override;

    // The press (true) and release (false) of "buildSelect" on the build space and of
    // "buildRotate".
    void onPress(bool pressed);
    // Starts moving the selected piece at once: from a tray (isNew) or from the handle.
    void startMove(bool group, bool isNew);
    void beginGrab(bool isNew);
    // Ends a move or rotation; an unacceptable placement falls back to dropBad.
    void drop();
    // Undoes the grab: moved pieces go back, a new piece is deleted.
    void dropBad();
    // A new piece that has left the left bar is drawn in the level from then on.
    void enterBuildSpace();
    // Files the object tree's placements and renders in the render world of that name.
    static void moveToSpace(GameObject* go, const std::string& spaceName);

    void checkPlacement();
    void rebuildJoints();
    void removePreviews();

    // Target flags, rotation and the handle are made by their own steps; until then these do
    // nothing.
    void toggleTargetFlag(GameObject* piece);
    void renumberTargetFlags();
    void startRotate(bool group, bool isNew);
    void rotateStep(float dt);
    void removeRotationMarkers();
    void createHandle();
    void updateHandle(float dt);
    void removeHandle();

    void setInvalidTempl(GoTempl* t) { m_placementCheck.m_invalidTempl = t; }
    void setFutureMotor(GoTempl* t) { m_placementCheck.m_futureMotor = t; }
    void setFutureWeld(GoTempl* t) { m_placementCheck.m_futureWeld = t; }

    // The live ship builder, or while it is being killed the one this tool belongs to.
    CoShipBuilder* builder() const;
    // The builder's ship when it is alive.
    GameObject* liveShip() const;

    bool m_multi = false;
    int m_state = kIdle;
    float m_pressDeadline = 0;
    Vec2 m_pressPoint{0, 0};
    // The drawn transform of every grabbed object and of its descendants with a placement, when
    // the grab began, in the order they were taken; the entries hold their objects.
    std::vector<std::pair<StrongPtr<GameObject>, Mat3>> m_savedTransforms;
    std::vector<StrongPtr<GameObject>> m_grabbed;
    Vec2 m_grabPoint{0, 0};
    StrongPtr<GameObject> m_handle;
    float m_handleAlpha = 0;
    bool m_group = false;
    Vec2 m_pivotLocal{0, 0};
    Vec2 m_pivot{0, 0};
    bool m_rotationPending = false;
    float m_angleOffset = 0;
    StrongPtr<GameObject> m_rotationMarkers[3];
    // Previews, the invalid flag and shape, and the templates they are made from.
    BuilderPlacement m_placementCheck;
    bool m_isNew = false;
    bool m_entered = false;

private:
    // Records the drawn transform of the object and of every descendant with a placement.
    void saveTransforms(GameObject* go);
    StrongPtr<InputButtonHandler> m_rotateHandler;
};
HV_COMPONENT_TEMPL(CoBuilderToolGrab);
