#pragma once
#include "core/ComponentDecl.h"
#include "core/GoEvent.h"

#include <string>
#include <vector>

class CoBody;
class CoBuilderSaveable;
class CoPlacement;
class CoRenderLayer;
class CoShapeSource;
class GoTempl;

// A piece of a ship: a block, a gun, a balloon mount, a wheel. Holds its build costs, how hard it
// crushes loose pieces, its ice, its death effect templates, the welds that hold it and whether
// it still belongs to its ship.
class CoPiece : public Component {
    HV_COMPONENT(CoPiece)
public:
    using Event = GoEventT<void()>;

    CoPiece();

    void start(int phase) override;

    // The welds that hold the piece, killed ones pruned first.
    std::vector<StrongPtr<GameObject>>& getWelds();
    void addWeld(GameObject* weld);
    // Drops the first entry for that weld, if any.
    void removeWeld(GameObject* weld);
    // The pieces reachable over welds, this one first, depth first, each once.
    void collectWeldedGroup(std::vector<StrongPtr<GameObject>>& out);
    // Cuts the piece loose from its ship; it stays in the world with its welds.
    void disconnect();
    // The builder took the piece out of the ship: it leaves every weld.
    void onRemovedFromShip();

    void setCrushEffectTempl(GoTempl* t);
    void setDeathEffectTempl(GoTempl* t);
    void setDebrisTempl(GoTempl* t);
    void setRingMenuIcon(GoTempl* t);

    CoPlacement* m_placement = nullptr;
    CoBuilderSaveable* m_builderSaveable = nullptr;
    CoRenderLayer* m_renderLayer = nullptr;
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

private:
    void leaveWelds();
    bool m_visited = false;
};
HV_COMPONENT_TEMPL(CoPiece);
