#pragma once
#include "base/RefCounted.h"
#include "base/Format.h"

#include <string>

// The log sink interface.
class LogImpl : public RefCounted {
public:
    virtual int priority() { return 100; }
    virtual void log(const char* category, const char* text) {}
};

// Splits a text into lines and logs each non-empty one.
void logText(const char* category, const char* text);
// One line to the sink; held until a sink is installed.
void logLine(const char* category, const char* line);
// Installs the sink and hands it every held line in order.
void setLogImpl(const StrongPtr<LogImpl>& impl);
StrongPtr<LogImpl> logImpl();

inline void logFormat(const char* category, const char* format)
{
    logText(category, format);
}

template <class... A>
void logFormat(const char* category, const char* format, const A&... args)
{
    logText(category, formatString(format, args...).c_str());
}

// One float formatted with a printf-style format ("ice rad x%.2f").
inline void logFloat(const char* category, const char* format, float value)
{
    logText(category, formatString(format, value).c_str());
}
