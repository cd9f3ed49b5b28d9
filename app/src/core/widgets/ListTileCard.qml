import QtQuick
import Tallora.Core
import QtQuick.Layouts

// A white card row: title and subtitle on the left, `trailing` (usually a StatusChip)
// on the right. Emits tap() when clicked while enabled.
Item {
    id: root
    property string title
    property string subtitle
    property Component trailing

    signal tap()

    width: parent ? parent.width : implicitWidth
    implicitWidth: 320
    implicitHeight: card.height + 10
    Layout.fillWidth: true

    SoftShadow {
        target: card
        radius: card.radius
        blur: 12
        offsetY: 3
        color: "#0D3A3AE8"
    }
    Rectangle {
        id: card
        width: parent.width
        height: content.implicitHeight + 26
        radius: 16
        color: AppTheme.surface
        clip: true

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: AppTheme.primary
            opacity: area.pressed ? 0.06 : area.containsMouse ? 0.03 : 0
        }
        RowLayout {
            id: content
            anchors.fill: parent
            anchors.leftMargin: 14
            anchors.rightMargin: 14
            anchors.topMargin: 13
            anchors.bottomMargin: 13
            spacing: 8

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 3
                AppText {
                    objectName: "tileTitle"
                    Layout.fillWidth: true
                    textStyle: "body"
                    fontWeight: 600
                    text: root.title
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
                AppText {
                    objectName: "tileSubtitle"
                    Layout.fillWidth: true
                    textStyle: "muted"
                    text: root.subtitle
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
            }
            Loader {
                sourceComponent: root.trailing
                active: root.trailing !== null
            }
        }
        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: root.tap()
        }
    }
}
