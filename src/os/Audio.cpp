#include "os/Audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>
#include <vector>

namespace os {

namespace {

bool g_open = false;
// The serial of the latest play started on each channel; the last entry is the music stream's.
std::vector<uint32_t> g_serials;

int musicSlot()
{
    return int(g_serials.size()) - 1;
}

std::string mixerError(const char* what)
{
    const char* why = Mix_GetError();
    return why && *why ? std::string(what) + " (" + why + ")" : std::string(what);
}

int volumeOf(float v)
{
    if (!(v > 0.0f))
        return 0;
    if (v >= 1.0f)
        return MIX_MAX_VOLUME;
    return int(std::lround(v * MIX_MAX_VOLUME));
}

bool owns(const AudioChannel& ch)
{
    return g_open && ch.channel >= 0 && ch.channel < int(g_serials.size()) &&
           g_serials[ch.channel] == ch.serial;
}

} // namespace

bool audioInit(int channels, std::string* error)
{
    if (g_open)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (error)
            *error = SDL_GetError();
        return false;
    }
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        if (error)
            *error = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    int n = Mix_AllocateChannels(channels > 0 ? channels : 1);
    g_serials.assign(size_t(n) + 1, 0);
    g_open = true;
    return true;
}

bool audioAvailable()
{
    return g_open;
}

AudioSound::AudioSound(const void* data, size_t size, Mode mode)
{
    if (!g_open)
        return;
    if (!data || size == 0) {
        m_error = "the file is empty";
        return;
    }
    if (size > size_t(INT32_MAX)) {
        m_error = "the file is larger than the sound library reads (2 GB)";
        return;
    }
    if (mode == Mode::streamed) {
        m_fileImage.assign(static_cast<const char*>(data), size);
        SDL_ClearError();
        SDL_RWops* rw = SDL_RWFromConstMem(m_fileImage.data(), int(size));
        if (rw)
            m_music = Mix_LoadMUS_RW(rw, 1);
        if (!m_music) {
            m_fileImage.clear();
            m_error = mixerError("the sound library cannot open it");
        }
        return;
    }
    SDL_ClearError();
    // The reader is closed here: asked to close it, the mixer leaves it open when some damaged
    // MP3 files fail.
    SDL_RWops* rw = SDL_RWFromConstMem(data, int(size));
    if (rw) {
        m_chunk = Mix_LoadWAV_RW(rw, 0);
        SDL_RWclose(rw);
    }
    if (m_chunk && static_cast<Mix_Chunk*>(m_chunk)->alen == 0) {
        // A file cut after its header decodes to nothing: as silent as one that does not decode.
        Mix_FreeChunk(static_cast<Mix_Chunk*>(m_chunk));
        m_chunk = nullptr;
        m_error = "it holds no samples (it ends after its header)";
        return;
    }
    if (!m_chunk)
        m_error = mixerError("the sound library cannot decode it");
}

AudioSound::~AudioSound()
{
    if (m_chunk && g_open)
        Mix_FreeChunk(static_cast<Mix_Chunk*>(m_chunk));
    // Freeing the music halts it first when it is the one playing: the stream stops reading the
    // file image before it goes.
    if (m_music && g_open)
        Mix_FreeMusic(static_cast<Mix_Music*>(m_music));
}

size_t AudioSound::decodedBytes() const
{
    return m_chunk ? static_cast<Mix_Chunk*>(m_chunk)->alen : 0;
}

AudioChannel audioPlay(const AudioSound& sound, float volume)
{
    AudioChannel out;
    if (!g_open || !sound.valid())
        return out;
    if (sound.streamed()) {
        Mix_VolumeMusic(volumeOf(volume));
        if (Mix_PlayMusic(static_cast<Mix_Music*>(sound.music()), sound.looping() ? -1 : 0) < 0)
            return out;
        Mix_VolumeMusic(volumeOf(volume));
        out.channel = musicSlot();
        out.serial = ++g_serials[size_t(out.channel)];
        return out;
    }
    // Pick the channel first, so the volume is right from the first sample.
    int ch = Mix_GroupAvailable(-1);
    if (ch < 0 || ch >= musicSlot())
        return out;
    Mix_Volume(ch, volumeOf(volume));
    if (Mix_PlayChannel(ch, static_cast<Mix_Chunk*>(sound.chunk()), sound.looping() ? -1 : 0) < 0)
        return out;
    out.channel = ch;
    out.serial = ++g_serials[ch];
    return out;
}

bool audioIsPlaying(const AudioChannel& ch)
{
    if (!owns(ch))
        return false;
    return ch.channel == musicSlot() ? Mix_PlayingMusic() != 0 : Mix_Playing(ch.channel) != 0;
}

void audioSetVolume(const AudioChannel& ch, float volume)
{
    if (!owns(ch))
        return;
    if (ch.channel == musicSlot())
        Mix_VolumeMusic(volumeOf(volume));
    else
        Mix_Volume(ch.channel, volumeOf(volume));
}

void audioStop(const AudioChannel& ch)
{
    if (owns(ch)) {
        if (ch.channel == musicSlot())
            Mix_HaltMusic();
        else
            Mix_HaltChannel(ch.channel);
        // The handle is spent: a later stop must not reach a play that reuses the channel.
        ++g_serials[ch.channel];
    }
}

} // namespace os
