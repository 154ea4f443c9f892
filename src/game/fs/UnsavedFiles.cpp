#include "fs/UnsavedFiles.h"

#include "base/ErrorReport.h"
#include "base/Format.h"
#include "fs/HeldSaves.h"
#include "fs/fileSystem.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <vector>

namespace fs {

namespace {

// The causes told and not mended since (the save folder's OS path, or a file's), each with the
// files whose failure the log has: a file saved again and again is logged once while it lasts.
std::map<std::string, std::set<std::string>>& toldCauses()
{
    static std::map<std::string, std::set<std::string>> told;
    return told;
}

std::string saveFolder()
{
    std::string folder = osPath("/save");
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

bool isBelow(const std::string& path, const std::string& folder)
{
    return !folder.empty() && path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

} // namespace

void tellUnsaved(const std::string& path, const std::string& words)
{
    const bool intoFolder = !path.empty() && path.back() == '/';
    const std::string where = osPath(intoFolder ? path.substr(0, path.size() - 1) : path);
    const std::string folder = saveFolder();
    // Only a folder in the file's place keeps one file from being written while others are.
    const bool folderCause = isBelow(where, folder) && (intoFolder || !isFolder(path));
    const std::string cause = folderCause ? folder : where;
    const bool first = toldCauses().count(cause) == 0;
    std::set<std::string>& logged = toldCauses()[cause];
    if (!first) {
        if (logged.insert(where).second)
            logFollowingError(words);
        return;
    }
    logged.insert(where);
    if (!folderCause) {
        reportError(words, saveChoices());
        return;
    }
    // The player reads the cause; what this one save means is the log's, as the later ones are.
    logFollowingError(words);
    reportError(saveWords("saveFolderUnwritable", "folder", folder), saveChoices());
}

namespace {

SaveWordsLookup s_saveWordsLookup = nullptr;

// The words of a key when the strings file has none; "%s" is the value.
struct SaveWordsFallback {
    const char* key;
    const char* words;
};
constexpr SaveWordsFallback kSaveWordsFallbacks[] = {
    {"saveRetry", "Retry: play on."},
    {"saveCancel", "Cancel: end the game now."},
    {"saveCancelLoses", "Cancel: end the game now, after one more try to save.\nWhat it still cannot save then is lost:\n%s"},
    {"heldSettings", "the settings"},
    {"heldProgress", "your progress"},
    {"heldShip", "your ship for level %s"},
    {"heldShipPlain", "a ship of yours, in %s"},
    {"heldFile", "the file %s"},
};
// Every save box's own words (what could not be saved, and what the game keeps).
constexpr const char* kSaveBoxFallback = "The game cannot save to\n%s.\nIt keeps what it could not save, and tries "
                                         "again every few seconds.";

std::vector<HeldSaveNaming>& heldSaveNamings()
{
    static std::vector<HeldSaveNaming> namings;
    return namings;
}

std::string heldSaveWords(const std::string& heldPath)
{
    for (HeldSaveNaming naming : heldSaveNamings()) {
        const std::string words = naming(heldPath);
        if (!words.empty())
            return words;
    }
    return saveWords("heldFile", "file", osPath(heldPath));
}

} // namespace

void setSaveWordsLookup(SaveWordsLookup lookup)
{
    s_saveWordsLookup = lookup;
}

std::string saveWords(const std::string& key, const std::string& name, const std::string& value)
{
    const std::string words = s_saveWordsLookup ? s_saveWordsLookup(key, name, value) : std::string();
    if (!words.empty())
        return words;
    const char* fallback = kSaveBoxFallback;
    for (const SaveWordsFallback& f : kSaveWordsFallbacks)
        if (key == f.key)
            fallback = f.words;
    return std::strstr(fallback, "%s") ? formatString(fallback, value) : std::string(fallback);
}

std::string stringsText(const std::string& key)
{
    return s_saveWordsLookup ? s_saveWordsLookup(key, std::string(), std::string()) : std::string();
}

void addHeldSaveNaming(HeldSaveNaming naming)
{
    heldSaveNamings().push_back(naming);
}

std::string saveChoices()
{
    // Several files may be one thing to the player (a ship's files): named once.
    std::vector<std::string> lost;
    for (const std::string& path : heldSavePaths()) {
        std::string words = heldSaveWords(path);
        if (std::find(lost.begin(), lost.end(), words) == lost.end())
            lost.push_back(std::move(words));
    }
    std::string list;
    for (const std::string& words : lost)
        list += (list.empty() ? "- " : "\n- ") + words;
    const std::string cancel =
        lost.empty() ? saveWords("saveCancel", "", "") : saveWords("saveCancelLoses", "held", list);
    return saveWords("saveRetry", "", "") + "\n" + cancel;
}

void noteSaved(const std::string& osFilePath)
{
    auto& told = toldCauses();
    if (told.empty())
        return;
    told.erase(osFilePath);
    const std::string folder = saveFolder();
    if (isBelow(osFilePath, folder))
        told.erase(folder);
}

} // namespace fs
