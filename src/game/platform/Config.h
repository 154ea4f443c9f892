#pragma once
#include "base/RefCounted.h"

#include <memory>
#include <string>

class TiXmlDocument;
class TiXmlElement;

// The program's settings: one XML document whose root element is "settings". A key is a
// "."-separated path of element names below the root and its value is the last element's text; a
// segment that begins with a digit is stored as "e" followed by the segment. Getters name their
// default and write it back when the key is missing or empty; every write saves the file at once.
//
// A file that exists but does not parse is kept under another name (reported) and the defaults
// take its place; a file that cannot be read at all is never written over (reported) and the
// session runs on the defaults. A save that fails is told once for its cause (fs::tellUnsaved);
// the session's changes stay in memory, and the file system writes them once the folder takes a
// write again: with the first write there that succeeds, its own tries every few seconds, or the
// last one at quit (fs::writeSave).
class Config : public RefCounted {
public:
    // The document is read on first use.
    explicit Config(std::string path);
    ~Config() override;

    // The key's element, or null when any segment is missing.
    TiXmlElement* find(const std::string& key);
    // The key's element, made with every missing element on the way; its children are removed.
    TiXmlElement* create(const std::string& key);
    // The key's element gets exactly the one text, then the file is saved.
    void set(const std::string& key, const std::string& text);

    // True only for the exact text "true".
    bool getBool(const std::string& key, bool defaultValue);
    // The leading decimal number of the text (0 when there is none, clamped to the int range).
    int getInt(const std::string& key, int defaultValue);
    std::string getString(const std::string& key, const std::string& defaultValue);
    void setBool(const std::string& key, bool value);
    void setInt(const std::string& key, int value);
    // The value when the key exists with text, else the fallback; writes nothing.
    int peekInt(const std::string& key, int fallback);
    std::string peekString(const std::string& key, const std::string& fallback);

    const std::string& path() const { return m_path; }

private:
    TiXmlDocument& document();
    // The text of the key's element, or null when the key is missing or has no text.
    const char* text(const std::string& key);
    void save();
    // A file at the path that gave no document: opened tells a parse failure from a failed open,
    // what says what is wrong with it.
    void keepDamagedFile(bool opened, const std::string& what);

    std::unique_ptr<TiXmlDocument> m_doc;
    std::string m_path;
    // A file that could not be read stays as it is: nothing is saved over it.
    bool m_keepFile = false;
};

// The configuration singleton for "/config/config.xml", made at start-up.
extern StrongPtr<Config> g_config;
