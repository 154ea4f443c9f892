#include "platform/Config.h"

#include "fs/HeldSaves.h"
#include "fs/UnsavedFiles.h"
#include "fs/XmlFile.h"
#include "fs/fileSystem.h"
#include "base/ErrorReport.h"
#include "base/Format.h"

#include <tinyxml.h>

#include <climits>

StrongPtr<Config> g_config;

namespace {

// XML names cannot begin with a digit.
std::string elementName(const std::string& segment)
{
    if (!segment.empty() && segment[0] >= '0' && segment[0] <= '9')
        return "e" + segment;
    return segment;
}

std::vector<std::string> segments(const std::string& key)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t dot = key.find('.', start);
        out.push_back(elementName(key.substr(start, dot == std::string::npos ? std::string::npos : dot - start)));
        if (dot == std::string::npos)
            return out;
        start = dot + 1;
    }
}

// atoi without its undefined overflow: leading blanks, a sign, digits; clamped to the int range.
int parseInt(const char* s)
{
    while (*s == ' ' || (*s >= '\t' && *s <= '\r'))
        ++s;
    bool negative = *s == '-';
    if (*s == '-' || *s == '+')
        ++s;
    long long v = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
        v = v * 10 + (*s - '0');
        if (v > (long long)INT_MAX + 1)
            v = (long long)INT_MAX + 1;
    }
    if (negative)
        v = -v;
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return int(v);
}

// The game's settings among the held saves.
std::string heldSettingsWords(const std::string& heldPath)
{
    return g_config && fs::heldPathOf(g_config->path()) == heldPath ? fs::saveWords("heldSettings", "", "")
                                                                    : std::string();
}

const bool s_heldSettingsWordsRegistered = [] {
    fs::addHeldSaveNaming(&heldSettingsWords);
    return true;
}();

} // namespace

Config::Config(std::string path) : m_path(std::move(path)) {}

Config::~Config() = default;

TiXmlDocument& Config::document()
{
    if (!m_doc) {
        m_doc = std::make_unique<TiXmlDocument>();
        // A missing file gives an empty document, silently.
        if (!fs::loadXml(*m_doc, m_path)) {
            const bool opened = m_doc->ErrorId() != TiXmlBase::TIXML_ERROR_OPENING_FILE;
            const std::string what = fs::xmlFault(*m_doc, m_path);
            m_doc->Clear();
            if (!what.empty())
                keepDamagedFile(opened, what);
        }
    }
    return *m_doc;
}

void Config::keepDamagedFile(bool opened, const std::string& what)
{
    // The settings that were there are the player's: a file that was read but does not parse is
    // kept under another name before the defaults take its place, and one that cannot be read at
    // all is never written over. The box shows each line as it is: paths get lines of their own.
    const std::string where = fs::osPath(m_path);
    std::string kept;
    if (opened && fs::setAside(m_path, kept)) {
        reportError(formatString("The settings file %s\nis damaged: %s.\nIt was kept as %s,\nand the game starts with "
                                 "the default settings.",
                                 where, what, fs::osPath(kept)));
        return;
    }
    m_keepFile = true;
    const std::string problem =
        opened ? formatString("is damaged: %s,\nand it could not be kept under another name.", what) : "cannot be read.";
    reportError(formatString("The settings file %s\n%s\nThe game runs with the default settings and leaves that file as "
                             "it is:\nsettings changed now are not saved.",
                             where, problem));
}

TiXmlElement* Config::find(const std::string& key)
{
    TiXmlElement* node = document().FirstChildElement();
    for (const std::string& name : segments(key)) {
        if (!node)
            break;
        node = node->FirstChildElement(name);
    }
    return node;
}

TiXmlElement* Config::create(const std::string& key)
{
    TiXmlDocument& doc = document();
    TiXmlElement* node = doc.FirstChildElement();
    if (!node)
        node = doc.LinkEndChild(new TiXmlElement("settings"))->ToElement();
    for (const std::string& name : segments(key)) {
        TiXmlElement* child = node->FirstChildElement(name);
        if (!child)
            child = node->LinkEndChild(new TiXmlElement(name))->ToElement();
        node = child;
    }
    node->Clear();
    return node;
}

void Config::set(const std::string& key, const std::string& text)
{
    create(key)->LinkEndChild(new TiXmlText(text));
    save();
}

void Config::save()
{
    TiXmlDocument& doc = document();
    if (m_keepFile)
        return;
    // Every setting is saved as it changes: a file that cannot be written is told in the player's
    // words, once for its cause while it lasts (why the write failed goes to the log); the file
    // system holds what could not be written and writes it once it can (fs::retryHeldSaves).
    HeldReports held;
    const bool saved = fs::saveXml(doc, m_path);
    held.end();
    if (!saved)
        fs::tellUnsaved(m_path, fs::isHeld(m_path)
                                    ? fs::saveWords("saveSettingsUnwritable", "file", fs::osPath(m_path))
                                    : formatString("The settings file %s\ncannot be saved: settings changed now last "
                                                   "until the game ends.",
                                                   fs::osPath(m_path)));
}

const char* Config::text(const std::string& key)
{
    TiXmlElement* node = find(key);
    return node ? node->GetText() : nullptr;
}

bool Config::getBool(const std::string& key, bool defaultValue)
{
    const char* t = text(key);
    if (!t) {
        setBool(key, defaultValue);
        return defaultValue;
    }
    return std::string(t) == "true";
}

int Config::getInt(const std::string& key, int defaultValue)
{
    const char* t = text(key);
    if (!t) {
        setInt(key, defaultValue);
        return defaultValue;
    }
    return parseInt(t);
}

std::string Config::getString(const std::string& key, const std::string& defaultValue)
{
    const char* t = text(key);
    if (!t) {
        set(key, defaultValue);
        return defaultValue;
    }
    return t;
}

void Config::setBool(const std::string& key, bool value)
{
    set(key, value ? "true" : "false");
}

void Config::setInt(const std::string& key, int value)
{
    set(key, formatString("%d", value));
}

int Config::peekInt(const std::string& key, int fallback)
{
    const char* t = text(key);
    return t ? parseInt(t) : fallback;
}

std::string Config::peekString(const std::string& key, const std::string& fallback)
{
    const char* t = text(key);
    return t ? std::string(t) : fallback;
}
