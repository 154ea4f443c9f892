#include "render/SpritePackBuilder.h"

#include "fs/fileSystem.h"
#include "platform/DataBuildProducts.h"
#include "base/ErrorReport.h"
#include "base/Format.h"
#include "render/PackNode.h"
#include "render/PackSprite.h"
#include "render/SpriteFileWriter.h"

#include <IL/il.h>

#include <algorithm>
#include <memory>
#include <set>

namespace {

std::unique_ptr<SpritePackTable>& packTable()
{
    static std::unique_ptr<SpritePackTable> table;
    return table;
}

// Lays the sprites out on one side; null when one does not fit.
StrongPtr<PackNode> layOut(const std::vector<StrongPtr<PackSprite>>& sprites, int side)
{
    StrongPtr<PackNode> root(new PackNode(0, 0, side, side));
    for (const StrongPtr<PackSprite>& s : sprites)
        if (!root->insert(s.get()))
            return StrongPtr<PackNode>();
    return root;
}

} // namespace

std::string spritePackCsvPath()
{
    return formatString("/assetsSrc/spritePack%s.csv", "Windows");
}

SpritePackTable& readSpritePackCsv()
{
    if (packTable())
        return *packTable();
    packTable().reset(new SpritePackTable());
    SpritePackTable& table = *packTable();
    fs::OpenOpts opts(spritePackCsvPath());
    opts.m_reportErrors = false;
    std::string text;
    if (!fs::readFile(opts, text))
        return table;
    // The parse stops at the first zero byte, so a zero inside the file ends the list there.
    text.push_back('\0');
    const char* p = text.c_str();
    while (*p) {
        const char* keyEnd = p;
        while (*keyEnd && *keyEnd != ',')
            ++keyEnd;
        std::string key(p, keyEnd);
        p = keyEnd;
        if (*p == ',')
            ++p;
        const char* packEnd = p;
        while (*packEnd && *packEnd != '\r' && *packEnd != '\n')
            ++packEnd;
        std::string pack(p, packEnd);
        p = packEnd;
        while (*p == '\r' || *p == '\n')
            ++p;
        table[key] = pack;
    }
    return table;
}

void resetSpritePackTable()
{
    packTable().reset();
}

void gatherSpriteSources()
{
    SpritePackTable& table = readSpritePackCsv();
    std::vector<fs::GlobRet> files;
    fs::glob("/assetsSrc", ".png", &files);
    std::set<std::string> existing;
    for (const fs::GlobRet& f : files) {
        std::string key = f.m_dir + f.m_name;
        table.emplace(key, std::string());
        existing.insert(key);
    }
    for (auto it = table.begin(); it != table.end();) {
        if (existing.count(it->first))
            ++it;
        else
            it = table.erase(it);
    }
}

void buildSpritePacks()
{
    std::map<std::string, std::vector<std::string>> packs;
    for (const auto& [key, pack] : readSpritePackCsv())
        if (!pack.empty())
            packs[pack].push_back(key);
    for (const auto& [pack, keys] : packs)
        packSprites(pack, keys);
}

std::vector<StrongPtr<PackSaveInfo>>& builtSpritePacks()
{
    static std::vector<StrongPtr<PackSaveInfo>> list;
    return list;
}

void packSprites(const std::string& pack, const std::vector<std::string>& keys)
{
    const std::string path = formatString("/spritePack/%s/pack.png", pack);
    dataBuildKeepFile(path);
    // The pack's sprite file is written only when the pack is rebuilt; an up-to-date pack still
    // has it, and the stale pass must not take it away.
    dataBuildKeepFile("/assets" + path);

    const int64_t packTime = fs::modTime(path);
    // The sprite file holding the pack's layout is written after the pack: one that is missing or
    // older than the pack (a build killed in between, a file deleted by hand) makes the pack again.
    bool outOfDate = fs::modTime(spritePackCsvPath()) > packTime || fs::modTime("/assets" + path) < packTime;
    for (size_t i = 0; i < keys.size() && !outOfDate; ++i)
        outOfDate = fs::modTime("/assetsSrc" + keys[i]) > packTime;
    if (!outOfDate)
        return;

    std::vector<StrongPtr<PackSprite>> sprites;
    for (const std::string& key : keys)
        sprites.push_back(StrongPtr<PackSprite>(new PackSprite(key)));
    // Largest first; stable, so that equal sizes keep the pack list's order from run to run.
    std::stable_sort(sprites.begin(), sprites.end(), [](const StrongPtr<PackSprite>& a, const StrongPtr<PackSprite>& b) {
        return std::max(a->m_width, a->m_height) > std::max(b->m_width, b->m_height);
    });

    // The side never grows past the largest texture the game allows: an image that cannot fit
    // even then is left out of the pack (and keeps a texture of its own) instead of the search
    // running on without end.
    const int maxSide = spriteMaxTextureSize / 16 * 16;
    SpritePackTable& table = readSpritePackCsv();
    auto leaveOut = [&](const PackSprite& s) {
        reportError(formatString("Sprite %s does not fit in sprite pack %s (maxTextureSize %d)", s.m_key, pack,
                                 spriteMaxTextureSize));
        auto it = table.find(s.m_key);
        if (it != table.end())
            it->second.clear();
    };
    std::vector<StrongPtr<PackSprite>> fitting;
    for (const StrongPtr<PackSprite>& s : sprites) {
        if (s->m_width + 2 * PackNode::kMargin > maxSide || s->m_height + 2 * PackNode::kMargin > maxSide)
            leaveOut(*s);
        else
            fitting.push_back(s);
    }
    if (fitting.empty())
        return;

    int side = 16;
    StrongPtr<PackNode> root = layOut(fitting, side);
    while (!root && side + 16 <= maxSide) {
        side += 16;
        root = layOut(fitting, side);
    }
    if (!root) {
        // Even the largest side cannot hold them all: keep what fits there, in size order.
        root = new PackNode(0, 0, side, side);
        for (const StrongPtr<PackSprite>& s : fitting)
            if (!root->insert(s.get()))
                leaveOut(*s);
    }

    std::vector<uint32_t> image(size_t(side) * size_t(side), 0);
    root->blit(image, side);
    // The image library stores an image made from pixels bottom row first; handing it the rows
    // reversed makes the PNG (and so the pack texture) show the layout the right way up.
    for (int r = 0; r < side / 2; ++r)
        std::swap_ranges(image.begin() + ptrdiff_t(r) * side, image.begin() + ptrdiff_t(r + 1) * side,
                         image.begin() + ptrdiff_t(side - 1 - r) * side);

    ilEnable(IL_FILE_OVERWRITE);
    ILuint il = 0;
    ilGenImages(1, &il);
    ilBindImage(il);
    ilTexImage(ILuint(side), ILuint(side), 1, 4, IL_RGBA, IL_UNSIGNED_BYTE, image.data());
    std::vector<uint8_t> png(size_t(side) * size_t(side) * 8);
    const ILuint pngSize = ilSaveL(IL_PNG, png.data(), ILuint(png.size()));
    ilDeleteImages(1, &il);
    if (pngSize == 0) {
        reportError(formatString("Can't encode sprite pack %s", path));
        return;
    }
    if (!fs::writeFileAtomic(path, png.data(), int(pngSize)))
        return;
    dataBuildStep("sprite pack written");

    StrongPtr<PackSaveInfo> info(new PackSaveInfo());
    info->m_subSprites = new SubSpriteMap();
    root->collectSubSprites(*info->m_subSprites);
    info->m_path = path;
    builtSpritePacks().push_back(info);
}
