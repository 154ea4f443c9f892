#pragma once
#include "base/Log.h"

#include <string>
#include <vector>

// Records the log lines made while it lives (of every category, or of one), then gives the log
// back to the sink installed before. Lines held from before any sink existed are handed to the
// first sink installed; the recorder drops them unless asked to keep them, so it sees only what
// is logged from its start.
class LogRecorder {
public:
    struct Line {
        std::string category;
        std::string text;
        bool operator==(const Line&) const = default;
    };
    enum class Held { drop, keep };

    explicit LogRecorder(std::string category = {}, Held held = Held::drop);
    ~LogRecorder();
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    const std::vector<Line>& entries() const;
    // Each line as "category: text".
    std::vector<std::string> lines() const;
    // The texts alone.
    std::vector<std::string> texts() const;
    // Whether a line "category: text" was recorded.
    bool contains(const std::string& line) const;
    void clear();

private:
    class Sink;
    StrongPtr<Sink> m_sink;
    StrongPtr<LogImpl> m_previous;
};
