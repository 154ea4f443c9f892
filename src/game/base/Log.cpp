/*
 * Routes log lines to one installed sink, queueing lines while no sink exists and handing them to
 * it in order when setLogImpl installs one. logText first splits multi-line text into single
 * lines. Also defines formatThousands, declared in Format.h.
 */
#include "base/Log.h"

#include <cstring>
#include <utility>
#include <vector>

namespace {

StrongPtr<LogImpl>& sink()
{
    static StrongPtr<LogImpl> s;
    return s;
}

std::vector<std::pair<std::string, std::string>>& pending()
{
    static std::vector<std::pair<std::string, std::string>> p;
    return p;
}

} // namespace

void logText(const char* category, const char* text)
{
    // Texts of any length are split whole: a long text is never cut or overrun.
    const char* start = text;
    std::string piece;
    for (const char* p = text;; ++p) {
        // A newline or the terminator closes a piece, and empty pieces are skipped, so "a\n\nb\n"
        // logs "a" and "b".
        if (*p == '\n' || *p == 0) {
            if (p != start) {
                piece.assign(start, p);
                logLine(category, piece.c_str());
            }
            if (*p == 0)
                break;
            start = p + 1;
        }
    }
}

void logLine(const char* category, const char* line)
{
    if (sink())
        sink()->log(category, line);
    else
        pending().emplace_back(category, line);
}

void setLogImpl(const StrongPtr<LogImpl>& impl)
{
    sink() = impl;
    if (!impl)
        return;
    auto held = std::move(pending());
    // Cleared after the move, since a moved-from vector is only left valid, not guaranteed empty.
    pending().clear();
    for (auto& [cat, line] : held)
        impl->log(cat.c_str(), line.c_str());
}

StrongPtr<LogImpl> logImpl()
{
    return sink();
}

std::string formatThousands(long long value)
{
    // The magnitude is taken in unsigned arithmetic, so negating the most negative value does not
    // overflow.
    std::string digits = std::to_string(value < 0 ? -(unsigned long long)value : (unsigned long long)value);
    std::string out;
    int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        // A comma goes before each digit that has a multiple of three digits to its right: for
        // 1234567 (n = 7), at i = 1 and i = 4.
        if (i > 0 && (n - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return value < 0 ? "-" + out : out;
}
