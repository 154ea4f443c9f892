#pragma once
#include "base/RefCounted.h"

#include <functional>
#include <utility>
#include <vector>

class GameObject;

// Typed events between objects. A handler belongs to a subscriber object; handlers whose
// subscriber is gone or killed are erased when the event next fires, so subscriptions end by
// themselves when their owner dies. Handlers may connect further handlers, kill objects or
// release the event's owner while the event fires.

namespace goEventDetail {
// True while the object is held and not killed (defined with GameObject).
bool ownerAlive(const StrongPtr<GameObject>& owner);

// One fire under way on an event: the event's destructor marks every fire under way, which
// then stops without touching the event again.
struct FireFrame {
    FireFrame*& head;
    FireFrame* outer;
    bool destroyed = false;
    explicit FireFrame(FireFrame*& h) : head(h), outer(h) { head = this; }
    ~FireFrame()
    {
        if (!destroyed)
            head = outer;
    }
    FireFrame(const FireFrame&) = delete;
    FireFrame& operator=(const FireFrame&) = delete;
};

inline void markDestroyed(FireFrame* frame)
{
    for (; frame; frame = frame->outer)
        frame->destroyed = true;
}
} // namespace goEventDetail

class GoEventBase : public RefCounted {};

class GoEventHandlerBase : public RefCounted {
public:
    // The subscriber; null ends the subscription.
    StrongPtr<GameObject> m_owner;
};

template <class Sig>
class GoEventHandlerT;

template <class... A>
class GoEventHandlerT<void(A...)> : public GoEventHandlerBase {
public:
    std::function<void(A...)> m_function;
};

template <class Sig>
class GoEventT;

template <class... A>
class GoEventT<void(A...)> : public GoEventBase {
public:
    using Handler = GoEventHandlerT<void(A...)>;

    GoEventT() = default;
    GoEventT(const GoEventT&) = delete;
    GoEventT& operator=(const GoEventT&) = delete;
    ~GoEventT() override { goEventDetail::markDestroyed(m_firing); }

    // The handler is the subscription; clearing its m_owner ends it.
    StrongPtr<Handler> connect(GameObject* owner, std::function<void(A...)> function)
    {
        StrongPtr<Handler> h(new Handler);
        h->m_owner = owner;
        h->m_function = std::move(function);
        m_handlers.push_back(h);
        return h;
    }

    // Handlers connected during the fire are called in the same fire, after the others.
    void fire(A... args)
    {
        goEventDetail::FireFrame frame(m_firing);
        for (size_t i = 0; i < m_handlers.size();) {
            StrongPtr<Handler> h = m_handlers[i];
            if (h && goEventDetail::ownerAlive(h->m_owner)) {
                h->m_function(args...);
                if (frame.destroyed)
                    return;
                ++i;
            } else {
                m_handlers.erase(m_handlers.begin() + std::ptrdiff_t(i));
            }
        }
    }

    std::vector<StrongPtr<Handler>> m_handlers;

private:
    goEventDetail::FireFrame* m_firing = nullptr;
};

// Selects the bool-returning event: fire stops at the first handler that returns true.
struct CombinerBool {};

template <class Combiner, class Sig>
class GoEvent;

template <class... A>
class GoEvent<CombinerBool, bool(A...)> {
public:
    class Handler : public RefCounted {
    public:
        StrongPtr<GameObject> m_owner;
        std::function<bool(A...)> m_function;
    };

    GoEvent() = default;
    GoEvent(const GoEvent&) = delete;
    GoEvent& operator=(const GoEvent&) = delete;
    ~GoEvent() { goEventDetail::markDestroyed(m_firing); }

    // The event holds the handler's only count unless the caller takes a strong pointer.
    Handler* connect(GameObject* owner, std::function<bool(A...)> function)
    {
        StrongPtr<Handler> h(new Handler);
        h->m_owner = owner;
        h->m_function = std::move(function);
        m_handlers.push_back(h);
        return h.get();
    }

    bool fire(A... args)
    {
        if (m_handlers.empty())
            return false;
        goEventDetail::FireFrame frame(m_firing);
        for (size_t i = 0; i < m_handlers.size();) {
            StrongPtr<Handler> h = m_handlers[i];
            if (h && goEventDetail::ownerAlive(h->m_owner)) {
                bool stop = h->m_function(args...);
                if (frame.destroyed || stop)
                    return stop;
                ++i;
            } else {
                m_handlers.erase(m_handlers.begin() + std::ptrdiff_t(i));
            }
        }
        return false;
    }

    std::vector<StrongPtr<Handler>> m_handlers;

private:
    goEventDetail::FireFrame* m_firing = nullptr;
};
