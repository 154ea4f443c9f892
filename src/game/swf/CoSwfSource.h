#pragma once
#include "core/AnimPlayParams.h"
#include "core/ComponentDecl.h"
#include "swf/SwfSprite.h"

#include <vector>

class CoAnimator;
class CoSwfSource;
template <>
class CoTemplOf<CoSwfSource>;

// Gives an object an SWF sprite as its art and plays the sprite's named animations as requests
// arrive through the object's animator, at 60 frames per second times the speed factors.
class CoSwfSource : public Component {
    HV_COMPONENT(CoSwfSource)
public:
    void start(int phase) override;
    void think(float dt) override;

    // The animator's three functions.
    void play(AnimPlayParams* request);
    AnimPlayParams* currentRequest();
    bool hasAnim(const std::string& name);
    // The frame of m_anim to draw; 0 without an animation.
    int currentFrame() const;

    void setSprite(SwfSprite* sprite) { m_sprite = sprite; }

    CoAnimator* m_animator = nullptr;
    StrongPtr<SwfSprite> m_sprite;
    std::vector<StrongPtr<AnimPlayParams>> m_queue;
    StrongPtr<SwfSprite> m_anim;
    float m_animPos = 0;
    bool m_reverse = false;

private:
    void startNext();
};

template <>
class CoTemplOf<CoSwfSource> : public CoTemplProps {
public:
    explicit CoTemplOf(const ComponentDef* def) : CoTemplProps(def) {}
    // The sprite this template sets, or null.
    SwfSprite* sprite() const;
    // This template's sprite when it sets one, else that of the first "swfSource" of the
    // parent templates that does.
    SwfSprite* inheritedSprite();
};
using CoTemplCoSwfSource = CoTemplOf<CoSwfSource>;

// Binds the animator's functions to the source.
void connectInstalled(CoAnimator* animator, CoSwfSource* source);
