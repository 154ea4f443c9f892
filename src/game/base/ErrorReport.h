#pragma once
#include <functional>
#include <string>

// Data errors are reported where they are found and the program goes on: the report shows the
// error-context lines and the message in a box with Retry and Cancel. Cancel ends the process;
// Retry (or no box) logs the message under "zibError" and returns, and the caller goes on with a
// null or default result. The box belongs to the window system, which the program registers at
// start-up (setErrorBox); until then, and in programs without one, reports are only logged.

void pushErrorContext(const std::string& line);
void popErrorContext();
// The context lines, bottom first, joined without separators.
std::string errorContextText();

void reportError(const std::string& message);

// A hook that sees every report instead of the box (the report then answers Retry). Tests use it
// to record reports. Returns the hook it replaces.
using ErrorReportHook = std::function<void(const std::string& fullText, const std::string& message)>;
ErrorReportHook setErrorReportHook(ErrorReportHook hook);

// Shows a report's full text and answers whether the player chose Cancel.
using ErrorBox = std::function<bool(const std::string& fullText)>;
void setErrorBox(ErrorBox box);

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
