#include "builder/CoShipBuilder.h"

#include "base/ErrorReport.h"
#include "base/Format.h"
#include "base/Log.h"
#include "builder/CoBuilderSelectable.h"
#include "builder/CoBuilderTrayPiece.h"
#include "builder/StrayPieces.h"
#include "core/CoAnimator.h"
#include "core/CoPlacement.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "core/GoTempl.h"
#include "flow/CoDirector.h"
#include "flow/CoLevelInfo.h"
#include "flow/CoLevelLogic.h"
#include "flow/CoPlayerData.h"
#include "physical/CoFilterGroupFamily.h"
#include "physical/WoPhysical.h"
#include "platform/Input.h"
#include "platform/InputButtonHandler.h"
#include "render/CoTextRender.h"
#include "render/WoGraphical.h"
#include "ship/CoResourceManager.h"
#include "ui/CoFocusGroup.h"
#include "ui/CoUiDispatch.h"
#include "ui/CoUiTarget.h"

#include <algorithm>

// Parts and tools find the builder through the environment's per-type list.
HV_DEFINE_COMPONENT(CoShipBuilder)
{
    m_addToTypeList = true;
}

namespace {

// The value of a property as set in the component template, or else in the first template up the
// inheritance that sets it; null when none does.
template <class S>
const S* inheritedValue(GoTempl* templ, const std::string& element, const std::string& name)
{
    if (!templ)
        return nullptr;
    auto it = templ->m_coTempls.find(element);
    if (auto* own = it != templ->m_coTempls.end() ? dynamic_cast<CoTemplProps*>(it->second.get()) : nullptr)
        if (own->isSet(name))
            return own->value<S>(name);
    std::vector<CoTemplProps*> inherited;
    templ->collectCoTempls<CoTemplProps>(element, inherited);
    for (CoTemplProps* t : inherited)
        if (t->isSet(name))
            return t->value<S>(name);
    return nullptr;
}

bool isSetInChain(GoTempl* templ, const std::string& element, const std::string& name)
{
    if (!templ)
        return false;
    auto it = templ->m_coTempls.find(element);
    if (it != templ->m_coTempls.end() && it->second && it->second->isSet(name))
        return true;
    std::vector<CoTempl*> inherited;
    templ->collectCoTempls<CoTempl>(element, inherited);
    for (CoTempl* t : inherited)
        if (t->isSet(name))
            return true;
    return false;
}

void playOnce(GameObject* go, const std::string& anim)
{
    if (!go)
        return;
    if (auto* animator = go->getComponentOrWarn<CoAnimator>()) {
        StrongPtr<AnimPlayParams> request(new AnimPlayParams(anim));
        request->loop = false;
        request->loopOverride = true;
        animator->m_play(request.get());
    }
}

// A panel made from the template beside the builder's info box, not yet initialised: same
// parent, same child offset, placed where the info box's parent puts it.
StrongPtr<GameObject> makePanel(const std::string& templPath, GameObject* builderGo)
{
    auto* builder = builderGo ? componentOf<CoShipBuilder>(builderGo) : nullptr;
    GameObject* box = builder ? builder->m_infoBox.get() : nullptr;
    Env* e = builderGo ? builderGo->env() : nullptr;
    if (!box || !box->m_parent || !e)
        return StrongPtr<GameObject>();
    GoTempl* templ = e->findTempl(templPath);
    if (!templ) {
        // The hover retries on every pass while the panel cannot be made.
        builder->reportOnce(templPath, formatString("Info box template %s not found", templPath));
        return StrongPtr<GameObject>();
    }
    StrongPtr<GameObject> panel = templ->instantiateChild(box->m_parent, false);
    if (!panel)
        return panel;
    CoPlacement* from = box->getPlacement();
    CoPlacement* to = panel->getPlacement();
    CoPlacement* parent = box->m_parent->getPlacement();
    if (from && to) {
        to->m_childOffset = from->m_childOffset;
        to->m_spaceName = from->m_spaceName;
        if (parent)
            to->setTransform(parent->m_transform * to->m_childOffset);
    }
    return panel;
}

CoTextRender* labelOf(GameObject* panel)
{
    GameObject* label = panel ? panel->findDescendant("label") : nullptr;
    return label ? label->getComponentOrWarn<CoTextRender>() : nullptr;
}

struct MaterialIcons {
    const char* name;
    bool ballisticOff, fireOff, explosiveOff, crushOff;
};

// What each material shrugs off: an icon is "off" for a damage type that hardly hurts it.
constexpr MaterialIcons kMaterialIcons[] = {
    {"normal", false, false, false, false}, {"wood", true, false, true, false}, {"bone", false, true, true, false},
    {"stone", true, true, false, false},    {"brass", true, false, true, true}, {"steel", true, true, false, true},
};

// The tools of the held actions: each action sets its tool and keeps it while held.
struct ToolAction {
    const char* action;
    const char* tool;
};
constexpr ToolAction kToolActions[] = {
    {"buildModGrab", "grab"},       {"buildModMultiGrab", "grab"},         {"buildModClone", "eyeDrop"},
    {"buildModDelete", "delete"},   {"buildModEnemyEdit", "enemyEdit"},
};

} // namespace

CoShipBuilder* CoShipBuilder::find(Env* env)
{
    GameObject* go = env ? env->findGoWithComponent(elementName()) : nullptr;
    return go ? componentOf<CoShipBuilder>(go) : nullptr;
}

void CoShipBuilder::reportOnce(const std::string& key, const std::string& message)
{
    if (m_reported.insert(key).second)
        reportError(message);
}

void CoShipBuilder::reportMissingOnce(const std::string& what)
{
    reportOnce(what, formatString("Ship builder %s has no %s", m_owner ? m_owner->templName() : std::string(), what));
}

GameObject* CoShipBuilder::buildSpace() const
{
    return m_owner ? m_owner->findDescendant("buildSpace") : nullptr;
}

InputFocusGroup* CoShipBuilder::focusGroup() const
{
    GameObject* hud = m_owner ? m_owner->findChild("hud") : nullptr;
    auto* group = hud ? hud->getComponentOrWarn<CoFocusGroup>() : nullptr;
    return group ? group->m_group.get() : nullptr;
}

void CoShipBuilder::start(int phase)
{
    // Before every other component of the level, so tools see this pass's hover and tool.
    if (!m_thinking) {
        m_thinking = true;
        registerThinker(-1.0f);
    }
    m_infoBox = m_owner->findDescendant("infoBox");
    if (!m_infoBox)
        reportMissingOnce("\"infoBox\"");
}

void CoShipBuilder::postStart(int phase)
{
    if (!m_owner->findChild("hud")) {
        reportMissingOnce("\"hud\"");
        return;
    }
    InputFocusGroup* group = focusGroup();
    if (!group)
        return;
    WeakPtr<CoShipBuilder> self(this);
    for (const ToolAction& a : kToolActions) {
        std::string tool = a.tool, held = a.action;
        // The focus group keeps the handlers; they end with this object.
        StrongPtr<InputButtonHandler>(new InputButtonHandler(
            a.action, group, m_owner,
            [self, tool, held](bool) {
                if (CoShipBuilder* b = self.get())
                    b->onToolAction(tool, held);
            },
            true));
    }
}

void CoShipBuilder::think(float)
{
    if (!m_ship)
        findShip();
    if (!m_heldAction.empty() && !inputButton(m_heldAction))
        setTool("grab");
    // The panel goes when the pointer leaves what it tells about, instead of lingering over the
    // view: asked for since the last pass (the left bar), or in this pass's hover.
    const bool askedBefore = m_infoAsked;
    m_infoAsked = false;
    if (m_tool)
        updateHover();
    showInfoBox(askedBefore || m_infoAsked || m_infoHolds > 0);
    // What asks from here on thinks later in this pass and counts for the next.
    m_infoAsked = false;
}

void CoShipBuilder::showInfoBox(bool shown)
{
    if (m_infoBox && m_infoBox->m_active != shown)
        m_infoBox->setActive(shown);
}

bool CoShipBuilder::infoShown() const
{
    return m_infoBox && m_infoBox->isActiveInTree();
}

void CoShipBuilder::holdInfo(bool hold)
{
    m_infoHolds = std::max(0, m_infoHolds + (hold ? 1 : -1));
    if (hold)
        showInfoBox(true);
}

void CoShipBuilder::onKill()
{
    if (Env* e = env())
        if (WoPhysical* world = e->woPhysical())
            world->m_active = true;
    // The tool and the info box live below the builder and the ship holds pieces that may point
    // back: held past the kill, they would keep each other alive.
    if (m_tool)
        m_tool->kill();
    m_tool.reset();
    m_infoBox.reset();
    m_infoSubject.reset();
    m_hovered.reset();
    m_selected.reset();
    m_ship.reset();
}

void CoShipBuilder::onToolAction(const std::string& toolName, const std::string& heldAction)
{
    // One held tool at a time.
    if (!heldAction.empty() && !m_heldAction.empty())
        return;
    setTool(toolName);
    m_heldAction = heldAction;
}

void CoShipBuilder::setTool(const std::string& name)
{
    m_heldAction.clear();
    if (m_tool) {
        m_tool->kill();
        m_tool.reset();
    }
    Env* e = env();
    if (!e)
        return;
    GameObject* space = buildSpace();
    if (!space) {
        reportMissingOnce("\"buildSpace\"");
        return;
    }
    std::string path = formatString("/templs/builder/tools/%s", name);
    GoTempl* templ = e->findTempl(path);
    if (!templ) {
        reportOnce(path, formatString("Builder tool %s not found", path));
        return;
    }
    StrongPtr<GameObject> tool = templ->instantiateChild(space, false);
    if (!tool)
        return;
    if (CoPlacement* placement = tool->getPlacement())
        if (CoPlacement* parent = space->getPlacement()) {
            placement->setTransform(parent->m_transform * placement->m_childOffset);
            placement->m_spaceName = parent->m_spaceName;
        }
    tool->init();
    m_tool = tool;
}

void CoShipBuilder::findShip()
{
    Env* e = env();
    if (!e)
        return;
    const int* wanted = nullptr;
    if (GoTempl* shipTempl = e->findTempl("/playerShip/ship"))
        wanted = inheritedValue<int>(shipTempl, "filterGroupFamily", "filterGroup");
    if (wanted) {
        for (const StrongPtr<GameObject>& go : e->gosWithComponent("ship")) {
            if (!go || go->isDestroyed())
                continue;
            auto* family = go->getComponentOrWarn<CoFilterGroupFamily>();
            if (family && family->filterGroup() == *wanted) {
                m_ship = go;
                break;
            }
        }
    }
    if (!m_ship && !m_reportedNoShip) {
        // Once per builder: the search runs every pass until a ship shows up.
        m_reportedNoShip = true;
        logLine("shipBuilder", "no ship to build on wat");
        reportAssertion("0", __FILE__, __LINE__);
    }
    // The player's ship as saved, before anything is built on it: a piece that only a save made
    // while it was still in the player's hand could put far outside the build area goes, and the
    // ship is saved without it. The enemy's ship, edited in its own mode, is left as it is.
    if (m_ship && !CoDirector::isEnemyEditMode(e))
        leaveOutStrayPieces(m_ship.get());
    setTool("grab");
}

void CoShipBuilder::updateHover()
{
    Env* e = env();
    if (!e)
        return;
    GameObject* target = hoverUnderPointer();
    GameObject* piece = target ? target->findAncestorWithComponent("piece") : nullptr;
    m_infoAsked = m_infoAsked || piece;
    if (piece && piece != m_infoSubject.get()) {
        StrongPtr<GameObject> panel = makePieceInfo(piece->templ(), m_owner);
        replaceInfoBox(panel, piece);
    }
}

GameObject* CoShipBuilder::hoverUnderPointer()
{
    Env* e = env();
    if (!e)
        return nullptr;
    const Vec2 pointer = inputMouse();
    GameObject* target = nullptr;
    if (pointerOverWorld(pointer)) {
        const Vec2 point = e->getWoGraphical("ui")->toSpace("default", pointer);
        if (GameObject* picked = e->getWoGraphical("default")->pick(CoBuilderSelectable::elementName(), point)) {
            GameObject* piece = picked->findAncestorWithComponent("piece");
            target = piece ? piece : picked->findAncestorWithComponent("targetFlag");
        }
    }
    hover(target);
    return target;
}

bool CoShipBuilder::pointerOverWorld(const Vec2& pointer)
{
    GameObject* space = buildSpace();
    GameObject* hud = m_owner ? m_owner->findChild("hud") : nullptr;
    // The builder's screen is its hud's: a box or menu over it has the pointer.
    if (hud && hud->hasComponent(CoFocusGroup::elementName()) && !CoFocusGroup::screenHasInput(hud))
        return false;
    auto* dispatch = hud ? componentOf<CoUiDispatch>(hud) : nullptr;
    if (!space || !dispatch || !space->hasComponent(CoUiTarget::elementName()))
        return true;
    // Asked now, not as of the dispatch's last think: the pointer may have come here this frame.
    return dispatch->targetAt(pointer) == space;
}

void CoShipBuilder::hover(GameObject* obj)
{
    if (obj == m_hovered.get())
        return;
    if (m_hovered)
        if (auto* s = m_hovered->getComponentOrWarn<CoBuilderSelectable>())
            s->markHovered(false);
    m_hovered = obj;
    if (obj)
        if (auto* s = obj->getComponentOrWarn<CoBuilderSelectable>())
            s->markHovered(true);
}

void CoShipBuilder::select(GameObject* obj)
{
    if (obj == m_selected.get())
        return;
    if (m_selected)
        if (auto* s = m_selected->getComponentOrWarn<CoBuilderSelectable>())
            s->markSelected(false);
    m_selected = obj;
    if (obj)
        if (auto* s = obj->getComponentOrWarn<CoBuilderSelectable>())
            s->markSelected(true);
    m_infoAsked = m_infoAsked || obj;
    if (obj && obj != m_infoSubject.get())
        replaceInfoBox(makePieceInfo(obj->templ(), m_owner), obj);
}

void CoShipBuilder::showInfo(GameObject* obj, int kind)
{
    m_infoAsked = m_infoAsked || obj;
    if (!obj || obj == m_infoSubject.get()) {
        if (obj)
            showInfoBox(true);
        return;
    }
    StrongPtr<GameObject> panel;
    switch (kind) {
    case kInfoResources:
        panel = makeResourceInfo(obj, m_owner);
        break;
    case kInfoTrayPiece: {
        auto* tray = obj->getComponentOrWarn<CoBuilderTrayPiece>();
        // A tray piece without a template now is "not available": no information.
        GoTempl* templ = tray ? tray->getPieceTempl() : nullptr;
        if (templ)
            panel = makePieceInfo(templ, m_owner);
        break;
    }
    case kInfoPiece:
        panel = makePieceInfo(obj->templ(), m_owner);
        break;
    default:
        break;
    }
    replaceInfoBox(panel, obj);
}

void CoShipBuilder::replaceInfoBox(const StrongPtr<GameObject>& panel, GameObject* subject)
{
    if (!panel) {
        if (!m_infoBox)
            reportMissingOnce("\"infoBox\"");
        return;
    }
    if (m_infoBox)
        m_infoBox->kill();
    m_infoBox = panel;
    m_infoSubject = subject;
}

StrongPtr<GameObject> CoShipBuilder::makeResourceInfo(GameObject*, GameObject* builderGo)
{
    auto* builder = builderGo ? componentOf<CoShipBuilder>(builderGo) : nullptr;
    Env* e = builderGo ? builderGo->env() : nullptr;
    if (!builder || !e)
        return StrongPtr<GameObject>();
    int material = 0, guns = 0;
    if (builder->m_ship)
        if (auto* resources = builder->m_ship->getComponentOrWarn<CoResourceManager>()) {
            material = resources->materialUsed();
            guns = resources->gunsUsed();
        }
    int materialTier = 0, gunTier = 0;
    CoLevelInfo* level = nullptr;
    if (GameObject* logicGo = e->findGoWithComponent("levelLogic"))
        if (auto* logic = logicGo->getComponentOrWarn<CoLevelLogic>())
            if (GameObject* infoGo = logic->levelInfo())
                if (auto* info = infoGo->getComponentOrWarn<CoLevelInfo>()) {
                    materialTier = info->materialTier(material);
                    gunTier = info->gunTier(guns);
                    level = info;
                }
    StrongPtr<GameObject> panel = makePanel("/templs/ui/builderHud/tooltipResources", builderGo);
    if (!panel)
        return panel;
    if (CoTextRender* text = labelOf(panel.get())) {
        text->setVariable("guns", formatString("%d", guns));
        text->setVariable("material", formatString("%d", material));
        text->setVariable("starsGuns", formatString("%d", gunTier));
        text->setVariable("starsMaterial", formatString("%d", materialTier));
        // What the dial and the bulbs stand for, in words: the budget, the medals' marks and the
        // medal the ship earns now (the lower of its two tiers).
        int maxMaterial = 0, maxGuns = 0;
        if (CoPlayerData* data = CoPlayerData::of(e)) {
            data->refreshLevelLimits();
            maxMaterial = data->getMaxMaterial();
            maxGuns = data->getMaxGuns();
        }
        text->setVariable("maxMaterial", formatString("%d", maxMaterial));
        text->setVariable("maxGuns", formatString("%d", maxGuns));
        text->setVariable("goldMaterial", formatString("%d", level ? level->m_goldMaterial : 0));
        text->setVariable("silverMaterial", formatString("%d", level ? level->m_silverMaterial : 0));
        text->setVariable("goldGuns", formatString("%d", level ? level->m_goldGun : 0));
        text->setVariable("silverGuns", formatString("%d", level ? level->m_silverGun : 0));
        static const char* const kMedalNames[] = {"$(medalBronze)", "$(medalSilver)", "$(medalGold)"};
        text->setVariable("medal", kMedalNames[std::clamp(std::min(materialTier, gunTier), 0, 2)]);
        text->setText("$(resourceTooltip)");
    }
    panel->init();
    return panel;
}

StrongPtr<GameObject> CoShipBuilder::makePieceInfo(GoTempl* pieceTempl, GameObject* builderGo)
{
    if (!pieceTempl)
        return StrongPtr<GameObject>();
    // Values are read along the inheritance; no empty component templates are made on the piece,
    // which would give its next instance components it never had.
    bool isGun = pieceTempl->hasCoTempl("gun");
    StrongPtr<GameObject> panel = makePanel(
        isGun ? "/templs/ui/builderHud/tooltipGun" : "/templs/ui/builderHud/tooltipPiece", builderGo);
    if (!panel)
        return panel;
    if (CoTextRender* text = labelOf(panel.get())) {
        const std::string* label = inheritedValue<std::string>(pieceTempl, "piece", "ringMenuLabel");
        text->setVariable("name", label ? *label : std::string());
        if (isSetInChain(pieceTempl, "piece", "costGun")) {
            text->setText("$(gunTooltip)");
        } else {
            const float* cost = inheritedValue<float>(pieceTempl, "piece", "costMaterial");
            // The float's own general notation: a whole cost prints as an integer.
            text->setVariable("material", cost ? formatString("%d", *cost) : std::string("0"));
            text->setText("$(structureTooltip)");
        }
    }
    panel->init();

    if (isGun) {
        const std::string* type = inheritedValue<std::string>(pieceTempl, "gun", "hintDamageType");
        Env* e = panel->env();
        std::string path =
            formatString("/swf/ui/builder/materialHint/damageTypeIcons/%s", type ? *type : std::string());
        GoTempl* iconTempl = e ? e->findTempl(path) : nullptr;
        GameObject* attach = panel->findDescendant("attachIcon");
        if (iconTempl && attach) {
            StrongPtr<GameObject> icon = iconTempl->instantiateChild(panel.get(), false);
            CoPlacement* panelPlacement = panel->getPlacement();
            CoPlacement* iconPlacement = icon ? icon->getPlacement() : nullptr;
            if (iconPlacement && panelPlacement) {
                Vec2 local = transformPoint(panelPlacement->m_transform.inverse(), goPosition(attach));
                iconPlacement->m_childOffset = makeTranslation(local);
                iconPlacement->m_spaceName = panelPlacement->m_spaceName;
                iconPlacement->setTransform(panelPlacement->m_transform * iconPlacement->m_childOffset);
            }
            if (icon) {
                icon->init();
                playOnce(icon.get(), "on");
            }
        } else if (!iconTempl) {
            if (auto* builder = builderGo ? componentOf<CoShipBuilder>(builderGo) : nullptr)
                builder->reportOnce(path, formatString("Damage type icon %s not found", path));
        }
    } else if (const std::string* material = inheritedValue<std::string>(pieceTempl, "shipMaterial", "name")) {
        const MaterialIcons* row = nullptr;
        for (const MaterialIcons& m : kMaterialIcons)
            if (*material == m.name)
                row = &m;
        if (row)
            setMaterialIcons(panel.get(), row->ballisticOff, row->fireOff, row->explosiveOff, row->crushOff);
        else
            reportError(formatString("templ %s has unhandled material nammed %s", pieceTempl->fullName(), *material));
    }
    return panel;
}

void CoShipBuilder::setMaterialIcons(GameObject* panel, bool ballisticOff, bool fireOff, bool explosiveOff,
                                     bool crushOff)
{
    if (!panel)
        return;
    const std::pair<const char*, bool> icons[] = {
        {"ballistic", ballisticOff}, {"fire", fireOff}, {"explosive", explosiveOff}, {"crush", crushOff}};
    for (const auto& [name, off] : icons)
        if (GameObject* icon = panel->findDescendant(name))
            playOnce(icon, off ? "off" : "on");
}
