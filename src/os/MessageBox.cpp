#include "os/MessageBox.h"

#include "os/DisplayHold.h"
#include "os/DisplayRetry.h"
#include "os/Events.h"

#include <SDL.h>

namespace os {

namespace {
bool haveDisplay()
{
    return !namedDisplayDrivers().empty();
}

// Set once a box could not be shown in any of its tries: a window system that shows no boxes
// (one without the fonts they are drawn with) would hold up every later box as long again.
bool s_boxesFail = false;

// Shows a box by show() (true when shown); one that could not be shown is tried again while the
// display may only have refused its connection for a moment. A display that answers none of the
// hold's connections would leave the box waiting as long: it is not shown. Whether it was shown.
template <class Show>
bool showOnDisplay(Show show)
{
    if (holdDisplay() == DisplayHoldResult::NoAnswer)
        return false;
    if (show()) {
        s_boxesFail = false;
        return true;
    }
    if (s_boxesFail)
        return false;
    for (int retry = 1; retry <= kDisplayRetries; ++retry) {
        waitBeforeDisplayRetry(retry);
        if (show())
            return true;
    }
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
