#pragma once
#include "base/Matrix.h"
#include "base/Rect.h"
#include "core/ComponentDecl.h"

#include <cmath>
#include <vector>

class Env;
class InputButtonHandler;
class WoGraphical;

// The level's camera: decides what part of the level the render world "default" shows. It moves
// the shown rectangle toward a target rectangle (mode 0 snap, 1 ease, 2 spring), turns it into a
// centre and zoom, keeps those inside the world's bounds, adds the shake, and writes them into the
// render world. It reads the player's camera input (drag, zoom steps, cycling between ships) and,
// while asked to, shows clickable indicators for ships off screen to the left and right, the left
// one clear of the builder's left bar.
class CoCamera : public Component {
    HV_COMPONENT(CoCamera)
public:
    static constexpr float kShakeTime = 0.15f;
    // The fixed world bounds of the written view.
    static constexpr float kMaxHeight = 5700.0f;
    static constexpr float kBottom = 200.0f;
    static constexpr float kTop = -5500.0f;
    static constexpr float kRight = 9200.0f;
    static constexpr float kLeft = -9000.0f;
    // The levels' ground, where the ships stand, 200 above the world's bottom edge: a view whose
    // bottom edge lies at or below it shows the ground.
    static constexpr float kGround = 0.0f;

    ~CoCamera() override;

    // The camera of env's first object with one, or null.
    static CoCamera* find(Env* env);

    void start(int phase) override;
    void think(float dt) override;
    // Lets go of the objects and handlers it holds: several of them hold the camera's own object.
    void onKill() override;

    // Starts a new shake of kShakeTime seconds; one in progress starts over.
    void shake();
    bool isShaking() const { return m_shakeTimer > 0; }

    // Locks or unlocks the player's camera input; either way a drag in progress ends.
    void setInputLocked(bool locked);

    void setTargetRect(const Rect& rect, int mode);
    void moveTo(const Vec2& centre, float scale, int mode);
    // Mode 0 centres a rectangle of the shown size on the point; other modes move the target.
    void panTo(const Vec2& centre, int mode);
    void zoomTo(float scale, int mode);
    // Moves the target by the point minus the centre of the shown rectangle; the mode stays.
    void recentreTarget(const Vec2& centre);
    // Binds the camera actions in the object's focus group; the indicators are made under it.
    // From then on the view pans only while that object's screen has the input.
    void setControlGo(GameObject* go);
    // Zoom steps are applied at the next think.
    void zoomStep(int n) { m_zoomSteps += n; }
    // The object drags the view until it is killed or m_panGo is cleared; the drag starts where
    // the pointer is as the press is handled, which may be where it came to in the same frame.
    void beginPan(GameObject* by);
    void cycleShips();
    void onIndicatorPressed(bool left);

    // The rectangle centre +- size x 0.5 / scale.
    static Rect viewRect(const Vec2& centre, const Vec2& size, float scale);
    // The smallest rectangle of the view's aspect that holds box, centred on it.
    static Rect fitToView(const Rect& box, const Vec2& viewSize);
    // The zoom that fits the shown rectangle; a side of one unit or less counts as one.
    float currentScale() const;
    // Every ship's bounds, by centre x ascending.
    static void collectShipBounds(Env* env, std::vector<Rect>& out);
    // Keeps the written view inside the world bounds.
    static void clampView(Vec2& centre, float& zoom, const Vec2& viewSize);
    // The centre and zoom the shown rectangle is drawn with: inside the world bounds, unshaken.
    void drawnView(Vec2& centre, float& zoom) const;

    static void easeCorner(Vec2& corner, Vec2& velocity, const Vec2& target, float dt);
    static void springCorner(Vec2& corner, Vec2& velocity, const Vec2& target, float dt);

    void updateInput(float dt);
    void updateIndicators();

    void setInitialCenter(const Vec2& centre);
    void setInitialScale(float scale);

    bool m_setInitial = false;
    Vec2 m_initialCenter;
    float m_initialScale = 1;
    bool m_inputLocked = false;
    Rect m_current;
    Vec2 m_viewSize;
    StrongPtr<GameObject> m_panGo;
    Rect m_target;
    Vec2 m_velocityMin;
    Vec2 m_velocityMax;
    int m_mode = 0;
    bool m_userMoving = false;
    // Where a drag goes on from: the pointer at the end of the last input step, or where the
    // press that starts a drag was.
    Vec2 m_lastMouse;
    float m_userMoveTimer = 0;
    float m_shakeTimer = 0;
    int m_zoomSteps = 0;
    StrongPtr<GameObject> m_controlGo;
    StrongPtr<InputButtonHandler> m_zoomInHandler;
    StrongPtr<InputButtonHandler> m_zoomOutHandler;
    StrongPtr<InputButtonHandler> m_cycleHandler;
    // Notes where "mousePan" was pressed, for the drag to start there.
    StrongPtr<InputButtonHandler> m_panHandler;
    bool m_showIndicators = false;
    StrongPtr<GameObject> m_leftIndicator;
    StrongPtr<GameObject> m_rightIndicator;
    Vec2 m_leftTarget;
    Vec2 m_rightTarget;
    // Whether the level gave the starting centre and scale.
    bool m_hasInitialCenter = false;
    bool m_hasInitialScale = false;
    // The player's zoom steps stay within these while the builder's left bar exists; 0 leaves
    // that side open.
    float m_builderZoomMin = 0;
    float m_builderZoomMax = 0;
    // Where the last Tab in the builder put the view's centre x, and the centre x of the ship it
    // framed there (NaN: none).
    float m_cycledViewX = NAN;
    float m_cycledShipX = NAN;
    // An indicator template was found missing and reported.
    bool m_leftTemplMissing = false;
    bool m_rightTemplMissing = false;

private:
    // Shows, moves and labels one side's indicator with the distance gap (design units), or
    // removes it when no ship lies that way.
    void updateIndicator(bool left, const Rect* ship, float gap);
    // Where the left indicator stands: just right of the builder's left bar as it is drawn, or
    // the view's left edge without one.
    float leftEdgeClearOfBar();
    // The centre x that shows the ship with that rectangle when the view goes there: its own
    // centre, or, while the builder's left bar covers the screen's left part, the centre of the
    // part right of the bar, moved on so that no other ship is left under the bar.
    float shipViewX(const Rect& ship);
    // The zoom that fits the rectangle the camera moves to.
    float targetScale() const;
};
using CoTemplCoCamera = CoTemplOf<CoCamera>;
