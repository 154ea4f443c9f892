/*
 * Types a text out into the text renderer. setText, or start for a text that arrived before the
 * owner was initialised, hands it to layout. layout wraps it at ASCII whitespace to the width
 * between two marker objects and resets the counters. Each think then raises a fractional count of
 * shown code points by m_textSpeed per second and gives the renderer the byte prefix that covers
 * them.
 */
#include "ai/CoSpoolingText.h"

#include "base/Log.h"
#include "core/CoPlacement.h"
#include "platform/Utf8.h"
#include "render/CoTextRender.h"
#include "render/Font.h"

#include <cctype>

void CoSpoolingText::start(int phase)
{
    if (m_textRender)
        m_textRender->setText("");
    registerThinker(2.0f);
    if (m_hasPendingText) {
        m_hasPendingText = false;
        layout(m_pendingText);
        m_pendingText.clear();
    }
}

void CoSpoolingText::setText(const std::string& text)
{
    // A template's text arrives before the object can be measured against its markers.
    if (!m_owner || m_owner->m_state < GameObject::Initialised) {
        m_pendingText = text;
        m_hasPendingText = true;
        return;
    }
    layout(text);
}

float CoSpoolingText::widthOf(const std::string& text, bool includeAdvance) const
{
    if (!m_textRender || !m_textRender->m_font)
        return 0.0f;
    return m_textRender->m_font->measure(text, includeAdvance).m[0];
}

void CoSpoolingText::layout(const std::string& text)
{
    GameObject* parent = m_owner ? m_owner->m_parent : nullptr;
    const Vec2 minPos = goPosition(parent ? parent->findDescendant("attachTextMin") : nullptr);
    const Vec2 maxPos = goPosition(parent ? parent->findDescendant("attachTextMax") : nullptr);
    const float width = maxPos.m[0] - minPos.m[0];
    logFormat("spool", "%s %s", minPos, maxPos);

    m_text.clear();
    float x = 0;
    size_t wordBegin = 0;
    // Appends one word, breaking the line first when its ink would pass the width: with width 100
    // and x at 80, a word of ink 30 reaches 110, so a newline goes in and x restarts at that
    // word's advance.
    auto placeWord = [&](size_t end) {
        if (end <= wordBegin)
            return;
        const std::string word = text.substr(wordBegin, end - wordBegin);
        const float ink = widthOf(word, false);
        const float advance = widthOf(word, true);
        if (x + ink > width) {
            m_text += '\n';
            x = advance;
        } else {
            x += advance;
        }
        m_text += word;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        // Bytes of 128 and up belong to UTF-8 sequences and always stay inside a word.
        if (byte >= 128 || !std::isspace(byte))
            continue;
        placeWord(i);
        // The separator stays at the end of the line it follows; a newline from the text itself
        // restarts the line width.
        x += widthOf(std::string(1, char(byte)), true);
        m_text += char(byte);
        wordBegin = i + 1;
        if (byte == '\n')
            x = 0;
    }
    placeWord(text.size());

    // Counted in code points of the wrapped text, so inserted newlines take a typing step too.
    m_total = utf8Length(m_text.c_str());
    m_pos = 0;
    m_shown = 0.0f;
    m_done = false;
}

void CoSpoolingText::think(float dt)
{
    const int old = int(m_shown);
    m_shown += m_textSpeed * dt;
    if (float(m_total) <= m_shown) {
        m_shown = float(m_total);
        // Once a text: from here a press moves on instead of hurrying it.
        if (!m_done)
            logFormat("spool", "shown in full");
        m_done = true;
    }
    const int end = int(m_text.size());
    // One step per whole character crossed: going from 0.9 to 2.4 shown decodes two code points,
    // each moving m_pos over all of its bytes.
    for (int steps = int(m_shown) - old; steps > 0 && m_pos < end; --steps) {
        const int before = m_pos;
        utf8Decode(m_text.c_str(), m_pos);
        // A stray terminator inside the text is stepped over rather than stuck on.
        if (m_pos <= before)
            m_pos = before + 1;
        if (m_pos > end)
            m_pos = end;
    }
    if (m_textRender)
        m_textRender->setText(m_text.substr(0, size_t(m_pos)));
}

HV_DEFINE_COMPONENT(CoSpoolingText)
{
    requireComponent("textRender", &CoSpoolingText::m_textRender);
    addProperty("textSpeed", &CoSpoolingText::m_textSpeed);
    addProperty("text", &CoSpoolingText::setText);
}
