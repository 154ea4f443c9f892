#include "ship/CoCrewManager.h"

#include "base/ErrorReport.h"
#include "base/Format.h"
#include "core/CoPlacement.h"
#include "core/CoTransformAttach.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "core/GoTempl.h"
#include "core/TemplDir.h"
#include "flow/CoDirector.h"
#include "render/CoRenderLayer.h"
#include "ship/CoCrewMan.h"
#include "ship/CoCrewManSpot.h"

#include <vector>

namespace {
const char* const kChairTempl = "/templs/ship/pieces/base/gunMount/chair";

// The live descendants with that component, held while the seating makes and starts objects.
std::vector<StrongPtr<GameObject>> collectHeld(GameObject* root, const std::string& elementName)
{
    std::vector<GameObject*> found;
    root->collectWithComponent(elementName, found);
    return std::vector<StrongPtr<GameObject>>(found.begin(), found.end());
}
} // namespace

HV_DEFINE_COMPONENT(CoCrewManager)
{
    addProperty("crewFolder", &CoCrewManager::m_crewFolder);
    addProperty("preBuilderStart", &CoCrewManager::m_preBuilderStart);
}

void CoCrewManager::start(int phase)
{
    registerThinker(2.0f);
}

void CoCrewManager::think(float dt)
{
    if (m_crewSeated)
        return;
    if (!m_preBuilderStart && !CoDirector::isBuildOver(env()))
        return;
    m_crewSeated = true;
    // Chairs first: the seats they carry get their crew in this same pass.
    placeChairs();
    seatCrew();
}

GoTempl* CoCrewManager::findCrewTempl(const std::string& path)
{
    GoTempl* templ = nullptr;
    if (Env* e = env()) {
        try {
            templ = e->findTempl(path);
        } catch (const TemplNotFoundException&) {
            templ = nullptr;
        }
    }
    if (!templ && m_reportedPaths.insert(path).second)
        reportError(formatString("Crew template %s not found", path));
    return templ;
}

void CoCrewManager::placeChairs()
{
    for (const StrongPtr<GameObject>& gun : collectHeld(m_owner, "gun")) {
        if (gun->isDestroyed())
            continue;
        GameObject* spot = gun->findChild("chairSpot");
        if (!spot)
            continue;
        GoTempl* templ = findCrewTempl(kChairTempl);
        if (!templ)
            continue;
        StrongPtr<GameObject> chair = templ->instantiateChild(gun.get(), false);
        if (!chair)
            continue;

        // Upright, facing the way its gun faces: only the mirror of the gun is kept. A chair that
        // follows its spot by position only keeps these axes; otherwise the spot's replace them.
        Mat3 axes = Mat3::identity();
        if (auto* gunPlacement = componentOf<CoPlacement>(gun.get()))
            if (gunPlacement->parallaxedTransform().isMirrored())
                axes.m[0] = -1;
        if (auto* placement = chair->getComponentOrWarn<CoPlacement>())
            placement->setTransform(axes);
        if (auto* layer = chair->getComponentOrWarn<CoRenderLayer>())
            layer->setLayerParent(m_owner);
        if (auto* attach = chair->getComponentOrWarn<CoTransformAttach>())
            attach->setTargetGo(StrongPtr<GameObject>(spot));
        chair->init();
    }
}

void CoCrewManager::seatCrew()
{
    for (const StrongPtr<GameObject>& seat : collectHeld(m_owner, "crewManSpot")) {
        if (seat->isDestroyed())
            continue;
        auto* spot = seat->getComponentOrWarn<CoCrewManSpot>();
        if (!spot)
            continue;
        GoTempl* templ = findCrewTempl(formatString("%s/%s", m_crewFolder, spot->m_crewType));
        if (!templ)
            continue;
        // A child of the ship, not of the seat: it goes with the ship object.
        StrongPtr<GameObject> man = templ->instantiateChild(m_owner, false);
        if (!man)
            continue;
        if (auto* layer = man->getComponentOrWarn<CoRenderLayer>()) {
            layer->setLayerParent(seat.get());
            layer->setLayer(50);
        }
        man->init();
        if (auto* crewMan = man->getComponentOrWarn<CoCrewMan>())
            crewMan->sit(seat.get());
    }
}
