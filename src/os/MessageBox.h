#pragma once
#include <string>

namespace os {

enum class BoxAnswer { Retry, Cancel, NotShown };

// A modal box with a caption, a text and the buttons Retry and Cancel. NotShown when there is no
// display to show it on.
BoxAnswer showRetryCancelBox(const std::string& caption, const std::string& text);

// A modal warning box with an OK button; nothing when there is no display.
void showWarningBox(const std::string& caption, const std::string& text);

} // namespace os
