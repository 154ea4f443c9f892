/*
 * Runs the tier tutorial's opening step. It shows a box on the left bar's resource display and
 * hands over to StateTierTip once the builder's information subject is that display.
 */
#include "builder/StateTierIntro.h"

#include "base/Format.h"
#include "base/Log.h"
#include "builder/CoShipBuilder.h"
#include "builder/StateTierTip.h"

void StateTierIntro::enter()
{
    GameObject* bar = leftBar();
    showBox("/templs/tutorial/tierIntro", bar ? live(bar->findChild("resourceDisplay")) : nullptr);
    anchorBoxTo("centerCenter", 0.5f, 0.5f, 0, 0);
}

StrongPtr<TutorialState> StateTierIntro::next() const
{
    return StrongPtr<TutorialState>(new StateTierTip);
}

void StateTierIntro::update(float)
{
    CoShipBuilder* b = builder();
    if (!b)
        return;
    GameObject* display = belowLeftBar("resourceDisplay");
    // While any subject is set, the display's and the subject's addresses are logged on every
    // update.
    if (b->m_infoSubject)
        logLine("tut", formatString("%s %s", static_cast<const void*>(display),
                                    static_cast<const void*>(b->m_infoSubject.get()))
                           .c_str());
    // A missing display never matches, so the step keeps waiting.
    if (display && b->m_infoSubject.get() == display)
        exit(true);
}
