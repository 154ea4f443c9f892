#pragma once
#include "core/ComponentDecl.h"

#include <string>

class CoTextRender;

// Types a text into its sibling text renderer one character at a time. A new text is broken into
// lines that fit between the marker objects "attachTextMin" and "attachTextMax" (found under the
// parent of its object); the think then shows textSpeed characters (code points) per second and
// sets the done flag once all are shown.
class CoSpoolingText : public Component {
    HV_COMPONENT(CoSpoolingText)
public:
    void start(int phase) override;
    void think(float dt) override;

    // Lays the text out and starts typing it from its first character. Before the object is
    // initialised the text is kept and laid out at start.
    void setText(const std::string& text);

    CoTextRender* m_textRender = nullptr;
    float m_textSpeed = 0.0f;
    std::string m_text;
    bool m_done = false;
    float m_shown = 0.0f;
    int m_pos = 0;
    int m_total = 0;

private:
    void layout(const std::string& text);
    // Width of a piece of text with the renderer's font, with or without the trailing advance.
    float widthOf(const std::string& text, bool includeAdvance) const;

    std::string m_pendingText;
    bool m_hasPendingText = false;
};
using CoTemplCoSpoolingText = CoTemplOf<CoSpoolingText>;
