/*
 * Reads and writes one sprite settings XML file and resolves each setting along a chain of parent
 * settings. load() starts from the defaults and, for each known element under the root, stores its
 * value and raises the matching Set flag. The getters then walk m_parent links through chain() to
 * the nearest settings whose flag is up. save() writes back only the values whose flag is up in
 * this object, so inherited values are never copied into a child file.
 */
#include "render/SpriteConfig.h"

#include "core/PropertyValues.h"
#include "fs/XmlFile.h"
#include "fs/fileSystem.h"
#include "base/ErrorReport.h"
#include "base/Format.h"
#include "render/SpriteAnim.h"

#include <tinyxml.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <utility>

StrongPtr<SpriteConfig> SpriteConfig::load(const std::string& path, SpriteConfig* parent)
{
    // Never returns null: a file that fails to load still gives default settings linked to the
    // parent, so lookups fall through to it.
    StrongPtr<SpriteConfig> c(new SpriteConfig());
    c->m_parent = parent;
    c->m_path = path;
    TiXmlDocument doc;
    if (!fs::loadXml(doc, path)) {
        // A file that is there but gives no settings is told once while it stays as it is, and
        // nothing writes over it.
        const std::string what = fs::xmlFault(doc, path);
        // An empty fault text leaves the settings marked readable and reports nothing.
        c->m_unreadable = !what.empty();
        // Keyed by path and modification time: the same damage is reported once per run, and again
        // after the file changes.
        static std::set<std::pair<std::string, int64_t>> told;
        if (c->m_unreadable && told.insert({path, fs::modTime(path)}).second)
            reportError(formatString("The sprite settings file %s is damaged: %s. The sprite is made with the "
                                     "settings of its folder, and the file is left as it is.",
                                     fs::osPath(path), what));
        return c;
    }
    const TiXmlElement* root = doc.FirstChildElement();
    if (!root)
        return c;
    // Only the first element of each name is read, and elements with other names are ignored.
    if (const TiXmlElement* e = root->FirstChildElement("registrationPoint")) {
        parseVec2Value(c->m_registrationPoint, e);
        c->m_registrationPointSet = true;
    }
    if (const TiXmlElement* e = root->FirstChildElement("loop")) {
        parseBoolValue(c->m_loop, e);
        c->m_loopSet = true;
    }
    if (const TiXmlElement* e = root->FirstChildElement("events")) {
        for (const TiXmlElement* entry = e->FirstChildElement("entry"); entry;
             entry = entry->NextSiblingElement("entry")) {
            StrongPtr<SpriteAnimEvent> ev(new SpriteAnimEvent());
            // std::atof gives 0 for text that is not a number, so a blank or malformed frame reads
            // as 0 rather than failing the load.
            ev->m_frame = float(std::atof(elementText(entry->FirstChildElement("frame")).c_str()));
            ev->m_name = elementText(entry->FirstChildElement("name"));
            c->m_events.push_back(ev);
        }
        c->m_eventsSet = true;
    }
    if (const TiXmlElement* e = root->FirstChildElement("frameRate")) {
        c->m_frameRate = float(std::atof(elementText(e).c_str()));
        c->m_frameRateSet = true;
    }
    if (const TiXmlElement* e = root->FirstChildElement("maintainLast")) {
        parseBoolValue(c->m_maintainLast, e);
        c->m_maintainLastSet = true;
    }
    if (const TiXmlElement* e = root->FirstChildElement("scale")) {
        c->m_scale = float(std::atof(elementText(e).c_str()));
        c->m_scaleSet = true;
    }
    // Presence alone counts: the element's text is not read and m_compress stays 0.
    if (root->FirstChildElement("compress"))
        c->m_compressSet = true;
    if (const TiXmlElement* e = root->FirstChildElement("frames")) {
        for (const TiXmlElement* entry = e->FirstChildElement("entry"); entry;
             entry = entry->NextSiblingElement("entry"))
            c->m_frames.push_back(std::atoi(elementText(entry).c_str()));
        c->m_framesSet = true;
    }
    // loopDuration and frames go only into this object's own fields; no getter here resolves them
    // along the chain.
    if (const TiXmlElement* e = root->FirstChildElement("loopDuration")) {
        c->m_loopDuration = float(std::atof(elementText(e).c_str()));
        c->m_loopDurationSet = true;
    }
    return c;
}

Vec2 SpriteConfig::registrationPoint() const
{
    // chain() stops at the first settings with the flag up, or at the root; an unset root yields
    // its own default, e.g. 25 for frameRate.
    return chain([](const SpriteConfig& c) { return c.m_registrationPointSet; })->m_registrationPoint;
}

bool SpriteConfig::hasRegistrationPoint() const
{
    // True when any settings in the chain set it: chain() returns the root only when nothing
    // nearer did, and then the root's own flag decides.
    return chain([](const SpriteConfig& c) { return c.m_registrationPointSet; })->m_registrationPointSet;
}

bool SpriteConfig::loop() const
{
    return chain([](const SpriteConfig& c) { return c.m_loopSet; })->m_loop;
}

const std::vector<StrongPtr<SpriteAnimEvent>>& SpriteConfig::events() const
{
    return chain([](const SpriteConfig& c) { return c.m_eventsSet; })->m_events;
}

float SpriteConfig::frameRate() const
{
    return chain([](const SpriteConfig& c) { return c.m_frameRateSet; })->m_frameRate;
}

bool SpriteConfig::maintainLast() const
{
    return chain([](const SpriteConfig& c) { return c.m_maintainLastSet; })->m_maintainLast;
}

float SpriteConfig::scale() const
{
    return chain([](const SpriteConfig& c) { return c.m_scaleSet; })->m_scale;
}

int SpriteConfig::compress() const
{
    return chain([](const SpriteConfig& c) { return c.m_compressSet; })->m_compress;
}

// Element order here differs from load()'s, which does no harm because load() finds each element
// by name.
void SpriteConfig::save() const
{
    TiXmlDocument doc;
    TiXmlElement* root = static_cast<TiXmlElement*>(doc.LinkEndChild(new TiXmlElement("settings")));
    auto add = [root](const char* name) {
        return static_cast<TiXmlElement*>(root->LinkEndChild(new TiXmlElement(name)));
    };
    if (m_frameRateSet)
        writeFloatValue(m_frameRate, add("frameRate"));
    if (m_loopSet)
        writeBoolValue(m_loop, add("loop"));
    if (m_registrationPointSet)
        writeVec2Value(m_registrationPoint, add("registrationPoint"));
    if (m_eventsSet) {
        // The same form the reader takes: "entry" elements holding "frame" and "name".
        TiXmlElement* events = add("events");
        for (const StrongPtr<SpriteAnimEvent>& ev : m_events) {
            TiXmlElement* entry = static_cast<TiXmlElement*>(events->LinkEndChild(new TiXmlElement("entry")));
            appendTextElement(entry, "frame", formatFloatText(ev->m_frame));
            appendTextElement(entry, "name", ev->m_name);
        }
    }
    if (m_maintainLastSet)
        writeBoolValue(m_maintainLast, add("maintainLast"));
    if (m_scaleSet)
        writeFloatValue(m_scale, add("scale"));
    // Written as the text "none", since only the element's presence is read back.
    if (m_compressSet)
        appendTextElement(root, "compress", "none");
    if (m_loopDurationSet)
        writeFloatValue(m_loopDuration, add("loopDuration"));
    if (m_framesSet)
        writeIntListValue(m_frames, add("frames"));
    // m_unreadable is not consulted here.
    fs::saveXml(doc, m_path);
}
