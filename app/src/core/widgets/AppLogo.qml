import QtQuick
import Tallora.Core

// The Tallora mark. glyphOnly: the white glyph alone (0.72 of the size); tile: the glyph on
// a gradient tile with a shadow; otherwise the complete logo. glyphOnly wins over tile.
Item {
    id: root
    property real size: 48
    property bool tile: false
    property bool glyphOnly: false

    readonly property string mode: glyphOnly ? "glyph" : tile ? "tile" : "logo"

    implicitWidth: size
    implicitHeight: size

    SoftShadow {
        target: tileRect
        radius: tileRect.radius
        blur: 0.55 * root.size
        offsetY: 0.14 * root.size
        color: Qt.rgba(0x3A / 255, 0x3A / 255, 0xE8 / 255, 0.38)
    }
    GradientRect {
        id: tileRect
        objectName: "logoTile"
        anchors.centerIn: parent
        width: root.size
        height: root.size
        visible: root.mode === "tile"
        radius: 0.26 * root.size
        startColor: AppTheme.tileGradientStops[0]
        endColor: AppTheme.tileGradientStops[1]
    }
    AppIcon {
        objectName: "logoGlyph"
        anchors.centerIn: parent
        width: 0.72 * root.size
        height: width
        visible: root.mode !== "logo"
        source: "qrc:/assets/icons/app-icon-foreground.svg"
    }
    AppIcon {
        objectName: "logoFull"
        anchors.centerIn: parent
        width: root.size
        height: root.size
        visible: root.mode === "logo"
        source: "qrc:/assets/icons/tallora-icon-on-brand.svg"
    }
}
