/*
 * Turns a folder of sprite sources into a DirSpriteFiles listing. Each file name is split into
 * sprite, animation and frame, and its png or xml is filed under that sprite and animation.
 * Listings are cached by folder for the rest of the run, until resetSpriteDirCache clears them.
 */
#include "render/SpriteSources.h"

#include "fs/fileSystem.h"

#include <cstdlib>
#include <map>

namespace {

// The pieces of a text between separators; runs of separators (and leading ones) give no piece.
std::vector<std::string> pieces(const std::string& text, char separator)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        size_t end = text.find(separator, i);
        if (end == std::string::npos)
            end = text.size();
        if (end > i)
            out.push_back(text.substr(i, end - i));
        // Moving past the separator means a run of separators gives empty spans, which the check
        // above drops; for example, "a..b" gives "a" and "b".
        i = end + 1;
    }
    return out;
}

std::map<std::string, StrongPtr<DirSpriteFiles>>& dirCache()
{
    static std::map<std::string, StrongPtr<DirSpriteFiles>> cache;
    return cache;
}

// Stores a name at a frame number, growing the list as needed.
void storeAt(std::vector<std::string>& list, int frame, const std::string& name)
{
    // Frames may arrive in any order, so gaps stay as empty names: frame 3 into an empty list
    // gives four entries, the first three empty.
    if (list.size() < size_t(frame) + 1)
        list.resize(size_t(frame) + 1);
    list[size_t(frame)] = name;
}

} // namespace

SpriteFileName parseSpriteFileName(const std::string& name)
{
    SpriteFileName out;
    std::vector<std::string> dotted = pieces(name, '.');
    // A name without a dot has no extension; for "x.png.xml" the extension is "xml" and the sprite
    // text is "x".
    if (name.find('.') != std::string::npos && dotted.size() > 1)
        out.m_extension = dotted.back();
    std::vector<std::string> parts = pieces(dotted.empty() ? std::string() : dotted.front(), '_');
    if (parts.size() > 0)
        out.m_sprite = parts[0];
    if (parts.size() > 1)
        out.m_anim = parts[1];
    // atoi turns a non-numeric frame piece into 0.
    if (parts.size() > 2)
        out.m_frame = std::atoi(parts[2].c_str());
    return out;
}

std::vector<std::string> listDirFiles(const std::string& folder)
{
    std::vector<std::string> names;
    fs::walk(folder, fs::WalkInfo([&names](const std::string& name) { names.push_back(name); }, nullptr));
    return names;
}

StrongPtr<DirSpriteFiles> scanSpriteDir(const std::string& folder)
{
    StrongPtr<DirSpriteFiles> dir(new DirSpriteFiles());
    for (const std::string& name : listDirFiles(folder)) {
        SpriteFileName parsed = parseSpriteFileName(name);
        const bool xml = parsed.m_extension == "xml";
        if (!xml && parsed.m_extension != "png")
            continue;
        StrongPtr<SpriteFiles>& sprite = dir->m_sprites[parsed.m_sprite];
        if (!sprite)
            sprite = new SpriteFiles();
        if (!parsed.m_anim.empty()) {
            StrongPtr<AnimFiles>& anim = sprite->m_anims[parsed.m_anim];
            if (!anim)
                anim = new AnimFiles();
            // The default settings name holds only until an animation xml without a frame number
            // replaces it.
            if (anim->m_settings.empty())
                anim->m_settings = parsed.m_sprite + "_" + parsed.m_anim + ".xml";
            if (parsed.m_frame >= 0)
                storeAt(xml ? anim->m_frameSettings : anim->m_frameImages, parsed.m_frame, name);
            else if (xml)
                anim->m_settings = name;
        } else if (xml) {
            sprite->m_settings = name;
        } else {
            sprite->m_image = name;
            // The default is set only when no settings xml has been seen, so a "x.png.xml" listed
            // before the image keeps its name.
            if (sprite->m_settings.empty())
                sprite->m_settings = name + ".xml";
        }
    }
    return dir;
}

DirSpriteFiles* spriteDirFiles(const std::string& folder)
{
    // operator[] inserts a null entry on the first request, which the scan then fills.
    StrongPtr<DirSpriteFiles>& entry = dirCache()[folder];
    if (!entry)
        entry = scanSpriteDir(folder);
    return entry.get();
}

void resetSpriteDirCache()
{
    dirCache().clear();
}
