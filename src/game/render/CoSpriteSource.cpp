/*
 * Plays sprite animations from a queue of requests. play appends requests, and startNext binds the
 * head request's animation, dropping heads whose animation is missing. Each tick, think advances
 * the playing request, and when one finishes it pops it, starts the next one and carries the
 * overshoot into it. connectInstalled hands play, currentRequest and hasAnim to the animator.
 */
#include "render/CoSpriteSource.h"

#include "core/CoAnimator.h"
#include "core/CoPlacement.h"
#include "render/SpriteAnimMap.h"

#include <cmath>

namespace {

// The default image of the file the image came from, or null.
Sprite* defaultImageOf(Sprite* image)
{
    // The animation map's owner is the default image of the sprite's file.
    return image && image->m_animations ? image->m_animations->m_owner : nullptr;
}

} // namespace

void CoSpriteSource::start(int phase)
{
    registerThinker(1);
}

void CoSpriteSource::play(AnimPlayParams* request)
{
    if (!request)
        return;
    if (request->interrupt) {
        m_queue.clear();
        if (Sprite* image = defaultImageOf(m_current.get()))
            m_current = image;
    }
    m_queue.emplace_back(request);
    // A new request starts at once only if the queue was empty; otherwise it waits behind the
    // head.
    if (m_queue.size() == 1)
        startNext();
}

AnimPlayParams* CoSpriteSource::currentRequest()
{
    return m_queue.empty() ? nullptr : m_queue.front().get();
}

bool CoSpriteSource::hasAnim(const std::string& name)
{
    return m_current && m_current->m_animations && m_current->m_animations->find(name);
}

void CoSpriteSource::startNext()
{
    for (;;) {
        // With no image there is nothing to look animations up in, so every request is dropped
        // without being marked done.
        if (!m_current) {
            m_queue.clear();
            return;
        }
        if (m_queue.empty()) {
            // When the last request ends, the default image returns unless the animation keeps its
            // last frame.
            if (m_anim && !m_anim->m_maintainLast)
                if (Sprite* image = defaultImageOf(m_current.get()))
                    m_current = image;
            m_anim = nullptr;
            return;
        }
        AnimPlayParams* request = m_queue.front().get();
        SpriteAnim* anim = m_current->m_animations ? m_current->m_animations->find(request->name) : nullptr;
        // An animation without frames has nothing to show: it is treated as missing.
        if (anim && !anim->m_frames.empty() && anim->m_endTimes.size() == anim->m_frames.size()) {
            m_anim = anim;
            m_loopTimeLeft = anim->m_loopDuration;
            m_frameIndex = 0;
            m_time = 0;
            // The first frame shows at once, before any think.
            m_current = request->reverse ? anim->m_reversedFrames.front() : anim->m_frames.front();
            return;
        }
        m_queue.pop_front();
    }
}

void CoSpriteSource::think(float dt)
{
    while (!m_queue.empty() && m_anim) {
        // A strong reference keeps the request alive after pop_front in this pass.
        StrongPtr<AnimPlayParams> request = m_queue.front();
        SpriteAnim* anim = m_anim.get();
        const auto& frames = request->reverse ? anim->m_reversedFrames : anim->m_frames;
        const auto& ends = request->reverse ? anim->m_reversedEndTimes : anim->m_endTimes;
        bool loop = request->loopOverride ? request->loop : anim->m_loop;
        float step = request->speed * dt;
        m_time += step;

        // A loop duration ends a looping request once that much scaled time has passed. Example:
        // 0.1 left with a step of 0.3 leaves -0.2, and 0.2 is passed to the next request.
        if (loop && anim->m_loopDuration != 0) {
            m_loopTimeLeft -= step;
            if (m_loopTimeLeft <= 0) {
                request->done = true;
                dt = -m_loopTimeLeft;
                m_queue.pop_front();
                startNext();
                continue;
            }
        }

        float last = ends.back();
        // A non-looping request that passes its last end time leaves its last frame shown and
        // hands on the overshoot.
        if (last < m_time) {
            if (!loop) {
                m_current = frames.back();
                dt = m_time - last;
                request->done = true;
                m_queue.pop_front();
                startNext();
                continue;
            }
            // A loop wraps the time. Example: last end 1.0 and time 1.25 become 0.25, and the
            // frame scan restarts from frame 0.
            m_time = std::fmod(m_time, last);
            m_frameIndex = 0;
        }
        // The index only moves forward within one pass through the loop; the time crossing an end
        // time moves it to the next frame.
        while (m_frameIndex < int(ends.size()) && m_time > ends[size_t(m_frameIndex)])
            ++m_frameIndex;
        // Past the last end time only through numbers that do not compare (NaN): keep in range.
        if (m_frameIndex >= int(frames.size()))
            m_frameIndex = int(frames.size()) - 1;
        m_current = frames[size_t(m_frameIndex)];
        // The loop repeats only when a request finished in this tick.
        return;
    }
}

void connectInstalled(CoAnimator* animator, CoSpriteSource* source)
{
    // The functions capture the raw source pointer.
    animator->m_play = [source](AnimPlayParams* request) { source->play(request); };
    animator->m_currentRequest = [source]() { return source->currentRequest(); };
    animator->m_hasAnim = [source](const std::string& name) { return source->hasAnim(name); };
}

HV_DEFINE_COMPONENT(CoSpriteSource)
{
    requireComponent("placement", &CoSpriteSource::m_placement);
    addInstaller<CoAnimator>();
    addProperty("sprite", &CoSpriteSource::setSprite);
    addProperty("wrapX", &CoSpriteSource::m_wrapX);
    addProperty("wrapY", &CoSpriteSource::m_wrapY);
}
