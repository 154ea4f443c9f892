#pragma once
// What each level's curve entry hands to its world's order check: the battles its newcomers won, a
// file a level in a folder of the build ("<level>.share", the level being its level-info's
// template name, "2-1"), and the order the shares of a world's levels must keep: each level of a
// world is won clearly less often than the one before it, so that a newcomer meets each as
// harder than the last.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace newcomercurve {

// A level's newcomers: the battles they won of those they fought.
struct Share {
    std::string level;
    std::string key;
    int won = 0;
    int battles = 0;
    float share() const { return battles ? float(won) / float(battles) : 0.0f; }
};

// The least step down from one level of a world to the next: a tenth of the battles, a step a
// newcomer feels, and two ships of the curve entries' twenty.
inline constexpr double kLeastStep = 0.1;

inline std::filesystem::path shareFile(const std::string& folder, const std::string& level)
{
    return std::filesystem::path(folder) / (level + ".share");
}

inline bool writeShare(const std::string& folder, const Share& s)
{
    std::filesystem::create_directories(folder);
    std::ofstream out(shareFile(folder, s.level));
    out << s.level << ' ' << s.key << ' ' << s.won << ' ' << s.battles << '\n';
    return bool(out.flush());
}

// The level's share as its entry wrote it; nothing when the file is missing or not one.
inline std::optional<Share> readShare(const std::string& folder, const std::string& level)
{
    std::ifstream in(shareFile(folder, level));
    Share s;
    if (!(in >> s.level >> s.key >> s.won >> s.battles) || s.level != level || s.battles <= 0 || s.won < 0 ||
        s.won > s.battles)
        return std::nullopt;
    return s;
}

inline std::string percent(float share)
{
    char text[16];
    std::snprintf(text, sizeof text, "%.1f%%", share * 100);
    return text;
}

// The world's levels in order, one line a level that is not won at least kLeastStep less often
// than the one before it.
inline std::vector<std::string> orderFaults(const std::vector<Share>& world)
{
    std::vector<std::string> faults;
    for (size_t i = 1; i < world.size(); ++i) {
        const Share& before = world[i - 1];
        const Share& s = world[i];
        // A step of exactly kLeastStep passes, whatever the rounding of the shares.
        if (double(s.won) / s.battles > double(before.won) / before.battles - double(kLeastStep) + 1e-6)
            faults.push_back(s.level + " " + s.key + " is won in " + percent(s.share()) + " of its battles, not " +
                             std::to_string(int(kLeastStep * 100 + 0.5)) + " points fewer than " + before.level + " " +
                             before.key + " (" + percent(before.share()) + ")");
    }
    return faults;
}

// "1-1 alpha 100.0% > 1-2 bigFish 65.0% > ...": a world's shares as the order reads them.
inline std::string orderLine(const std::vector<Share>& world)
{
    std::string line;
    for (const Share& s : world)
        line += (line.empty() ? "" : " > ") + s.level + " " + s.key + " " + percent(s.share());
    return line;
}

} // namespace newcomercurve
