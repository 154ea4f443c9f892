/*
 * Builds Sprite objects from sprite files and keeps them in a process-wide name table. find()
 * looks a name up; on a miss, load() reads "assets" + name and fromBuffer() parses it with
 * readSpriteFile. Each frame record then becomes a Sprite through readFrame, which either uploads
 * the record's own texture levels or cuts a rectangle from a pack sprite fetched, again, through
 * find(). A set of names being loaded, kept by LoadingName, stops a file from reaching itself
 * through packs, and the animation maps live in a separate global list because sprites only point
 * at them.
 */
#include "render/Sprite.h"

#include "fs/ByteBuffer.h"
#include "fs/fileSystem.h"
#include "base/ErrorReport.h"
#include "base/Format.h"
#include "render/RenderManager.h"
#include "render/SpriteAnimMap.h"
#include "render/SpriteFile.h"

#include <GL/glew.h>

#include <set>

// Function-local static, so the table is built on first call. Entries may hold null for names that
// failed to load, and find() returns that null without retrying.
std::map<std::string, StrongPtr<Sprite>>& spriteTable()
{
    static std::map<std::string, StrongPtr<Sprite>> table;
    return table;
}

// Holds the strong references that keep each file's SpriteAnimMap alive after fromBuffer returns;
// Sprite::m_animations points into these maps without owning them.
std::vector<StrongPtr<SpriteAnimMap>>& spriteAnimMaps()
{
    static std::vector<StrongPtr<SpriteAnimMap>> maps;
    return maps;
}

namespace {

// The names whose files are being read: a pack met again while it loads refers to itself.
std::set<std::string>& loadingNames()
{
    static std::set<std::string> names;
    return names;
}

// Scope guard for loadingNames(): the name is inserted while fromBuffer runs and erased by the
// destructor on every return path, including the early null returns. Copying is deleted so one
// entry is never erased by two guards.
struct LoadingName {
    explicit LoadingName(const std::string& n) : name(n) { loadingNames().insert(name); }
    ~LoadingName() { loadingNames().erase(name); }
    LoadingName(const LoadingName&) = delete;
    LoadingName& operator=(const LoadingName&) = delete;
    std::string name;
};

// Makes the texture of a frame that has its own pixels. The mask and sizes are always filled; the
// GL object is only created when textureUploads() is true. Each entry of f.levels becomes mip
// level i, level 0 first.
StrongPtr<Texture> makeTexture(const SpriteFileFrame& f)
{
    StrongPtr<Texture> texture(new Texture);
    texture->m_mask = f.mask;
    texture->m_width = float(f.width);
    texture->m_height = float(f.height);
    texture->m_compression = f.compression;
    if (!textureUploads())
        return texture;
    GLuint name = 0;
    glGenTextures(1, &name);
    texture->m_name = name;
    texture->bind();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // RGBA rows of unsigned bytes take 4 bytes per pixel, so every row length is a multiple of 4
    // and alignment 4 matches the packed pixel data.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    for (size_t i = 0; i < f.levels.size(); ++i) {
        const SpriteFileLevel& level = f.levels[i];
        glTexImage2D(GL_TEXTURE_2D, GLint(i), GL_RGBA, level.width, level.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     level.pixels);
    }
    checkGlError(__FILE__, __LINE__);
    return texture;
}

// The reversed end times: reversed frame j ends at the total time minus the start time of the
// forward frame it shows.
std::vector<float> reverseEndTimes(const std::vector<float>& e)
{
    std::vector<float> r;
    // An animation without end times gives an empty reversed list.
    if (e.empty())
        return r;
    size_t n = e.size();
    float total = e[n - 1];
    // Example: end times {0.1, 0.3, 0.6} give total 0.6 and reversed {0.6 - 0.3, 0.6 - 0.1, 0.6} =
    // {0.3, 0.5, 0.6}: the last forward frame, which lasted 0.3, now comes first and lasts 0.3.
    for (size_t j = 0; j + 1 < n; ++j)
        r.push_back(total - e[n - 2 - j]);
    r.push_back(total);
    return r;
}

} // namespace

StrongPtr<Sprite> Sprite::readFrame(const SpriteFileFrame& f, const std::string& fileName)
{
    StrongPtr<Sprite> sprite(new Sprite);
    sprite->m_registrationX = f.registrationX;
    sprite->m_registrationY = f.registrationY;
    // A frame without a pack owns its pixels, so its rectangle is the whole texture, from (0, 0)
    // to its width and height.
    if (f.pack.empty()) {
        sprite->m_texture = makeTexture(f);
        sprite->m_right = float(f.width);
        sprite->m_bottom = float(f.height);
        return sprite;
    }
    std::string packName = spriteFile::packSpriteName(f.pack);
    // A pack still being read is not in the table yet; checking here gives a message that names
    // both files.
    if (loadingNames().count(packName)) {
        reportError(formatString("Sprite %s refers to the pack %s, which is being read", fileName, packName));
        return nullptr;
    }
    Sprite* pack = find(packName);
    if (!pack) {
        reportError(formatString("Sprite %s needs the missing sprite pack %s", fileName, packName));
        return nullptr;
    }
    SubSprite* sub = pack->m_subSprites ? pack->m_subSprites->find(f.key) : nullptr;
    if (!sub) {
        reportError(formatString("Sprite %s needs the sub-sprite %s, which the pack %s lacks", fileName, f.key, packName));
        return nullptr;
    }
    sprite->m_texture = pack->m_texture;
    sprite->m_left = sub->m_left;
    sprite->m_top = sub->m_top;
    sprite->m_right = sub->m_right;
    sprite->m_bottom = sub->m_bottom;
    // The file stores the registration point relative to the sub-sprite; adding its top-left
    // corner moves it into pack texture pixels, e.g. x 10 in a sub-sprite at left 64 becomes 74.
    sprite->m_registrationX += sub->m_left;
    sprite->m_registrationY += sub->m_top;
    return sprite;
}

// A hit, including a cached null, returns at once. On a miss the result is stored even when null,
// so a missing or damaged file is not read again.
Sprite* Sprite::find(const std::string& name)
{
    auto& table = spriteTable();
    auto it = table.find(name);
    if (it != table.end())
        return it->second.get();
    // A name still being loaded is absent from the table; loading it again would recurse without
    // end, so it is refused.
    if (loadingNames().count(name)) {
        reportError(formatString("Sprite %s refers to itself", name));
        return nullptr;
    }
    StrongPtr<Sprite> sprite = load(name);
    table[name] = sprite;
    return sprite.get();
}

StrongPtr<Sprite> Sprite::load(const std::string& name)
{
    StrongPtr<ByteBuffer> buffer(new ByteBuffer);
    // A missing file returns null without a report.
    if (!buffer->loadFile("assets" + name))
        return nullptr;
    return fromBuffer(*buffer, name);
}

StrongPtr<Sprite> Sprite::fromBuffer(ByteBuffer& buffer, const std::string& name)
{
    // Keeps the name in loadingNames() until this function returns, so any pack reference back to
    // it is refused.
    LoadingName loading(name);
    SpriteFileData data;
    std::string error;
    // Level pixels are read as pointers into the buffer, so every texture is made in readFrame
    // below while the buffer still holds them.
    if (!readSpriteFile(buffer, data, glMaxTextureSize(), &error)) {
        // Named by the file's own path: a damaged copy in the data folder is the one to delete.
        reportError(formatString("The sprite file %s is damaged (%s). The game goes on without this image.",
                                 fs::osPath("/assets" + name), error));
        return nullptr;
    }

    StrongPtr<SubSpriteMap> subSprites;
    if (data.hasSubSprites) {
        subSprites = new SubSpriteMap;
        for (const SpriteFileSubSprite& s : data.subSprites) {
            StrongPtr<SubSprite> sub(new SubSprite);
            sub->m_name = s.name;
            sub->m_left = s.left;
            sub->m_top = s.top;
            sub->m_right = s.right;
            sub->m_bottom = s.bottom;
            subSprites->m_map[s.name] = sub;
        }
    }

    // Any failing frame, here or below, returns null and drops everything built so far; the
    // animation map is then never registered.
    StrongPtr<Sprite> image = readFrame(data.image, name);
    if (!image)
        return nullptr;
    image->m_subSprites = subSprites;
    image->m_name = name;

    StrongPtr<SpriteAnimMap> anims(new SpriteAnimMap);
    anims->m_owner = image.get();
    for (const SpriteFileAnim& a : data.anims) {
        StrongPtr<SpriteAnim> anim(new SpriteAnim);
        anim->m_name = a.name;
        anim->m_loop = a.loop;
        anim->m_loopDuration = a.loopDuration;
        anim->m_maintainLast = a.maintainLast;
        std::vector<StrongPtr<Sprite>> stored;
        for (const SpriteFileFrame& f : a.frames) {
            StrongPtr<Sprite> frame = readFrame(f, name);
            if (!frame)
                return nullptr;
            // Back pointer without ownership: the map is kept alive by spriteAnimMaps() once the
            // build completes.
            frame->m_animations = anims.get();
            stored.push_back(frame);
        }
        // With no order list the stored frames play as stored. Otherwise the order picks stored
        // frames by index and may repeat them: order {0, 1, 1, 0} over two stored frames gives
        // four frames. readAnim has already checked every index.
        if (a.order.empty())
            anim->m_frames = stored;
        else
            for (int index : a.order)
                anim->m_frames.push_back(stored[size_t(index)]);
        anim->m_endTimes = a.endTimes;
        for (const SpriteFileEvent& e : a.events) {
            StrongPtr<SpriteAnimEvent> event(new SpriteAnimEvent);
            event->m_frame = e.frame;
            event->m_name = e.name;
            anim->m_events.push_back(event);
        }
        anim->m_eventTimes = a.eventTimes;
        // The reversed list holds the same Sprite objects, so a texture set on a frame shows in
        // both directions.
        anim->m_reversedFrames.assign(anim->m_frames.rbegin(), anim->m_frames.rend());
        anim->m_reversedEndTimes = reverseEndTimes(anim->m_endTimes);
        anims->m_anims[a.name] = anim;
    }
    image->m_animations = anims.get();
    spriteAnimMaps().push_back(anims);
    return image;
}

// Both global tables are moved into locals, so find() rebuilds each name from scratch while the
// old Sprites stay alive in savedTable.
void Sprite::reloadAll()
{
    std::map<std::string, StrongPtr<Sprite>> savedTable;
    savedTable.swap(spriteTable());
    std::vector<StrongPtr<SpriteAnimMap>> savedMaps;
    savedMaps.swap(spriteAnimMaps());

    std::vector<std::pair<Sprite*, StrongPtr<Sprite>>> pairs;
    // Names that failed before are retried too; a pair with a null side is skipped below.
    for (const auto& [name, old] : savedTable)
        pairs.emplace_back(old.get(), StrongPtr<Sprite>(find(name)));

    // Only textures move: the old Sprite objects keep their rectangles and animations. Frames are
    // matched by position within animations of the same name, and frames beyond the shorter list
    // keep their old texture.
    for (const auto& [old, fresh] : pairs) {
        if (!old || !fresh)
            continue;
        old->m_texture = fresh->m_texture;
        if (!fresh->m_animations || !old->m_animations)
            continue;
        for (const auto& [animName, freshAnim] : fresh->m_animations->m_anims) {
            SpriteAnim* oldAnim = old->m_animations->find(animName);
            if (!oldAnim)
                continue;
            for (size_t i = 0; i < oldAnim->m_frames.size() && i < freshAnim->m_frames.size(); ++i)
                oldAnim->m_frames[i]->m_texture = freshAnim->m_frames[i]->m_texture;
            for (size_t i = 0; i < oldAnim->m_reversedFrames.size() && i < freshAnim->m_reversedFrames.size(); ++i)
                oldAnim->m_reversedFrames[i]->m_texture = freshAnim->m_reversedFrames[i]->m_texture;
        }
    }

    pairs.clear();
    // Swapping back makes the old objects live again; the rebuilt sprites and maps, now in the
    // locals, are dropped at return, while their textures live on through the old objects.
    spriteTable().swap(savedTable);
    spriteAnimMaps().swap(savedMaps);
}
