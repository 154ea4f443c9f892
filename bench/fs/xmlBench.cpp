// Reading XML text through the game's loader: every text is scanned for its nesting before the
// parser sees it, and the parser walks up to its document once per element, so a document's time
// grows with its size times its depth. Prints, for texts of about 1 MB whose elements nest 8, 64
// and 256 levels deep (the deepest the loader takes), the milliseconds to parse each and the
// milliseconds per million elements, the milliseconds to refuse a text nested 100,000 deep, and
// those to read elements of 256 attributes each (the most the loader takes; the parser looks each
// attribute up among those before it) and to refuse one element of 40,000; each figure is the best
// of five runs.

#include "fs/XmlFile.h"
#include "fs/XmlScan.h"

#include <tinyxml.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

namespace {

// Chains of depth elements, repeated until the text holds at least bytes bytes.
std::string nestedText(int depth, size_t bytes, int& elements)
{
    std::string chain;
    for (int i = 0; i < depth; ++i)
        chain += "<e>";
    for (int i = 0; i < depth; ++i)
        chain += "</e>";
    std::string text = "<r>";
    elements = 1;
    while (text.size() < bytes) {
        text += chain;
        elements += depth;
    }
    return text + "</r>";
}

double bestMs(const std::string& text, bool& parsed)
{
    double best = 1e30;
    for (int run = 0; run < 5; ++run) {
        TiXmlDocument doc;
        const auto start = std::chrono::steady_clock::now();
        parsed = fs::parseXml(doc, text);
        const auto end = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(end - start).count());
    }
    return best;
}

} // namespace

int main()
{
    for (int depth : {8, 64, fs::kMaxXmlDepth - 1}) {
        int elements = 0;
        const std::string text = nestedText(depth, 1 << 20, elements);
        bool parsed = false;
        const double ms = bestMs(text, parsed);
        std::printf("depth %3d: %7d elements, %7.1f ms, %6.1f ms per million elements%s\n", depth, elements, ms,
                    ms * 1e6 / elements, parsed ? "" : " (refused)");
    }
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<e>";
    bool parsed = true;
    const double ms = bestMs(deep, parsed);
    std::printf("nested 100000 deep: %s in %.1f ms\n", parsed ? "parsed" : "refused", ms);
    const auto attributes = [](int count) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += " a" + std::to_string(i) + "=\"\"";
        return text;
    };
    const std::string full = "<e" + attributes(fs::kMaxXmlAttributes) + "/>";
    std::string crowded = "<r>";
    int elements = 0;
    for (; crowded.size() < (1 << 20); ++elements)
        crowded += full;
    crowded += "</r>";
    const double crowdedMs = bestMs(crowded, parsed);
    std::printf("%d elements of %d attributes: %s in %.1f ms\n", elements, fs::kMaxXmlAttributes,
                parsed ? "parsed" : "refused", crowdedMs);
    const std::string one = "<e" + attributes(40000) + "/>";
    const double oneMs = bestMs(one, parsed);
    std::printf("one element of 40000 attributes: %s in %.1f ms\n", parsed ? "parsed" : "refused", oneMs);
    return 0;
}
