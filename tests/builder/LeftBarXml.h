#pragma once
// The builder's left bar as the tests write it: every part the bar looks up, its overlays and the
// confirmation and cheat button it makes, over pointer targets shaped as boxes.
#include <string>

namespace leftBarXml {

inline std::string num(float v)
{
    return std::to_string(v);
}

// A rectangle as a shape element, and as the shape source of a pointer target.
inline std::string rect(float x0, float y0, float x1, float y1)
{
    return "<shape><convexPoly><vertices><entry>" + num(x0) + ", " + num(y0) + "</entry><entry>" + num(x1) + ", " +
           num(y0) + "</entry><entry>" + num(x1) + ", " + num(y1) + "</entry><entry>" + num(x0) + ", " + num(y1) +
           "</entry></vertices></convexPoly></shape>";
}

inline std::string box(float x0, float y0, float x1, float y1)
{
    return "<shapeSource>" + rect(x0, y0, x1, y1) + "</shapeSource>";
}

inline std::string offset(float x, float y)
{
    return "<placement><childOffset><translate>" + num(x) + ", " + num(y) + "</translate></childOffset></placement>";
}

// A 50 x 50 pointer target at (x, y) from its parent, with more inner XML.
inline std::string target(const std::string& name, float x, float y, const std::string& inner = "",
                          float layer = 0)
{
    return "<go name=\"" + name + "\">" + offset(x, y) + "<renderLayer><layer>" + num(layer) + "</layer></renderLayer>" +
           box(-25, -25, 25, 25) + "<uiTarget/>" + inner + "</go>";
}

inline std::string label()
{
    return "<go name=\"label\"><placement/><renderLayer/><textRender><font><face>/fonts/DejaVuSans.ttf</face></font>"
           "</textRender></go>";
}

// A button with a child "label".
inline std::string button(const std::string& name, float x, float y)
{
    return target(name, x, y, "<uiButton/>" + label(), 2);
}

// A tray slot: a drag button.
inline std::string slot(const std::string& name, float x, float y)
{
    return target(name, x, y, "<uiButton><dragButton>true</dragButton></uiButton>");
}

inline std::string trayPiece(const std::string& name, float x, float y, const std::string& templ,
                             const std::string& unlockName)
{
    return "<go name=\"" + name + "\">" + offset(x, y) + "<renderLayer><layer>1</layer></renderLayer><builderTrayPiece>" +
           (templ.empty() ? std::string() : "<pieceTempl>" + templ + "</pieceTempl>") + "<unlockName>" + unlockName +
           "</unlockName></builderTrayPiece></go>";
}

inline std::string tray(const std::string& name, float x, float y, const std::string& contents)
{
    return "<go name=\"" + name + "\">" + offset(x, y) +
           "<renderLayer><layer>1</layer></renderLayer><transformAttach><targetGo>parent</targetGo></transformAttach>" +
           contents + "</go>";
}

// The bar, its origin at (x, y) of its parent: tabs, menu and clear buttons and the resource
// display far up, the trays' contents as given (both trays at the same place), more children.
inline std::string bar(float x, float y, const std::string& structure, const std::string& guns,
                       const std::string& more = "", const std::string& display = "")
{
    return "<go name=\"leftBar\">" + offset(x, y) +
           "<renderLayer><layer>5</layer></renderLayer><builderLeftBar>"
           "<templPieceDisabled>/templs/lbar/pieceDisabled</templPieceDisabled>"
           "<templPieceLocked>/templs/lbar/pieceLocked</templPieceLocked></builderLeftBar>" +
           button("tabStructure", -200, -400) + button("tabGun", -100, -400) + button("buttonMenu", -200, -300) +
           target("buttonClear", -100, -300, "<uiButton/>", 2) +
           (display.empty() ? target("resourceDisplay", -200, -200, "", 2) : display) +
           tray("pieceTrayStructure", 0, 0, structure) + tray("pieceTrayGun", 0, 0, guns) + more + "</go>";
}

// The templates the bar makes objects from: overlays, the clear confirmation, the cheat button
// and a stand-in options menu.
inline const char* kBarParts = R"(<gos>
  <go name="pieceDisabled"><placement/><renderLayer><layer>1</layer></renderLayer></go>
  <go name="pieceLocked"><placement/><renderLayer><layer>1</layer></renderLayer></go>
</gos>)";

// The confirmation, a box that takes the input while it is open; Enter and Esc take "No".
inline std::string clearConfirm()
{
    return "<gos><go name=\"clearConfirm\"><placement/><renderLayer><layer>50</layer></renderLayer><focusGroup/>"
           "<uiDispatch><focus>buttonNo</focus><cancel>buttonNo</cancel></uiDispatch>" +
           target("buttonYes", -60, 0, "<uiButton/>", 1) + target("buttonNo", 60, 0, "<uiButton/>", 1) + "</go></gos>";
}

inline std::string cheatButton()
{
    return "<gos><go name=\"buttonCheat\"><placement/><renderLayer/>" + box(0, 0, 100, 40) + "<uiTarget/><uiButton/>" +
           label() + "</go></gos>";
}

inline const char* kOptions = R"(<gos><go name="options"><placement/></go></gos>)";


// The grab tool's handle over a selected piece: five small buttons above the piece.
inline std::string grabHandle()
{
    auto button = [](const char* name, float x, bool drag) {
        return std::string("<go name=\"") + name +
               "\" templs=\"/templs/builder/grabDingus/button\"><placement><childOffset><translate>" +
               std::to_string(x) + ", -80</translate></childOffset></placement>" +
               (drag ? "<uiButton><dragButton>true</dragButton></uiButton>" : "") + "</go>";
    };
    return "<gos><go name=\"grabDingus\"><placement><spaceName>ui</spaceName></placement><grabDingus/>" +
           button("buttonTranslate", -60, true) + button("buttonTranslateMore", -30, true) +
           button("buttonRotate", 0, true) + button("buttonRotateMore", 30, true) + button("buttonDelete", 60, false) +
           "</go><go name=\"button\"><placement><spaceName>ui</spaceName></placement><renderLayer/><shapeSource>" +
           box(-8, -8, 8, 8) +
           "</shapeSource><uiTarget/><uiButton/><animator/><transformAttach><targetGo>parent</targetGo>"
           "</transformAttach></go></gos>";
}

} // namespace leftBarXml
