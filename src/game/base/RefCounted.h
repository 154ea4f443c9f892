#pragma once
#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

// Intrusive ownership: the object carries its own count and StrongPtr is the only thing that
// changes it. Counts are plain ints: strong pointers are used on the main thread only.

class WeakPtrTarget;

// One weak reference as the target's list sees it: next, previous, target.
struct WeakPtrNode {
    WeakPtrNode* m_next = nullptr;
    WeakPtrNode* m_prev = nullptr;
    WeakPtrTarget* m_target = nullptr;
};

class WeakPtrTarget {
public:
    WeakPtrTarget() { m_weakRefs.m_next = m_weakRefs.m_prev = &m_weakRefs; }
    // A copy is a new object: it starts with no weak references of its own.
    WeakPtrTarget(const WeakPtrTarget&) : WeakPtrTarget() {}
    WeakPtrTarget& operator=(const WeakPtrTarget&) { return *this; }
    virtual ~WeakPtrTarget();

    void linkWeak(WeakPtrNode& node);
    static void unlinkWeak(WeakPtrNode& node);

private:
    WeakPtrNode m_weakRefs;
};

class RefCounted : public WeakPtrTarget {
public:
    RefCounted() = default;
    RefCounted(const RefCounted&) : WeakPtrTarget() {}
    RefCounted& operator=(const RefCounted&) { return *this; }
    ~RefCounted() override = default;

    int refCount() const { return m_refCount; }

    // Only StrongPtr calls these.
    void acquireRef() { ++m_refCount; }
    void releaseRef()
    {
        if (--m_refCount <= 0)
            delete this;
    }

private:
    int m_refCount = 0;
};

template <class T>
class StrongPtr {
public:
    StrongPtr() = default;
    StrongPtr(std::nullptr_t) {}
    StrongPtr(T* p) : m_p(p) { acquire(m_p); }
    StrongPtr(const StrongPtr& o) : m_p(o.m_p) { acquire(m_p); }
    StrongPtr(StrongPtr&& o) noexcept : m_p(o.m_p) { o.m_p = nullptr; }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    StrongPtr(const StrongPtr<U>& o) : m_p(o.get()) { acquire(m_p); }
    ~StrongPtr() { release(m_p); }

    StrongPtr& operator=(const StrongPtr& o) { return assign(o.m_p); }
    StrongPtr& operator=(T* p) { return assign(p); }
    StrongPtr& operator=(std::nullptr_t) { return assign(nullptr); }
    StrongPtr& operator=(StrongPtr&& o) noexcept
    {
        if (this != &o) {
            T* old = m_p;
            m_p = o.m_p;
            o.m_p = nullptr;
            release(old);
        }
        return *this;
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    StrongPtr& operator=(const StrongPtr<U>& o) { return assign(o.get()); }

    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    void reset() { assign(nullptr); }

    friend bool operator==(const StrongPtr& a, const StrongPtr& b) { return a.m_p == b.m_p; }
    friend bool operator==(const StrongPtr& a, const T* b) { return a.m_p == b; }
    friend bool operator==(const StrongPtr& a, std::nullptr_t) { return a.m_p == nullptr; }
    friend bool operator<(const StrongPtr& a, const StrongPtr& b) { return std::less<T*>()(a.m_p, b.m_p); }

private:
    static void acquire(T* p)
    {
        if (p)
            p->acquireRef();
    }
    static void release(T* p)
    {
        if (p)
            p->releaseRef();
    }
    StrongPtr& assign(T* p)
    {
        if (p == m_p)
            return *this;
        // Take the new target before letting the old one go: the old one may hold the only
        // count of the new one.
        acquire(p);
        T* old = m_p;
        m_p = p;
        release(old);
        return *this;
    }

    T* m_p = nullptr;
};

template <class T, class U>
StrongPtr<T> staticPtrCast(const StrongPtr<U>& p)
{
    return StrongPtr<T>(static_cast<T*>(p.get()));
}

template <class T, class U>
StrongPtr<T> dynamicPtrCast(const StrongPtr<U>& p)
{
    return StrongPtr<T>(dynamic_cast<T*>(p.get()));
}

// A weak reference: follows its target until the target is destroyed, then reads null.
template <class T>
class WeakPtr {
public:
    WeakPtr() = default;
    explicit WeakPtr(T* p) { set(p); }
    WeakPtr(const WeakPtr& o) { set(o.get()); }
    WeakPtr& operator=(const WeakPtr& o)
    {
        if (this != &o)
            set(o.get());
        return *this;
    }
    WeakPtr& operator=(T* p)
    {
        set(p);
        return *this;
    }
    ~WeakPtr() { set(nullptr); }

    T* get() const { return static_cast<T*>(m_node.m_target); }
    T* operator->() const { return get(); }
    explicit operator bool() const { return m_node.m_target != nullptr; }

private:
    void set(T* p)
    {
        if (m_node.m_target)
            WeakPtrTarget::unlinkWeak(m_node);
        if (p)
            static_cast<WeakPtrTarget*>(p)->linkWeak(m_node);
    }
    WeakPtrNode m_node;
};
