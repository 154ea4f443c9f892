/*
 * Runs the level select screen: a wheel of level bubbles that rolls along a path, a row of paper
 * scrolls that slide with it, and a lens that shows the chosen level's medal and world art.
 * postStart builds the path from the "bugPaths" children and the wheel's rim, then the tiles and
 * papers, and takes the start position from the player data. Each think eases m_position toward
 * m_target; setPosition re-places tiles and papers and spins the gears. think also repeats a held
 * step, and once the wheel rests it opens the lens or, when stars are short, the star gate box.
 * Buttons, input actions and cheat buttons move m_target or start a level through the game object.
 * m_maxLevel, the first unbeaten level, bounds the target.
 */
#include "flow/CoLevelSelectMenu.h"

#include "base/ErrorReport.h"
#include "base/Format.h"
#include "base/Log.h"
#include "core/AnimPlayParams.h"
#include "core/CoAnimator.h"
#include "core/CoPlacement.h"
#include "core/CoTransformAttach.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "core/GoTempl.h"
#include "core/TemplGaps.h"
#include "flow/CoDirector.h"
#include "flow/CoGame.h"
#include "flow/CoLevelInfo.h"
#include "flow/CoPlayerData.h"
#include "platform/Config.h"
#include "platform/EventSound.h"
#include "platform/InputButtonHandler.h"
#include "platform/Sound.h"
#include "render/CoRenderLayer.h"
#include "render/CoTextRender.h"
#include "ui/CoFocusGroup.h"
#include "ui/CoUiButton.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Tile spacing along the path is radius times this: the arc of one eighth of the rim.
constexpr float kQuarterPi = 0.7853981f;
// The rotation the tiles take on the two straight legs, with opposite signs on the right and left.
constexpr float kLegAngle = 0.6283185f;
// kRimPoints steps of kRimStep make one full turn of the rim. Point kRimBottom, half way round,
// sits at theta equal to pi.
constexpr float kRimStep = 0.15707962f;
constexpr float kWheelPi = 3.1415925f;
constexpr float kTwoPi = 6.283185f;
constexpr int kRimPoints = 40;
constexpr int kRimBottom = 20;

const char* const kWorldImgs = "/swf/ui/levelSelect/lvlbugWorldImgs/";
const char* const kTileMedals = "/swf/ui/levelSelect/theBigWheel/theLevelBubbles/medal/";
const char* const kLensMedals = "/swf/ui/levelSelect/theBigWheel/theLenseHousing/medals/";
const char* const kNumbers = "/swf/ui/levelSelect/thenumbers/large";
const char* const kLevelArt = "/swf/ui/levelSelect/paperscroll/levelArt/";
const char* const kStarGate = "/swf/ui/levelSelect/starGateInfoBox";
const char* const kOptions = "/swf/ui/options/options";
const char* const kCheatButton = "/swf/ui/buttonCheat";

// A held step control repeats after this delay, then at this interval.
constexpr float kRepeatDelay = 0.35f;
constexpr float kRepeatInterval = 0.15f;

// Indexed by world number minus one; a world out of range falls back to the last entry.
const char* const kWorldNames[] = {"jungle", "village", "ice", "lab"};

CoLevelInfo* infoOf(GameObject* level) { return componentOf<CoLevelInfo>(level); }

// Unbeaten levels, or objects without level info, show "none". Tier 0 gives bronze, 1 silver, and
// any higher tier gold.
const char* medalName(CoLevelInfo* info)
{
    if (!info || !info->isBeaten())
        return "none";
    switch (info->bestTier()) {
    case 0:
        return "bronze";
    case 1:
        return "silver";
    default:
        return "gold";
    }
}

// The templates the menu names: every world's picture, medal and number, the info box and the
// options (the cheat button only shows with cheats on).
void listLevelSelectTempls(std::vector<std::string>& paths)
{
    for (const char* world : kWorldNames) {
        paths.emplace_back(std::string(kWorldImgs) + world);
        paths.emplace_back(std::string(kLevelArt) + world);
    }
    for (const char* medal : {"none", "bronze", "silver", "gold"}) {
        paths.emplace_back(std::string(kTileMedals) + medal);
        paths.emplace_back(std::string(kLensMedals) + medal);
    }
    for (const char* digit : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "dash"})
        paths.emplace_back(std::string(kNumbers) + digit);
    paths.emplace_back(kStarGate);
    paths.emplace_back(kOptions);
}

// Registers the lister when this file's statics are initialised; the flag itself is never read.
const bool s_levelSelectTemplsListed = [] {
    addNamedTemplLister(&listLevelSelectTempls);
    return true;
}();

void setText(GameObject* go, const std::string& text)
{
    // With no object or no text renderer, nothing is set.
    if (CoTextRender* render = go ? go->getComponentOrWarn<CoTextRender>() : nullptr)
        render->setText(text);
}

// An object of the template at path under parent, not yet initialised; null after a report.
StrongPtr<GameObject> makeUninit(Env* env, const std::string& path, GameObject* parent)
{
    GoTempl* templ = env ? env->findTempl(path) : nullptr;
    if (!templ) {
        reportMissingTempl(path, formatString("Level select template %s not found", path));
        return nullptr;
    }
    // Left uninitialised so the caller can set its attachment, offset and layer before init.
    return templ->instantiateChild(parent, false);
}

void attachTo(GameObject* go, GameObject* target)
{
    if (CoTransformAttach* attach = componentOf<CoTransformAttach>(go))
        attach->setTargetGo(StrongPtr<GameObject>(target));
}

void setAttachOffset(GameObject* go, const Mat3& offset)
{
    if (CoTransformAttach* attach = componentOf<CoTransformAttach>(go))
        attach->setOffset(offset);
}

Mat3 childOffsetOf(GameObject* go)
{
    CoPlacement* placement = componentOf<CoPlacement>(go);
    // Identity when the object has no placement, so the offset changes nothing.
    return placement ? placement->m_childOffset : Mat3::identity();
}

void setLayer(GameObject* go, GameObject* layerParent, bool behind)
{
    CoRenderLayer* layer = componentOf<CoRenderLayer>(go);
    if (!layer)
        return;
    if (layerParent)
        layer->setLayerParent(layerParent);
    // Layer -1 draws the object behind its layer parent's other content.
    if (behind)
        layer->setLayer(-1);
}

void place(GameObject* go, const Mat3& transform)
{
    if (CoPlacement* placement = componentOf<CoPlacement>(go))
        placement->setTransform(transform);
}

Mat3 translation(const Vec2& t)
{
    Mat3 m = Mat3::identity();
    m.setTranslation(t);
    return m;
}

} // namespace

HV_DEFINE_COMPONENT(CoLevelSelectMenu)
{
    // The templates come in through setters, so template properties fill the GoTempl fields.
    addProperty("levelTileTempl", &CoLevelSelectMenu::setLevelTileTempl);
    addProperty("levelLockedTileTempl", &CoLevelSelectMenu::setLevelLockedTileTempl);
    addProperty("paperTempl", &CoLevelSelectMenu::setPaperTempl);
}

CoLevelSelectMenu::~CoLevelSelectMenu()
{
    // onKill stops the sound too; stopRotateSound clears the handle, so a second call does
    // nothing.
    stopRotateSound();
}

void CoLevelSelectMenu::setLevelTileTempl(GoTempl* templ) { m_levelTileTempl = templ; }
void CoLevelSelectMenu::setLevelLockedTileTempl(GoTempl* templ) { m_levelLockedTileTempl = templ; }
void CoLevelSelectMenu::setPaperTempl(GoTempl* templ) { m_paperTempl = templ; }

void CoLevelSelectMenu::start(int phase)
{
    // Starts shut, so the lens opens only once the wheel first comes to rest.
    closeLens();
    playMusic("menu");
    registerThinker(2.0f);
}

void CoLevelSelectMenu::postStart(int phase)
{
    addCheatButtons();
    bindControls();

    GameObject* wheel = m_owner->findChild("wheel");
    GameObject* bottom = m_owner->findDescendant("attachBubbleBottom");
    if (!wheel || !bottom)
        reportError(formatString("Level select %s lacks \"wheel\" or \"attachBubbleBottom\"", m_owner->templName()));
    const Vec2 centre = goPosition(wheel);
    const float radius = length(goPosition(bottom) - centre);
    // Example: a radius of 200 gives 157.08 path units between neighbouring tiles.
    m_tileSpacing = radius * kQuarterPi;

    std::vector<Vec2> left, right;
    if (GameObject* paths = m_owner->findChild("bugPaths")) {
        for (const StrongPtr<GameObject>& childRef : paths->m_children) {
            GameObject* child = childRef.get();
            const Vec2 p = goPosition(child);
            (centre.m[0] > p.m[0] ? left : right).push_back(p);
        }
    } else {
        reportError(formatString("Level select %s lacks \"bugPaths\"", m_owner->templName()));
    }
    // The right leg is ordered by rising y and the left by falling y, so the path runs up the
    // right leg, round the rim, and down the left.
    std::stable_sort(right.begin(), right.end(), [](const Vec2& a, const Vec2& b) { return a.m[1] < b.m[1]; });
    std::stable_sort(left.begin(), left.end(), [](const Vec2& a, const Vec2& b) { return a.m[1] > b.m[1]; });

    m_pathLength = 0;
    m_bottomParam = 0;
    m_path.clear();
    for (const Vec2& p : right)
        addPathPoint(p, 1.5f, -kLegAngle);
    // Without a leg on a side, the rim starts at its top or runs its whole round.
    bool taken = false;
    for (int k = 0; k < kRimPoints; ++k) {
        const float theta = float(k) * kRimStep;
        const Vec2 r = centre + radius * Vec2(std::sin(theta), -std::cos(theta));
        if (!taken) {
            // Rim points are skipped until one lies past the last right-leg point in y. With no
            // right leg, the first point is taken.
            if (!m_path.empty() && !(r.m[1] > m_path.back().position.m[1]))
                continue;
            taken = true;
        } else if (!left.empty() && r.m[1] < left.front().m[1]) {
            break;
        }
        addPathPoint(r, 1.0f, theta + kWheelPi);
        // m_pathLength is already the path position of this point, as addPathPoint added the
        // segment ending here. If point 20 is skipped, m_bottomParam stays 0.
        if (k == kRimBottom)
            m_bottomParam = m_pathLength;
    }
    for (const Vec2& p : left)
        addPathPoint(p, 1.5f, kLegAngle);

    buildTiles();
    buildPapers();
    m_repeatTime = 0;
    m_repeatDir = 0;

    // A stale or edited save may name a level past the list or past the reachable ones.
    const int last = std::max(0, std::min(m_maxLevel, int(m_levels.size()) - 1));
    if (CoPlayerData* data = CoPlayerData::of(env())) {
        // Position and target start equal, so the wheel starts still on the saved level.
        m_position = m_target = float(std::clamp(data->m_lastLevel, 0, last));
        // A level that became reachable since the last visit becomes the target, and the wheel
        // rolls to it. It is saved at once, so the roll plays only once.
        if (data->m_lastMaxLevel < m_maxLevel) {
            m_target = float(m_maxLevel);
            data->m_lastLevel = data->m_lastMaxLevel = m_maxLevel;
            data->save();
        }
    }
    // A zero step places tiles, papers and gears without moving them.
    setPosition(0);
}

void CoLevelSelectMenu::addPathPoint(const Vec2& point, float scale, float angle)
{
    if (!m_path.empty()) {
        const float len = length(point - m_path.back().position) * scale;
        // A segment's length is stored on its first point, so the last point's length stays 0.
        m_path.back().length = len;
        m_pathLength += len;
    }
    m_path.push_back({point, 0.0f, angle});
}

void CoLevelSelectMenu::evalPath(float s, Vec2& position, float& angle) const
{
    position = m_path.empty() ? Vec2(0, 0) : m_path.front().position;
    angle = 0;
    // Outside the path, a tile gets the first point and angle 0.
    if (s < 0 || s > m_pathLength)
        return;
    for (size_t i = 0; i + 1 < m_path.size(); ++i) {
        const float len = m_path[i].length;
        if (s < len) {
            // Example: with segments of 10 and 20, s = 15 passes the first and lands 5 into the
            // second, so f = 0.25.
            const float f = s / len;
            position = (1 - f) * m_path[i].position + f * m_path[i + 1].position;
            angle = (1 - f) * m_path[i].angle + f * m_path[i + 1].angle;
            return;
        }
        s -= len;
    }
}

void CoLevelSelectMenu::setPosition(float delta)
{
    // Clamped to the list: with no levels the upper bound is -1, and max brings it back to 0.
    m_position = std::max(std::min(m_position + delta, float(int(m_levels.size()) - 1)), 0.0f);

    for (size_t i = 0; i < m_tiles.size(); ++i) {
        Vec2 p;
        float a;
        // The tile whose index equals the position sits at the rim bottom; each lower index lies
        // one spacing further along. Example: at position 2, tile 0 is at the bottom plus 2
        // spacings.
        evalPath((m_position - float(i)) * m_tileSpacing + m_bottomParam, p, a);
        Mat3 m = Mat3::identity();
        // Rotation by a together with the translation to p.
        m.m[0] = std::cos(a);
        m.m[1] = std::sin(a);
        m.m[3] = -std::sin(a);
        m.m[4] = std::cos(a);
        m.setTranslation(p);
        place(m_tiles[i].get(), m);
    }

    const Vec2 a = goPosition(m_owner->findChild("attachPaper"));
    // Paper i sits at the anchor plus spacing times (i minus position), so the current level's
    // paper is at the anchor.
    float x = a.m[0] - m_paperSpacing * m_position;
    for (size_t i = 0; i < m_papers.size(); ++i) {
        place(m_papers[i].get(), translation(Vec2(x, a.m[1])));
        x += m_paperSpacing;
        // Only papers within one level are active. At 2.4 those are papers 2 and 3; at a whole
        // number, three papers.
        m_papers[i]->setActive(std::fabs(m_position - float(i)) <= 1.0f);
    }

    // Turns per level, with the sign giving direction. The wheel's eighth of a turn (0.125 × 2π =
    // π/4) matches the tile spacing, so bubbles and wheel move together.
    spinPart("wheel", 0.125f);
    spinPart("wheelShadowBackground", 0.125f);
    spinPart("smallGear0", -1);
    spinPart("smallGear1", -1);
    spinPart("smallGear2", 1);
    spinPart("logoGear", 1);
    spinPart("bigGear0", 0.3f);
    spinPart("bigGear1", -0.3f);
    spinPart("bigGear2", -0.3f);
}

void CoLevelSelectMenu::spinPart(const std::string& name, float turnsPerLevel)
{
    CoPlacement* placement = componentOf<CoPlacement>(m_owner->findDescendant(name));
    if (!placement)
        return;
    // The rotation is set absolutely from the position, not added, so turns never accumulate.
    Mat3 m = placement->parallaxedTransform();
    m.setRotation(m_position * turnsPerLevel * kTwoPi);
    placement->setTransform(m);
}

void CoLevelSelectMenu::think(float dt)
{
    const float d = m_target - m_position;
    const float step = 5 * dt;
    float delta;
    // Eases in: with dt 0.02 the step is 0.1. A distance of 3 moves 0.3, 0.5 moves 0.1, and 0.05
    // snaps to the target.
    if (step > std::fabs(d))
        delta = d;
    else
        delta = (d < 0 ? -1.0f : 1.0f) * std::max(step, std::fabs(d) * step);
    setPosition(delta);

    // A key held to turn the wheel when the options menu opened over it lets go on the menu: the
    // turn ends here, or the wheel would go on turning under the menu and after it.
    if (m_repeatDir != 0 && !CoFocusGroup::screenHasInput(m_owner))
        m_repeatDir = 0;
    // step set the first repeat 0.35 s after the press; each repeat sets the next 0.15 s later.
    if (m_repeatDir != 0 && env() && m_repeatTime < env()->m_time) {
        moveTarget(m_repeatDir);
        m_repeatTime = env()->m_time + kRepeatInterval;
    }

    // The exact comparison holds because the easing snaps onto the target.
    if (m_position == m_target) {
        stopRotateSound();
        // The gate check comes first: while a gate box is up, the lens stays shut.
        if (!m_starGate)
            checkStarGate();
        if (!m_lensOpen && !m_starGate)
            showLens();
    } else {
        // The loop starts once per roll; the handle is kept so the loop can be stopped.
        if (!m_rotateSound)
            m_rotateSound = playSfx("levelSelectRotateLoop");
        // Moving removes the gate and shuts the lens; both are rebuilt at the next rest.
        if (m_starGate) {
            m_starGate->kill();
            m_starGate = nullptr;
        }
        if (m_lensOpen)
            closeLens();
    }

    if (GameObject* prev = m_owner->findChild("prevWorldButton"))
        prev->setActive(m_target > 0);
    // Next is active only while the target is below the last reachable level.
    if (GameObject* next = m_owner->findChild("nextWorldButton"))
        next->setActive(float(m_maxLevel) > m_target);
}

void CoLevelSelectMenu::onKill()
{
    // A looping sound outlives its handle: stop it with the menu.
    stopRotateSound();
}

void CoLevelSelectMenu::stopRotateSound()
{
    if (!m_rotateSound)
        return;
    if (m_rotateSound->m_platformPlay)
        m_rotateSound->m_platformPlay->stop();
    m_rotateSound = nullptr;
}

GameObject* CoLevelSelectMenu::targetLevel() const
{
    // The target is always a whole number: it is set from ints or moved in whole steps.
    const int index = int(m_target);
    return index >= 0 && index < int(m_levels.size()) ? m_levels[size_t(index)].get() : nullptr;
}

void CoLevelSelectMenu::buildTiles()
{
    Env* e = env();
    CoPlayerData::get(e);
    m_levels = CoLevelInfo::levels(e);
    m_maxLevel = 0;
    m_stars = 0;
    // m_maxLevel ends at the first unbeaten level, or the last index when all are beaten. Stars
    // count beaten levels before it: gold then bronze then unbeaten gives 3 + 1 = 4 stars, with
    // m_maxLevel 2.
    for (size_t i = 0; i < m_levels.size(); ++i) {
        m_maxLevel = int(i);
        CoLevelInfo* info = infoOf(m_levels[i].get());
        if (!info || !info->isBeaten())
            break;
        m_stars += info->bestTier() + 1;
    }

    GameObject* wheel = m_owner->findChild("wheel");
    GameObject* track = m_owner->findChild("goldTrack");
    m_tiles.clear();
    for (size_t i = 0; i < m_levels.size() && wheel; ++i) {
        GameObject* level = m_levels[i].get();
        const bool locked = int(i) > m_maxLevel;
        // Without a template the loop stops, so there can be fewer tiles than levels.
        GoTempl* templ = (locked ? m_levelLockedTileTempl : m_levelTileTempl).get();
        StrongPtr<GameObject> tile = templ ? templ->instantiateChild(wheel, false) : nullptr;
        if (!tile) {
            reportError(formatString("Level select %s has no tile template", m_owner->templName()));
            break;
        }
        setLayer(tile.get(), track, false);
        if (!locked) {
            if (CoUiButton* button = tile->getComponentOrWarn<CoUiButton>()) {
                // A weak pointer: a press after the menu is gone does nothing.
                WeakPtr<CoLevelSelectMenu> self(this);
                const int index = int(i);
                button->m_pressEvent->connect(m_owner, [self, index] {
                    if (CoLevelSelectMenu* menu = self.get())
                        menu->setTarget(index);
                });
            }
        }
        attachTo(tile.get(), nullptr);
        if (!locked) {
            GameObject* label = tile->findChild("labelIndex");
            setText(label, level->templName());
            if (CoTextRender* render = componentOf<CoTextRender>(label))
                render->m_posOnly = false;
        }
        // Initialised after its label text is set; the world image and medal are made under it
        // afterwards and initialised one by one.
        tile->init();
        if (!locked) {
            if (StrongPtr<GameObject> img = makeUninit(e, levelWorldImageTempl(level), tile.get())) {
                attachTo(img.get(), tile.get());
                setAttachOffset(img.get(), childOffsetOf(tile->findChild("worldImgAttach")));
                setLayer(img.get(), tile.get(), true);
                img->init();
            }
            if (StrongPtr<GameObject> medal = makeUninit(e, std::string(kTileMedals) + medalName(infoOf(level)), tile.get())) {
                attachTo(medal.get(), tile.get());
                setAttachOffset(medal.get(), childOffsetOf(tile->findChild("attachMedal")));
                medal->init();
            }
        }
        m_tiles.push_back(tile);
    }

    GameObject* count = m_owner->findDescendant("starCount");
    // Each level can give at most 3 stars, one per tier plus one.
    setText(count ? count->findChild("labelStars") : nullptr, formatString("%d/%d", m_stars, 3 * int(m_levels.size())));
}

int CoLevelSelectMenu::levelWorldNumber(GameObject* level)
{
    const std::string name = level ? level->templName() : std::string();
    int n = 0;
    // Reads leading digits only, stopping once n reaches 100000. "12-1" gives 11, and a name
    // without digits gives -1.
    for (size_t i = 0; i < name.size() && name[i] >= '0' && name[i] <= '9' && n < 100000; ++i)
        n = n * 10 + (name[i] - '0');
    return n - 1;
}

std::string CoLevelSelectMenu::levelWorldImageTempl(GameObject* level)
{
    const int world = levelWorldNumber(level);
    // Worlds outside 0 to 3 take the last picture.
    return std::string(kWorldImgs) + kWorldNames[world >= 0 && world < 4 ? world : 3];
}

void CoLevelSelectMenu::buildPapers()
{
    Env* e = env();
    GameObject* guard = m_owner->findChild("paperGuard");
    Vec2 a = goPosition(m_owner->findChild("attachPaper"));
    m_papers.clear();
    // No guard or no paper template means no papers.
    for (size_t i = 0; i < m_levels.size() && guard && m_paperTempl; ++i) {
        const std::string name = m_levels[i]->templName();
        StrongPtr<GameObject> paper = m_paperTempl->instantiateChild(guard, false);
        if (!paper)
            break;
        setLayer(paper.get(), guard, true);
        place(paper.get(), translation(a));
        paper->init();
        // A level beyond the reachable ones looks locked on its paper as on its bubble.
        if (GameObject* lock = paper->findChild("lockMark"))
            lock->setActive(int(i) > m_maxLevel);
        buildNumberSprites(paper->findChild("attachIndex"), kNumbers, name);
        setText(paper->findChild("labelName"), formatString("$(levelName%s)", name));
        const Vec2 n = goPosition(paper->findChild("attachNext"));
        // Spacing is the gap from this paper's anchor to its "attachNext", which also becomes the
        // next paper's anchor. setPosition uses the last paper's gap for all of them.
        m_paperSpacing = n.m[0] - a.m[0];
        a = n;

        const std::string world = name.substr(0, name.find('-'));
        // Only "1", "2" and "3" choose their own art; any other world text gives "lab".
        const char* art = world == "1" ? "jungle" : world == "2" ? "village" : world == "3" ? "ice" : "lab";
        if (GameObject* attach = paper->findChild("attachLevelArt")) {
            if (StrongPtr<GameObject> img = makeUninit(e, std::string(kLevelArt) + art, attach)) {
                setLayer(img.get(), paper->findChild("levelArtMask"), true);
                img->init();
            }
        }
        m_papers.push_back(paper);
    }
}

void CoLevelSelectMenu::buildNumberSprites(GameObject* attach, const std::string& prefix, const std::string& text)
{
    if (!attach)
        return;
    GameObject* current = attach;
    GameObject* first = nullptr;
    for (char c : text) {
        std::string name;
        if (c == '-')
            name = "dash";
        else if (c >= '0' && c <= '9')
            name = std::string(1, c);
        else
            continue;
        StrongPtr<GameObject> digit = makeUninit(env(), formatString("%s%s", prefix, name), attach);
        if (!digit)
            continue;
        // Each digit attaches to the previous digit's "attachNext", chaining them. A digit without
        // one leaves the next digit on the same point.
        attachTo(digit.get(), current);
        digit->init();
        if (GameObject* next = digit->findChild("attachNext"))
            current = next;
        if (!first)
            first = digit.get();
    }
    if (first) {
        const Vec2 e = goPosition(current);
        const Vec2 s = goPosition(attach);
        // Centres the row: if the chain ends 60 units right of the attach, the first digit, and
        // with it the chain, shifts 30 left.
        setAttachOffset(first, translation(Vec2((e.m[0] - s.m[0]) * -0.5f, 0)));
    }
}

void CoLevelSelectMenu::closeLens()
{
    m_lensOpen = false;
    if (CoAnimator* animator = componentOf<CoAnimator>(m_owner->findDescendant("lenseShutter"))) {
        // Closing plays "close" once at triple speed; openLens plays it reversed at normal speed.
        StrongPtr<AnimPlayParams> request(new AnimPlayParams("close"));
        request->loopOverride = true;
        request->loop = false;
        request->speed = 3;
        animator->m_play(request.get());
    }
}

void CoLevelSelectMenu::openLens()
{
    m_lensOpen = true;
    if (CoAnimator* animator = componentOf<CoAnimator>(m_owner->findDescendant("lenseShutter"))) {
        StrongPtr<AnimPlayParams> request(new AnimPlayParams("close"));
        request->loopOverride = true;
        request->loop = false;
        request->reverse = true;
        request->speed = 1;
        animator->m_play(request.get());
    }
    playSfx("levelSelectOpen");
}

void CoLevelSelectMenu::showLens()
{
    GameObject* level = targetLevel();
    if (!level)
        return;
    openLens();
    // The previous medal and art are removed before new ones are made.
    if (m_lensMedal) {
        m_lensMedal->kill();
        if (m_lensArt)
            m_lensArt->kill();
    }
    m_lensMedal = nullptr;
    m_lensArt = nullptr;
    Env* e = env();
    GameObject* contents = m_owner->findChild("lenseContents");
    if (GameObject* medals = contents ? contents->findChild("attachLenseMedals") : nullptr) {
        m_lensMedal = makeUninit(e, std::string(kLensMedals) + medalName(infoOf(level)), medals);
        if (m_lensMedal) {
            attachTo(m_lensMedal.get(), medals);
            m_lensMedal->init();
        }
    }
    if (GameObject* art = contents ? contents->findChild("attachLevelArt") : nullptr) {
        m_lensArt = makeUninit(e, levelWorldImageTempl(level), art);
        if (m_lensArt) {
            attachTo(m_lensArt.get(), art);
            Mat3 scale = Mat3::identity();
            // The world art shows four times larger in the lens.
            scale.m[0] = 4;
            scale.m[4] = 4;
            setAttachOffset(m_lensArt.get(), scale);
            setLayer(m_lensArt.get(), nullptr, true);
            m_lensArt->init();
        }
    }
    setText(m_owner->findDescendant("magIndexLabel"), level->templName());
}

void CoLevelSelectMenu::checkStarGate()
{
    GameObject* level = targetLevel();
    CoLevelInfo* info = infoOf(level);
    // A box appears only when the collected stars are short of the level's requirement.
    if (!info || m_stars >= info->m_starsToEnter)
        return;
    GoTempl* templ = env() ? env()->findTempl(kStarGate) : nullptr;
    if (!templ) {
        reportMissingTempl(kStarGate, formatString("Level select template %s not found", kStarGate));
        return;
    }
    m_starGate = templ->instantiateChild(m_owner, false);
    if (!m_starGate)
        return;
    // Made under the started menu, the box is placed by hand on it before its own start.
    CoPlacement* own = componentOf<CoPlacement>(m_owner);
    if (CoPlacement* placement = componentOf<CoPlacement>(m_starGate.get()); own && placement) {
        // The menu's transform times the box's own child offset, in the menu's space.
        placement->setTransform(own->m_transform * placement->m_childOffset);
        placement->m_spaceName = own->m_spaceName;
    }
    m_starGate->init();
    setText(m_starGate->findDescendant("labelHint"), "$(stargateMessage)");
    if (CoTextRender* stars = componentOf<CoTextRender>(m_starGate->findDescendant("labelStars"))) {
        // The variable is set before the text that reads it.
        stars->setVariable("stars", formatString("%d", info->m_starsToEnter));
        stars->setText("$(stargateStars)");
    }
    GameObject* skip = m_starGate->findDescendant("buttonSkip");
    setText(skip ? skip->findDescendant("label") : nullptr, "$(stargateSkip)");
    if (CoUiButton* button = componentOf<CoUiButton>(skip)) {
        // Owned by the box, so the subscription ends when the box is removed before the menu.
        WeakPtr<CoLevelSelectMenu> self(this);
        button->m_pressEvent->connect(m_starGate.get(), [self] {
            if (CoLevelSelectMenu* menu = self.get())
                menu->onSkip();
        });
    }
}

void CoLevelSelectMenu::bindControls()
{
    WeakPtr<CoLevelSelectMenu> self(this);
    // Builds one press-and-release handler per direction, holding the menu only weakly.
    auto stepper = [self](int direction) {
        return [self, direction](bool pressed) {
            if (CoLevelSelectMenu* menu = self.get())
                menu->step(direction, pressed);
        };
    };
    CoFocusGroup* focus = m_owner->getComponentOrWarn<CoFocusGroup>();
    if (focus && focus->m_group) {
        // The zoom actions step the wheel as well.
        const struct {
            const char* action;
            int direction;
        } actions[] = {{"buildLeft", -1}, {"buildRight", 1}, {"cameraZoomIn", -1}, {"cameraZoomOut", 1}};
        // The group keeps the handlers; they end with the menu's object.
        for (const auto& a : actions)
            StrongPtr<InputButtonHandler>(new InputButtonHandler(a.action, focus->m_group.get(), m_owner, stepper(a.direction), false));
    }

    // A button whose template is missing was told with the template.
    const auto reportLackedButton = [this](GameObject* child, const char* name) {
        reportUnlessFollowing(child && child->lacksFollowFromReport(),
                              formatString("Level select %s lacks the button \"%s\"", m_owner->templName(), name));
    };

    // The step buttons are drag buttons: the press comes with the press, and the release ends the
    // repeat.
    const struct {
        const char* name;
        int direction;
    } steps[] = {{"prevWorldButton", -1}, {"nextWorldButton", 1}};
    for (const auto& s : steps) {
        GameObject* child = m_owner->findChild(s.name);
        CoUiButton* button = componentOf<CoUiButton>(child);
        if (!button) {
            reportLackedButton(child, s.name);
            continue;
        }
        const auto handler = stepper(s.direction);
        // A press moves and starts the repeat; the release stops it.
        button->m_pressEvent->connect(m_owner, [handler] { handler(true); });
        button->m_releaseEvent->connect(m_owner, [handler] { handler(false); });
    }

    const struct {
        const char* name;
        void (CoLevelSelectMenu::*handler)();
    } buttons[] = {{"buttonGo", &CoLevelSelectMenu::onGo}, {"buttonMenu", &CoLevelSelectMenu::onMenu}};
    for (const auto& b : buttons) {
        GameObject* child = m_owner->findDescendant(b.name);
        CoUiButton* button = componentOf<CoUiButton>(child);
        if (!button) {
            reportLackedButton(child, b.name);
            continue;
        }
        const auto handler = b.handler;
        button->m_pressEvent->connect(m_owner, [self, handler] {
            if (CoLevelSelectMenu* menu = self.get())
                (menu->*handler)();
        });
    }
    GameObject* menuButton = m_owner->findDescendant("buttonMenu");
    setText(menuButton ? menuButton->findChild("label") : nullptr, "$(buttonMenu)");
}

void CoLevelSelectMenu::moveTarget(int direction)
{
    const float before = m_target;
    // The target stays between 0 and the last reachable level.
    m_target = std::max(std::min(m_target + float(direction), float(m_maxLevel)), 0.0f);
    if (m_target != before)
        logFormat("levelSelect", "target %d", int(m_target));
}

void CoLevelSelectMenu::step(int direction, bool pressed)
{
    if (!pressed) {
        m_repeatDir = 0;
        return;
    }
    moveTarget(direction);
    // The first step happens at once; repeats begin after the delay.
    m_repeatTime = (env() ? env()->m_time : 0.0f) + kRepeatDelay;
    m_repeatDir = direction;
}

void CoLevelSelectMenu::setTarget(int index)
{
    // Only a level of the list can be rolled to.
    if (index < 0 || index >= int(m_levels.size()))
        return;
    m_position = std::max(std::min(m_position, float(int(m_levels.size()) - 1)), 0.0f);
    // A tile past m_maxLevel rolls only as far as the last reachable level.
    m_target = float(std::max(std::min(index, m_maxLevel), 0));
}

void CoLevelSelectMenu::onGo()
{
    // Nothing to start without a level at the target.
    GameObject* level = targetLevel();
    if (!level)
        return;
    enemyEditShipName.clear();
    CoLevelInfo* info = infoOf(level);
    // Too few stars means no start; the gate's skip button starts the level regardless.
    if (!info || info->m_starsToEnter > m_stars)
        return;
    if (CoGame* game = CoGame::find(env()))
        game->startLevel(int(m_target), false);
}

void CoLevelSelectMenu::onSkip()
{
    if (!targetLevel())
        return;
    if (CoGame* game = CoGame::find(env()))
        game->startLevel(int(m_target), false);
}

void CoLevelSelectMenu::onMenu()
{
    Env* e = env();
    GoTempl* templ = e ? e->findTempl(kOptions) : nullptr;
    if (!templ) {
        reportMissingTempl(kOptions, formatString("Level select template %s not found", kOptions));
        return;
    }
    // The menu runs by itself and closes itself.
    templ->instantiate(m_owner->m_envDir, true);
}

void CoLevelSelectMenu::addCheatButtons()
{
    if (!g_config || !g_config->getBool("cheats", false))
        return;
    Env* e = env();
    GoTempl* templ = e ? e->findTempl(kCheatButton) : nullptr;
    if (!templ) {
        reportMissingTempl(kCheatButton, formatString("Level select template %s not found", kCheatButton));
        return;
    }
    const struct {
        const char* label;
        float x;
        void (CoLevelSelectMenu::*handler)();
    } cheats[] = {{"beat one", 20, &CoLevelSelectMenu::onBeatOne}, {"beat all", 300, &CoLevelSelectMenu::onBeatAll}};
    CoPlacement* own = componentOf<CoPlacement>(m_owner);
    WeakPtr<CoLevelSelectMenu> self(this);
    for (const auto& c : cheats) {
        StrongPtr<GameObject> button = templ->instantiateChild(m_owner, false);
        if (!button)
            continue;
        setText(button->findChild("label"), c.label);
        if (CoPlacement* placement = componentOf<CoPlacement>(button.get())) {
            placement->setTransform(translation(Vec2(c.x, 20)));
            if (own)
                placement->m_spaceName = own->m_spaceName;
        }
        button->init();
        if (CoUiButton* uiButton = button->getComponentOrWarn<CoUiButton>()) {
            const auto handler = c.handler;
            uiButton->m_pressEvent->connect(m_owner, [self, handler] {
                if (CoLevelSelectMenu* menu = self.get())
                    (menu->*handler)();
            });
        }
    }
}

void CoLevelSelectMenu::onBeatOne()
{
    CoLevelInfo* info = infoOf(targetLevel());
    if (!info)
        return;
    info->markStarted();
    // A usage of 0 grades gold wherever the thresholds are 0 or above; the screen is then rebuilt
    // with the new state.
    info->recordResult(0, 0);
    if (CoGame* game = CoGame::find(env()))
        game->gotoLevelSelect(false);
}

void CoLevelSelectMenu::onBeatAll()
{
    // Each level gets the same treatment, and the screen rebuilds once at the end.
    for (const StrongPtr<GameObject>& level : m_levels) {
        if (CoLevelInfo* info = infoOf(level.get())) {
            info->markStarted();
            info->recordResult(0, 0);
        }
    }
    if (CoGame* game = CoGame::find(env()))
        game->gotoLevelSelect(false);
}
