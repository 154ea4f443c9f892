#include "builder/StateMaterialPieceTip.h"

#include "builder/CoShipBuilder.h"
#include "builder/StateMaterialSelectGuns.h"

void StateMaterialPieceTip::enter()
{
    CoShipBuilder* b = builder();
    m_subject = b ? b->m_infoSubject : nullptr;
    GameObject* info = b ? live(b->m_infoBox.get()) : nullptr;
    showBox("/templs/tutorial/materialPieceTip", info ? live(info->findChild("explosive")) : nullptr);
    addBoxTarget(info ? live(info->findChild("crush")) : nullptr);
    // Right under the panel, below its last two icons: the pointers come up to them past the two
    // icons before them, not across them, and the box stays above the ships however close the
    // view.
    if (info)
        anchorBox(info, "info panel", -1, -1, kUnderPanel.m[0], kUnderPanel.m[1]);
    else
        anchorBoxTo("centerCenter", 0.5f, 0.5f, 0, 0);
}

StrongPtr<TutorialState> StateMaterialPieceTip::next() const
{
    return StrongPtr<TutorialState>(new StateMaterialSelectGuns);
}

void StateMaterialPieceTip::update(float)
{
    // The hovered piece, not the information subject, which stays after the pointer leaves.
    CoShipBuilder* b = builder();
    if (b && b->m_hovered != m_subject)
        exit(true);
}
