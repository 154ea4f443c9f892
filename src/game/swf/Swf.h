#pragma once
#include "base/RefCounted.h"
#include "swf/SwfChar.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace os {
class LargeBlock;
}
class SwfReader;
class SwfTemplContext;
class SwfShape;
class SwfSprite;

// One loaded SWF file: its name below "/assets", its characters by id and its exports. Loaded
// once by find and kept until the process ends.
class Swf : public RefCounted {
public:
    // The file of that name (case-sensitive), loaded on the first request.
    static StrongPtr<Swf> find(const std::string& name);

    // Drops the render data of every character of every loaded file, and the colour texture,
    // after the GL context was rebuilt; everything is built again on demand.
    static void reloadAll();

    // Reads "/assets" + name. A missing file gives an empty Swf without a report.
    void load(const std::string& name);
    // Reads an image as this file's content: the header, the tags, then the naming, marker
    // removal and animation linking of the exported sprites. An image that cannot be read (empty,
    // not an uncompressed SWF, or damaged: the report gives the tag record that failed) is
    // reported once and leaves the Swf empty; one that reads is reported once when it holds what
    // is not drawn as it stands (line styles, clip layers, DefineShape4, morph shapes, shapes too
    // large to fill, ...), exports no sprite, exports animations of sprites no file exports, or
    // exports sprites in "." or ".." folders.
    void loadImage(const uint8_t* data, size_t size, SwfReader* reader = nullptr);

    // Tessellates one shape's fills into its vertices and index lists (callers mark it
    // tessellated).
    static void tessellateShape(Swf* owner, SwfShape* shape);

    // Gives the reader the cache "/swfCache" + name when it is usable: not older than the SWF
    // file, version 3, and sound throughout (every count, offset, record and index inside the
    // file, vertices finite). Otherwise the reader keeps needing a cache. The image stays in
    // the given block for the records.
    bool readCache(SwfReader& reader, os::LargeBlock& image);
    // Writes the cache of this file atomically: sprite scales and the tessellation of the
    // shapes marked used.
    void writeCache();

    // Finds the base templates of the exported sprites and writes their generated templates.
    void generateTemplates(SwfTemplContext& context);
    void writeSpriteTemplate(SwfTemplContext& context, SwfSprite* sprite);

    // Whether an export path has a folder "." or "..": its templates would be written or looked up
    // outside their folders.
    static bool hasDotFolder(const std::string& path);

    // The character of that id, or null.
    SwfChar* charAt(int id) const;
    // Stores a character at its id, growing the table; an earlier one there is released.
    void setChar(int id, SwfChar* c);

    std::string m_name;
    std::vector<StrongPtr<SwfChar>> m_chars;
    std::map<std::string, int> m_exports;
    // The load found no usable cache; the template generation writes it again.
    bool m_cacheStale = false;
    // Whether the file is there but could not be read (and was reported): nothing of it is drawn.
    bool m_unreadable = false;
    // The report that told why, for reports of what is missing because of it.
    std::string m_unreadFault;

    // The file's path for reports: in a developer's tree its source under assets/.
    std::string fileLabel() const;

private:
    // Why the image cannot be read, in the file's report; empty when it reads.
    std::string readImage(const uint8_t* data, size_t size, SwfReader& reader);
    // Tells, in one report, what a file that read whole holds that is not drawn as it stands, that
    // it exports nothing, and the findings of processExports.
    void reportUnread(const SwfReader& reader, const std::vector<std::string>& findings);
    // Names, unmarks and links the exported sprites; returns what is wrong with the exports, as
    // sentences for the file's report.
    std::vector<std::string> processExports();
};

// Every loaded file by name; an entry is never removed.
std::map<std::string, StrongPtr<Swf>>& swfMap();
