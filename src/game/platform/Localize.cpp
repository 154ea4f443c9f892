#include "platform/Localize.h"

#include "fs/UnsavedFiles.h"
#include "fs/fileSystem.h"
#include "platform/Config.h"
#include "base/ErrorReport.h"
#include "base/Format.h"
#include "base/Log.h"

#include <unordered_set>
#include <vector>

namespace {

constexpr int kExpansionLimit = 10000;
// Bounds on one expansion: nesting depth and the number of names looked up. Far above what any
// text needs, low enough that strings referring to each other cannot exhaust the stack or time.
constexpr size_t kMaxDepth = 64;
constexpr int kMaxLookups = 20000;

bool isBlank(char c)
{
    // ASCII whitespace only: bytes of UTF-8 sequences are never trimmed.
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n';
}

std::string trimRight(const std::string& s)
{
    size_t end = s.size();
    while (end > 0 && isBlank(s[end - 1]))
        --end;
    return s.substr(0, end);
}

size_t skipBlanks(const std::string& s, size_t i)
{
    while (i < s.size() && isBlank(s[i]))
        ++i;
    return i;
}

struct Expansion {
    char* buffer;
    int& position;
    int limit;
    const StringTable* variables;
    const StringTable& strings;
    // Set when the strings are the loaded file's: names it lacks are told.
    bool tellMissing;
    std::vector<const std::string*> active;
    int lookups = 0;
};

// The loaded strings file: its path as a message names it, and whether it could be read (a file
// that could not be opened has been reported by the file system).
struct LoadedFile {
    std::string path;
    bool read = false;
};
LoadedFile& loadedFile()
{
    static LoadedFile f;
    return f;
}

// A name that neither the text's variables nor the strings file hold expands to nothing. A file
// cut short or damaged loses many names at once, so each is logged once per run and the file is
// reported once, when the first such name is met.
void tellMissing(const std::string& name)
{
    static std::unordered_set<std::string> told;
    static bool reported = false;
    if (!told.insert(name).second)
        return;
    const LoadedFile& file = loadedFile();
    logFormat("strings", "No text \"%s\" in %s: it is left blank", name, file.path);
    if (reported || !file.read)
        return;
    reported = true;
    reportError(formatString("The strings file %s has no text \"%s\": the file may be damaged or cut short. "
                             "The game goes on and leaves each text it lacks blank (the log names them).",
                             file.path, name));
}

const std::string* lookUp(const Expansion& x, const std::string& name)
{
    if (x.variables) {
        auto it = x.variables->find(name);
        if (it != x.variables->end())
            return &it->second;
    }
    auto it = x.strings.find(name);
    return it != x.strings.end() ? &it->second : nullptr;
}

void expand(Expansion& x, const std::string& text)
{
    const size_t n = text.size();
    for (size_t i = 0; i < n && x.position < x.limit; ++i) {
        char c = text[i];
        if (i + 1 < n) {
            if (c == '\\') {
                ++i;
                x.buffer[x.position++] = text[i];
                continue;
            }
            if (c == '$' && text[i + 1] == '(') {
                size_t close = text.find(')', i + 2);
                std::string name = text.substr(i + 2, close == std::string::npos ? std::string::npos : close - (i + 2));
                i = close == std::string::npos ? n - 1 : close;
                const std::string* value = lookUp(x, name);
                if (!value && x.tellMissing)
                    tellMissing(name);
                if (!value || x.active.size() >= kMaxDepth || ++x.lookups > kMaxLookups)
                    continue;
                bool repeat = false;
                for (const std::string* v : x.active)
                    repeat = repeat || v == value;
                if (repeat)
                    continue;
                x.active.push_back(value);
                expand(x, *value);
                x.active.pop_back();
                continue;
            }
        }
        x.buffer[x.position++] = c;
    }
}

} // namespace

std::string language()
{
    std::string lang = g_config ? g_config->getString("language", "") : std::string();
    return lang.empty() ? std::string("en") : lang;
}

void parseStrings(const char* data, size_t size, StringTable& table)
{
    std::string key;
    size_t i = 0;
    while (i < size) {
        while (i < size && (data[i] == '\r' || data[i] == '\n'))
            ++i;
        if (i >= size)
            break;
        size_t end = i;
        while (end < size && data[end] != '\r' && data[end] != '\n')
            ++end;
        std::string raw(data + i, end - i);
        i = end;

        size_t first = skipBlanks(raw, 0);
        std::string line = trimRight(raw.substr(first));

        std::string value;
        size_t start = 0;
        size_t at = 0;
        while ((at = line.find('=', at)) != std::string::npos) {
            if (at > start && line[at - 1] == '\\')
                value += line.substr(start, at - 1 - start) + "=";
            else
                key = trimRight(line.substr(start, at - start));
            start = skipBlanks(line, at + 1);
            at = start;
        }
        value += line.substr(start);

        auto it = table.find(key);
        if (it != table.end())
            it->second += "\n" + value;
        else
            table.emplace(key, value);
    }
}

namespace {

StringTable& stringsTable()
{
    static StringTable table;
    return table;
}
bool s_stringsLoaded = false;

// The configured language, read without saving the settings.
std::string languageUnsaved()
{
    std::string lang = g_config ? g_config->peekString("language", "") : std::string();
    return lang.empty() ? std::string("en") : lang;
}

// Reads the language's strings file into the table, once. Unreported, a file that cannot be read
// stays unread, left to the reported read. The unreported read serves the words of a save that
// failed: it names the language without saving the settings, whose save would fail in turn and be
// told first, without the strings. The reported read names it as the settings have it, which may
// save them; a save that fails then reads the strings itself, unreported, and they stay read.
void readStringsFile(bool reportErrors)
{
    if (s_stringsLoaded)
        return;
    const std::string path = formatString("/assets/text/%sStrings.txt", reportErrors ? language() : languageUnsaved());
    if (s_stringsLoaded)
        return;
    fs::OpenOpts opts(path);
    opts.m_reportErrors = reportErrors;
    std::string bytes;
    const bool read = fs::readFile(opts, bytes);
    if (!read && !reportErrors)
        return;
    s_stringsLoaded = true;
    // A file that cannot be opened has been reported; the table stays empty.
    loadedFile() = LoadedFile{fs::osPath(path), read};
    if (read)
        parseStrings(bytes.data(), bytes.size(), stringsTable());
}

// The strings when the file can be read, read now without a report when it was not read yet;
// null otherwise, and the file is left to loadStrings, which reports it.
const StringTable* readableStrings()
{
    readStringsFile(false);
    return s_stringsLoaded && loadedFile().read ? &stringsTable() : nullptr;
}

// A path as text the expansion gives back as it is.
std::string literalText(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == '$')
            out += '\\';
        out += c;
    }
    return out;
}

// The words of a save that could not be written, from the strings file.
std::string saveWordsOf(const std::string& key, const std::string& name, const std::string& path)
{
    const StringTable* strings = readableStrings();
    if (!strings || !strings->count(key))
        return std::string();
    const StringTable variables{{name, literalText(path)}};
    char buffer[kExpansionLimit];
    int position = 0;
    expandText(buffer, position, kExpansionLimit, "$(" + key + ")", &variables, *strings);
    return std::string(buffer, size_t(position));
}

const bool s_saveWordsRegistered = [] {
    fs::setSaveWordsLookup(&saveWordsOf);
    return true;
}();

} // namespace

const StringTable& loadStrings()
{
    readStringsFile(true);
    return stringsTable();
}

void expandText(char* buffer, int& position, int limit, const std::string& text, const StringTable* variables,
                const StringTable& strings)
{
    Expansion x{buffer, position, limit, variables, strings, false, {}, 0};
    expand(x, text);
}

void expandText(char* buffer, int& position, int limit, const std::string& text, const StringTable* variables)
{
    Expansion x{buffer, position, limit, variables, loadStrings(), true, {}, 0};
    expand(x, text);
}

std::string localize(const std::string& text, const StringTable* variables)
{
    static char buffer[kExpansionLimit];
    int position = 0;
    expandText(buffer, position, kExpansionLimit, text, variables);
    return std::string(buffer, size_t(position));
}
