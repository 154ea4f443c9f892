/*
 * Parses the language's level script file into a process-wide table of named scripts and their
 * blocks, filled on the first lookup. findLevelScript calls loadLevelScripts, which reads and
 * parses the file once and remembers that it tried; forgetLevelScripts resets both the table and
 * that flag. parseLevelScripts walks the text line by line, keeping the current script and the
 * current block as it goes.
 */
#include "flow/LevelScript.h"

#include "base/Format.h"
#include "base/Log.h"
#include "fs/fileSystem.h"
#include "platform/Localize.h"

#include <cctype>

namespace {

// Only ASCII white space is trimmed: a byte of a UTF-8 sequence stops the trimming.
bool isTrimmable(char c)
{
    unsigned char u = static_cast<unsigned char>(c);
    return u < 128 && std::isspace(u);
}

bool startsWith(const std::string& s, size_t at, const char* prefix)
{
    return s.compare(at, std::char_traits<char>::length(prefix), prefix) == 0;
}

struct ScriptTableState {
    LevelScriptTable table;
    bool loaded = false;
};

// A function-local static, so the table is built on first use rather than during static
// initialisation.
ScriptTableState& state()
{
    static ScriptTableState s;
    return s;
}

} // namespace

void parseLevelScripts(const std::string& text, LevelScriptTable& table)
{
    StrongPtr<LevelScript> script;
    StrongPtr<LevelScriptBlock> block;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos)
            end = text.size();
        size_t first = at;
        size_t last = end;
        // Skips the whole run of line breaks, so a "\r\n" pair produces no empty line.
        at = text.find_first_not_of("\r\n", end);
        if (at == std::string::npos)
            at = text.size();
        while (first < last && isTrimmable(text[first]))
            ++first;
        while (last > first && isTrimmable(text[last - 1]))
            --last;
        if (first == last)
            continue;
        std::string line = text.substr(first, last - first);

        switch (line[0]) {
        case '[':
            // A lone "[" names nothing: it is not a header.
            if (line.size() < 2)
                break;
            script = new LevelScript;
            // "[intro]" gives "intro". A repeated name replaces the earlier script in the table.
            script->m_name = line.substr(1, line.size() - 2);
            table[script->m_name] = script;
            break;
        case '-':
            block = new LevelScriptBlock;
            for (size_t i = 1; i < line.size(); ++i)
                block->m_name += char(std::tolower(static_cast<unsigned char>(line[i])));
            // Before the first header the block belongs to no script and its text is lost.
            if (script)
                script->m_blocks.push_back(block);
            break;
        case '=':
            if (!script)
                break;
            if (startsWith(line, 1, "images:"))
                script->m_images = line.substr(8);
            else if (startsWith(line, 1, "music:"))
                script->m_music = line.substr(7);
            break;
        default:
            if (block)
                block->m_text += line + "\n";
            break;
        }
    }
}

LevelScriptTable& loadLevelScripts()
{
    ScriptTableState& s = state();
    if (s.loaded)
        return s.table;
    // Set before the read, so a failed read is not tried again until forgetLevelScripts.
    s.loaded = true;
    logFormat("script", "loading script for first time");
    std::string path = formatString("/assets/text/%sScript.txt", language());
    std::string text;
    // The file system reports a file it cannot open; the table then stays empty.
    if (fs::readFile(fs::OpenOpts(path), text))
        parseLevelScripts(text, s.table);
    return s.table;
}

LevelScript* findLevelScript(const std::string& name)
{
    LevelScriptTable& table = loadLevelScripts();
    auto it = table.find(name);
    return it == table.end() ? nullptr : it->second.get();
}

void forgetLevelScripts()
{
    // After this the table no longer holds the scripts it handed out earlier.
    state().table.clear();
    state().loaded = false;
}
