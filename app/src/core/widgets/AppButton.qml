import QtQuick
import Tallora.Core
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The full-width action button. Looks, in this order: outlined, inverse (white, for brand
// backgrounds), filled (indigo gradient, or solid rose when danger). While loading it shows
// a spinner and ignores clicks.
Item {
    id: root
    property string label
    property bool loading: false
    property bool outlined: false
    /// Name of a vendored Material icon shown before the label; empty for none.
    property string icon: ""
    property bool danger: false
    property bool inverse: false

    signal clicked()

    readonly property color accent: danger ? AppTheme.rose : AppTheme.primary
    readonly property string look: outlined ? "outlined" : inverse ? "inverse" : "filled"
    readonly property color foreground: look === "filled" ? "white" : accent
    readonly property bool pressed: control.down

    width: parent ? parent.width : implicitWidth
    implicitWidth: Math.max(120, caption.implicitWidth + 48)
    implicitHeight: AppTheme.buttonHeight
    height: implicitHeight
    Layout.fillWidth: true
    opacity: enabled ? 1 : 0.5

    SoftShadow {
        objectName: "buttonShadow"
        target: look === "outlined" ? null : fillShape
        radius: AppTheme.buttonRadius
        blur: look === "inverse" ? 14 : 12
        offsetY: look === "inverse" ? 6 : 4
        color: look === "inverse" ? Qt.rgba(0, 0, 0, 0.18)
                                  : Qt.rgba(root.accent.r, root.accent.g, root.accent.b, 0.28)
    }
    Item {
        id: fillShape
        anchors.fill: parent
        visible: root.look !== "outlined"

        GradientRect {
            objectName: "gradientFill"
            anchors.fill: parent
            visible: root.look === "filled" && !root.danger
            radius: AppTheme.buttonRadius
            startColor: AppTheme.buttonGradientStops[0]
            endColor: AppTheme.buttonGradientStops[1]
        }
        Rectangle {
            objectName: "solidFill"
            anchors.fill: parent
            visible: root.look === "inverse" || (root.look === "filled" && root.danger)
            radius: AppTheme.buttonRadius
            color: root.look === "inverse" ? AppTheme.surface : AppTheme.rose
        }
    }
    Rectangle {
        objectName: "outline"
        anchors.fill: parent
        visible: root.look === "outlined"
        radius: AppTheme.buttonRadius
        color: "transparent"
        border.width: 1.5
        border.color: Qt.rgba(root.accent.r, root.accent.g, root.accent.b, 0.6)
    }

    AbstractButton {
        id: control
        anchors.fill: parent
        enabled: !root.loading
        hoverEnabled: true
        onClicked: root.clicked()

        background: Rectangle {
            radius: AppTheme.buttonRadius
            color: root.foreground
            opacity: control.down ? 0.12 : control.hovered ? 0.06 : 0
        }
        contentItem: Item {
            Row {
                id: caption
                anchors.centerIn: parent
                spacing: 8
                opacity: root.loading ? 0 : 1
                Behavior on opacity { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }

                AppIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: root.icon !== ""
                    name: root.icon
                    width: 18
                    height: 18
                    color: root.foreground
                }
                AppText {
                    objectName: "buttonLabel"
                    anchors.verticalCenter: parent.verticalCenter
                    textStyle: "button"
                    color: root.foreground
                    text: root.label
                }
            }
            Spinner {
                objectName: "buttonSpinner"
                anchors.centerIn: parent
                width: 20
                height: 20
                strokeWidth: 2.5
                color: root.foreground
                opacity: root.loading ? 1 : 0
                visible: opacity > 0
                running: root.loading
                Behavior on opacity { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }
            }
        }
    }
}
