#include "os/DisplayLoss.h"

#include "os/DisplayWaits.h"

#include <X11/Xlib.h>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace os {

namespace {

DisplayLossHandler s_handler = nullptr;
// The process that set the handler: a child forked from it (a box's) inherits the X library's
// handlers but must not end the game's way, which writes the game's saves.
pid_t s_gamePid = 0;

std::string displayNameOf(Display* display)
{
    const char* name = display ? DisplayString(display) : nullptr;
    return name && *name ? name : "(unnamed)";
}

[[noreturn]] void endAsTheLibraryWould(const std::string& what)
{
    std::fprintf(stderr, "%s\n", what.c_str());
    std::fflush(stderr);
    _exit(1);
}

[[noreturn]] void tell(const std::string& what)
{
    if (s_handler && getpid() == s_gamePid)
        s_handler(what);
    endAsTheLibraryWould(what);
}

int onXError(Display* display, XErrorEvent* error)
{
    // Only text the library holds itself: a handler must not ask the display anything.
    char code[256] = {};
    XGetErrorText(display, error->error_code, code, sizeof code);
    std::string request = "major opcode " + std::to_string(int(error->request_code));
    if (error->request_code < 128) {
        char name[256] = {};
        XGetErrorDatabaseText(display, "XRequest", std::to_string(int(error->request_code)).c_str(), "", name,
                              sizeof name);
        if (*name)
            request = name;
    } else {
        request += ", minor " + std::to_string(int(error->minor_code));
    }
    char resource[32];
    std::snprintf(resource, sizeof resource, "0x%lx", error->resourceid);
    tell("the display at \"" + displayNameOf(display) + "\" reported an error: " + code + ", request " + request +
         ", resource " + resource);
}

int onXIoError(Display* display)
{
    // A connection the game's own watch cut (the start's bound passed, or a quit signal came)
    // ends for that reason, not for a display gone.
    const std::string cut = DisplayWaits::instance().whyNotTried();
    tell(cut.empty() ? "the connection to the display at \"" + displayNameOf(display) + "\" was lost" : cut);
}

} // namespace

void setDisplayLossHandler(DisplayLossHandler handler)
{
    s_handler = handler;
    s_gamePid = getpid();
    // A write to a display that went away (the X server ended under a frame) raises SIGPIPE, which
    // would end the process before the library reads that the connection is lost; ignored, the
    // write fails and the library's lost-connection end runs, which is the game's.
    std::signal(SIGPIPE, SIG_IGN);
    XSetErrorHandler(&onXError);
    XSetIOErrorHandler(&onXIoError);
}

} // namespace os
