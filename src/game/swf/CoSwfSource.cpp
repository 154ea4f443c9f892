/*
 * Plays an SWF sprite's named animations one request at a time from a queue filled through the
 * animator. The front request is the playing one, and think advances its position. When a
 * non-looping animation ends, its request is marked done and its name is left on the animator. The
 * next request whose animation exists then starts.
 */
#include "swf/CoSwfSource.h"

#include "core/CoAnimator.h"
#include "core/GoTempl.h"

#include <algorithm>
#include <cmath>

void CoSwfSource::start(int phase)
{
    registerThinker(0);
}

void CoSwfSource::play(AnimPlayParams* request)
{
    if (!request)
        return;
    if (request->interrupt) {
        m_queue.clear();
        m_anim = nullptr;
    }
    m_queue.emplace_back(request);
    // Only a request that lands in an empty queue starts at once; otherwise it waits behind the
    // playing one.
    if (m_queue.size() == 1)
        startNext();
}

void CoSwfSource::startNext()
{
    // Requests naming no animation of the sprite are marked done and dropped; without a sprite the
    // queue is left as it is.
    while (m_sprite && !m_queue.empty()) {
        AnimPlayParams* front = m_queue.front().get();
        auto it = m_sprite->m_anims.find(front->name);
        if (it != m_sprite->m_anims.end() && it->second) {
            m_anim = it->second;
            m_animPos = 0;
            m_reverse = front->reverse;
            return;
        }
        front->done = true;
        m_queue.erase(m_queue.begin());
    }
}

AnimPlayParams* CoSwfSource::currentRequest()
{
    return m_queue.empty() ? nullptr : m_queue.front().get();
}

bool CoSwfSource::hasAnim(const std::string& name)
{
    return m_sprite && m_sprite->m_anims.count(name) != 0;
}

void CoSwfSource::think(float dt)
{
    if (!m_anim)
        return;
    float animatorSpeed = m_animator ? m_animator->m_speed : 1.0f;
    while (!m_queue.empty() && m_anim) {
        StrongPtr<AnimPlayParams> request = m_queue.front();
        bool loops = request->loopOverride ? request->loop : true;
        // Position counts frames: at dt 1/60 with both speeds 1, it moves one frame.
        m_animPos += animatorSpeed * request->speed * dt * 60.0f;
        float frames = float(m_anim->frameCount());
        // An animation without frames has nothing to show and ends at once.
        if (frames > 0) {
            if (loops) {
                // A looping request wraps (12.5 of 10 frames gives 2.5) and never finishes by
                // itself.
                m_animPos = std::fmod(m_animPos, frames);
                return;
            }
            if (m_animPos < frames)
                return;
        }
        request->done = true;
        if (m_animator)
            m_animator->m_finishedAnim = request->name;
        m_queue.erase(m_queue.begin());
        // When the queue empties, m_anim keeps the finished animation, so the frame it ended on
        // stays on show.
        startNext();
        // The next request starts at its first frame, without the time left over.
        dt = 0;
    }
}

int CoSwfSource::currentFrame() const
{
    if (!m_anim)
        return 0;
    int n = m_anim->frameCount();
    // Reverse counts down from the end: with 10 frames, a position of 0 gives 10, clamped to 9,
    // and a position of 9.5 gives 0.
    int frame = m_reverse ? int(float(n) - m_animPos) : int(m_animPos);
    return std::max(std::min(frame, n - 1), 0);
}

void connectInstalled(CoAnimator* animator, CoSwfSource* source)
{
    animator->m_play = [source](AnimPlayParams* request) { source->play(request); };
    animator->m_currentRequest = [source]() { return source->currentRequest(); };
    animator->m_hasAnim = [source](const std::string& name) { return source->hasAnim(name); };
}

SwfSprite* CoTemplCoSwfSource::sprite() const
{
    const SwfSpriteRef* ref = isSet("sprite") ? value<SwfSpriteRef>("sprite") : nullptr;
    return ref ? ref->m_sprite.get() : nullptr;
}

SwfSprite* CoTemplCoSwfSource::inheritedSprite()
{
    if (isSet("sprite"))
        return sprite();
    if (!m_goTempl)
        return nullptr;
    std::vector<CoTemplCoSwfSource*> inherited;
    m_goTempl->collectCoTempls<CoTemplCoSwfSource>(CoSwfSource::elementName(), inherited);
    for (CoTemplCoSwfSource* t : inherited)
        if (t->isSet("sprite"))
            return t->sprite();
    return nullptr;
}

HV_DEFINE_COMPONENT(CoSwfSource)
{
    requireComponent("animator", &CoSwfSource::m_animator);
    addInstaller<CoAnimator>();
    addProperty("sprite", &CoSwfSource::setSprite);
}
