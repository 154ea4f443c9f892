#pragma once
// What the configuration fuzzer does with one input; the regression tests replay saved inputs
// through it.
#include "fs/fileSystem.h"
#include "fs/XmlFile.h"
#include "fs/XmlScan.h"
#include "platform/Config.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace fuzz {

// Well-formed UTF-8: each lead byte followed by as many continuation bytes as it announces.
inline bool validUtf8(const uint8_t* p, size_t n)
{
    for (size_t i = 0; i < n;) {
        uint8_t b = p[i];
        size_t extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : 9;
        if (extra == 9 || extra > n - 1 - i)
            return false;
        for (size_t k = 1; k <= extra; ++k)
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
        i += extra + 1;
    }
    return true;
}

// How deep the elements of a node nest below it, and the most attributes one of them holds,
// without recursing.
struct XmlExtent {
    int deepest = 0;
    int mostAttributes = 0;
};

inline XmlExtent extentOf(const TiXmlNode* top)
{
    XmlExtent extent;
    int depth = 0;
    const TiXmlNode* n = top->FirstChild();
    while (n) {
        if (const TiXmlElement* e = n->ToElement()) {
            extent.deepest = std::max(extent.deepest, depth + 1);
            int attributes = 0;
            for (const TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next())
                ++attributes;
            extent.mostAttributes = std::max(extent.mostAttributes, attributes);
        }
        if (n->FirstChild()) {
            n = n->FirstChild();
            ++depth;
            continue;
        }
        while (n && !n->NextSibling() && n != top) {
            n = n->Parent();
            --depth;
        }
        n = n && n != top ? n->NextSibling() : nullptr;
    }
    return extent;
}

// The parser never builds elements deeper than the bound, nor one with more attributes than
// theirs, not even in what it kept of a text it refused: its recursion is what the one bound
// keeps off the stack, and its look-up of each attribute among those before it what the other
// keeps from taking time that grows with their square.
inline void checkBounds(const uint8_t* data, size_t size)
{
    TiXmlDocument doc;
    fs::parseXml(doc, std::string(reinterpret_cast<const char*>(data), size));
    const XmlExtent extent = extentOf(&doc);
    if (extent.deepest > fs::kMaxXmlDepth || extent.mostAttributes > fs::kMaxXmlAttributes)
        std::abort();
}

// Makes the bytes the configuration file "/config/config.xml" (the mount table must be built)
// and reads, writes and re-reads keys of every kind through Config.
inline void exerciseConfig(const uint8_t* data, size_t size)
{
    checkBounds(data, size);
    if (!fs::writeFileAtomic("/config/config.xml", data, int(size)))
        std::abort();
    {
        StrongPtr<Config> config(new Config("/config/config.xml"));
        config->peekInt("crashTest", 0);
        config->getInt("maxFrameRate", 60);
        config->getBool("sound.sfxOn", true);
        config->getString("language", "");
        config->getInt("levels.3.score", 7);
        config->getInt("screenSize.x", 1280);
        config->setBool("fullScreen", true);
        config->setInt("screenSize.y", 720);
    }
    // A file that did not parse was kept aside; the kept copies would pile up run after run.
    std::vector<fs::GlobRet> kept;
    fs::glob("/config", "", &kept);
    for (const fs::GlobRet& k : kept)
        if (k.m_name.find(".unreadable") != std::string::npos)
            fs::remove("/config" + k.m_dir + k.m_name);
    // What was written reads back. The XML library takes its input to be UTF-8 and steps over a
    // sequence by its lead byte, so invalid UTF-8 (a lead byte before a quote, say) can make it
    // print a file that it reads differently; such input is only run for crashes.
    if (!validUtf8(data, size))
        return;
    StrongPtr<Config> again(new Config("/config/config.xml"));
    if (again->peekInt("screenSize.y", -1) != 720 || !again->getBool("fullScreen", false))
        std::abort();
}

} // namespace fuzz
