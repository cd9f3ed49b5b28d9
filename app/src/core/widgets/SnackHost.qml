import QtQuick
import Tallora.Core

// Where AppSnack notices appear. A window places one over all its content; a new notice
// replaces the one on screen at once.
Item {
    id: host
    property Item current: null

    anchors.fill: parent
    z: 1000

    Connections {
        target: AppSnack
        function onShown(kind, message) { host.show(kind, message) }
    }

    function show(kind, message) {
        if (current) {
            current.visible = false
            current.destroy()
        }
        current = noticeComponent.createObject(host, { kind: kind, message: message })
    }

    Component {
        id: noticeComponent

        Item {
            id: notice
            objectName: "snackNotice"
            property int kind: AppSnack.Success
            property string message
            readonly property color background: kind === AppSnack.Error ? AppTheme.rose : AppTheme.green

            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            anchors.bottomMargin: 20
            height: Math.max(48, row.implicitHeight + 28)

            SoftShadow {
                target: box
                radius: box.radius
                blur: 12
                offsetY: 3
                color: Qt.rgba(0, 0, 0, 0.18)
            }
            Rectangle {
                id: box
                anchors.fill: parent
                radius: AppTheme.noticeRadius
                color: notice.background

                Row {
                    id: row
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.leftMargin: 16
                    anchors.rightMargin: 16
                    spacing: 10

                    AppIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 18
                        height: 18
                        color: "white"
                        name: notice.kind === AppSnack.Error ? "error_outline_round"
                                                              : "check_circle_outline_round"
                    }
                    Text {
                        objectName: "snackMessage"
                        anchors.verticalCenter: parent.verticalCenter
                        width: row.width - 28
                        text: notice.message
                        color: "white"
                        wrapMode: Text.Wrap
                        font.family: "Inter"
                        font.pixelSize: 13
                        font.weight: 500
                    }
                }
            }

            NumberAnimation on opacity { from: 0; to: 1; duration: 150 }

            Timer {
                interval: 3000
                running: true
                onTriggered: hide.start()
            }
            SequentialAnimation {
                id: hide
                NumberAnimation { target: notice; property: "opacity"; to: 0; duration: 150 }
                ScriptAction {
                    script: {
                        if (host.current === notice)
                            host.current = null
                        notice.destroy()
                    }
                }
            }
        }
    }
}
