#pragma once
#include "core/GameObject.h"
#include "base/Rect.h"

#include <cstdint>
#include <functional>

class CoRenderLayer;
class RenderTree;
struct RenderCell;
class WoGraphical;

// What a render component embeds to be drawn: its object, bounds, the depth it is given each
// frame, its draw callback and its place in a render tree. The component sets m_owner and
// m_draw (and the bounds when it knows them), then files it with WoGraphical::addRenderable.
// It must not be copied or moved while it is filed.
struct Renderable {
    Renderable() = default;
    Renderable(const Renderable&) = delete;
    Renderable& operator=(const Renderable&) = delete;
    // Leaves its tree and its world's refile queue, so that neither keeps a dangling node.
    ~Renderable();

    // Leaves its cell (the others keep their order); the tree still holds its owner.
    void unlink();
    bool isLinked() const { return m_cell != nullptr; }
    // Takes the announced bounds as the bounds the node is filed under.
    void commitBounds();
    // No owner, or the owner is killed.
    bool isDead() const { return !m_owner || m_owner->m_state >= GameObject::Killed; }
    // Announces new bounds; the component then asks its world to refile it (markPending).
    void setBounds(const Rect& bounds)
    {
        m_bounds = bounds;
        m_hasBounds = true;
    }

    // First, so that culling and sorting read one place of the node: the owner, the layer, and
    // the sort key worked out from its chain with the chain epoch it holds for.
    GameObject* m_owner = nullptr;
    CoRenderLayer* m_renderLayer = nullptr;
    const CoRenderLayer* m_orderKeyLayer = nullptr;
    uint64_t m_orderKey = 0;
    uint64_t m_orderKeyEpoch = 0;

    Rect m_bounds;
    Rect m_treeBounds;
    bool m_hasBounds = false;
    // The bounds changed and are not yet filed (set while it waits in its world's refile queue).
    bool m_pending = true;
    // Given by the render world each frame, before the draw callback runs.
    float m_depth = 0;
    int m_depthSlots = 1;
    // Some of what the node draws is translucent.
    bool m_translucent = false;
    float m_parallaxScale = 1;
    int m_parallaxAxis = -1;
    RenderTree* m_tree = nullptr;
    // The cell it is filed in and its slot there, or null.
    RenderCell* m_cell = nullptr;
    uint32_t m_cellIndex = 0;
    // Called with nothing; an empty one throws std::bad_function_call out of the render.
    std::function<void()> m_draw;
    // Optional: called when the render world is destroyed with the renderable still filed (its
    // environment is going away), just before the world lets go of the owner. A component drops
    // here what would keep its object alive (a subscription of the object to itself).
    std::function<void()> m_onWorldGone;

    // The tree's reference on the owner while the node is filed.
    StrongPtr<GameObject> m_treeRef;
    // The world whose refile queue holds the node, or null.
    WoGraphical* m_pendingWorld = nullptr;
};
