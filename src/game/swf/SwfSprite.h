#pragma once
#include "core/GoTempl.h"
#include "core/PropertyTraits.h"
#include "swf/SwfChar.h"
#include "swf/SwfPlace.h"

#include <map>
#include <memory>
#include <string>
#include <vector>


// What one frame of a sprite shows: the placements by ascending depth.
using SwfDisplayList = std::map<int, SwfPlace*>;

// A sprite character: a timeline of frames that place other characters at depths. Exported
// sprites are found by their full export path; an exported sprite named owner_anim plays as the
// animation anim of owner.
class SwfSprite : public SwfChar {
public:
    SwfSprite() { m_kind = 1; }
    ~SwfSprite() override;

    // The declared number of frames.
    int frameCount() const { return m_frameCount; }
    void setFrameCount(int n) { m_frameCount = n; }
    // The commands of frame i; frames past the last one that holds a command are empty. Frames
    // cost nothing until they hold a command.
    const std::vector<SwfPlace>& frame(int i) const;
    // Appends a command to frame i; a frame at or past the declared count takes none.
    void addCommand(int i, const SwfPlace& c);

    void propagateScale() override;
    void markUsed() override;

    // Builds the display list of every frame, once.
    void buildDisplayLists();
    // What frame i shows (built first when needed).
    const SwfDisplayList& displayList(int i);
    // The depth slots the sprite's content needs; sets the depth offset of each placement.
    int slotCount();

    // One chain per frame with every shape the frame shows baked in; frame 0's is the result.
    StrongPtr<SwfRenderBlockChain> buildRenderData() override;
    void releaseRenderData() override;
    // Draws frame f at depth z under the placement M, then its nested sprites' first frames.
    float drawFrame(float z, int f, const Mat3& M, const Vec4& colorScale, const Vec4& colorAdd);

    // The full export path, always beginning with "/".
    std::string m_name;
    // The text after the last "/" of m_name.
    std::string m_shortName;
    std::map<std::string, StrongPtr<SwfSprite>> m_anims;
    // The hand-written template the sprite's generated template derives from, or null.
    StrongPtr<GoTempl> m_baseTempl;
    bool m_instanceable = false;
    int m_frameCount = 0;
    // The commands of each frame up to the last frame that holds one.
    std::vector<std::vector<SwfPlace>> m_frames;
    // One list per entry of m_frames; frames without commands share the list before them.
    std::vector<std::shared_ptr<SwfDisplayList>> m_displayLists;
    int m_slotCount = 0;
    // One chain per entry of m_frames.
    std::vector<StrongPtr<SwfRenderBlockChain>> m_chains;

    // Sprites entered by the walks above since the process started: the walks' cost, which
    // tests bound.
    static inline long long s_walkSteps = 0;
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
