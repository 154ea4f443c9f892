/*
 * Installs an error report hook for the object's lifetime that records each report's whole text
 * and its message, then puts back the hook it replaced.
 */
#include "support/ErrorCapture.h"

ErrorCapture::ErrorCapture()
{
    m_previous = setErrorReportHook([this](const std::string& text, const std::string& message) {
        m_texts.push_back(text);
        m_messages.push_back(message);
    });
}

ErrorCapture::~ErrorCapture()
{
    setErrorReportHook(std::move(m_previous));
}

bool ErrorCapture::contains(const std::string& fragment) const
{
    // Matches the fragment anywhere in a message, never in the context lines.
    for (const std::string& m : m_messages)
        if (m.find(fragment) != std::string::npos)
            return true;
    return false;
}

void ErrorCapture::clear()
{
    m_messages.clear();
    m_texts.clear();
}
