/*
 * Installs a filtering sink in place of the current one for the recorder's lifetime and puts the
 * earlier sink back on destruction; every query reads that sink's entries in logging order.
 */
#include "support/LogRecorder.h"

#include <algorithm>

class LogRecorder::Sink : public LogImpl {
public:
    explicit Sink(std::string category) : m_category(std::move(category)) {}
    void log(const char* category, const char* text) override
    {
        // An empty category records every line; otherwise only an exact match counts, so "render"
        // does not catch "renderer".
        if (m_category.empty() || m_category == category)
            m_entries.push_back({category, text});
    }
    std::string m_category;
    std::vector<Line> m_entries;
};

LogRecorder::LogRecorder(std::string category, Held held)
    : m_sink(new Sink(std::move(category))), m_previous(logImpl())
{
    setLogImpl(m_sink);
    // Clearing must come after setLogImpl, since held lines arrive when the sink is installed.
    if (held == Held::drop)
        m_sink->m_entries.clear();
}

LogRecorder::~LogRecorder()
{
    setLogImpl(m_previous);
}

const std::vector<LogRecorder::Line>& LogRecorder::entries() const
{
    return m_sink->m_entries;
}

std::vector<std::string> LogRecorder::lines() const
{
    std::vector<std::string> out;
    for (const Line& l : m_sink->m_entries)
        out.push_back(l.category + ": " + l.text);
    return out;
}

std::vector<std::string> LogRecorder::texts() const
{
    std::vector<std::string> out;
    for (const Line& l : m_sink->m_entries)
        out.push_back(l.text);
    return out;
}

bool LogRecorder::contains(const std::string& line) const
{
    // Compares whole "category: text" lines, so a part of a text never matches.
    const std::vector<std::string> all = lines();
    return std::find(all.begin(), all.end(), line) != all.end();
}

void LogRecorder::clear()
{
    m_sink->m_entries.clear();
}
