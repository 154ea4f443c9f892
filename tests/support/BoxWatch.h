#pragma once
// The boxes the window system shows on a display, each seen once as it is mapped: a connection
// of the caller's own hears of every top-level window mapped, in order. A box's window can bear
// the same id as one before it (the server hands a new client the ids a client gone had), so
// boxes are told apart by their mapping, not by their ids.
#include "support/GameWindow.h"

#include <algorithm>
#include <string>
#include <vector>

namespace gamewindow {

class BoxWatch {
public:
    explicit BoxWatch(const std::string& display) : m_display(XOpenDisplay(display.c_str()))
    {
        if (!m_display)
            return;
        XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask);
        XSync(m_display, False);
        // Those shown before the watch began.
        m_shown = boxesOn(m_display);
    }
    ~BoxWatch()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    BoxWatch(const BoxWatch&) = delete;
    BoxWatch& operator=(const BoxWatch&) = delete;

    Display* display() const { return m_display; }
    // The next box mapped since the last call, or 0.
    Window nextBox()
    {
        while (m_display && XPending(m_display)) {
            XEvent e;
            XNextEvent(m_display, &e);
            if (e.type != MapNotify)
                continue;
            // A window that is gone again by now needs no answer.
            const std::vector<Window> boxes = boxesOn(m_display);
            if (std::find(boxes.begin(), boxes.end(), e.xmap.window) != boxes.end())
                m_shown.push_back(e.xmap.window);
        }
        if (m_shown.empty())
            return 0;
        const Window box = m_shown.front();
        m_shown.erase(m_shown.begin());
        return box;
    }

private:
    Display* m_display;
    std::vector<Window> m_shown;
};

} // namespace gamewindow
