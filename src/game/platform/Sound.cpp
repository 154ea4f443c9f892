#include "platform/Sound.h"

#include "base/ErrorReport.h"
#include "base/Format.h"
#include "base/Log.h"
#include "fs/fileSystem.h"
#include "os/Audio.h"
#include "platform/Config.h"
#include "platform/SoundFileInfo.h"

#include <vector>

float soundClock = 0.0f;

namespace {

bool g_started = false;
StrongPtr<SoundPlay> currentMusic;
std::string g_currentMusicName;

// The channels asked of the mixer: far more than ever sound at once.
constexpr int kChannels = 3000;

} // namespace

std::unordered_map<std::string, StrongPtr<EventSound>>& eventSounds()
{
    static std::unordered_map<std::string, StrongPtr<EventSound>> registry;
    return registry;
}

std::vector<StrongPtr<MixerPlatformSoundPlay>>& livePlays()
{
    static std::vector<StrongPtr<MixerPlatformSoundPlay>> plays;
    return plays;
}

EventSound* findEventSound(const std::string& name)
{
    auto it = eventSounds().find(name);
    return it == eventSounds().end() ? nullptr : it->second.get();
}

const std::string& currentMusicName()
{
    return g_currentMusicName;
}

bool& sfxMuted()
{
    static bool muted = !g_config->getBool("sound.sfxOn", true);
    return muted;
}

bool& musicMuted()
{
    static bool muted = !g_config->getBool("sound.musicOn", true);
    return muted;
}

void setSfxMuted(bool muted)
{
    sfxMuted() = muted;
    g_config->setBool("sound.sfxOn", !muted);
}

void setMusicMuted(bool muted)
{
    musicMuted() = muted;
    g_config->setBool("sound.musicOn", !muted);
}

void updateSound(float dt)
{
    initSound();
    soundClock += dt;
    updateSoundDevice(dt);
}

void initSound()
{
    if (g_started)
        return;
    g_started = true;
    initSoundDevice();
    scanSoundDir("/assets/sfx", ".wav", false);
    scanSoundDir("/assets/music", ".mp3", true);
}

void initSoundDevice()
{
    std::string error;
    if (!os::audioInit(kChannels, &error))
        logFormat("sound", "no audio device, running silent: %s", error);
}

void updateSoundDevice(float dt)
{
    auto& plays = livePlays();
    for (size_t i = 0; i < plays.size();) {
        plays[i]->update();
        if (!plays[i]->hasChannel()) {
            plays[i] = plays.back();
            plays.pop_back();
        } else {
            ++i;
        }
    }
}

std::string soundEventName(const std::string& fileName)
{
    std::string name = fileName.substr(0, fileName.find('.'));
    return name.substr(0, name.find('_'));
}

void scanSoundDir(const std::string& folder, const std::string& extension, bool isMusic)
{
    std::vector<fs::GlobRet> files;
    fs::glob(folder, extension, &files);
    for (const fs::GlobRet& f : files) {
        std::string path = folder + f.m_dir + f.m_name;
        std::string name = soundEventName(f.m_name);
        StrongPtr<EventSound>& event = eventSounds()[name];
        if (!event) {
            bool looping = isMusic || name.find("Loop") != std::string::npos;
            event = new EventSound(3, 0.1f, looping);
        }
        // Music plays as it is decoded, so its length costs nothing; a sound effect is decoded whole.
        event->addVariant(path, isMusic);
    }
}

StrongPtr<PlatformSound> createPlatformSound(const std::string& path, bool looping, bool streamed)
{
    fs::OpenOpts opts(path);
    opts.m_read = true;
    opts.m_textMode = false;
    std::string bytes;
    if (!fs::readFile(opts, bytes))
        return nullptr;
    // Told once, as the file is found; the event then plays its other variants, if any.
    auto refuse = [&](const std::string& why) {
        reportError(formatString(streamed ? "The music file %s cannot be played: %s. The game plays silence in its place."
                                          : "The sound file %s cannot be played: %s. The game goes on without it.",
                                 fs::osPath(path), why));
        return nullptr;
    };
    // What the file is and how long it plays, from its headers, before anything is decoded.
    const SoundFileInfo info = soundFileInfo(bytes);
    if (!info.problem.empty())
        return refuse(info.problem);
    if (!streamed && info.seconds > kMaxSoundEffectSeconds)
        return refuse(formatString("it lasts %s, and a sound effect may last at most %s",
                                   soundLengthInWords(info.seconds), soundLengthInWords(kMaxSoundEffectSeconds)));
    // What an MP3 file's frames hold could be read as more frames by a decoder that lost its
    // place: within the margin of a sound file's own, but not as the bulk of it.
    if (!streamed && info.mostSeconds > kMaxSoundEffectSeconds * 2)
        return refuse(formatString("it is damaged (its frames hold what a decoder could read as %s more of sound)",
                                   soundLengthInWords(info.mostSeconds - info.seconds)));
    // The mixer decodes its own copy, or streams from one, so the file image goes right away.
    const std::string decoderBytes = soundDecoderBytes(bytes);
    auto sound = std::make_unique<os::AudioSound>(decoderBytes.data(), decoderBytes.size(),
                                                  streamed ? os::AudioSound::Mode::streamed : os::AudioSound::Mode::decoded);
    // The stream reads fewer WAVE codings than the decoder (not ADPCM): such music is decoded
    // whole, when it is no longer than a sound effect may be.
    if (streamed && !sound->valid() && info.kind == SoundFileInfo::Kind::wave && info.seconds >= 0 &&
        info.seconds <= kMaxSoundEffectSeconds) {
        auto decoded =
            std::make_unique<os::AudioSound>(decoderBytes.data(), decoderBytes.size(), os::AudioSound::Mode::decoded);
        if (decoded->valid())
            sound = std::move(decoded);
    }
    if (!sound->valid() && !sound->error().empty())
        return refuse(sound->error());
    sound->setLooping(looping);
    return StrongPtr<PlatformSound>(new MixerPlatformSound(std::move(sound)));
}

StrongPtr<SoundPlay> playSfx(const std::string& name)
{
    return playEvent(name, false);
}

StrongPtr<SoundPlay> playEvent(const std::string& name, bool isMusic)
{
    EventSound* event = findEventSound(name);
    return event ? event->play(isMusic) : nullptr;
}

void playMusic(const std::string& name)
{
    initSound();
    logFormat("sfxAndroid", "music start %s", name);
    if (name == g_currentMusicName)
        return;
    g_currentMusicName = name;
    if (currentMusic && currentMusic->m_platformPlay)
        currentMusic->m_platformPlay->stop();
    currentMusic = playEvent(name, true);
    logFormat("sfxAndroid", "music start end %s", name);
}

void stopMusic()
{
    if (currentMusic && currentMusic->m_platformPlay)
        currentMusic->m_platformPlay->stop();
    currentMusic = nullptr;
    g_currentMusicName.clear();
}

MixerPlatformSound::MixerPlatformSound(std::unique_ptr<os::AudioSound> sound) : m_sound(std::move(sound))
{
}

MixerPlatformSound::~MixerPlatformSound() = default;

StrongPtr<SoundPlay> MixerPlatformSound::play(bool isMusic)
{
    bool muted = isMusic ? musicMuted() : sfxMuted();
    os::AudioChannel channel = os::audioPlay(*m_sound, muted ? 0.0f : 1.0f);
    StrongPtr<MixerPlatformSoundPlay> p(new MixerPlatformSoundPlay(channel, isMusic, muted));
    livePlays().push_back(p);
    return StrongPtr<SoundPlay>(new SoundPlay(p));
}

MixerPlatformSoundPlay::MixerPlatformSoundPlay(const os::AudioChannel& channel, bool isMusic, bool mutedApplied)
    : m_isMusic(isMusic), m_mutedApplied(mutedApplied)
{
    // A play that found no channel is born ended and leaves livePlays at the next update.
    if (channel.valid())
        m_channel = std::make_unique<os::AudioChannel>(channel);
}

MixerPlatformSoundPlay::~MixerPlatformSoundPlay() = default;

bool MixerPlatformSoundPlay::hasChannel() const
{
    return m_channel != nullptr;
}

void MixerPlatformSoundPlay::stop()
{
    if (m_channel) {
        os::audioStop(*m_channel);
        m_channel.reset();
    }
}

void MixerPlatformSoundPlay::update()
{
    if (!m_channel)
        return;
    if (!os::audioIsPlaying(*m_channel)) {
        m_channel.reset();
        return;
    }
    bool muted = m_isMusic ? musicMuted() : sfxMuted();
    if (muted != m_mutedApplied) {
        m_mutedApplied = muted;
        os::audioSetVolume(*m_channel, muted ? 0.0f : 1.0f);
    }
}
