#pragma once
#include <string>

// The X library ends the process by itself when the display reports an error nobody asked it to
// expect (another program destroyed the game's window, say) and when its connection to the display
// is lost (the X server ended, the desktop session closed): the game's own end, which gives what it
// could not save its last try, would be skipped. Its two handlers are replaced by ones that tell the
// game's handler what happened instead. A connection the game's own watch cut (DisplayWatch) is
// told by the cut's why: the start's bound passed, or a quit signal came.
namespace os {

// Called with what happened, in words; it must end the process.
using DisplayLossHandler = void (*)(const std::string& what);

// Installs the X library's handlers and sets the game's. Called once at start-up, before the video
// start: SDL puts a handler of its own over the error handler and passes on to the one it found
// there. SIGPIPE is ignored from then on, so that a write to a display gone ends through the
// lost-connection handler. A process the game forked (the window system's box) keeps the X library's own ends, and
// one with no handler set does too.
void setDisplayLossHandler(DisplayLossHandler handler);

} // namespace os
