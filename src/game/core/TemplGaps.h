#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

class GameObject;

// A template that is missing because a file other than a template file lacks it (an SWF file that
// does not export the art it would be made from, or one that could not be read): that file, by
// the path a report names it by, and the report that told the player about it.
struct TemplGap {
    std::string file;
    std::string told;
};

// The area that makes templates from such files answers, for the absolute path of a missing
// template, the file that lacks it, after telling the player in that file's report (once per
// file); nothing for a path that none of its files would make. The vector-animation area
// registers it at start-up.
using TemplGapTeller = std::optional<TemplGap> (*)(const std::string& path);
void setTemplGapTeller(TemplGapTeller teller);
std::optional<TemplGap> tellTemplGap(const std::string& path);

// Code that names templates by path (its constants, and paths it makes from other data, such as
// the cutscene scripts' pictures) lists them through a lister, so that a file that lacks several
// of them can be told all of them at once. Areas register theirs at start-up.
using NamedTemplLister = void (*)(std::vector<std::string>& paths);
void addNamedTemplLister(NamedTemplLister lister);
// Every template path that begins with prefix and that a template file below "/objects/" names
// (a parent reference, a property's value; comments left out) or a lister lists, each once, in
// order. A child's path keeps its "." steps (/swf/ui/button.label).
std::vector<std::string> namedTemplPaths(const std::string& prefix);

// Gathers, while it lives (the innermost one), the gaps that template creations and lookups met,
// and the objects each left incomplete, for code that tells the player about them in a report of
// its own (the level that cannot be built).
class TemplGaps {
public:
    TemplGaps();
    ~TemplGaps();
    TemplGaps(const TemplGaps&) = delete;
    TemplGaps& operator=(const TemplGaps&) = delete;

    // Where a gap is met: object is the one built without the template, null for a lookup.
    static void note(const TemplGap& gap, const GameObject* object);

    // The gap that left the object incomplete, or null.
    const TemplGap* gapOf(const GameObject* object) const;

private:
    std::vector<TemplGap> m_gaps;
    std::map<const GameObject*, size_t> m_objects;
    TemplGaps* m_outer;
};
