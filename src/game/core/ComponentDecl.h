#pragma once
// What a component class file needs to declare its class, definition, template and registration.
//
// In the header:
//     class CoFoo : public Component {
//         HV_COMPONENT(CoFoo)
//     public:
//         ...
//     };
//     using CoTemplCoFoo = CoTemplOf<CoFoo>;  // its component template class
//
// In the source file, once:
//     HV_DEFINE_COMPONENT(CoFoo)
//     {
//         requireComponent("placement", &CoFoo::m_placement);
//         addStartPhase(1);
//         addProperty("speed", &CoFoo::m_speed);       // stores only
//         addProperty("target", &CoFoo::setTarget);    // through a setter
//     }
#include "core/ComponentDefOf.h"
#include "core/GameObject.h"

#define HV_COMPONENT(CoX)                                                                         \
public:                                                                                           \
    class MyDef : public ComponentDefOf<CoX> {                                                    \
    public:                                                                                       \
        MyDef();                                                                                  \
        static MyDef* instance();                                                                 \
    };                                                                                            \
    static std::string elementName();                                                             \
    ComponentDef* getDef() const override;                                                        \
                                                                                                  \
private:

// Defines the element name, the definition singleton and the class's start-up registration,
// then opens the definition constructor, whose body follows the macro.
#define HV_DEFINE_COMPONENT(CoX)                                                                  \
    std::string CoX::elementName() { return elementNameOf(#CoX); }                                \
    ComponentDef* CoX::getDef() const { return MyDef::instance(); }                               \
    CoX::MyDef* CoX::MyDef::instance()                                                            \
    {                                                                                             \
        static StrongPtr<MyDef> s_instance(new MyDef);                                            \
        return s_instance.get();                                                                  \
    }                                                                                             \
    [[maybe_unused]] static const std::string s_##CoX##ElementName = CoX::elementName();          \
    [[maybe_unused]] static const bool s_##CoX##Registered = (CoX::MyDef::instance()->registerSelf(), true); \
    CoX::MyDef::MyDef() : ComponentDefOf<CoX>(#CoX)
