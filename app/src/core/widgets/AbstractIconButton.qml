import QtQuick
import Tallora.Core
import QtQuick.Controls.Basic

// A round 40 px icon button in ink, with a soft press highlight.
AbstractButton {
    id: root
    property string iconName
    property color iconColor: AppTheme.ink

    implicitWidth: 40
    implicitHeight: 40
    hoverEnabled: true

    contentItem: Item {
        AppIcon {
            anchors.centerIn: parent
            width: 24
            height: 24
            name: root.iconName
            color: root.iconColor
        }
    }
    background: Rectangle {
        radius: width / 2
        color: root.iconColor
        opacity: root.down ? 0.12 : root.hovered ? 0.06 : 0
    }
}
