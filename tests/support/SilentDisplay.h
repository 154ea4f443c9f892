#pragma once
// A display that takes every connection made to it and never answers one, as a server that stands
// still (or a forwarded display whose far end is gone) does: on the local socket of a display
// number of its own, or on TCP, named "localhost:N" as ssh forwarding names one.
#include "support/DisplayListener.h"

#include <string>

namespace ownx {

class SilentDisplay {
public:
    using Transport = DisplayListener::Transport;
    explicit SilentDisplay(Transport transport = Transport::Local) : m_listener(20000, 2000, transport)
    {
        m_listener.serve(64);
    }

    bool up() const { return m_listener.serving(); }
    std::string display() const { return m_listener.display(); }
    int number() const { return m_listener.number(); }
    // Connections taken so far.
    int taken() const { return m_listener.taken(); }

private:
    DisplayListener m_listener;
};

} // namespace ownx
