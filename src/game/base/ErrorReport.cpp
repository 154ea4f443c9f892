#include "base/ErrorReport.h"

#include "base/Format.h"
#include "base/Log.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::vector<std::string>& contextStack()
{
    static std::vector<std::string> s;
    return s;
}

ErrorReportHook& hook()
{
    static ErrorReportHook h;
    return h;
}

ErrorBox& box()
{
    static ErrorBox b;
    return b;
}

// Set where nobody can answer a box (tests, CI, unattended runs): reports answer Retry by
// themselves.
bool autoRetry()
{
    const char* v = std::getenv("HALVOREEN_AUTO_RETRY");
    return v && *v && std::strcmp(v, "0") != 0;
}

} // namespace

void pushErrorContext(const std::string& line)
{
    contextStack().push_back(line);
}

void popErrorContext()
{
    if (!contextStack().empty())
        contextStack().pop_back();
}

std::string errorContextText()
{
    std::string text;
    for (const std::string& line : contextStack())
        text += line;
    return text;
}

void reportError(const std::string& message)
{
    std::string text = errorContextText() + message;
    if (hook()) {
        hook()(text, message);
    } else if (box() && !autoRetry()) {
        if (box()(text))
            std::exit(0);
    }
    logFormat("zibError", "%s", message);
}

ErrorReportHook setErrorReportHook(ErrorReportHook h)
{
    ErrorReportHook old = std::move(hook());
    hook() = std::move(h);
    return old;
}

void setErrorBox(ErrorBox b)
{
    box() = std::move(b);
}

void reportAssertion(const char* expression, const char* file, int line)
{
    reportError(formatString("Assertion failed: %s, file %s, line %d", expression, file, line));
}
