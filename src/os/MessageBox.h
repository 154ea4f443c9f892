#pragma once
#include <cstddef>
#include <string>

namespace os {

enum class BoxAnswer { Retry, Cancel, NotShown };

// A modal box with a caption, a text and the buttons Retry and Cancel. NotShown when there is no
// display to show it on: none named, one found silent (at once), or one that did not answer the
// box before the start's bound passed (DisplayWaits); and when a quit signal closed it.
BoxAnswer showRetryCancelBox(const std::string& caption, const std::string& text);

// A modal warning box with an OK button; nothing when there is no display.
void showWarningBox(const std::string& caption, const std::string& text);

// The text as a box shows it: the box does not wrap, so every line longer than the columns is
// broken at its last space within them. A word longer than a line (a path) keeps a line of its
// own, whole.
std::string wrapBoxText(const std::string& text, size_t columns = 90);

} // namespace os
