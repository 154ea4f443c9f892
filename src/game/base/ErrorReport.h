#pragma once
#include <functional>
#include <string>
#include <vector>

// Data errors are reported where they are found and the program goes on. A report is logged
// first: its error-context lines under "zibErrorContext", then the message alone under
// "zibError". Then the player is asked in a box with Retry and Cancel, which shows the message
// alone: the context lines name the code's steps (the template being loaded, a lookup), which
// are the developer's, and the log keeps them beside the message. Cancel ends the process; Retry
// returns, and the caller goes on with a null or default result. The box belongs to the window
// system, which the program registers at start-up (setErrorBox); until then, and in programs
// without one, reports are only logged. A box that cannot be shown counts as Retry, and the
// report goes to the standard error output too, with a log line saying so: there the message is
// followed by what the game did in the box's place, not by the words a box has for its buttons.

void pushErrorContext(const std::string& line);
void popErrorContext();
// The context lines, bottom first, joined without separators.
std::string errorContextText();

void reportError(const std::string& message);
// A report whose box says what its buttons do: the box shows the message, then the buttons' words
// (choices, such as "Retry: play on."), and the log has both. Where no box can be shown, the
// standard error output has the message alone and what the game did instead.
void reportError(const std::string& message, const std::string& choices);

// A data error that follows from one already reported (a template that is missing because its
// file is damaged, and what lacks it): logged as a report is, never shown.
void logFollowingError(const std::string& message);
// logFollowingError when the error follows from one already reported, else reportError.
void reportUnlessFollowing(bool follows, const std::string& message);

// How many reports have been put before the player in a box (or the hook standing for it) so
// far. A box takes the pointer and the keys while it is up: input held across frames (a drag)
// did not go on under it, and code that holds such input ends it when this count changes.
unsigned boxesShown();

// A hook that sees every report instead of the box (the report then answers Retry), with the
// context lines and the message, and the message alone. Tests use it to record reports. Returns
// the hook it replaces.
using ErrorReportHook = std::function<void(const std::string& fullText, const std::string& message)>;
ErrorReportHook setErrorReportHook(ErrorReportHook hook);

// Shows a report's message and answers what the player chose.
enum class ErrorBoxAnswer { Retry, Cancel, NotShown };
using ErrorBox = std::function<ErrorBoxAnswer(const std::string& message)>;
void setErrorBox(ErrorBox box);

// Keeps the reports raised while it holds instead of showing them (each is still logged when it
// is raised), for code that tells the player about a fault in a report of its own: the kept ones
// are its details. Holds nest; the innermost keeps.
class HeldReports {
public:
    HeldReports();
    // Ends the hold; what it kept is dropped.
    ~HeldReports();
    HeldReports(const HeldReports&) = delete;
    HeldReports& operator=(const HeldReports&) = delete;

    // The messages kept so far, in order.
    const std::vector<std::string>& messages() const { return m_messages; }
    bool empty() const { return m_messages.empty(); }
    // Stops holding (later reports go on as usual) and hands back what was kept.
    std::vector<std::string> end();
    // Stops holding and shows each kept report as it would have been shown.
    void release();
    // Keeps a report (reportError does, while this is the innermost hold): the whole text, the
    // message as its box shows it, and what the standard error output gets where no box can be
    // shown (the message without its buttons' words; by default the message).
    void keep(const std::string& fullText, const std::string& message, const std::string& withoutChoices = {});

private:
    std::vector<std::string> m_messages;
    std::vector<std::string> m_fullTexts;
    std::vector<std::string> m_withoutChoices;
    HeldReports* m_outer = nullptr;
    bool m_holding = true;
};

// Pushes a context line for the lifetime of the object.
class ErrorContext {
public:
    explicit ErrorContext(const std::string& line) { pushErrorContext(line); }
    ~ErrorContext() { popErrorContext(); }
    ErrorContext(const ErrorContext&) = delete;
    ErrorContext& operator=(const ErrorContext&) = delete;
};

void reportAssertion(const char* expression, const char* file, int line);

// Always evaluated, in every build: a failed assertion reports the expression, file and line.
#define ZIB_ASSERT(expr) ((expr) ? (void)0 : reportAssertion(#expr, __FILE__, __LINE__))
