#include "ship/CoWeld.h"

#include "base/ErrorReport.h"
#include "base/Format.h"
#include "core/CoPlacement.h"
#include "core/CoTransformAttach.h"
#include "core/Env.h"
#include "core/GoTempl.h"
#include "physical/CoBody.h"
#include "physical/CoRevoluteJoint.h"
#include "physical/CoShapeSource.h"
#include "physical/CoWeldJoint.h"
#include "render/CoRenderLayer.h"
#include "ship/CoBuilderSaveable.h"
#include "ship/CoPiece.h"
#include "core/ComponentOf.h"

#include <algorithm>

HV_DEFINE_COMPONENT(CoWeld)
{
    m_addToTypeList = true;
    requireComponent("placement", &CoWeld::m_placement);
    requireComponent("builderSaveable", &CoWeld::m_builderSaveable);
    requireComponent("renderLayer", &CoWeld::m_renderLayer);
    requireComponent("transformAttach", &CoWeld::m_transformAttach);
    addProperty("pieces", &CoWeld::m_pieces);
    addProperty("isPeg", &CoWeld::m_isPeg);
    addProperty("jointTempl", &CoWeld::setJointTempl);
    addProperty("holdJointTempl", &CoWeld::setHoldJointTempl);
}

bool CoWeld::shareWeld(const CoPiece* a, const CoPiece* b)
{
    // Only reads: the contact workers ask while the main thread waits.
    for (const StrongPtr<GameObject>& weld : a->m_welds) {
        if (!weld || weld->isDestroyed())
            continue;
        for (const StrongPtr<GameObject>& other : b->m_welds)
            if (other.get() == weld.get())
                return true;
    }
    return false;
}

void CoWeld::setJointTempl(GoTempl* templ)
{
    m_jointTempl = templ;
}

void CoWeld::setHoldJointTempl(GoTempl* templ)
{
    m_holdJointTempl = templ;
}

bool CoWeld::isHold(GameObject* joint) const
{
    return m_holdJointTempl && joint && joint->templ() == m_holdJointTempl.get();
}

Vec2 CoWeld::position()
{
    return goPosition(m_owner);
}

void CoWeld::start(int phase)
{
    for (size_t i = 0; i < m_pieces.size(); ++i)
        if (GameObject* go = m_pieces[i].get())
            if (auto* piece = go->getComponentOrWarn<CoPiece>())
                piece->addWeld(m_owner);
    if (m_builderSaveable)
        m_builderSaveable->m_savedEvent->connect(m_owner, [this] { onSaved(); });
    rebuildJoints();
}

void CoWeld::onKill()
{
    for (size_t i = 0; i < m_pieces.size(); ++i)
        if (GameObject* go = m_pieces[i].get())
            if (auto* piece = go->getComponentOrWarn<CoPiece>())
                piece->removeWeld(m_owner);
}

void CoWeld::addPiece(GameObject* piece)
{
    m_pieces.emplace_back(piece);
    if (m_owner && m_owner->m_state >= GameObject::Initialised) {
        if (auto* co = piece ? piece->getComponentOrWarn<CoPiece>() : nullptr)
            co->addWeld(m_owner);
        rebuildJoints();
    }
}

void CoWeld::removePiece(GameObject* piece)
{
    StrongPtr<GameObject> self(m_owner);
    if (auto* co = piece ? piece->getComponentOrWarn<CoPiece>() : nullptr)
        co->removeWeld(m_owner);
    Env* e = env();
    bool inBuilder = e && e->findGoWithComponent("shipBuilder");
    auto it = std::find_if(m_pieces.begin(), m_pieces.end(),
                           [piece](const StrongPtr<GameObject>& p) { return p.get() == piece; });
    if (it != m_pieces.end())
        m_pieces.erase(it);
    if (m_pieces.size() >= 2)
        rebuildJoints();
    else if (inBuilder && m_builderSaveable)
        m_builderSaveable->removeFromShip();
    else
        self->kill();
}

void CoWeld::rebuildJoints()
{
    for (const StrongPtr<GameObject>& joint : m_joints)
        if (joint)
            joint->kill();
    m_joints.clear();

    for (size_t i = 0; i < m_pieces.size();) {
        if (!m_pieces[i] || m_pieces[i]->isDestroyed()) {
            m_pieces[i] = m_pieces.back();
            m_pieces.pop_back();
            continue;
        }
        ++i;
    }
    if (m_pieces.size() < 2)
        return;

    // Highest layer first; equal layers keep their order so that every run picks the same
    // anchor and saves the same list.
    auto layerOf = [](const StrongPtr<GameObject>& go) {
        auto* layer = componentOf<CoRenderLayer>(go.get());
        return layer ? layer->m_layer : 0.0f;
    };
    std::stable_sort(m_pieces.begin(), m_pieces.end(),
                     [&](const StrongPtr<GameObject>& a, const StrongPtr<GameObject>& b) {
                         return CoRenderLayer::valueLess(layerOf(b), layerOf(a));
                     });
    m_anchor = m_pieces[0];

    Vec2 w = position();
    GameObject* target = findRivetTarget(m_anchor.get(), w);
    if (!target)
        target = m_anchor.get();

    if (m_renderLayer) {
        m_renderLayer->setLayerParent(target);
        m_renderLayer->m_layer = 0.5f;
        m_renderLayer->m_layerChanged.fire(0.5f);
    }
    if (m_transformAttach) {
        Mat3 t = target->getPlacement() ? target->getPlacement()->parallaxedTransform() : Mat3::identity();
        float dx = w.m[0] - t.m[6], dy = w.m[1] - t.m[7];
        Mat3 offset = Mat3::identity();
        offset.m[6] = dx * t.m[0] + dy * t.m[1];
        offset.m[7] = dx * t.m[3] + dy * t.m[4];
        m_transformAttach->setOffset(offset);
        m_transformAttach->setTargetGo(StrongPtr<GameObject>(target));
    }

    // The joints may kill pieces as they start; the list is walked over a copy.
    std::vector<StrongPtr<GameObject>> others(m_pieces.begin() + 1, m_pieces.end());
    // A motor turns its wheels and nothing else: the rest of its pieces hold to each other as a
    // weld holds them, so that a gun drawn over the wheel and the block beside it are never levered
    // against each other. Each wheel turns against the highest of them, wheel first, so that a
    // forward throttle rolls every wheel the same way whatever the layers.
    GameObject* hub = m_holdJointTempl ? firstNotWheel() : nullptr;
    if (!hub) {
        for (const StrongPtr<GameObject>& other : others)
            makeJoint(other.get());
        return;
    }
    std::vector<StrongPtr<GameObject>> all(m_pieces.begin(), m_pieces.end());
    StrongPtr<GameObject> holdHub(hub);
    for (const StrongPtr<GameObject>& piece : all) {
        if (piece.get() == hub)
            continue;
        if (CoPiece::isWheel(piece.get()))
            makeJointBetween(piece.get(), hub, m_jointTempl.get());
        else
            makeJointBetween(hub, piece.get(), m_holdJointTempl.get());
    }
}

GameObject* CoWeld::firstNotWheel() const
{
    for (const StrongPtr<GameObject>& piece : m_pieces)
        if (piece && !CoPiece::isWheel(piece.get()))
            return piece.get();
    return nullptr;
}

void CoWeld::makeJoint(GameObject* other)
{
    makeJointBetween(m_anchor.get(), other, m_jointTempl.get());
}

void CoWeld::makeJointBetween(GameObject* first, GameObject* second, GoTempl* templ)
{
    if (!templ) {
        if (!m_missingJointTemplReported) {
            m_missingJointTemplReported = true;
            reportError(formatString("Weld %s has no jointTempl: its pieces are not joined",
                                     m_owner ? m_owner->templName() : std::string()));
        }
        return;
    }
    Vec2 w = position();
    StrongPtr<GameObject> joint = templ->instantiateChild(m_owner, false);
    if (!joint)
        return;
    GameObject* body0 = findRivetTarget(first, w);
    GameObject* body1 = findRivetTarget(second, w);
    StrongPtr<GameObject> go0(body0 ? body0 : first);
    StrongPtr<GameObject> go1(body1 ? body1 : second);
    if (auto* revolute = componentOf<CoRevoluteJoint>(joint.get())) {
        revolute->setBody0(go0);
        revolute->setBody1(go1);
    }
    if (auto* weldJoint = componentOf<CoWeldJoint>(joint.get())) {
        weldJoint->setBody0(go0);
        weldJoint->setBody1(go1);
    }
    // A contact this piece made with another of the weld's before they shared it goes at its next
    // update; its contact with the anchor goes as the joint is made. (A wheel joined first on its
    // motor's hub had its contacts with the other pieces there asked again as it joined the weld,
    // as every piece of the weld had: CoPiece::addWeld.)
    if (auto* body = componentOf<CoBody>(go1.get()))
        body->refilterContacts();
    if (CoPlacement* placement = joint->getPlacement())
        placement->setTransform(m_placement ? m_placement->parallaxedTransform() : Mat3::identity());
    joint->init();
    m_joints.push_back(joint);
}

GameObject* CoWeld::findRivetTarget(GameObject* o, const Vec2& p)
{
    if (!o)
        return nullptr;
    bool rivetable = o->hasComponent("builderRivetable");
    auto* shape = componentOf<CoShapeSource>(o);
    auto* body = componentOf<CoBody>(o);
    if (rivetable && body && body->getMass() != 0 && shape && shape->containsPoint(p))
        return o;
    if (GameObject* parent = o->m_parent) {
        auto* parentBody = componentOf<CoBody>(parent);
        if (parentBody && rivetable && parentBody->getMass() != 0 && shape && shape->containsPoint(p))
            return parent;
    }
    for (size_t i = 0; i < o->m_children.size(); ++i)
        if (GameObject* found = findRivetTarget(o->m_children[i].get(), p))
            return found;
    return nullptr;
}

void CoWeld::onSaved()
{
    std::vector<std::string> names;
    for (const StrongPtr<GameObject>& piece : m_pieces)
        names.push_back(formatString("parent.%s", piece ? piece->templName() : std::string()));
    GoTempl* templ = m_owner ? m_owner->templ() : nullptr;
    if (!templ)
        return;
    if (auto* t = dynamic_cast<CoTemplProps*>(templ->getOrCreateCoTempl(elementName()))) {
        t->setValue<std::vector<std::string>>("pieces", names);
        t->m_inDocument = true;
    }
}
