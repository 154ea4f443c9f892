#include "platform/Cursor.h"

#include "core/ComponentDef.h"
#include "core/GameObject.h"
#include "core/PropertyDef.h"
#include "os/Events.h"
#include "os/Window.h"
#include "platform/Input.h"
#include "platform/Screen.h"

namespace {
int g_captureCount = 0;

// The hardware pointer is the one shown: the object's own sprite gets the colour scale (0, 0, 0, 0).
// Set through the renderer's "colorScale" property, which this layer reaches without its class.
void hideSprite(GameObject* object)
{
    auto found = object->m_components.find("spriteRender");
    Component* sprite = found == object->m_components.end() ? nullptr : found->second.get();
    const PropertyDef* def = sprite ? sprite->getDef()->findProperty("colorScale") : nullptr;
    if (!def)
        return;
    std::unique_ptr<PropertyValue> value = def->makeValue();
    if (auto* colour = dynamic_cast<PropertyValueT<Vec4>*>(value.get())) {
        colour->m_value = Vec4{0, 0, 0, 0};
        colour->apply(sprite);
    }
}

void press(int button)
{
    if (g_captureCount++ <= 0)
        os::captureMouse(true);
    onMouseDown(button);
}

void release(int button)
{
    if (--g_captureCount <= 0)
        os::captureMouse(false);
    onMouseUp(button);
}
} // namespace

bool mouseMessage(const os::Event& event)
{
    switch (event.type) {
    case os::EventType::MouseDown:
        press(event.button);
        return true;
    case os::EventType::MouseUp:
        release(event.button);
        return true;
    case os::EventType::Wheel:
        press(event.button);
        release(event.button);
        return true;
    default:
        return false;
    }
}

int mouseCaptureCount()
{
    return g_captureCount;
}

Vec2 cursorPos()
{
    int x = 0, y = 0;
    os::mousePosition(x, y);
    return windowToDesign(Vec2(float(x), float(y)));
}

void showCursor(bool show)
{
    os::showSystemCursor(show);
}

std::vector<StrongPtr<GameObject>>& cursorGos()
{
    static std::vector<StrongPtr<GameObject>> list;
    return list;
}

void pushCursorGo(GameObject* object)
{
    if (!object)
        return;
    hideSprite(object);
    cursorGos().push_back(StrongPtr<GameObject>(object));
}

GameObject* activeCursorGo()
{
    auto& list = cursorGos();
    std::erase_if(list, [](const StrongPtr<GameObject>& g) { return g->isDestroyed(); });
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if ((*it)->isActiveInTree())
            return it->get();
    return nullptr;
}

bool hasCursorGo()
{
    GameObject* g = activeCursorGo();
    if (!g)
        return false;
    // The cursor object is expected to draw a sprite; a missing one is reported.
    (void)g->getComponentOrWarn<Component>("spriteSource");
    return true;
}
