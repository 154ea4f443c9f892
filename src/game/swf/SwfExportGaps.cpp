#include "swf/SwfExportGaps.h"

#include "base/ErrorReport.h"
#include "base/Format.h"
#include "base/Log.h"
#include "swf/Swf.h"
#include "swf/SwfSprite.h"

#include <map>
#include <set>
#include <vector>

namespace {

const bool s_swfExportGapsRegistered = [] {
    setTemplGapTeller(&tellSwfExportGap);
    return true;
}();

const std::string kSwfTempls = "/swf/";

// Where the sprite of an export name should come from: one SWF file, the SWF files of a folder
// below "/assets/", or none (no folder of the name holds an SWF file).
struct ExportSource {
    // The file's name ("/cutscenes/cutscenes.swf") or the folder ("/ui/"); empty for none.
    std::string key;
    std::vector<Swf*> files;
    bool isFile = false;
};

std::string folderOf(const std::string& name)
{
    return name.substr(0, name.rfind('/') + 1);
}

ExportSource sourceOf(const std::string& exportName)
{
    ExportSource source;
    size_t longest = 0;
    for (const auto& [name, swf] : swfMap()) {
        const std::string stem = name.substr(0, name.size() - (name.ends_with(".swf") ? 4 : 0)) + "/";
        if (stem.size() > longest && exportName.rfind(stem, 0) == 0) {
            longest = stem.size();
            source = {name, {swf.get()}, true};
        }
    }
    if (source.isFile)
        return source;
    std::string deepest;
    for (const auto& [name, swf] : swfMap()) {
        const std::string folder = folderOf(name);
        if (folder.size() > deepest.size() && exportName.rfind(folder, 0) == 0)
            deepest = folder;
    }
    if (deepest.empty())
        return source;
    for (const auto& [name, swf] : swfMap())
        if (folderOf(name) == deepest) {
            source.key = name;
            source.files.push_back(swf.get());
        }
    source.isFile = source.files.size() == 1;
    if (!source.isFile)
        source.key = deepest;
    return source;
}

// The export name of a template path below "/swf/" ("/ui/button" for /swf/ui/button.label);
// empty when the path names none.
std::string exportNameOf(const std::string& path)
{
    if (path.rfind(kSwfTempls, 0) != 0)
        return std::string();
    std::string name = path.substr(kSwfTempls.size() - 1);
    const size_t last = name.rfind('/');
    const size_t child = name.find('.', last);
    if (child != std::string::npos)
        name.resize(child);
    return name.size() > last + 1 ? name : std::string();
}

// How reports name a source: the file as every report names it, the folder by the place of its
// files.
std::string labelOf(const ExportSource& source)
{
    if (source.isFile)
        return source.files.front()->fileLabel();
    if (!source.files.empty())
        return folderOf(source.files.front()->fileLabel());
    return std::string();
}

// The names of a report, as a modder exports them (without the leading "/"): all of them up to a
// screenful, then how many more (the log lists them all).
std::string namesText(const std::set<std::string>& names)
{
    constexpr size_t kListed = 24;
    std::string text;
    size_t i = 0;
    for (const std::string& name : names) {
        if (i == kListed)
            break;
        text += (i++ ? ", " : "") + name.substr(1);
    }
    if (names.size() > kListed)
        text += formatString(" and %d more, all in the log", int(names.size() - kListed));
    return text;
}

std::string gapText(const ExportSource& source, const std::set<std::string>& names, bool more)
{
    const std::string listed = namesText(names);
    const char* outcome = "(the game finds its art by these names), so what is made of them is missing.";
    if (source.isFile)
        return formatString("SWF file %s lacks art the game uses: it does not export %s%s %s", labelOf(source), listed,
                            more ? " either" : "", outcome);
    if (!source.files.empty())
        return formatString("No SWF file in %s exports %s %s", labelOf(source), listed, outcome);
    return formatString("No SWF file exports %s %s", listed, outcome);
}

struct ToldSource {
    std::set<std::string> names;
    // Every name told so far, for the reports that name the file again.
    std::string text;
};

std::map<std::string, ToldSource>& toldSources()
{
    static std::map<std::string, ToldSource> told;
    return told;
}

} // namespace

std::optional<TemplGap> tellSwfExportGap(const std::string& path)
{
    const std::string exportName = exportNameOf(path);
    if (exportName.empty() || findSwfSprite(exportName))
        return std::nullopt;
    const ExportSource source = sourceOf(exportName);
    // A file that could not be read was told by its own report: what it would export follows.
    for (Swf* swf : source.files)
        if (swf->m_unreadable)
            return TemplGap{swf->fileLabel(), swf->m_unreadFault};
    ToldSource& told = toldSources()[source.key];
    if (told.names.count(exportName))
        return TemplGap{labelOf(source), told.text};
    // The first gap of the source: every name the game uses that it lacks, told at once.
    std::set<std::string> lacking = {exportName};
    if (told.names.empty())
        for (const std::string& named : namedTemplPaths(kSwfTempls)) {
            const std::string name = exportNameOf(named);
            if (!name.empty() && !lacking.count(name) && !findSwfSprite(name) && sourceOf(name).key == source.key)
                lacking.insert(name);
        }
    const bool more = !told.names.empty();
    told.names.insert(lacking.begin(), lacking.end());
    told.text = gapText(source, told.names, false);
    std::string all;
    for (const std::string& name : lacking)
        all += " " + name.substr(1);
    logFormat("swfLoad", "%s lacks:%s", source.key.empty() ? std::string("no SWF file") : source.key, all);
    reportError(gapText(source, lacking, more));
    return TemplGap{labelOf(source), told.text};
}

void forgetSwfExportGaps()
{
    toldSources().clear();
}
