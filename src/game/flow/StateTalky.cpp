/*
 * Runs a level's dialogue as a director state. enter finds the level through the level logic and
 * calls finish at once when there is no level, when its talk was already had at load, or when
 * there is no script; otherwise it shows block 0. showLine builds a talking box for the current
 * block, spools its text and binds the box's press to onBoxPressed. update and onBoxPressed feed
 * that line's ScreenPress, and a press it accepts goes to nextLine, which kills the box and shows
 * the next block or calls finish. finish chooses what follows from m_endMode.
 */
#include "flow/StateTalky.h"

#include "ai/CoSpoolingText.h"
#include "base/ErrorReport.h"
#include "base/Format.h"
#include "base/Log.h"
#include "core/CoAnimator.h"
#include "core/CoPlacement.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "core/GameObject.h"
#include "core/GoTempl.h"
#include "core/TemplGaps.h"
#include "flow/CoDirector.h"
#include "flow/CoGame.h"
#include "flow/CoLevelInfo.h"
#include "flow/CoLevelLogic.h"
#include "flow/LevelScript.h"
#include "render/CoRenderLayer.h"
#include "ui/CoFocusGroup.h"

namespace {

// Registers the plain state under "talky" and installs the end-mode factory; the comma expression
// runs both at static initialisation and yields true.
[[maybe_unused]] const bool s_stateTalkyRegistered =
    (CoDirector::registerState("talky", [] { return StrongPtr<DirectorState>(new StateTalky(false)); }),
     CoDirector::endTalkFactory() = [] { return StrongPtr<DirectorState>(new StateTalky(true)); }, true);

const char* const kBoxTempl = "/swf/ui/heads/talkingBox";
const char* const kHeads = "/swf/ui/heads/";

// The templates the dialogue names: its box and the head of every speaker of the level scripts
// (the scripts without pictures are the dialogues).
void listDialogueTempls(std::vector<std::string>& paths)
{
    paths.emplace_back(kBoxTempl);
    // Only scripts without images count, and each block adds its speaker's head path, once per
    // block the speaker has.
    for (const auto& [name, script] : loadLevelScripts())
        if (script->m_images.empty())
            for (const StrongPtr<LevelScriptBlock>& block : script->m_blocks)
                paths.emplace_back(kHeads).append(block->m_name);
}

const bool s_dialogueTemplsListed = [] {
    addNamedTemplLister(&listDialogueTempls);
    return true;
}();

} // namespace

void StateTalky::enter(DirectorState*)
{
    CoLevelLogic* logic = CoLevelLogic::find(m_env);
    m_level = logic ? logic->levelInfo() : nullptr;
    auto* level = componentOf<CoLevelInfo>(m_level.get());
    if (!level) {
        finish();
        return;
    }
    // A level already started at load, or in end mode already beaten at load, skips its talk
    // entirely.
    if (m_endMode ? level->wasBeatenAtLoad() : level->wasStartedAtLoad()) {
        finish();
        return;
    }
    const std::string templName = m_level->templName();
    // End mode looks up the template name with "end" appended, so a level "level3" uses the script
    // "level3end".
    LevelScript* script = findLevelScript(m_endMode ? templName + "end" : templName);
    if (!script) {
        logFormat("script", "no script for level %s", templName);
        finish();
        return;
    }
    for (const StrongPtr<LevelScriptBlock>& block : script->m_blocks)
        logFormat("script", "%s %s", block->m_name, block->m_text);
    m_script = script;
    killBox();
    m_line = 0;
    if (!m_script->m_blocks.empty())
        showLine();
    else
        finish();
}

void StateTalky::exit(DirectorState*)
{
    killBox();
}

void StateTalky::killBox()
{
    if (m_box)
        m_box->kill();
    m_box = nullptr;
}

void StateTalky::showLine()
{
    // m_line is in range here: enter shows block 0 only when blocks exist, and nextLine checks the
    // bound first.
    const LevelScriptBlock& block = *m_script->m_blocks[size_t(m_line)];
    GoTempl* templ = m_env->findTempl(kBoxTempl);
    if (!templ) {
        // Without a box no press could move the dialogue on.
        reportMissingTempl(kBoxTempl, formatString("Missing talking box template %s", kBoxTempl));
        finish();
        return;
    }
    CoLevelLogic* logic = CoLevelLogic::find(m_env);
    // The box goes under the folder of the level logic's owner when there is one, else under the
    // environment's root folder.
    EnvDir* dir = logic ? logic->m_owner->m_envDir : m_env->m_rootDir.get();
    m_box = templ->instantiate(dir, false);
    m_box->init();

    const std::string text = block.m_text + " ";
    logFormat("director", "text will = %s", text);
    m_press = ScreenPress("director", formatString("line %d of %d", m_line + 1, int(m_script->m_blocks.size())));
    logFormat("director", "%s shown: %s", m_press.name(), block.m_name);
    if (GameObject* label = m_box->findChild("label")) {
        if (auto* spool = label->getComponentOrWarn<CoSpoolingText>()) {
            spool->setText(text);
            // 80 is the normal typing speed; a press while typing raises it to 800.
            spool->m_textSpeed = 80.0f;
        }
    }
    auto* focus = m_box->getComponentOrWarn<CoFocusGroup>();
    if (focus && focus->m_group)
        bindButton("buildSelect", focus->m_group.get(), m_box.get(), [this](bool) { onBoxPressed(); }, true);
    addHead(block.m_name);
}

void StateTalky::addHead(const std::string& speaker)
{
    // Only "caplin" sits at the left anchor; every other speaker sits at the right anchor,
    // mirrored.
    const bool left = speaker == "caplin";
    const Vec2 p = goPosition(m_box->findChild(left ? "attachHeadLeft" : "attachHeadRight"));
    const std::string path = kHeads + speaker;
    GoTempl* templ = m_env->findTempl(path);
    if (!templ) {
        reportMissingTempl(path, formatString("Missing head template %s", path));
        return;
    }
    StrongPtr<GameObject> head = templ->instantiateChild(m_box.get(), false);
    if (auto* layer = head->getComponentOrWarn<CoRenderLayer>()) {
        layer->setLayerParent(m_box.get());
        layer->setLayer(-1.0f);
    }
    if (auto* animator = head->getComponentOrWarn<CoAnimator>()) {
        StrongPtr<AnimPlayParams> request(new AnimPlayParams("normal"));
        animator->m_play(request.get());
    }
    if (CoPlacement* placement = head->getPlacement()) {
        // The head is scaled to 0.3 first, then flipped by a -1 x scale when on the right, then
        // moved to the anchor p.
        const Mat3 mirror = left ? makeScale(1.0f, 1.0f) : makeScale(-1.0f, 1.0f);
        placement->setTransform(makeTranslation(p) * mirror * makeScale(0.3f, 0.3f));
        if (CoPlacement* boxPlacement = m_box->getPlacement())
            placement->m_spaceName = boxPlacement->m_spaceName;
    }
    // init comes last, once the layer, animation, transform and space are set.
    head->init();
}

CoSpoolingText* StateTalky::spool() const
{
    return componentOf<CoSpoolingText>(m_box ? m_box->findChild("label") : nullptr);
}

void StateTalky::update(float dt)
{
    if (!m_box)
        return;
    CoSpoolingText* text = spool();
    // The line counts as whole once its text has spooled out, or at once when there is no spooling
    // text; pass then advances the press by dt.
    if (!text || text->m_done)
        m_press.whole(ScreenPress::kLeastWholeSeconds);
    m_press.pass(dt);
}

void StateTalky::onBoxPressed()
{
    CoSpoolingText* text = spool();
    // A press during typing only speeds the text up and returns; it never moves on, whatever
    // press() answers.
    if (text && !text->m_done) {
        text->m_textSpeed = 800.0f;
        m_press.press();
        return;
    }
    // Typed out since the last update: it starts standing whole now.
    m_press.whole(ScreenPress::kLeastWholeSeconds);
    // press() decides whether the line has stood whole long enough; only then does the dialogue
    // advance.
    if (m_press.press())
        nextLine();
}

void StateTalky::nextLine()
{
    killBox();
    ++m_line;
    if (m_script && size_t(m_line) < m_script->m_blocks.size())
        showLine();
    else
        finish();
}

void StateTalky::finish()
{
    // The opening dialogue always continues to the unlock messages.
    if (!m_endMode) {
        CoDirector::changeState(m_env, "displayUnlocks");
        return;
    }
    CoGame* game = CoGame::find(m_env);
    // In end mode without a game object, no state or screen change is made.
    if (!game)
        return;
    // A level already beaten at load goes straight to the level select; otherwise its "end"
    // cutscene plays.
    auto* level = componentOf<CoLevelInfo>(m_level.get());
    // Without a known level there is no closing cutscene to name.
    if (!level || level->wasBeatenAtLoad())
        game->gotoLevelSelect(false);
    else
        game->playCutscene(m_level->templName() + "end", -1);
}
