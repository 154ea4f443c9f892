/*
 * Keeps two process-wide hooks, one that tells the gap for a template path and a list of listers
 * of named template paths, and a stack of live TemplGaps objects. namedTemplPaths gathers paths
 * starting with a prefix from the text of every ".xml" file under "/objects" and from each
 * registered lister, keeping each path once. Each TemplGaps pushes itself on construction and pops
 * on destruction, so they must be nested like scopes; note always records into the innermost one.
 */
#include "core/TemplGaps.h"

#include "fs/fileSystem.h"

#include <set>

namespace {

TemplGapTeller s_teller = nullptr;
TemplGaps* s_innermost = nullptr;

std::vector<NamedTemplLister>& listers()
{
    static std::vector<NamedTemplLister> all;
    return all;
}

bool isPathChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '/' ||
           c == '.' || c == '-';
}

// Whether the text at the index lies inside an XML comment.
bool inComment(const std::string& text, size_t at)
{
    // Inside a comment when the last "<!--" before the index has no "-->" after it and before the
    // index: in "<!-- a -->x", x lies after the close and is outside.
    const size_t open = text.rfind("<!--", at);
    if (open == std::string::npos)
        return false;
    const size_t close = text.rfind("-->", at);
    return close == std::string::npos || close < open;
}

// The paths of the text that begin with the prefix, where a path begins (not inside a longer
// name such as "assets/swf/").
void scanPaths(const std::string& text, const std::string& prefix, std::vector<std::string>& out)
{
    for (size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1)) {
        // A match preceded by a path character is the tail of a longer name and is skipped.
        if ((at > 0 && isPathChar(text[at - 1])) || inComment(text, at))
            continue;
        size_t end = at;
        while (end < text.size() && isPathChar(text[end]))
            ++end;
        out.push_back(text.substr(at, end - at));
    }
}

} // namespace

void setTemplGapTeller(TemplGapTeller teller)
{
    s_teller = teller;
}

std::optional<TemplGap> tellTemplGap(const std::string& path)
{
    return s_teller ? s_teller(path) : std::nullopt;
}

void addNamedTemplLister(NamedTemplLister lister)
{
    listers().push_back(lister);
}

std::vector<std::string> namedTemplPaths(const std::string& prefix)
{
    std::vector<std::string> found;
    std::vector<fs::GlobRet> files;
    fs::glob("/objects", ".xml", &files);
    for (const fs::GlobRet& f : files) {
        fs::OpenOpts opts("/objects" + f.m_dir + f.m_name);
        // A file that cannot be read contributes nothing and raises no report.
        opts.m_reportErrors = false;
        std::string text;
        if (fs::readFile(opts, text))
            scanPaths(text, prefix, found);
    }
    for (NamedTemplLister lister : listers()) {
        std::vector<std::string> listed;
        lister(listed);
        for (const std::string& path : listed)
            if (path.rfind(prefix, 0) == 0)
                found.push_back(path);
    }
    // The first occurrence wins, so file hits come before lister hits, in the order found.
    std::vector<std::string> once;
    std::set<std::string> seen;
    for (const std::string& path : found)
        if (seen.insert(path).second)
            once.push_back(path);
    return once;
}

TemplGaps::TemplGaps() : m_outer(s_innermost)
{
    s_innermost = this;
}

TemplGaps::~TemplGaps()
{
    s_innermost = m_outer;
}

void TemplGaps::note(const TemplGap& gap, const GameObject* object)
{
    TemplGaps* gaps = s_innermost;
    // With no TemplGaps alive, or no object, the gap is dropped.
    if (!gaps || !object)
        return;
    size_t index = 0;
    // One entry per file: a later gap of the same file only updates told, so indices already
    // stored in m_objects stay valid.
    while (index < gaps->m_gaps.size() && gaps->m_gaps[index].file != gap.file)
        ++index;
    if (index == gaps->m_gaps.size())
        gaps->m_gaps.push_back(gap);
    else
        gaps->m_gaps[index].told = gap.told;
    // emplace leaves an existing key alone: an object keeps the first gap noted for it.
    gaps->m_objects.emplace(object, index);
}

const TemplGap* TemplGaps::gapOf(const GameObject* object) const
{
    auto it = m_objects.find(object);
    return it == m_objects.end() ? nullptr : &m_gaps[it->second];
}
