import QtQuick
import Tallora.Core
import Qt5Compat.GraphicalEffects as GE

// A blurred shadow under a rounded rectangle (`target`, a sibling declared after it).
// Shader effects draw only with a GPU scene graph; elsewhere the shadow is simply absent.
GE.RectangularGlow {
    property Item target
    property real radius: 0
    property real blur: 12
    property real offsetY: 0

    x: target ? target.x : 0
    y: target ? target.y + offsetY : 0
    width: target ? target.width : 0
    height: target ? target.height : 0
    visible: target ? target.visible : false
    glowRadius: blur / 2
    spread: 0
    cornerRadius: radius + glowRadius
    cached: true
}
