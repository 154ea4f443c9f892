#include "fs/UnsavedFiles.h"

#include "base/ErrorReport.h"
#include "base/Format.h"
#include "fs/fileSystem.h"

#include <map>
#include <set>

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
        reportError(words);
        return;
    }
    // The player reads the cause; what this one save means is the log's, as the later ones are.
    logFollowingError(words);
    reportError(saveWords("saveFolderUnwritable", "folder", folder));
}

namespace {
SaveWordsLookup s_saveWordsLookup = nullptr;
// The words of every save the game holds, when the strings file has none; "%s" is the path.
constexpr const char* kSaveWordsFallback = "The game cannot save to\n%s.\nRetry: play on. The game keeps what it "
                                           "could not save, and tries again every few seconds.\nCancel: the game "
                                           "ends now, after one more try: what it still cannot save is lost.";
} // namespace

void setSaveWordsLookup(SaveWordsLookup lookup)
{
    s_saveWordsLookup = lookup;
}

std::string saveWords(const std::string& key, const std::string& name, const std::string& path)
{
    const std::string words = s_saveWordsLookup ? s_saveWordsLookup(key, name, path) : std::string();
    return words.empty() ? formatString(kSaveWordsFallback, path) : words;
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
