#pragma once
#include "base/Matrix.h"
#include "core/ComponentDecl.h"
#include "core/GoEvent.h"

#include <functional>
#include <string>
#include <vector>

class CoBody;
class CoBuilderSaveable;
class CoHealth;
class CoPlacement;
class CoRenderLayer;
class CoShapeSource;
class CoPiece;
class GoTempl;
template <>
class CoTemplOf<CoPiece>;
class phContact;

// A piece of a ship: a block, a gun, a balloon mount, a wheel. Holds its build costs, how hard it
// crushes loose pieces, its ice, its death effect templates, the welds that hold it and whether
// it still belongs to its ship.
class CoPiece : public Component {
    HV_COMPONENT(CoPiece)
public:
    using Event = GoEventT<void()>;

    CoPiece();

    void start(int phase) override;
    // Thaw, crushing while loose, the hit flash's fade and the ice blocks, every pass.
    void think(float dt) override;
    // A dead piece is never cut loose again; its listeners (the piece's own gun among them) go.
    void onKill() override;

    // Still one of its ship's welded group (false once cut loose).
    bool isAttached() const { return m_attached; }
    // The welds that hold the piece, killed ones pruned first.
    std::vector<StrongPtr<GameObject>>& getWelds();
    void addWeld(GameObject* weld);
    // Drops the first entry for that weld, if any.
    void removeWeld(GameObject* weld);
    // Whether a living weld holds the piece.
    bool holdsWeld() const;
    // A piece is a wheel when a parent template named in its template contains "wheel": a motor
    // turns wheels, and holds everything else at its point as a weld does.
    static bool isWheel(GameObject* piece);
    // The pieces reachable over welds, this one first, depth first, each once.
    void collectWeldedGroup(std::vector<StrongPtr<GameObject>>& out);
    // Depth first over welds from start: each piece's welds in list order, each weld's pieces in
    // list order, with a stack of its own so that a long chain of pieces cannot exhaust the call
    // stack. enter is asked about start and then about every piece met on a weld; the piece it
    // returns (null passes the object by) has its killed welds pruned and its welds walked next.
    static void walkWelds(GameObject* start, const std::function<CoPiece*(GameObject*)>& enter);
    // The health ran out (the piece is killed right after): the break sound, debris, the death
    // effect, a camera shake, the welds let go and the ship told to check what is still joined.
    void onDeath();
    // Cuts the piece loose from its ship; it stays in the world with its welds, and meets its old
    // ship's pieces again.
    void disconnect();
    // The physics' pair filter: false for the parts of two pieces of one ship while both are
    // attached to it and hold a weld, and for pieces that share a living weld (CoWeld::shareWeld).
    static bool mayTouch(GameObject* a, GameObject* b);
    // The piece an object belongs to: its own or its nearest ancestor's; null when none.
    static CoPiece* owning(GameObject* go);
    // The builder took the piece out of the ship: it leaves every weld.
    void onRemovedFromShip();

    // A hit: strong when the damage factor was above 0.5. A weak flash does not cut a strong one
    // short; a loose piece never flashes.
    void flash(bool strong);
    // The piece's body began touching the ground.
    void onGroundContact(GameObject* other, phContact* contact);
    // A ground contact at a point with a summed normal impulse: the old dust goes; a hard enough
    // one raises light or heavy dust there with its bump sound.
    void onGroundImpact(const Vec2& point, float impulse);
    // The mean world point (design units) and the summed normal impulse of a contact.
    static void summarizeContact(phContact* contact, Vec2& point, float& impulse);
    // How many ice blocks a piece of that much ice and art area shows.
    static int iceBlockTarget(float freezeLevel, float area);

    void setCrushEffectTempl(GoTempl* t);
    void setDeathEffectTempl(GoTempl* t);
    void setDebrisTempl(GoTempl* t);
    void setRingMenuIcon(GoTempl* t);

    CoPlacement* m_placement = nullptr;
    CoBuilderSaveable* m_builderSaveable = nullptr;
    CoRenderLayer* m_renderLayer = nullptr;
    CoHealth* m_health = nullptr;
    CoBody* m_body = nullptr;
    CoShapeSource* m_shapeSource = nullptr;

    StrongPtr<GoTempl> m_crushEffectTempl;
    StrongPtr<GoTempl> m_deathEffectTempl;
    StrongPtr<GoTempl> m_debrisTempl;
    StrongPtr<GoTempl> m_ringMenuIcon;
    float m_fixedLayer = 0;
    // Only kept with the template.
    bool m_materialEnabled = false;
    float m_costMaterial = 0;
    float m_costGun = 0;
    bool m_cloneable = true;
    float m_crushDps = 500;
    float m_thawRate = 0.5f;
    std::string m_ringMenuLabel;

    // Cleared when the piece is disconnected from its ship, never set again.
    bool m_attached = true;
    // The environment's clock (seconds) at the last disconnection.
    float m_detachTime = 0;
    // The current ice ("freezeLevel" is the ice the piece starts with).
    float m_freezeLevel = 0;
    std::vector<StrongPtr<GameObject>> m_welds;
    StrongPtr<Event> m_disconnectedEvent;

    std::vector<StrongPtr<GameObject>> m_iceBlocks;
    Vec4 m_flashColour{1, 1, 1, 0};
    float m_flashTimer = 0;
    bool m_strongFlash = false;
    StrongPtr<GameObject> m_groundDust;

private:
    void leaveWelds();
    // What the pair filter answers for the piece may have changed (a weld came or went, it was cut
    // loose): its pairs are judged again.
    void refilterContacts();
    void throwDebris();
    void showDeathEffect();
    void crush(float dt);
    void updateIceBlocks();
    bool m_visited = false;
};
template <>
class CoTemplOf<CoPiece> : public CoTemplProps {
public:
    explicit CoTemplOf(const ComponentDef* def) : CoTemplProps(def) {}
    // The cost this template sets, else that of the first "piece" template up the inheritance
    // that sets it. Meant for templates whose chain sets it (isSetInherited); otherwise this
    // template's own kept value.
    float& costMaterial();
    float& costGun();

private:
    float& inheritedFloat(const std::string& name);
};
using CoTemplCoPiece = CoTemplOf<CoPiece>;
