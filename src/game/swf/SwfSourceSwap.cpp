/*
 * Swaps a vector SWF sprite for a pre-rendered image. At start-up swapSwfSourceForSprite is
 * registered as the swap hook. hasPreRenderedSwfImage lists the PNG files under /assets/swfSprites
 * once and matches export paths against them. The swap then finds or adds the sprite source and
 * sprite render components, gives the render a scale taken from the SWF render settings, and
 * points the source at the image.
 */
#include "swf/SwfSourceSwap.h"

#include "core/ComponentDef.h"
#include "core/CoTempl.h"
#include "core/GameObject.h"
#include "core/GoTempl.h"
#include "core/InstallCoImpl.h"
#include "core/PropertyValues.h"
#include "fs/fileSystem.h"
#include "swf/CoSwfRender.h"
#include "swf/CoSwfSource.h"
#include "swf/SwfSprite.h"

#include <tinyxml.h>

#include <set>
#include <vector>

namespace {
const bool s_swfSourceSwapRegistered = [] {
    setSwfSourceSwap(&swapSwfSourceForSprite);
    return true;
}();
} // namespace

bool hasPreRenderedSwfImage(const std::string& spriteName)
{
    // Built on the first call only, so images added later are not seen. Each entry is the path
    // below the folder without its extension, which lets it be compared with an export path.
    static const std::set<std::string> names = [] {
        std::set<std::string> found;
        std::vector<fs::GlobRet> files;
        fs::glob("/assets/swfSprites", ".png", &files);
        for (const fs::GlobRet& f : files) {
            std::string name = f.m_dir + f.m_name;
            size_t dot = name.find_last_of('.');
            found.insert(dot == std::string::npos ? name : name.substr(0, dot));
        }
        return found;
    }();
    return names.count(spriteName) != 0;
}

bool swapSwfSourceForSprite(CoTempl* swfSourceTempl, GameObject* go)
{
    auto* t = dynamic_cast<CoTemplCoSwfSource*>(swfSourceTempl);
    if (!t || !go)
        return false;
    SwfSprite* sprite = t->inheritedSprite();
    if (!sprite || !hasPreRenderedSwfImage(sprite->m_name))
        return false;
    // Without the sprite components the vector sprite stays.
    ComponentDef* sourceDef = findComponentDef("spriteSource");
    ComponentDef* renderDef = findComponentDef("spriteRender");
    if (!sourceDef || !renderDef)
        return false;

    // Components the object already has are reused; only a newly added source gets its
    // definition's installers run.
    Component* source;
    auto sourceIt = go->m_components.find("spriteSource");
    if (sourceIt != go->m_components.end() && sourceIt->second) {
        source = sourceIt->second.get();
    } else {
        source = go->addComponent("spriteSource", sourceDef->createComponent());
        for (const auto& installer : sourceDef->m_installers)
            installer->install(go, source);
    }
    Component* render;
    auto renderIt = go->m_components.find("spriteRender");
    if (renderIt != go->m_components.end() && renderIt->second)
        render = renderIt->second.get();
    else
        render = go->addComponent("spriteRender", renderDef->createComponent());

    CoSwfRender* swfRender = go->getComponentOrWarn<CoSwfRender>("swfRender");
    float extra = swfRender ? swfRender->m_swfOverrideExtraScale : 1.0f;
    float scale = swfRender ? swfRender->m_scaleV.m[0] : 1.0f;
    // Divides by the sprite's largest scale: extra 1, scale 2 and m_maxScale 4 give 0.5 on both
    // axes.
    float s = extra * scale / sprite->m_maxScale;
    // These are default values with only scaleV changed; if the template is not property-based,
    // the render keeps the values it had.
    StrongPtr<CoTempl> renderValues = renderDef->createTempl(nullptr);
    if (auto* props = dynamic_cast<CoTemplProps*>(renderValues.get())) {
        props->setValue<Vec2>("scaleV", Vec2(s, s));
        props->instantiate(render);
    }

    // The sprite's text form names the image; its reader finds the shared sprite.
    TiXmlElement values("spriteSource");
    appendTextElement(&values, "sprite", "/swfSprites" + sprite->m_name + ".png");
    if (StrongPtr<CoTempl> sourceValues = sourceDef->createTempl(&values))
        sourceValues->instantiate(source);
    return true;
}
