#pragma once
#include "core/AnimPlayParams.h"
#include "core/ComponentDecl.h"
#include "render/Sprite.h"
#include "render/SpriteAnim.h"

#include <deque>
#include <string>

class CoAnimator;
class CoPlacement;

// A sprite property as a template keeps it: the name it was given and the sprite that name
// found. The name is written back as it was, also when its file was missing.
struct SpriteRef {
    std::string m_name;
    StrongPtr<Sprite> m_sprite;
};

template <>
struct PropertyTraits<Sprite*> {
    using Stored = SpriteRef;
    static void read(Stored& out, const TiXmlElement* e)
    {
        parseStringValue(out.m_name, e);
        out.m_sprite = out.m_name.empty() ? nullptr : Sprite::find(out.m_name);
    }
    static void write(const Stored& v, TiXmlElement* e) { writeStringValue(v.m_name, e); }
    static Sprite* resolve(const Stored& v) { return v.m_sprite.get(); }
    static std::unique_ptr<TiXmlElement> schema() { return propertySchema::simple(); }
};

// Gives an object its sprite and plays the sprite's animations: it holds the current image
// (the default image, or the frame that is due) which the sprite render draws. Requests come
// through the object's animator, whose functions the source connects when it is installed.
class CoSpriteSource : public Component {
    HV_COMPONENT(CoSpriteSource)
public:
    // Thinks at order 1, before the components of order 2.
    void start(int phase) override;
    // Advances the playing animation by dt seconds times the request's speed.
    void think(float dt) override;

    // Queues a request; an interrupting one drops the queue first and shows the default image.
    void play(AnimPlayParams* request);
    // The request being played, or null.
    AnimPlayParams* currentRequest();
    // Whether the current image's file has an animation of that name.
    bool hasAnim(const std::string& name);
    // Starts the request at the head of the queue (dropping those whose animation is missing).
    void startNext();

    void setSprite(Sprite* sprite) { m_current = sprite; }
    Sprite* currentImage() const { return m_current.get(); }

    CoPlacement* m_placement = nullptr;
    StrongPtr<Sprite> m_current;
    std::deque<StrongPtr<AnimPlayParams>> m_queue;
    StrongPtr<SpriteAnim> m_anim;
    bool m_wrapX = false;
    bool m_wrapY = false;
    float m_time = 0;
    int m_frameIndex = 0;
    float m_loopTimeLeft = 0;
};
using CoTemplCoSpriteSource = CoTemplOf<CoSpriteSource>;

// Binds the animator's three functions to the source (run when the source is installed).
void connectInstalled(CoAnimator* animator, CoSpriteSource* source);
