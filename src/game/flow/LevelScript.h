#pragma once
#include "base/RefCounted.h"

#include <string>
#include <unordered_map>
#include <vector>

// One named block of a level script: a speaker's lines, or one picture's caption.
class LevelScriptBlock : public RefCounted {
public:
    // Lower-cased, as written after the "-" (a leading space stays).
    std::string m_name;
    // Each text line followed by "\n".
    std::string m_text;
};

// One script of the level script file: the dialogue before or after a level, or a cutscene.
class LevelScript : public RefCounted {
public:
    std::string m_name;
    // The path prefix of the cutscene pictures; each block's name completes it.
    std::string m_images;
    std::string m_music;
    std::vector<StrongPtr<LevelScriptBlock>> m_blocks;
};

using LevelScriptTable = std::unordered_map<std::string, StrongPtr<LevelScript>>;

// Reads a script file's text into the table. Lines are cut at every run of CR and LF and
// trimmed of ASCII white space; "[name]" starts a script (the last character is always dropped),
// "-name" a block, "=images:..." / "=music:..." set the current script's values, and any other
// line is text of the current block. A header leaves the current block as it is.
void parseLevelScripts(const std::string& text, LevelScriptTable& table);

// The scripts of "/assets/text/<language>Script.txt", read on the first call of the process; a
// file that cannot be read leaves the table empty and is not tried again.
LevelScriptTable& loadLevelScripts();
// The script of that exact name, or null. The table keeps it alive.
LevelScript* findLevelScript(const std::string& name);
// Empties the table so that the next lookup reads the file again (after the language or the data
// changed underneath, as in tests).
void forgetLevelScripts();
