#pragma once
#include "base/ErrorReport.h"

#include <string>
#include <vector>

// Records every error report made while it lives (the reports answer Retry).
class ErrorCapture {
public:
    ErrorCapture();
    ~ErrorCapture();
    ErrorCapture(const ErrorCapture&) = delete;
    ErrorCapture& operator=(const ErrorCapture&) = delete;

    // The messages, without the context lines.
    const std::vector<std::string>& messages() const { return m_messages; }
    // The whole texts the box would have shown: context lines then the message.
    const std::vector<std::string>& texts() const { return m_texts; }
    bool contains(const std::string& fragment) const;
    size_t count() const { return m_messages.size(); }
    void clear();

private:
    std::vector<std::string> m_messages;
    std::vector<std::string> m_texts;
    ErrorReportHook m_previous;
};
