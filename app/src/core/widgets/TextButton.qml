import QtQuick
import Tallora.Core
import QtQuick.Controls.Basic

// A flat text button in the accent colour.
AbstractButton {
    id: root
    property color accent: AppTheme.primary

    implicitWidth: Math.max(64, caption.implicitWidth + 24)
    implicitHeight: 40
    hoverEnabled: true

    contentItem: Text {
        id: caption
        text: root.text
        font.family: "Inter"
        font.pixelSize: 14
        font.weight: 500
        color: root.enabled ? root.accent : AppTheme.grey
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: height / 2
        color: root.accent
        opacity: root.down ? 0.12 : root.hovered ? 0.08 : 0
    }
}
