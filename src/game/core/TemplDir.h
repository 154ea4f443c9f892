#pragma once
#include "core/GoTempl.h"
#include "base/RefCounted.h"
#include "core/TemplDoc.h"
#include "fs/WalkInfo.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

// What is wrong with a template file that could not be read, for a report that names it.
std::string templFileFault(const TemplDoc& doc);

// Raised when a template path passes through a directory that does not exist.
class TemplNotFoundException {};

// The in-memory mirror of one folder of template XML files. Opening walks the whole tree and
// notes each folder's ".xml" files; a folder's files are read the first time one of its
// templates is needed.
class TemplDir : public RefCounted {
public:
    TemplDir();
    ~TemplDir() override;
    TemplDir(const TemplDir&) = delete;
    TemplDir& operator=(const TemplDir&) = delete;

    // Makes this directory the root of a tree over the virtual folder (given with a trailing "/").
    void open(const std::string& path);
    // Reads the directory's files once.
    void load();
    std::map<std::string, StrongPtr<GoTempl>>& templs();
    std::vector<StrongPtr<GoTempl>>& unnamedTempls();

    // The subdirectory of a "/"-separated path below this one; a missing part fails an
    // assertion and gives null. Never adds entries.
    TemplDir* getSubdir(const std::string& path);
    // The same, making the directories that are missing (in memory only).
    TemplDir* getOrCreateDir(const std::string& path);
    // The subdirectory of a "/"-separated path, or null when a part is missing; reports nothing.
    TemplDir* findSubdir(const std::string& path);

    // The template named by a "/"-separated path (".." goes up, a leading "/" starts at the
    // root), or null; a missing directory raises TemplNotFoundException.
    GoTempl* resolveTemplPath(const std::string& path, GoTempl* relative);
    // The template named by a "."-separated reference inside this directory, or null.
    GoTempl* resolveTemplRef(const std::string& ref, GoTempl* relative);

    // Replaces this folder's template files by copies of the source folder's files; subfolders
    // of both, and files here that are no template files (such as a damaged file kept aside), are
    // left alone. The directory is read again on next use. A copy the save folder cannot take yet
    // is held in its place (fs::writeSave; hasHeldFile tells). False when a source file could not
    // be read or a copy neither written nor held: the folder then keeps its old files (or whole
    // new ones).
    bool copyTo(TemplDir* source);
    // Whether a file of the folder is a save held in memory, not yet written.
    bool hasHeldFile() const;

    // The documents of the folder's files that exist but could not be read or parsed (after
    // reading the folder): the templates they held are missing.
    std::vector<StrongPtr<TemplDoc>> unreadDocs();
    bool hasUnreadFile() { return !unreadDocs().empty(); }
    // The subfolders named like template files ("objects.xml"): folders standing where a file of
    // this folder belongs, which the walk took for subdirectories.
    std::vector<std::string> foldersInFilePlaces() const;

    // Every top-level template in load order; unnamed ones with the name "".
    void forEachTempl(const std::function<void(const std::string& name, StrongPtr<GoTempl> templ)>& visitor);

    // The callbacks of the opening walk.
    fs::WalkInfo onDir(const std::string& name);
    void onFile(const std::string& name);

    std::map<std::string, StrongPtr<TemplDir>> m_subdirs;
    std::map<std::string, StrongPtr<GoTempl>> m_templs;
    std::vector<StrongPtr<GoTempl>> m_unnamed;
    std::vector<StrongPtr<TemplDoc>> m_docs;
    std::vector<std::string> m_files;
    bool m_loaded = false;
    std::string m_path;
    std::string m_relPath;
    TemplDir* m_root = nullptr;
    TemplDir* m_parent = nullptr;
    // Kept on the root: the game's own files of the tree that were read and found damaged (or
    // holding numbers the game cannot use), in the order they were read.
    std::vector<StrongPtr<TemplDoc>> m_damagedFiles;

private:
    TemplDir* makeSubdir(const std::string& name);
};

// Runs once, when the first template directory of the process is opened and before it is read
// (the vector-animation area generates its templates then).
void setFirstTemplDirOpenHook(void (*hook)());
