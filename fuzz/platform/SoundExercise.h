#pragma once
// What the sound fuzzer does with one input (a sound file); the unit tests replay saved inputs
// through it. The file's kind and length are read from its bytes, then the game's own loader
// takes it as a sound effect and as music, through the file system: a file it leaves out is told
// once, naming the file, and a sound effect it decodes is never longer than the length it judged.
#include "base/ErrorReport.h"
#include "fs/fileSystem.h"
#include "os/Audio.h"
#include "platform/Sound.h"
#include "platform/SoundFileInfo.h"

#include <SDL_mixer.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fuzz {

inline void checkSound(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "sound exercise: %s\n", what);
        std::abort();
    }
}

// Sound effects judged longer than this are not decoded here: decoding costs the harness time in
// proportion to the length, and what is checked (the judged length bounds the decoded one) shows
// as well on short ones.
constexpr double kFuzzDecodeSeconds = 3;

// installDir is the install folder of the mounted tree: the file goes to its "/assets/fz".
inline void exerciseSoundFile(const uint8_t* data, size_t size, const std::string& installDir)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const SoundFileInfo info = soundFileInfo(bytes);
    const bool taken = info.problem.empty();
    checkSound(info.kind != SoundFileInfo::Kind::unknown || !taken, "a file of no kind the game plays, taken");
    checkSound(!std::isnan(info.seconds) && !std::isnan(info.mostSeconds), "a length that is not a number");
    checkSound(info.mostSeconds >= info.seconds, "the most a decoder makes of a file, less than its length");
    if (taken && info.kind != SoundFileInfo::Kind::wave)
        checkSound(info.seconds >= 0, "an Ogg Vorbis or MP3 file without a length");
    if (info.seconds >= 0)
        checkSound(!soundLengthInWords(info.seconds).empty(), "a length without words");

    if (!os::audioAvailable())
        return;
    const std::filesystem::path file = std::filesystem::path(installDir) / "data/assets/fz/sound.wav";
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&frequency, &format, &channels);
    const double bytesPerSecond = double(frequency) * channels * (SDL_AUDIO_BITSIZE(format) / 8);

    for (bool streamed : {false, true}) {
        if (!streamed && taken && info.mostSeconds > kFuzzDecodeSeconds && info.seconds <= kMaxSoundEffectSeconds &&
            info.mostSeconds <= 2 * kMaxSoundEffectSeconds)
            continue;
        std::vector<std::string> reports;
        ErrorReportHook outer = setErrorReportHook([&](const std::string&, const std::string& message) {
            reports.push_back(message);
        });
        StrongPtr<PlatformSound> sound = createPlatformSound("/assets/fz/sound.wav", false, streamed);
        setErrorReportHook(outer);
        checkSound(reports.size() == (sound ? 0u : 1u), "a sound left out is told once, and a sound kept is not told");
        if (!reports.empty()) {
            const std::string start = std::string(streamed ? "The music file " : "The sound file ") +
                                      fs::osPath("/assets/fz/sound.wav") + " cannot be played: ";
            checkSound(reports[0].rfind(start, 0) == 0, "a report that does not name the file");
        }
        if (!sound)
            continue;
        const os::AudioSound& played = *static_cast<MixerPlatformSound*>(sound.get())->m_sound;
        checkSound(streamed || !played.streamed(), "a sound effect streamed");
        if (played.streamed())
            continue;
        // Music the stream cannot read is decoded whole only when it is a WAVE file no longer
        // than a sound effect may be.
        if (streamed)
            checkSound(info.kind == SoundFileInfo::Kind::wave && info.seconds <= kMaxSoundEffectSeconds,
                       "music decoded whole that is not a short WAVE file");
        checkSound(info.seconds >= 0, "the decoder read a WAVE coding whose length was not judged");
        // The resampler may round up by a few frames.
        checkSound(double(played.decodedBytes()) <= (info.mostSeconds + 0.05) * bytesPerSecond + 4096,
                   "a sound effect decoded longer than the most its file could give");
    }
}

} // namespace fuzz
