#pragma once
#include "base/Matrix.h"
#include "builder/BuilderPlacement.h"
#include "core/ComponentDecl.h"
#include "platform/InputButtonHandler.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

class CoShipBuilder;
class GoTempl;

// The builder's main tool, on the tool object under the builder's "buildSpace": a press on an own
// piece selects it, holding or dragging it moves the piece (or, with "buildModMultiGrab" held,
// its welded group), and the drop keeps a valid placement, rebuilding every joint of the ship, or
// puts everything back. A press with "buildRotate" held, or a rotate button of the handle shown
// over the selected piece, turns the piece instead. A press on empty space pans the camera while
// held.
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
    // Takes the pieces to hold and lets go of their welds. The ship's file is held from here (a
    // new piece's from holdShipFile, before the piece was made) until the hold ends.
    void beginGrab(bool isNew);
    // Holds the ship's file ahead of the grab of a new piece, before the piece is made (a tray's
    // press): from here until the hold ends (the pieces dropped or put back, the tool gone) every
    // save of the ship's file writes the ship as it is now.
    void holdShipFile();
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

    // A press on an enemy piece: removes the player's flag on it (matched by the template names
    // of its ship and of the piece), or places a new flag with the next id and saves the ship.
    void toggleTargetFlag(GameObject* piece);
    // Gives the flags the ids 0, 1, 2 ... in the order of their old ids.
    void renumberTargetFlags();
    // One more than the largest flag id; 0 without flags.
    int nextTargetFlagId() const;

    // Starts turning the selected piece (or its welded group) with the pointer's angle about a
    // pivot: the weld farthest from the pointer for a single welded piece, else the piece's
    // origin. Pieces already held (a turn asked for during a move) are turned about the first
    // one's origin, and the hold goes on: a bad drop puts them back where they were before it.
    void startRotate(bool group, bool isNew);
    // State 4 of the think: the piece turns once the pointer is far enough from the pivot, and the
    // markers follow the pointer.
    void rotateStep(float dt);
    // The pivot, pointer end and line markers; the system pointer is hidden while any exists.
    void createRotationMarkers();
    void removeRotationMarkers();

    // The handle over the selected piece, in the render world "ui", with its move, rotate and
    // delete buttons; it follows the piece and fades in.
    void createHandle();
    void updateHandle(float dt);
    void removeHandle();
    void onTranslate();
    void onTranslateMore();
    void onRotate();
    void onRotateMore();
    // Takes the selected piece off the ship unless it is the root or not the ship's own.
    void onDelete();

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
    // The "dingus" (pivot), "dingusEnd" (pointer) and "line" markers.
    StrongPtr<GameObject> m_rotationMarkers[3];
    // This tool's hide of the system pointer, shown back exactly once.
    bool m_cursorHidden = false;
    // Previews, the invalid flag and shape, and the templates they are made from.
    BuilderPlacement m_placementCheck;
    bool m_isNew = false;
    bool m_entered = false;
    // The number of the latest hold of the ship's file: the file stays held while this tool lives,
    // holds pieces, and has begun no hold since.
    unsigned m_hold = 0;
    // A new piece's hold begun ahead of its grab (holdShipFile), which the grab keeps.
    bool m_fileHeldAhead = false;
    // The boxes the player had been shown (boxesShown) when the press, move or rotation began: a
    // box shown since cut it (cutByBox).
    unsigned m_boxesAtPress = 0;

private:
    // A box opened while a press was held (a save that failed as a drag began and the piece let
    // go of its welds): the release fell on the box, not on the build space, so nothing is dropped
    // where the pointer happens to be. The drag is cancelled as any cut drag is: a moved piece
    // goes back where it was, a new one back to its tray, a held press or pan ends.
    void cutByBox();
    // A box or menu of the game's own opened over the builder (the options menu, the clear box)
    // while a press, move, turn or pan was held (the right button turning a piece while the left
    // clicks Menu, say): the pointer is the box's now, and its release goes to the box. The drag
    // is cancelled as one cut by the window system's box is; none goes on under the box.
    void cutByCover();
    // Cancels what the press began: logs why, puts a moved piece back, ends a held press or pan.
    void cutShort(const char* why);
    // Records the drawn transform of the object and of every descendant with a placement.
    void saveTransforms(GameObject* go);
    // Whether a move or turn holds pieces.
    bool holdsPieces() const;
    // Begins a new hold of the ship's file, as the ship stands now.
    void beginFileHold();
    // The selected piece's origin in the render world "ui".
    Vec2 handlePosition(GameObject* selected) const;
    // A data fault of the handle or the markers, reported once per builder.
    void reportOnce(const std::string& key, const std::string& message);
    StrongPtr<InputButtonHandler> m_rotateHandler;
    // Reported faults when no builder keeps them.
    std::set<std::string> m_reported;
};
using CoTemplCoBuilderToolGrab = CoTemplOf<CoBuilderToolGrab>;
