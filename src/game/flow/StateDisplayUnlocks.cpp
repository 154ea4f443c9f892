/*
 * Shows the level's unlock messages before building. enter gathers one entry per new piece, plus a
 * gun slot when the level allows more guns than the one before it in the list, then drops those
 * the player data marks as shown. showNext kills the last display, advances the index, builds the
 * next display and marks it shown. onPressed asks the ScreenPress, which update feeds with time,
 * whether to move on. Every way out goes through done, which changes to "build".
 */
#include "flow/StateDisplayUnlocks.h"

#include "base/ErrorReport.h"
#include "base/Format.h"
#include "base/Log.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "core/GameObject.h"
#include "core/GoTempl.h"
#include "flow/CoDirector.h"
#include "flow/CoLevelInfo.h"
#include "flow/CoLevelLogic.h"
#include "flow/CoPlayerData.h"
#include "platform/Localize.h"
#include "render/CoTextRender.h"
#include "ui/CoFocusGroup.h"

#include <algorithm>
#include <map>

namespace {

[[maybe_unused]] const bool s_stateDisplayUnlocksRegistered = (CoDirector::registerState("displayUnlocks",
                                                     [] { return StrongPtr<DirectorState>(new StateDisplayUnlocks()); }),
                           true);

const char* const kDisplayTempl = "/templs/ui/builderHud/unlockDisplay";

} // namespace

std::string StateDisplayUnlocks::displayTextOf(const std::string& piece)
{
    // A name missing from the table gives "", which becomes an empty "name" variable in the
    // message.
    static const std::map<std::string, std::string> s_texts = {
        {"mgun", "$(pieceMGun)"},       {"wood", "$(unlockWood)"},         {"cannon", "$(pieceCannon)"},
        {"flamer", "$(pieceFlamer)"},   {"bone", "$(unlockBone)"},         {"shock", "$(pieceShock)"},
        {"laser", "$(pieceLaser)"},     {"mortar", "$(pieceMortar)"},      {"stone", "$(unlockStone)"},
        {"mirv", "$(pieceMirv)"},       {"balloon", "$(pieceBalloon)"},    {"lightning", "$(pieceLightning)"},
        {"rocket", "$(pieceRocket)"},   {"brass", "$(unlockBrass)"},       {"catapult", "$(pieceCatapult)"},
        {"steel", "$(unlockSteel)"},    {"ice", "$(pieceIce)"},
    };
    auto it = s_texts.find(piece);
    return it != s_texts.end() ? it->second : std::string();
}

void StateDisplayUnlocks::enter(DirectorState*)
{
    CoLevelLogic* logic = CoLevelLogic::find(m_env);
    GameObject* levelGo = logic ? logic->levelInfo() : nullptr;
    auto* level = componentOf<CoLevelInfo>(levelGo);
    const std::vector<StrongPtr<GameObject>>& levels = CoLevelInfo::levels(m_env);
    // The whole state is skipped for a level already beaten when loaded and for the first level of
    // the list.
    if (!level || level->wasBeatenAtLoad() || (!levels.empty() && levels.front().get() == levelGo)) {
        done();
        return;
    }
    for (const std::string& piece : level->newPieceList()) {
        StrongPtr<UnlockInfo> unlock(new UnlockInfo);
        unlock->m_text = "$(unlockPiece)";
        unlock->m_params["name"] = displayTextOf(piece);
        unlock->m_name = piece;
        m_unlocks.push_back(unlock);
    }
    // A level outside the list has no level before it to compare with.
    auto at = std::find_if(levels.begin(), levels.end(),
                           [levelGo](const StrongPtr<GameObject>& go) { return go.get() == levelGo; });
    // The first level has nothing before it to compare with.
    if (at != levels.end() && at != levels.begin()) {
        auto* previous = componentOf<CoLevelInfo>((at - 1)->get());
        // Only an increase counts; an equal or smaller gun limit adds no message.
        if (previous && previous->m_maxGuns < level->m_maxGuns) {
            StrongPtr<UnlockInfo> unlock(new UnlockInfo);
            unlock->m_text = "$(unlockGunSlot)";
            // The level key is part of the name, so each level's extra slot is tracked as shown on
            // its own.
            unlock->m_name = "gunSlot:" + level->key();
            m_unlocks.push_back(unlock);
        }
    }
    // A message seen once, on an earlier entry of the level or in an earlier run, is news no more.
    if (CoPlayerData* progress = CoPlayerData::of(m_env))
        std::erase_if(m_unlocks, [progress](const StrongPtr<UnlockInfo>& unlock) {
            return progress->wasUnlockShown(unlock->m_name);
        });
    // -1, so that showNext's increment lands on the first message.
    m_index = -1;
    showNext();
}

void StateDisplayUnlocks::showNext()
{
    if (m_display)
        m_display->kill();
    m_display = nullptr;
    ++m_index;
    // This is also the way out when nothing is left to show, which goes straight to the builder.
    if (size_t(m_index) >= m_unlocks.size()) {
        done();
        return;
    }
    GoTempl* templ = m_env->findTempl(kDisplayTempl);
    if (!templ) {
        // Nothing could be dismissed: the messages are passed over.
        reportError(formatString("Missing unlock display template %s", kDisplayTempl));
        done();
        return;
    }
    CoLevelLogic* logic = CoLevelLogic::find(m_env);
    EnvDir* dir = logic ? logic->m_owner->m_envDir : m_env->m_rootDir.get();
    // The display is made uninitialised and given its text first, then initialised below.
    m_display = templ->instantiate(dir, false);
    const UnlockInfo& unlock = *m_unlocks[size_t(m_index)];
    if (GameObject* message = m_display->findChild("textMessage")) {
        if (auto* text = message->getComponentOrWarn<CoTextRender>()) {
            text->setText(unlock.m_text);
            for (const auto& [key, value] : unlock.m_params)
                text->setVariable(key, value);
        }
    }
    m_display->init();
    // A message is marked when it is shown, not when it is dismissed.
    if (CoPlayerData* progress = CoPlayerData::of(m_env))
        progress->markUnlockShown(unlock.m_name);
    if (GameObject* message = m_display->findChild("textMessage"))
        if (auto* text = componentOf<CoTextRender>(message))
            logFormat("unlocks", "%d of %d: %s", m_index + 1, int(m_unlocks.size()),
                      localize(text->m_text, &text->m_variables));
    // Each message gets a fresh ScreenPress, so its reading time starts from when it appears.
    m_press = ScreenPress("unlocks", formatString("%d of %d", m_index + 1, int(m_unlocks.size())));
    m_press.whole(ScreenPress::kLeastMessageSeconds);
    auto* focus = m_display->getComponentOrWarn<CoFocusGroup>();
    if (focus && focus->m_group)
        bindButton("buildSelect", focus->m_group.get(), m_display.get(), [this](bool) { onPressed(); }, true);
}

void StateDisplayUnlocks::onPressed()
{
    // A press that comes too soon is ignored, and the message stays.
    if (m_press.press())
        showNext();
}

void StateDisplayUnlocks::done()
{
    CoDirector::changeState(m_env, "build");
}
