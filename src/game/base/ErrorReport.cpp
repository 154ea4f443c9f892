#include "base/ErrorReport.h"

#include "base/Format.h"
#include "base/GameEnd.h"
#include "base/Log.h"

#include <cstdio>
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

HeldReports*& innermostHold()
{
    static HeldReports* h = nullptr;
    return h;
}

// Set where nobody can answer a box (tests, CI, unattended runs): reports answer Retry by
// themselves.
bool autoRetry()
{
    const char* v = std::getenv("HALVOREEN_AUTO_RETRY");
    return v && *v && std::strcmp(v, "0") != 0;
}

void logReport(const std::string& context, const std::string& message)
{
    if (!context.empty())
        logFormat("zibErrorContext", "%s", context);
    logFormat("zibError", "%s", message);
}

unsigned s_boxesShown = 0;

// What the standard error output says the game did where a report's box could not be shown.
constexpr const char* kNoBoxWords = "No box could be shown: the game took Retry by itself and plays on.";

// The message as a box shows it: the buttons' words follow it.
std::string withChoices(const std::string& message, const std::string& choices)
{
    return choices.empty() ? message : message + "\n" + choices;
}

// The player is told: by the box, or where it cannot be shown, on the standard error output,
// which gets the message without its buttons' words (withoutChoices) and what the game did.
void showReport(const std::string& fullText, const std::string& message, const std::string& withoutChoices)
{
    if (hook()) {
        ++s_boxesShown;
        hook()(fullText, message);
        return;
    }
    if (!box() || autoRetry())
        return;
    const ErrorBoxAnswer answer = box()(message);
    if (answer != ErrorBoxAnswer::NotShown)
        ++s_boxesShown;
    switch (answer) {
    case ErrorBoxAnswer::Cancel:
        endGame(0);
    case ErrorBoxAnswer::NotShown:
        logFormat("zibError", "%s", "The report box could not be shown; the report answers Retry.");
        std::fprintf(stderr, "Halvoreen: %s\n%s\n", withoutChoices.c_str(), kNoBoxWords);
        std::fflush(stderr);
        break;
    case ErrorBoxAnswer::Retry:
        break;
    }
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
    reportError(message, std::string());
}

void reportError(const std::string& message, const std::string& choices)
{
    const std::string context = errorContextText();
    const std::string shown = withChoices(message, choices);
    logReport(context, shown);
    if (HeldReports* held = innermostHold())
        held->keep(context + shown, shown, message);
    else
        showReport(context + shown, shown, message);
}

void logFollowingError(const std::string& message)
{
    logReport(errorContextText(), message);
}

void reportUnlessFollowing(bool follows, const std::string& message)
{
    if (follows)
        logFollowingError(message);
    else
        reportError(message);
}

unsigned boxesShown()
{
    return s_boxesShown;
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

HeldReports::HeldReports() : m_outer(innermostHold())
{
    innermostHold() = this;
}

HeldReports::~HeldReports()
{
    end();
}

std::vector<std::string> HeldReports::end()
{
    if (m_holding) {
        m_holding = false;
        // Holds end in the order they began; one that ends early leaves the chain whole.
        HeldReports** link = &innermostHold();
        while (*link && *link != this)
            link = &(*link)->m_outer;
        if (*link)
            *link = m_outer;
    }
    return m_messages;
}

void HeldReports::release()
{
    end();
    std::vector<std::string> texts = std::move(m_fullTexts);
    std::vector<std::string> messages = std::move(m_messages);
    std::vector<std::string> withoutChoices = std::move(m_withoutChoices);
    m_fullTexts.clear();
    m_messages.clear();
    m_withoutChoices.clear();
    for (size_t i = 0; i < messages.size(); ++i) {
        if (HeldReports* held = innermostHold())
            held->keep(texts[i], messages[i], withoutChoices[i]);
        else
            showReport(texts[i], messages[i], withoutChoices[i]);
    }
}

void HeldReports::keep(const std::string& fullText, const std::string& message, const std::string& withoutChoices)
{
    m_fullTexts.push_back(fullText);
    m_messages.push_back(message);
    m_withoutChoices.push_back(withoutChoices.empty() ? message : withoutChoices);
}

void reportAssertion(const char* expression, const char* file, int line)
{
    reportError(formatString("Assertion failed: %s, file %s, line %d", expression, file, line));
}
