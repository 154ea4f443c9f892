#include "os/Audio.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(OsAudioSilent, WithoutADeviceNothingPlays)
{
    // A driver that does not exist stands for a machine without a sound card.
    setenv("SDL_AUDIODRIVER", "noSuchDriver", 1);
    std::string error;
    EXPECT_FALSE(os::audioInit(8, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(os::audioAvailable());
    const char bytes[] = "RIFF";
    os::AudioSound sound(bytes, sizeof bytes);
    EXPECT_FALSE(sound.valid());
    os::AudioChannel ch = os::audioPlay(sound, 1.0f);
    EXPECT_FALSE(ch.valid());
    EXPECT_FALSE(os::audioIsPlaying(ch));
    os::audioStop(ch); // harmless
}

} // namespace
