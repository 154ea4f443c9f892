#include "builder/CoBuilderLeftBar.h"

#include "base/ErrorReport.h"
#include "base/Format.h"
#include "base/Log.h"
#include "builder/CoBuilderToolGrab.h"
#include "builder/CoBuilderTrayPiece.h"
#include "builder/CoShipBuilder.h"
#include "core/CoPlacement.h"
#include "core/CoTransformAttach.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "core/GoTempl.h"
#include "core/TemplDir.h"
#include "fs/fileSystem.h"
#include "effects/CoShapeRenderFill.h"
#include "flow/CoDirector.h"
#include "flow/CoGame.h"
#include "flow/CoLevelInfo.h"
#include "flow/CoLevelLogic.h"
#include "flow/CoPlayerData.h"
#include "physical/CoShapeSource.h"
#include "physical/Shape.h"
#include "platform/Config.h"
#include "platform/Input.h"
#include "render/CoRenderLayer.h"
#include "render/CoSpriteRender.h"
#include "render/CoTextRender.h"
#include "render/WoGraphical.h"
#include "ship/CoResourceManager.h"
#include "ship/CoShip.h"
#include "swf/CoSwfRender.h"
#include "swf/CoSwfSource.h"
#include "ui/CoUiButton.h"
#include "ui/CoUiTarget.h"

#include <functional>
#include <limits>

HV_DEFINE_COMPONENT(CoBuilderLeftBar)
{
    addProperty("templPieceDisabled", &CoBuilderLeftBar::setTemplPieceDisabled);
    addProperty("templPieceLocked", &CoBuilderLeftBar::setTemplPieceLocked);
    m_addToTypeList = true;
}

namespace {

const char* const kOptions = "/swf/ui/options/options";
const char* const kClearConfirm = "/templs/ui/builderHud/clearConfirm";
const char* const kCheatButton = "/swf/ui/buttonCheat";

bool alive(GameObject* go)
{
    return go && !go->isDestroyed();
}

// An object made under an initialised parent is not placed by the parent's initialisation: it
// takes the parent's transform times its own offset and draws in the parent's render world.
void placeUnder(GameObject* go, GameObject* parent)
{
    CoPlacement* own = componentOf<CoPlacement>(go);
    CoPlacement* from = componentOf<CoPlacement>(parent);
    if (!own || !from)
        return;
    own->m_spaceName = from->m_spaceName;
    own->setTransform(from->m_transform * own->m_childOffset);
}

void setLabel(GameObject* button, const std::string& text)
{
    GameObject* label = button ? button->findChild("label") : nullptr;
    if (!label) {
        reportError(formatString("Builder left bar button %s has no \"label\"", button ? button->templName() : ""));
        return;
    }
    if (auto* render = label->getComponentOrWarn<CoTextRender>())
        render->setText(text);
}

// The subdirectory at a path below root, or null; unlike TemplDir::getSubdir a missing folder
// is an answer here, not a fault.
TemplDir* existingSubdir(TemplDir* root, const std::string& path)
{
    TemplDir* dir = root;
    size_t at = 0;
    while (dir && at <= path.size()) {
        size_t cut = path.find('/', at);
        std::string name = path.substr(at, cut == std::string::npos ? std::string::npos : cut - at);
        if (!name.empty()) {
            auto it = dir->m_subdirs.find(name);
            dir = it == dir->m_subdirs.end() ? nullptr : it->second.get();
        }
        if (cut == std::string::npos)
            break;
        at = cut + 1;
    }
    return dir;
}

// The value of a property set in the component template, or else in the first template up the
// inheritance that sets it; null when none does.
const float* inheritedFloat(GoTempl* templ, const std::string& element, const std::string& name)
{
    std::vector<CoTemplProps*> chain;
    auto own = templ->m_coTempls.find(element);
    if (own != templ->m_coTempls.end())
        chain.push_back(dynamic_cast<CoTemplProps*>(own->second.get()));
    templ->collectCoTempls<CoTemplProps>(element, chain);
    for (CoTemplProps* t : chain)
        if (t && t->isSet(name))
            return t->value<float>(name);
    return nullptr;
}

} // namespace

void CoBuilderLeftBar::setTemplPieceDisabled(GoTempl* t)
{
    m_templPieceDisabled = t;
}

void CoBuilderLeftBar::setTemplPieceLocked(GoTempl* t)
{
    m_templPieceLocked = t;
}

void CoBuilderLeftBar::reportOnce(const std::string& key, const std::string& message)
{
    if (m_reported.insert(key).second)
        reportError(message);
}

GameObject* CoBuilderLeftBar::part(const std::string& name, bool directChild)
{
    GameObject* go = directChild ? m_owner->findChild(name) : m_owner->findDescendant(name);
    if (!go)
        reportOnce(name, formatString("Builder left bar %s has no \"%s\"", m_owner->templName(), name));
    return go;
}

void CoBuilderLeftBar::postStart(int)
{
    addCheatButton();
    WeakPtr<CoBuilderLeftBar> self(this);
    auto onPress = [this, self](GameObject* button, std::function<void(CoBuilderLeftBar*)> action) {
        auto* uiButton = button ? button->getComponentOrWarn<CoUiButton>() : nullptr;
        if (!uiButton)
            return;
        uiButton->m_pressEvent->connect(m_owner, [self, action] {
            if (CoBuilderLeftBar* bar = self.get())
                action(bar);
        });
    };

    for (const char* name : {"pieceTrayStructure", "pieceTrayGun"})
        if (GameObject* tray = part(name))
            m_trays.emplace_back(tray);

    GameObject* tabStructure = part("tabStructure");
    onPress(tabStructure, [](CoBuilderLeftBar* bar) { bar->selectTab(0); });
    if (tabStructure)
        setLabel(tabStructure, "$(pieceTabStructure)");
    GameObject* tabGun = part("tabGun");
    onPress(tabGun, [](CoBuilderLeftBar* bar) { bar->selectTab(1); });
    if (tabGun)
        setLabel(tabGun, "$(pieceTabGun)");
    if (GameObject* menu = part("buttonMenu")) {
        setLabel(menu, "$(buttonMenu)");
        onPress(menu, [](CoBuilderLeftBar* bar) { bar->onMenuPressed(); });
    }
    onPress(part("buttonClear"), [](CoBuilderLeftBar* bar) { bar->onClearPressed(); });
    for (GameObject* tab : {tabStructure, tabGun})
        if (tab)
            m_tabs.emplace_back(tab);

    // One place for every tray: only the shown one is active.
    if (!m_trays.empty()) {
        auto* first = m_trays[0]->getComponentOrWarn<CoTransformAttach>();
        for (size_t i = 1; i < m_trays.size(); ++i) {
            if (first)
                if (auto* attach = m_trays[i]->getComponentOrWarn<CoTransformAttach>())
                    attach->setOffset(Mat3(first->m_offset));
            m_trays[i]->setActive(false);
        }
    }

    Env* e = env();
    const bool enemyEdit = CoDirector::isEnemyEditMode(e);
    CoPlayerData* data = CoPlayerData::of(e);

    for (const StrongPtr<GameObject>& tray : m_trays) {
        std::vector<GameObject*> slots, pieces;
        tray->collectWithComponent(CoUiButton::elementName(), slots);
        for (GameObject* slot : slots)
            slot->setActive(false);
        tray->collectWithComponent(CoBuilderTrayPiece::elementName(), pieces);
        for (GameObject* pieceGo : pieces) {
            GameObject* best = nullptr;
            float bestDistance = std::numeric_limits<float>::infinity();
            const Vec2 at = goPosition(pieceGo);
            for (GameObject* slot : slots) {
                float d = length(goPosition(slot) - at);
                // Strictly nearer only: on a tie the slot collected first keeps the piece.
                if (!best || d < bestDistance) {
                    best = slot;
                    bestDistance = d;
                }
            }
            TraySlot record;
            record.pieceGo = pieceGo;
            record.slotGo = best;
            if (!best) {
                reportOnce(pieceGo->templName(), formatString("Builder tray %s has no slot for its piece %s",
                                                              tray->templName(), pieceGo->templName()));
                m_slots.push_back(record);
                continue;
            }
            best->setActive(true);
            auto* button = best->getComponentOrWarn<CoUiButton>();
            WeakPtr<GameObject> piece(pieceGo);
            if (button)
                button->m_pressEvent->connect(m_owner, [self, piece] {
                    CoBuilderLeftBar* bar = self.get();
                    GameObject* go = piece.get();
                    if (bar && alive(go))
                        bar->onTrayPiecePressed(go);
                });

            auto* trayPiece = pieceGo->getComponentOrWarn<CoBuilderTrayPiece>();
            const bool unlocked =
                enemyEdit || (trayPiece && data && data->isPieceUnlocked(trayPiece->m_unlockName));
            if (!unlocked) {
                if (m_templPieceLocked) {
                    StrongPtr<GameObject> overlay = m_templPieceLocked->instantiateChild(best, false);
                    if (overlay) {
                        placeUnder(overlay.get(), best);
                        // Drawn in the piece's layer chain, over the piece.
                        if (auto* layer = overlay->getComponentOrWarn<CoRenderLayer>())
                            layer->setLayerParent(pieceGo);
                        overlay->init();
                    }
                } else {
                    reportOnce("templPieceLocked",
                               formatString("Builder left bar %s has no templPieceLocked", m_owner->templName()));
                }
                if (button)
                    button->setDisabled(true);
            } else if (m_templPieceDisabled) {
                StrongPtr<GameObject> overlay = m_templPieceDisabled->instantiateChild(pieceGo, false);
                if (overlay) {
                    placeUnder(overlay.get(), pieceGo);
                    overlay->init();
                    overlay->setActive(false);
                    record.disabledGo = overlay;
                }
            } else {
                reportOnce("templPieceDisabled",
                           formatString("Builder left bar %s has no templPieceDisabled", m_owner->templName()));
            }
            m_slots.push_back(record);
        }
    }

    selectTab(1);
    registerThinker(2.0f);
}

void CoBuilderLeftBar::selectTab(int index)
{
    if (m_tabs.size() < m_trays.size())
        reportOnce("tabs", formatString("Builder left bar %s has %d tabs for %d trays", m_owner->templName(),
                                        int(m_tabs.size()), int(m_trays.size())));
    for (size_t i = 0; i < m_trays.size(); ++i) {
        const bool shown = int(i) == index;
        m_trays[i]->setActive(shown);
        if (i >= m_tabs.size())
            continue;
        if (auto* button = m_tabs[i]->getComponentOrWarn<CoUiButton>()) {
            button->m_selected = shown;
            button->updateAnim();
        }
    }
}

void CoBuilderLeftBar::think(float)
{
    CoShipBuilder* builder = CoShipBuilder::find(env());
    GameObject* ship = builder ? builder->m_ship.get() : nullptr;
    if (!alive(ship))
        return;
    if (!m_connected) {
        m_connected = true;
        if (auto* resources = ship->getComponentOrWarn<CoResourceManager>()) {
            WeakPtr<CoBuilderLeftBar> self(this);
            m_changedHandler = resources->m_changedEvent->connect(m_owner, [self] {
                if (CoBuilderLeftBar* bar = self.get())
                    bar->refreshAvailability();
            });
        }
        refreshAvailability();
    }
    for (const TraySlot& s : m_slots) {
        auto* target = s.disabledGo ? componentOf<CoUiTarget>(s.slotGo.get()) : nullptr;
        if (target && target->m_hovered) {
            builder->showInfo(s.pieceGo.get(), CoShipBuilder::kInfoTrayPiece);
            break;
        }
    }
    // Shown after the slots: of two hovers in one pass, the display's stands.
    if (GameObject* display = m_owner->findChild("resourceDisplay")) {
        auto* target = componentOf<CoUiTarget>(display);
        if (target && target->m_hovered)
            builder->showInfo(display, CoShipBuilder::kInfoResources);
    } else {
        part("resourceDisplay", true);
    }
}

void CoBuilderLeftBar::onKill()
{
    if (m_changedHandler)
        m_changedHandler->m_owner = nullptr;
    m_changedHandler = nullptr;
    m_slots.clear();
    m_trays.clear();
    m_tabs.clear();
    m_clearConfirm = nullptr;
}

void CoBuilderLeftBar::refreshAvailability()
{
    CoShipBuilder* builder = CoShipBuilder::find(env());
    GameObject* ship = builder ? builder->m_ship.get() : nullptr;
    auto* resources = alive(ship) ? ship->getComponentOrWarn<CoResourceManager>() : nullptr;
    if (!resources)
        return;
    for (const TraySlot& s : m_slots) {
        if (!s.disabledGo || !s.slotGo)
            continue;
        auto* trayPiece = componentOf<CoBuilderTrayPiece>(s.pieceGo.get());
        GoTempl* templ = trayPiece ? trayPiece->getPieceTempl() : nullptr;
        // A piece with no template now cannot be placed: its slot stays disabled.
        const bool unavailable = !templ || !resources->checkCost(templ).empty();
        s.disabledGo->setActive(unavailable);
        if (auto* button = componentOf<CoUiButton>(s.slotGo.get()))
            button->setDisabled(unavailable);
    }
}

void CoBuilderLeftBar::onTrayPiecePressed(GameObject* pieceGo)
{
    Env* e = env();
    CoShipBuilder* builder = CoShipBuilder::find(e);
    GameObject* toolGo = builder ? builder->m_tool.get() : nullptr;
    // New pieces come out of the tray only while the grab tool is the current tool.
    auto* grab = alive(toolGo) ? componentOf<CoBuilderToolGrab>(toolGo) : nullptr;
    GameObject* shipGo = builder ? builder->m_ship.get() : nullptr;
    auto* ship = alive(shipGo) ? componentOf<CoShip>(shipGo) : nullptr;
    if (!grab || !ship || !pieceGo)
        return;
    auto* trayPiece = pieceGo->getComponentOrWarn<CoBuilderTrayPiece>();
    GoTempl* pieceTempl = trayPiece ? trayPiece->getPieceTempl() : nullptr;
    GoTempl* shipTempl = shipGo->templ();
    if (!pieceTempl || !shipTempl) {
        reportOnce("noTempl", formatString("Tray piece %s has no template to place", pieceGo->templName()));
        return;
    }

    // The piece is held from here on: until it is dropped on the ship every save of the ship's
    // file writes the ship as it is before the press, so that a game ended with the piece still
    // in the hand starts again on that ship.
    grab->holdShipFile();
    // Derived inside the ship's template, so the piece is saved with the player's ship.
    StrongPtr<GoTempl> templ = pieceTempl->createDerived(shipTempl->m_dir, shipTempl);
    templ->getOrCreateCoTempl("piece");
    auto* layerTempl = dynamic_cast<CoTemplProps*>(templ->getOrCreateCoTempl("renderLayer"));
    const float* fixedLayer = inheritedFloat(templ.get(), "piece", "fixedLayer");
    const float layer = fixedLayer ? *fixedLayer : float(ship->m_nextId);
    if (layerTempl) {
        layerTempl->setValue<float>("layer", layer);
        layerTempl->m_inDocument = true;
    }
    // Uses up the number of the layer above even when a fixed layer was kept. The press saves
    // nothing: the number goes to the file with the drop's save.
    templ->rename(ship->makeUniqueName("name", false));
    logFormat("builder", "took %s (%s) from the tray", templ->fullName(), pieceTempl->fullName());

    StrongPtr<GameObject> piece = templ->instantiateChild(shipGo, false);
    if (!piece) {
        // Nothing to hold: no later save is to find the template.
        templ->remove();
        return;
    }
    const Vec2 p = e->getWoGraphical("ui")->toSpace("default", inputMouse());
    auto* shipPlacement = componentOf<CoPlacement>(shipGo);
    const Mat3 m = shipPlacement ? shipPlacement->parallaxedTransform() : Mat3::identity();
    // A piece added to a mirrored ship is mirrored the same way.
    const float d = m.m[4] * m.m[0] - m.m[3] * m.m[1] < 0 ? -1.0f : 1.0f;
    if (auto* placement = componentOf<CoPlacement>(piece.get()))
        placement->setTransform(makeTranslation(p) * makeScale(d, 1));
    piece->init();
    builder->select(piece.get());
    grab->startMove(false, true);
}

void CoBuilderLeftBar::onMenuPressed()
{
    Env* e = env();
    GoTempl* templ = e ? e->findTempl(kOptions) : nullptr;
    if (!templ) {
        reportMissingTempl(kOptions, formatString("Builder left bar template %s not found", kOptions));
        return;
    }
    // The menu runs by itself and closes itself.
    templ->instantiate(m_owner->m_envDir, true);
}

void CoBuilderLeftBar::onClearPressed()
{
    // One confirmation at a time: a second over the first would leave the first without its
    // answers (they close the newest).
    if (m_clearConfirm && !m_clearConfirm->isDestroyed()) {
        logFormat("builder", "clear: the confirmation is open already");
        return;
    }
    Env* e = env();
    GoTempl* templ = e ? e->findTempl(kClearConfirm) : nullptr;
    if (!templ) {
        reportMissingTempl(kClearConfirm, formatString("Builder left bar template %s not found", kClearConfirm));
        return;
    }
    StrongPtr<GameObject> confirm = templ->instantiateChild(m_owner, false);
    if (!confirm)
        return;
    placeUnder(confirm.get(), m_owner);
    WeakPtr<CoBuilderLeftBar> self(this);
    const struct {
        const char* name;
        void (CoBuilderLeftBar::*handler)();
    } buttons[] = {{"buttonYes", &CoBuilderLeftBar::onClearConfirmed}, {"buttonNo", &CoBuilderLeftBar::onClearCancelled}};
    for (const auto& b : buttons) {
        GameObject* go = confirm->findDescendant(b.name);
        if (!go) {
            reportError(formatString("Clear confirmation %s has no \"%s\"", kClearConfirm, b.name));
            continue;
        }
        if (auto* button = go->getComponentOrWarn<CoUiButton>()) {
            auto handler = b.handler;
            // Owned by the confirmation, which ends with the bar: a handler owned by the bar would
            // keep it alive from inside a confirmation that was already closed.
            button->m_pressEvent->connect(confirm.get(), [self, handler] {
                if (CoBuilderLeftBar* bar = self.get())
                    (bar->*handler)();
            });
        }
    }
    confirm->init();
    m_clearConfirm = confirm;
}

void CoBuilderLeftBar::onClearCancelled()
{
    if (m_clearConfirm)
        m_clearConfirm->kill();
}

void CoBuilderLeftBar::onClearConfirmed()
{
    StrongPtr<GameObject> hold(m_owner);
    if (m_clearConfirm)
        m_clearConfirm->kill();
    if (!restoreStartingShip())
        return;
    g_skipIntro = true;
    if (CoGame* game = CoGame::find(env()))
        game->startLevel(-1, false);
}

bool CoBuilderLeftBar::restoreStartingShip()
{
    Env* e = env();
    CoLevelLogic* logic = CoLevelLogic::find(e);
    CoLevelInfo* info = logic ? componentOf<CoLevelInfo>(logic->levelInfo()) : nullptr;
    TemplDir* root = e ? e->m_rootTemplDir.get() : nullptr;
    if (!info || !root) {
        reportError("Clear: no level to take the starting ship from");
        return false;
    }
    // The key names a folder below the save folder.
    if (!CoLevelInfo::isSafeKey(info->key())) {
        reportError(formatString("Clear: level key %s cannot name a ship folder", info->key()));
        return false;
    }
    const std::string saved = formatString("/save/playerShips/levelShip_%s", info->key());
    const std::string levelPath = info->levelPath();
    const std::string start = levelPath + "/playerShip";
    TemplDir* source = levelPath.empty() ? nullptr : existingSubdir(root, start);
    // Copying from nothing would only delete the player's ship.
    if (!source || source->m_files.empty()) {
        reportError(formatString("Clear: the level has no starting ship at %s; %s is kept", start, saved));
        return false;
    }
    TemplDir* destination = root->getOrCreateDir(saved);
    // The player reads what failed in words of their own (a folder they may not write to, a full
    // disk); why each write failed is the log's.
    HeldReports held;
    const bool copied = destination->copyTo(source);
    held.end();
    if (!copied) {
        reportError(formatString("The starting ship could not be saved in place of your ship for this level:\nthe "
                                 "game cannot write to %s.\nYour ship stays as it is.",
                                 fs::osPath(destination->m_path)));
        return false;
    }
    // A save folder that cannot take the copy yet holds it: the level restarts with it all the
    // same, and it is written once the folder can be.
    if (destination->hasHeldFile())
        CoGame::tellShipHeld(destination->m_path);
    // A save of the old ship still pending would write it over the copy before the restart.
    CoShipBuilder* builder = CoShipBuilder::find(e);
    if (auto* ship = builder ? componentOf<CoShip>(builder->m_ship.get()) : nullptr)
        ship->m_saveRequested = false;
    return true;
}

void CoBuilderLeftBar::addCheatButton()
{
    if (!g_config || !g_config->getBool("cheats", false))
        return;
    Env* e = env();
    GoTempl* templ = e ? e->findTempl(kCheatButton) : nullptr;
    if (!templ) {
        reportMissingTempl(kCheatButton, formatString("Builder left bar template %s not found", kCheatButton));
        return;
    }
    StrongPtr<GameObject> button = templ->instantiateChild(m_owner, false);
    if (!button)
        return;
    setLabel(button.get(), "beat level");
    if (auto* placement = componentOf<CoPlacement>(button.get())) {
        if (auto* own = componentOf<CoPlacement>(m_owner))
            placement->m_spaceName = own->m_spaceName;
        placement->setTransform(makeTranslation(Vec2(1400, 20)));
    }
    button->init();
    if (auto* uiButton = button->getComponentOrWarn<CoUiButton>()) {
        WeakPtr<CoBuilderLeftBar> self(this);
        uiButton->m_pressEvent->connect(m_owner, [self] {
            if (CoBuilderLeftBar* bar = self.get())
                bar->onBeatLevelPressed();
        });
    }
}

void CoBuilderLeftBar::onBeatLevelPressed()
{
    CoLevelLogic* logic = CoLevelLogic::find(env());
    if (!logic || logic->m_battleOver)
        return;
    logic->m_materialUsed = 0;
    logic->m_gunsUsed = 0;
    logic->m_battleOver = true;
    logic->m_loserTeam = 1;
    logic->endBattle(true);
}

Rect CoBuilderLeftBar::drawnBounds() const
{
    Rect box;
    std::function<void(GameObject*)> add = [&](GameObject* go) {
        if (!go || !go->m_active || go->isDestroyed() || go == m_clearConfirm.get())
            return;
        if (CoPlacement* placement = go->getPlacement()) {
            auto* swf = componentOf<CoSwfRender>(go);
            if (SwfSprite* art = swf && swf->m_swfSource ? swf->m_swfSource->m_sprite.get() : nullptr)
                box = box.merged(transformBounds(art->m_bounds, placement->parallaxedTransform() *
                                                                    makeScale(swf->m_scaleV.m[0], swf->m_scaleV.m[1])));
            auto* fill = componentOf<CoShapeRenderFill>(go);
            if (const Shape* shape = fill && fill->m_shapeSource ? fill->m_shapeSource->shape() : nullptr)
                box = box.merged(shape->bounds(placement->parallaxedTransform()));
        }
        if (auto* image = componentOf<CoSpriteRender>(go); image && image->m_renderable.m_hasBounds)
            box = box.merged(image->m_renderable.m_bounds);
        for (const StrongPtr<GameObject>& child : go->m_children)
            add(child.get());
    };
    add(m_owner);
    return box;
}
