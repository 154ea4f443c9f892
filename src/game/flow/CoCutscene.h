#pragma once
#include "core/ComponentDecl.h"
#include "flow/ScreenPress.h"

#include <string>

class CoFocusGroup;
class CoSpoolingText;
class LevelScript;

// Plays a cutscene from a level script: fades in from the foreground overlay "fg", shows each
// block's picture with its caption typed out, cross-fades to the next picture, fades out and
// hands the level index back to the game object. "buildSelect" hurries the caption, or skips the
// wait after it once the whole caption has stood long enough to read; "cutsceneSkip" fades out at
// once. Idle until play.
class CoCutscene : public Component {
    HV_COMPONENT(CoCutscene)
public:
    enum Phase {
        FADE_IN = 0,
        DELAY_PRE_TEXT = 1,
        WAIT_TEXT = 2,
        DELAY_POST_TEXT = 3,
        SWAP_IMAGE = 4,
        FADE_OUT = 5,
    };
    static constexpr const char* kTextBoxTempl = "/swf/cutscenes/textBox";

    void start(int phase) override;
    void think(float dt) override;

    // Plays the script levelName + "cutscene"; afterwards the game object continues with
    // nextLevel (negative: the level select). A script that is missing or has no block ends the
    // cutscene at once.
    void play(const std::string& levelName, int nextLevel);
    // Drops the outgoing picture, moves the incoming one out, and makes the next block's picture
    // (when its template exists); false after the last block.
    bool nextImage();
    // A new caption box with the current block's text, typing at 40 characters per second.
    void showText();
    // Ends the current phase and enters the next one.
    void advance();
    void endCutscene();
    void onAdvancePressed();
    void onSkipPressed();

    float m_fadeInTime = 1.0f;
    float m_fadeOutTime = 2.0f;
    float m_preTextDelay = 0.0f;
    float m_postTextDelay = 5.0f;
    float m_swapImageTime = 1.0f;

    CoFocusGroup* m_focusGroup = nullptr;
    int m_nextLevel = -1;
    int m_phase = FADE_IN;
    StrongPtr<LevelScript> m_script;
    int m_blockIndex = -1;
    float m_timer = 0.0f;
    float m_phaseTime = 1.0f;
    StrongPtr<GameObject> m_textBox;
    StrongPtr<GameObject> m_nextImage;
    StrongPtr<GameObject> m_image;
    // How the caption on show takes the presses.
    ScreenPress m_press;

private:
    // The typing text of the caption box on show, found once per box.
    CoSpoolingText* m_caption = nullptr;
    // The overlay, found once by play.
    GameObject* m_fg = nullptr;
    bool m_thinking = false;
};
using CoTemplCoCutscene = CoTemplOf<CoCutscene>;
