/*
 * Plays a level's cutscene as a timed chain of phases on top of the overlay "fg". play loads the
 * script and makes the first picture, then the thinker counts down m_timer and eases the alpha of
 * the overlay or pictures. When a phase's time runs out, or its caption is fully typed, think
 * calls advance. advance shows the caption, moves on to the next picture or fades out, and at the
 * end hands m_nextLevel to the game object's afterCutscene. The two input handlers only hurry the
 * caption, cut the wait after it, or jump to the fade-out.
 */
#include "flow/CoCutscene.h"

#include "ai/CoSpoolingText.h"
#include "base/ErrorReport.h"
#include "base/Format.h"
#include "base/Log.h"
#include "core/CoPlacement.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "core/GoTempl.h"
#include "core/TemplGaps.h"
#include "flow/CoGame.h"
#include "flow/LevelScript.h"
#include "platform/InputButtonHandler.h"
#include "platform/Sound.h"
#include "swf/CoSwfRender.h"
#include "ui/CoFocusGroup.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.1415925f;
constexpr float kTypingSpeed = 40.0f;
constexpr float kHurriedSpeed = 800.0f;

// The templates the player names: its caption box and every cutscene's pictures.
void listCutsceneTempls(std::vector<std::string>& paths)
{
    paths.emplace_back(CoCutscene::kTextBoxTempl);
    for (const auto& [name, script] : loadLevelScripts())
        if (!script->m_images.empty())
            for (const StrongPtr<LevelScriptBlock>& block : script->m_blocks)
                paths.emplace_back(script->m_images + block->m_name);
}

// Runs at static initialisation, so every template lister call also names the caption box and each
// cutscene's pictures; the bool exists only to run the lambda.
const bool s_cutsceneTemplsListed = [] {
    addNamedTemplLister(&listCutsceneTempls);
    return true;
}();

// FADE_IN and SWAP_IMAGE share one line because both lead on to DELAY_PRE_TEXT; FADE_OUT and any
// unknown phase fall to the default.
const char* completeLine(int phase)
{
    switch (phase) {
    case CoCutscene::FADE_IN:
    case CoCutscene::SWAP_IMAGE:
        return "FADE_IN | SWAP_IMAGE complete";
    case CoCutscene::DELAY_PRE_TEXT:
        return "DELAY_PRE_TEXT complete";
    case CoCutscene::WAIT_TEXT:
        return "WAIT_TEXT complete";
    case CoCutscene::DELAY_POST_TEXT:
        return "DELAY_POST_TEXT complete";
    default:
        return "FADE_OUT complete";
    }
}

// Made under the initialised cutscene object, a child is not composed with it by its own init: it
// is given its place (the parent's transform with its offset) and render world by hand, then
// initialised, so that its own children follow it.
StrongPtr<GameObject> makeChild(GoTempl* templ, GameObject* parent)
{
    StrongPtr<GameObject> child = templ->instantiateChild(parent, false);
    if (!child)
        return child;
    CoPlacement* own = componentOf<CoPlacement>(parent);
    CoPlacement* placement = componentOf<CoPlacement>(child.get());
    if (own && placement) {
        // The child's offset is applied in the parent's frame: the parent's transform times the
        // child's own offset.
        placement->setTransform(own->m_transform * placement->m_childOffset);
        placement->m_spaceName = own->m_spaceName;
    }
    child->init();
    return child;
}

void setAlpha(GameObject* go, float a)
{
    // Only alpha is scaled, and RGB stays 1; a missing overlay or picture is skipped rather than
    // failing.
    if (go)
        setColorScaleRecursive(go, Vec4(1, 1, 1, a));
}

} // namespace

HV_DEFINE_COMPONENT(CoCutscene)
{
    requireComponent("focusGroup", &CoCutscene::m_focusGroup);
    addProperty("fadeInTime", &CoCutscene::m_fadeInTime);
    addProperty("fadeOutTime", &CoCutscene::m_fadeOutTime);
    addProperty("preTextDelay", &CoCutscene::m_preTextDelay);
    addProperty("postTextDelay", &CoCutscene::m_postTextDelay);
    addProperty("swapImageTime", &CoCutscene::m_swapImageTime);
}

void CoCutscene::start(int phase)
{
    // Nothing runs before play.
}

void CoCutscene::play(const std::string& levelName, int nextLevel)
{
    const std::string scriptName = levelName + "cutscene";
    m_script = findLevelScript(scriptName);
    m_nextLevel = nextLevel;
    if (!m_script || m_script->m_blocks.empty()) {
        // Nothing to show: go on as if it had ended.
        if (!m_script)
            reportError(formatString("Cutscene script %s not found", scriptName));
        // Without blocks nothing is shown and no thinker or handlers are registered, so the game
        // object moves on at once.
        m_phase = FADE_OUT;
        endCutscene();
        return;
    }
    playMusic(m_script->m_music.empty() ? std::string("cutscene") : m_script->m_music);

    m_fg = m_owner->findChild("fg");
    if (!m_fg)
        reportError(formatString("Cutscene %s has no overlay \"fg\"", m_owner->templName()));

    m_blockIndex = -1;
    // The index goes from -1 to 0, so block 0's picture becomes m_nextImage. It stays there
    // through the first caption; m_image takes it only when the second block's picture is made.
    nextImage();
    m_timer = m_phaseTime = m_fadeInTime;
    m_phase = FADE_IN;

    if (m_focusGroup && m_focusGroup->m_group) {
        WeakPtr<CoCutscene> self(this);
        // The group keeps the handlers; they go quiet once this object is killed.
        StrongPtr<InputButtonHandler>(new InputButtonHandler(
            "buildSelect", m_focusGroup->m_group.get(), m_owner,
            [self](bool) {
                if (CoCutscene* c = self.get())
                    c->onAdvancePressed();
            },
            true));
        StrongPtr<InputButtonHandler>(new InputButtonHandler(
            "cutsceneSkip", m_focusGroup->m_group.get(), m_owner,
            [self](bool) {
                if (CoCutscene* c = self.get())
                    c->onSkipPressed();
            },
            true));
    }
    // A second play reuses the running thinker instead of registering another.
    if (!m_thinking) {
        m_thinking = true;
        registerThinker(2.0f);
    }
}

bool CoCutscene::nextImage()
{
    if (m_image)
        m_image->kill();
    m_image = m_nextImage;
    m_nextImage = nullptr;
    ++m_blockIndex;
    // Past the last block, m_image keeps the last picture and m_nextImage stays null.
    if (!m_script || m_blockIndex >= int(m_script->m_blocks.size()))
        return false;
    const std::string path = m_script->m_images + m_script->m_blocks[size_t(m_blockIndex)]->m_name;
    if (GoTempl* templ = env()->findTempl(path))
        m_nextImage = makeChild(templ, m_owner);
    else
        reportMissingTempl(path, formatString("Cutscene image %s not found", path));
    return true;
}

void CoCutscene::showText()
{
    if (m_textBox)
        m_textBox->kill();
    // These are cleared before anything can fail below. A missing box or label then leaves
    // m_caption null, and think ends WAIT_TEXT at once.
    m_textBox = nullptr;
    m_caption = nullptr;
    GoTempl* templ = env()->findTempl(kTextBoxTempl);
    if (!templ) {
        reportMissingTempl(kTextBoxTempl, formatString("Cutscene text box %s not found", kTextBoxTempl));
        return;
    }
    m_textBox = makeChild(templ, m_owner);
    if (!m_textBox)
        return;
    GameObject* label = m_textBox->findChild("label");
    if (!label) {
        reportError(formatString("Requested missing child %s", "label"));
        return;
    }
    m_caption = label->getComponentOrWarn<CoSpoolingText>();
    if (m_caption && m_script && m_blockIndex >= 0 && m_blockIndex < int(m_script->m_blocks.size())) {
        m_caption->setText(m_script->m_blocks[size_t(m_blockIndex)]->m_text + " ");
        m_caption->m_textSpeed = kTypingSpeed;
        const int count = int(m_script->m_blocks.size());
        // For example, m_blockIndex 1 of 5 blocks names the press "caption 2 of 5".
        m_press = ScreenPress("cutscene", formatString("caption %d of %d", m_blockIndex + 1, count));
        logFormat("cutscene", "%s shown", m_press.name());
    }
}

void CoCutscene::think(float dt)
{
    if (m_timer > 0)
        m_timer -= dt;
    // 1 at the start of a phase, 0 at its end, eased at both ends; a phase of no length is over.
    const float e = m_phaseTime > 0 ? (std::cos((std::max(m_timer, 0.0f) / m_phaseTime + 1) * kPi) + 1) / 2 : 0.0f;
    switch (m_phase) {
    case FADE_IN:
        // e falls from 1 to 0, so the overlay clears; FADE_OUT uses 1 - e and covers the screen
        // again.
        setAlpha(m_fg, e);
        break;
    case SWAP_IMAGE:
        // The incoming picture rises as the outgoing one falls, so their alphas always sum to 1.
        setAlpha(m_nextImage.get(), 1 - e);
        setAlpha(m_image.get(), e);
        break;
    case FADE_OUT:
        setAlpha(m_fg, 1 - e);
        break;
    default:
        break;
    }
    if (m_phase == DELAY_POST_TEXT)
        m_press.pass(dt);
    if (m_phase == WAIT_TEXT) {
        // Without a caption to type there is nothing to wait for.
        if (!m_caption || m_caption->m_done)
            advance();
    } else if (!(m_timer > 0)) {
        if (m_phase == DELAY_POST_TEXT && m_caption)
            logFormat("cutscene", "%s ended by its reading time", m_press.name());
        advance();
    }
}

void CoCutscene::advance()
{
    // This logs the phase being left, before the switch replaces it.
    logFormat("cutscene", completeLine(m_phase));
    switch (m_phase) {
    case FADE_IN:
    case SWAP_IMAGE:
        m_timer = m_phaseTime = m_preTextDelay;
        m_phase = DELAY_PRE_TEXT;
        break;
    case DELAY_PRE_TEXT:
        m_phase = WAIT_TEXT;
        showText();
        break;
    case WAIT_TEXT:
        m_timer = m_phaseTime = m_postTextDelay;
        m_phase = DELAY_POST_TEXT;
        // The caption is typed out by now, so m_press is told it is whole as the post-text wait
        // begins.
        m_press.whole(ScreenPress::kLeastWholeSeconds);
        break;
    case DELAY_POST_TEXT:
        if (nextImage()) {
            m_timer = m_phaseTime = m_swapImageTime;
            m_phase = SWAP_IMAGE;
            if (m_nextImage)
                setColorScaleRecursive(m_nextImage.get(), Vec4(0, 0, 0, 0));
            if (m_textBox)
                m_textBox->kill();
            m_textBox = nullptr;
            m_caption = nullptr;
        } else {
            // The last caption stays while the overlay closes.
            m_timer = m_phaseTime = m_fadeOutTime;
            m_phase = FADE_OUT;
        }
        break;
    default:
        // Stays in FADE_OUT: a think before the level goes asks again with the same request.
        endCutscene();
        break;
    }
}

void CoCutscene::endCutscene()
{
    logFormat("cutscene", "endCutscene");
    // Without a game object, nothing follows and the cutscene stays on its last frame.
    if (CoGame* game = CoGame::find(env()))
        game->afterCutscene(m_nextLevel);
}

void CoCutscene::onAdvancePressed()
{
    if (m_phase == WAIT_TEXT) {
        if (m_caption) {
            // Hurrying only raises the typing speed from 40 to 800 characters per second. The
            // caption still finishes through m_done, so WAIT_TEXT ends in think, not here.
            m_caption->m_textSpeed = kHurriedSpeed;
            m_press.press();
        }
    } else if (m_phase == DELAY_POST_TEXT) {
        // A press that hurried the caption a moment before it was typed out would end it unread.
        if (!m_caption || m_press.press())
            advance();
    }
}

void CoCutscene::onSkipPressed()
{
    // A second skip would restart the fade-out timer, so skips are ignored once fading.
    if (m_phase == FADE_OUT)
        return;
    logFormat("cutscene", "skipped");
    // The caption goes at once, while the pictures stay under the closing overlay; the next think
    // eases the overlay in over the full fade-out time.
    if (m_textBox)
        m_textBox->kill();
    m_textBox = nullptr;
    m_caption = nullptr;
    m_phase = FADE_OUT;
    m_timer = m_phaseTime = m_fadeOutTime;
}
