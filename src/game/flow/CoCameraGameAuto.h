#pragma once
#include "base/Rect.h"
#include "core/ComponentDecl.h"

class CoCamera;
class WoGraphical;

// Steers the level's camera so that the player's ship and the ship its guns aim at are framed
// together, at zoom 0.35 at the widest, without the player's ship leaving its side of the view,
// and shows an arrow at the screen edge while the target ship lies outside the view, with its
// distance in metres from the player's ship. Once the battle is decided it frames both ships whole.
// It leaves the camera alone while the user pans or zooms it by hand, and, in a level with a
// director, until the battle runs.
class CoCameraGameAuto : public Component {
    HV_COMPONENT(CoCameraGameAuto)
public:
    static constexpr float kZoom = 0.35f;
    // The view is treated as 1 / kZoom times its view size wide.
    static constexpr float kViewScale = 2.857143f;
    static constexpr float kMargin = 500.0f;
    // Room left around the two ships when both fit in a closer view: a block's width, enough for
    // a gun's barrel (the view's height leaves the shells' arcs room above), little enough that
    // a ship of a few pieces on either side of a level's usual gap still fills a sixth of the
    // screen while the two ships back off.
    static constexpr float kFramingMargin = 100.0f;
    static constexpr float kLeftArrowInset = 200.0f;
    static constexpr float kMetresPerUnit = 0.01f;
    // Pieces cut loose count this many seconds longer.
    static constexpr float kDetachedSeconds = 2.0f;

    ~CoCameraGameAuto() override;

    void start(int phase) override;
    void think(float dt) override;

    // The box of the ship's live pieces with shapes, those cut loose up to 2 seconds ago
    // included, and of the balloons those pieces fly; empty without any.
    static Rect shipBounds(GameObject* ship);
    // The view it springs the camera to: the smallest of the view's aspect that holds the ships
    // with the framing margin, but no wider than a view at kZoom, centred on centre.
    static Rect framing(const Rect& ships, const Vec2& centre, const Vec2& viewSize);

    void showArrow();
    void hideArrow();

    StrongPtr<GameObject> m_arrow;
    // The ship the player's guns last aimed at, and the last boxes of it and of the player's ship
    // that held any piece: once the battle is decided the loser's pieces come loose and leave its
    // box, and the guns lose their target.
    StrongPtr<GameObject> m_enemy;
    Rect m_playerBox = Rect::empty();
    Rect m_enemyBox = Rect::empty();
    bool m_firstThink = false;
    // The environment's clock at which the framing is next logged.
    float m_nextLogTime = 0;

private:
    // Once the battle is decided: both ships whole in view, with kMargin around them, the ground
    // under them; the ships go on moving after the last shot.
    void frameBattleEnd(CoCamera* cam, WoGraphical* world);

    bool m_arrowTemplMissing = false;
};
using CoTemplCoCameraGameAuto = CoTemplOf<CoCameraGameAuto>;
