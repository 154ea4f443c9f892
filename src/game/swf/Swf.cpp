/*
 * Loads SWF files by name, once each, into a table of characters, and links their exported sprites
 * by name into a global sprite table. Export names of the form "owner_anim" become animations of
 * their owner. Loading reads the file, hands the reader to readCache, and then parses the image. A
 * file that cannot be parsed keeps no characters or exports and is reported in one message. A
 * readable file reports only what it could not show and what is wrong with its export names.
 * reloadAll drops the render data of every loaded character.
 */
#include "swf/Swf.h"

#include "base/ErrorReport.h"
#include "base/Format.h"
#include "fs/fileSystem.h"
#include "os/LargeBlock.h"
#include "swf/SwfColorTexture.h"
#include "swf/SwfReader.h"
#include "swf/SwfShape.h"
#include "swf/SwfSprite.h"
#include "swf/Tessellator.h"

#include <cstring>

std::map<std::string, StrongPtr<Swf>>& swfMap()
{
    static std::map<std::string, StrongPtr<Swf>> files;
    return files;
}

StrongPtr<Swf> Swf::find(const std::string& name)
{
    auto& files = swfMap();
    auto it = files.find(name);
    if (it != files.end())
        return it->second;
    // A file is loaded once and kept even when missing or unreadable, so later lookups of the same
    // name reuse the result.
    StrongPtr<Swf> swf(new Swf);
    swf->load(name);
    files[name] = swf;
    return swf;
}

void Swf::tessellateShape(Swf* owner, SwfShape* shape)
{
    // A tessellation replaces any earlier one (a shape from a cache record may be done again).
    // Fresh arrays: the new result goes to the heap, not into a cache load's pool.
    shape->m_vertices = SwfVertexArray();
    shape->m_indexLists.clear();
    swftes::Tessellator t(owner, shape);
    t.buildEdges();
    t.triangulate();
    shape->m_tessFailed = t.m_failed;
}

void Swf::reloadAll()
{
    resetSwfColorTexture();
    for (auto& [name, swf] : swfMap())
        for (auto& c : swf->m_chars)
            if (c)
                c->releaseRenderData();
}

SwfChar* Swf::charAt(int id) const
{
    return id >= 0 && size_t(id) < m_chars.size() ? m_chars[size_t(id)].get() : nullptr;
}

void Swf::setChar(int id, SwfChar* c)
{
    if (id < 0)
        return;
    // Ids may arrive out of order: the table grows to fit, and any gaps stay null, which charAt
    // returns just as for an unknown id.
    if (size_t(id) >= m_chars.size())
        m_chars.resize(size_t(id) + 1);
    m_chars[size_t(id)] = c;
}

void Swf::load(const std::string& name)
{
    m_name = name;
    fs::OpenOpts opts("/assets" + name);
    opts.m_reportErrors = false;
    std::string image;
    // A missing file is no fault of a file: it loads empty without a word (an empty file is told).
    const bool present = fs::readFile(opts, image);
    SwfReader reader(this, reinterpret_cast<const uint8_t*>(image.data()), image.size());
    os::LargeBlock cache;
    readCache(reader, cache);
    // With no file the image is never parsed, so the Swf stays empty; only the cache state is
    // kept.
    if (!present) {
        m_cacheStale = reader.m_cacheNeeded;
        return;
    }
    loadImage(reinterpret_cast<const uint8_t*>(image.data()), image.size(), &reader);
}

void Swf::loadImage(const uint8_t* data, size_t size, SwfReader* given)
{
    SwfReader own(this, data, size);
    SwfReader& reader = given ? *given : own;
    m_unreadFault = readImage(data, size, reader);
    m_unreadable = !m_unreadFault.empty();
    // An unreadable file keeps no characters or exports, so the export pass finds nothing and only
    // the read fault is reported.
    if (m_unreadable) {
        reportError(m_unreadFault);
        m_chars.clear();
        m_exports.clear();
    }
    std::vector<std::string> findings = processExports();
    if (!m_unreadable)
        reportUnread(reader, findings);
    m_cacheStale = reader.m_cacheNeeded;
}

std::string Swf::fileLabel() const
{
    std::string path = "/assets" + m_name;
    std::string os = fs::osPath(path);
    // Reports name the file by its operating-system path when the virtual path maps to one.
    return os.empty() ? path : os;
}

std::string Swf::readImage(const uint8_t* data, size_t size, SwfReader& reader)
{
    if (size == 0)
        return formatString("SWF file %s cannot be read: it is empty (0 bytes).", fileLabel());
    // Read in order: a braced list is evaluated left to right.
    const char sig[3] = {char(reader.readU8()), char(reader.readU8()), char(reader.readU8())};
    // Three bytes are read before the check, so a file of one or two bytes fails here as shorter
    // than a header.
    if (reader.damaged())
        return formatString("SWF file %s cannot be read: it is %d bytes long, shorter than an SWF header.", fileLabel(),
                            int(size));
    if (memcmp(sig, "FWS", 3) != 0) {
        // The game reads uncompressed files only; a compressed one is told as such, so that it can
        // be saved again without compression.
        std::string why = memcmp(sig, "CWS", 3) == 0   ? "it is compressed (zlib)"
                          : memcmp(sig, "ZWS", 3) == 0 ? "it is compressed (LZMA)"
                                                       : "it does not begin as an SWF file does";
        return formatString("SWF file %s cannot be read: %s; the game reads uncompressed SWF files only "
                            "(signature FWS).",
                            fileLabel(), why);
    }
    reader.readU8();   // version
    reader.readU32();  // file length
    reader.readRect();
    reader.readU16();  // frame rate
    reader.readU16();  // frame count
    // A file that passes the signature but ends inside these fields is cut short; none of the
    // values is kept.
    if (reader.damaged())
        return formatString("SWF file %s cannot be read: its header is cut short.", fileLabel());
    reader.readTags();
    if (reader.damaged()) {
        const char* tag = swfFormatTagName(reader.damageTag());
        // A negative damage tag means the failure came in a tag header. Otherwise a known tag is
        // named with "a" or "an" by its first letter (a name starting with E takes "an"), and an
        // unknown one by its code.
        std::string record = reader.damageTag() < 0 ? std::string("a tag header")
                             : tag ? formatString("%s %s tag", std::strchr("AEIOU", tag[0]) ? "an" : "a", tag)
                                                    : formatString("a tag of code %d", reader.damageTag());
        return formatString("SWF file %s is damaged at byte %d: %s there cannot be read (%s). Nothing of "
                            "the file is used.",
                            fileLabel(), int(reader.damageOffset()), record, reader.damageReason());
    }
    return std::string();
}

void Swf::reportUnread(const SwfReader& reader, const std::vector<std::string>& findings)
{
    std::string parts;
    for (const auto& [key, count] : reader.m_unread) {
        // Each unread key holds two parts split at its first "|": the key "A|B" with count 3 is
        // shown as "A (3, B)".
        size_t bar = key.find('|');
        parts += formatString("%s%s (%d, %s)", parts.empty() ? "" : "; ", key.substr(0, bar), count, key.substr(bar + 1));
    }
    bool exported = false;
    // Only an exported name that leads to a sprite counts; exports of other characters do not.
    for (const auto& [name, id] : m_exports) {
        SwfChar* c = charAt(id);
        exported = exported || (c && c->isSprite());
    }
    std::string message;
    if (!parts.empty())
        message = formatString("SWF file %s is shown only in part: %s.", fileLabel(), parts);
    if (!exported)
        message += formatString("%sSWF file %s exports no sprite: the game shows only exported sprites, so none of "
                                "its art is used.",
                                message.empty() ? "" : " ", fileLabel());
    // The export findings are appended as sentences: the first opens with the file's name when
    // nothing came before, and the rest open with "It".
    for (const std::string& f : findings)
        message += (message.empty() ? formatString("SWF file %s ", fileLabel()) : std::string(" It ")) + f;
    if (!message.empty())
        reportError(message);
}

namespace {

// A list of names for a report: the first few, then how many more.
std::string listed(const std::vector<std::string>& names)
{
    // With 11 names, the list shows the first 8 and then " and 3 more".
    constexpr size_t kListed = 8;
    std::string out;
    for (size_t i = 0; i < names.size() && i < kListed; ++i)
        out += (i ? ", " : "") + names[i];
    if (names.size() > kListed)
        out += formatString(" and %d more", int(names.size() - kListed));
    return out;
}

} // namespace

std::vector<std::string> Swf::processExports()
{
    auto spriteOf = [this](int id) -> SwfSprite* {
        SwfChar* c = charAt(id);
        return c && c->isSprite() ? static_cast<SwfSprite*>(c) : nullptr;
    };
    // Every exported sprite is named and registered before any animation is linked, so an owner
    // exported later in the same file is still found.
    for (const auto& [name, id] : m_exports) {
        SwfSprite* s = spriteOf(id);
        if (!s)
            continue;
        // Names get a leading "/": the export "ships/gun" becomes "/ships/gun" with the short name
        // "gun". A later file exporting the same name replaces the entry in the sprite table.
        s->m_name = name.starts_with("/") ? name : "/" + name;
        s->m_shortName = s->m_name.substr(s->m_name.rfind('/') + 1);
        swfSpriteMap()[s->m_name] = s;
    }
    // Placements named with a leading "_" are markers for the artists' tools, not art.
    for (const auto& [name, id] : m_exports)
        if (SwfSprite* s = spriteOf(id))
            for (auto& f : s->m_frames)
                std::erase_if(f, [](const SwfPlace& c) { return !c.m_name.empty() && c.m_name[0] == '_'; });
    std::vector<std::string> ownerless, outside;
    for (const auto& [name, id] : m_exports) {
        SwfSprite* s = spriteOf(id);
        if (!s)
            continue;
        if (hasDotFolder(s->m_name))
            outside.push_back(name);
        // The split is at the first "_" of the full name: "/ships/gun_fire" makes animation "fire"
        // of "/ships/gun", and a "_" inside a folder name splits there too.
        size_t cut = s->m_name.find('_');
        if (cut == std::string::npos)
            continue;
        std::string owner = s->m_name.substr(0, cut), anim = s->m_name.substr(cut + 1);
        // The owner is looked up in the global table, so it can come from this file or any file
        // loaded before.
        if (SwfSprite* o = findSwfSprite(owner))
            o->m_anims[anim] = s;
        else
            ownerless.push_back(formatString("%s (animation \"%s\" of \"%s\")", name, anim, owner.substr(1)));
    }
    // Told with the rest of what is wrong with the file, in one report.
    std::vector<std::string> findings;
    if (!ownerless.empty())
        findings.push_back(formatString(
            "exports animations of sprites that no SWF file read so far exports: %s. A \"_\" in an export name makes "
            "the sprite an animation of the sprite named before the first \"_\"; export that sprite, or rename the "
            "animation without \"_\".",
            listed(ownerless)));
    if (!outside.empty())
        findings.push_back(formatString("exports sprites in a folder \".\" or \"..\", which would put their "
                                        "templates outside the game's folders, so they make none: %s.",
                                        listed(outside)));
    return findings;
}

bool Swf::hasDotFolder(const std::string& path)
{
    size_t start = 0;
    // Only parts followed by a "/" are checked: "/a/../b" is found, while a final ".." as in
    // "/a/.." is not.
    for (size_t slash; (slash = path.find('/', start)) != std::string::npos; start = slash + 1) {
        const std::string part = path.substr(start, slash - start);
        if (part == "." || part == "..")
            return true;
    }
    return false;
}
