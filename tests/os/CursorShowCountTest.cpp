#include "os/Window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

namespace {

bool pointerShown()
{
    return SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE;
}

// Hides and shows nest: the pointer comes back only with the show that balances the last hide,
// also for a hide made before video started.
TEST(OsCursor, ThePointerIsShownWhileTheShowCountIsNotNegative)
{
    ASSERT_EQ(os::systemCursorShowCount(), 0);
    EXPECT_EQ(os::showSystemCursor(false), -1);
    std::string error;
    if (!os::videoInit(&error))
        GTEST_SKIP() << "no display: " << error;
    EXPECT_FALSE(pointerShown());
    struct Step {
        bool show;
        int count;
        bool shown;
    } steps[] = {
        {false, -2, false}, {true, -1, false}, {true, 0, true}, {true, 1, true}, {false, 0, true}, {false, -1, false},
        {true, 0, true},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(os::showSystemCursor(s.show), s.count);
        EXPECT_EQ(os::systemCursorShowCount(), s.count);
        EXPECT_EQ(pointerShown(), s.shown) << "count " << s.count;
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

} // namespace
