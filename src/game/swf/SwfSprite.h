#pragma once
#include "core/PropertyTraits.h"
#include "swf/SwfChar.h"
#include "swf/SwfPlace.h"

#include <map>
#include <string>
#include <vector>

// A sprite character: a timeline of frames. Exported sprites are found by their full export
// path; an exported sprite named owner_anim plays as the animation anim of owner.
class SwfSprite : public SwfChar {
public:
    SwfSprite() { m_kind = 1; }

    int frameCount() const { return int(m_frames.size()); }

    // The full export path, always beginning with "/".
    std::string m_name;
    // The text after the last "/" of m_name.
    std::string m_shortName;
    std::map<std::string, StrongPtr<SwfSprite>> m_anims;
    std::vector<std::vector<SwfPlace>> m_frames;
};

// Every exported sprite of the loaded SWF files, by full export path; a later registration of
// a path replaces the earlier one.
std::map<std::string, StrongPtr<SwfSprite>>& swfSpriteMap();
// The exported sprite of that path, or null.
SwfSprite* findSwfSprite(const std::string& path);

// A sprite property as a template keeps it: the text it was given, and the sprite that text
// named when it was read. The text is written back when it named no loaded sprite, so saving
// never loses it.
struct SwfSpriteRef {
    std::string m_path;
    StrongPtr<SwfSprite> m_sprite;
};

template <>
struct PropertyTraits<SwfSprite*> {
    using Stored = SwfSpriteRef;
    static void read(Stored& out, const TiXmlElement* e)
    {
        parseStringValue(out.m_path, e);
        out.m_sprite = findSwfSprite(out.m_path);
    }
    static void write(const Stored& v, TiXmlElement* e) { writeStringValue(v.m_sprite ? v.m_sprite->m_name : v.m_path, e); }
    static SwfSprite* resolve(const Stored& v) { return v.m_sprite.get(); }
    static std::unique_ptr<TiXmlElement> schema() { return propertySchema::simple(); }
};
