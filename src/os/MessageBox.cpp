#include "os/MessageBox.h"

#include "os/DisplayHold.h"
#include "os/DisplayWaits.h"
#include "os/DisplayWatch.h"
#include "os/Events.h"

#include <SDL.h>

namespace os {

namespace {
bool haveDisplay()
{
    return !DisplayWaits::namedDisplayDrivers().empty();
}

// Set once a box could not be shown in any of its tries: a window system that shows no boxes
// (one without the fonts they are drawn with) would hold up every later box as long again.
bool s_boxesFail = false;

// Shows a box by show() (true when shown), its waits under DisplayWaits' rule: before the window,
// the display is held first; a box the display did not take is tried again while it may only
// have closed the connection for a moment. A display found silent, or a quit signal, leaves the
// box unshown at once, and cuts a box under way (killing its process) unless it is up, waiting
// for its player. Whether it was shown.
template <class Show>
bool showOnDisplay(Show show)
{
    DisplayWaits& waits = DisplayWaits::instance();
    DisplayWaits::Reach reach;
    if (!waits.whyNotTried().empty() || holdDisplay(reach) == DisplayHoldResult::Stopped)
        return false;
    for (;;) {
        bool shown = false;
        {
            DisplayWatch watch(DisplayWatch::Kind::Box, displayHoldConnection());
            shown = show();
        }
        if (shown) {
            s_boxesFail = false;
            return true;
        }
        // A display that refused the game's own connection refuses the box's alike.
        if (s_boxesFail || !displayRefusal().empty())
            break;
        const std::string why = "the box could not be shown on the display at \"" + DisplayWaits::displayName() +
                                "\" (SDL: " + SDL_GetError() + ")";
        if (!reach.againAfterClosed(why))
            break;
    }
    if (waits.whyNotTried().empty())
        s_boxesFail = true;
    return false;
}
} // namespace

std::string wrapBoxText(const std::string& text, size_t columns)
{
    std::string out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        while (line.size() > columns) {
            size_t cut = line.rfind(' ', columns);
            if (cut == std::string::npos || cut == 0)
                cut = line.find(' ', columns);
            if (cut == std::string::npos)
                break;
            out += line.substr(0, cut) + '\n';
            line.erase(0, line.find_first_not_of(' ', cut));
        }
        out += line;
        if (end == text.size())
            break;
        out += '\n';
        start = end + 1;
    }
    return out;
}

void showWarningBox(const std::string& caption, const std::string& text)
{
    const std::string wrapped = wrapBoxText(text);
    if (haveDisplay() && showOnDisplay([&] {
            return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, caption.c_str(), wrapped.c_str(), nullptr) == 0;
        }))
        resyncAfterBox();
}

BoxAnswer showRetryCancelBox(const std::string& caption, const std::string& text)
{
    // No display: nobody could answer.
    if (!haveDisplay())
        return BoxAnswer::NotShown;

    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Retry"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 2, "Cancel"},
    };
    SDL_MessageBoxData data{};
    data.flags = SDL_MESSAGEBOX_ERROR;
    data.window = nullptr;
    const std::string wrapped = wrapBoxText(text);
    data.title = caption.c_str();
    data.message = wrapped.c_str();
    data.numbuttons = 2;
    data.buttons = buttons;
    int hit = -1;
    if (!showOnDisplay([&] { return SDL_ShowMessageBox(&data, &hit) == 0; }))
        return BoxAnswer::NotShown;
    resyncAfterBox();
    return hit == 2 ? BoxAnswer::Cancel : BoxAnswer::Retry;
}

} // namespace os
