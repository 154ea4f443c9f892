#pragma once
#include "base/Matrix.h"
#include "base/Rect.h"
#include "base/RefCounted.h"
#include "core/EnvWorld.h"

#include <map>
#include <functional>
#include <string>
#include <vector>

class Component;
class Env;
class GameObject;
class RenderTree;
struct Renderable;

// A parallax plane: the placement's "parallaxScale" and "parallaxAxis" (-1 both axes, 0 x only,
// 1 y only). Ordered by scale, then axis.
struct ParallaxKey {
    float scale = 0;
    int axis = -1;
    friend bool operator<(const ParallaxKey& a, const ParallaxKey& b)
    {
        if (a.scale != b.scale)
            return a.scale < b.scale;
        return a.axis < b.axis;
    }
};

// The render world of one named space of an environment ("default", "ui", "new", or any
// placement's "spaceName"): a render tree per parallax plane, the camera, the queue of
// renderables to refile, and the per-frame traversal that orders the visible renderables by
// their render layers, gives them depths and calls their draw callbacks.
//
// The camera maps a world point p to m_zoom x (p - m_center) + (960, 540) of the design area.
class WoGraphical : public EnvView {
public:
    explicit WoGraphical(Env* env);
    // Lets go of every object still filed or queued.
    ~WoGraphical() override;
    WoGraphical(const WoGraphical&) = delete;
    WoGraphical& operator=(const WoGraphical&) = delete;

    // The tree of a plane, made on first request.
    RenderTree& renderTree(const ParallaxKey& key);
    // Files a renderable whose component has set m_owner and m_draw: its plane and render layer
    // come from the owner's placement and "renderLayer" (a missing one is reported).
    void addRenderable(Renderable* r);
    // Takes a renderable out of this world (to file it in another).
    void removeRenderable(Renderable* r);
    // Queues a renderable whose bounds changed, once, to be refiled before the next render.
    void markPending(Renderable* r);
    // Drops a renderable from the refile queue (it is going away).
    void forgetPending(Renderable* r);

    // The live renderables near the rectangle (in this world's coordinates), in draw order.
    void query(const Rect& rect, std::vector<Renderable*>& out, bool zeroParallaxOnly);
    // Draws the world: refiles, pushes the view, culls, orders, gives depths, draws, pops.
    void render(bool zeroParallaxOnly);
    // The object drawn last among those under the point that have a component of that element
    // name and whose sprite covers the point with an opaque pixel; null when none.
    GameObject* pick(const std::string& elementName, const Vec2& point);
    // Point tests of render components of areas above the renderer, registered at start-up:
    // whether the object's render of that kind contains the point.
    using PickTest = std::function<bool(GameObject*, const Vec2&)>;
    static std::vector<PickTest>& pickTests();
    // The point seen in this world, in the world of that space.
    Vec2 toSpace(const std::string& spaceName, const Vec2& point);
    Vec2 viewSize() const { return Vec2(1920, 1080); }
    // Every live renderable, unsorted.
    void collectAll(std::vector<Renderable*>& out, bool zeroParallaxOnly);

    // The view this world pushes on the render manager's matrix stack, and what it shows.
    Mat4 viewMatrix() const;
    Rect visibleRect() const;

    // Shape-outline components registered here; kept until the world goes.
    std::vector<StrongPtr<Component>> m_shapeRenders;
    // The refile queue, each with a hold on its owner so that it cannot go away while queued.
    struct Pending {
        Renderable* renderable;
        StrongPtr<GameObject> owner;
    };
    std::vector<Pending> m_pendingRenderables;
    std::map<ParallaxKey, StrongPtr<RenderTree>> m_trees;
    Env* m_env = nullptr;
    float m_zoom = 1;
};

// Draw order: false for the same layer; renderables without a layer chain (no layer, or one not
// yet started) draw first, in no defined order; the others by CoRenderLayer::drawsBefore.
bool renderOrderLess(const Renderable* a, const Renderable* b);
// Sorts by renderOrderLess (unstable, as std::sort).
void sortInDrawOrder(std::vector<Renderable*>& list);

// The depth counter shared by every world: the frame step resets it, each renderable takes its
// depth from it.
void resetDepthCounter();
float allocDepth(int slots);

// Draws an environment's worlds as a frame shows them: "default", "ui", then "new" with the camera
// of "default"; each later world draws nearer than the one before.
void renderEnvWorlds(Env& env);
