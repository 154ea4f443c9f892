#pragma once
#include <string>
#include <utility>

// How a screen that waits for the player (a line of the dialogue, an unlock message, a cutscene
// caption) takes the "buildSelect" presses bound to it. While its text still types, a press
// hurries it. Once the text is whole it stays a least time before a press can take it away: a
// press sooner than that was made for what was there before (the line it ended, the text it
// hurried, read a moment late) and is let go, so one press never ends two screens and every
// screen can be read. A key held down sends no press again (the window drops its repeats), so
// only a new press takes it away.
//
// The log tells each step under the screen's category, the presses numbered in the order the
// screens got them: "<name> hurried by press N", "<name> waits for a press", "<name> kept: press
// N came too soon to read it", "<name> ended by press N".
class ScreenPress {
public:
    // A dialogue line or a caption, read while it typed: the least time once it is whole.
    static constexpr float kLeastWholeSeconds = 0.5f;
    // A message shown at once: the least time to read it.
    static constexpr float kLeastMessageSeconds = 1.0f;

    ScreenPress() = default;
    ScreenPress(std::string category, std::string name) : m_category(std::move(category)), m_name(std::move(name)) {}

    // The text is whole from now on: a press takes the screen away once leastSeconds have passed.
    // Later calls change nothing.
    void whole(float leastSeconds);
    // Time passes; the first time the screen can be taken away, it says so.
    void pass(float dt);
    // A press reached the screen: whether it takes the screen away. A press while the text types
    // hurries it; one while it is whole but too soon to read is let go.
    bool press();

    bool isWhole() const { return m_whole; }
    // Whole, and shown long enough: the next press takes it away.
    bool waits() const { return m_whole && m_left <= 0; }
    const std::string& name() const { return m_name; }

private:
    // Once the least time is up: says once that the screen waits for a press.
    void settle();

    std::string m_category;
    std::string m_name;
    bool m_whole = false;
    // Time left before a press counts.
    float m_left = 0;
    bool m_waitingTold = false;
};
