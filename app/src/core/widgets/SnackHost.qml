import QtQuick
import Tallora.Core

// Where AppSnack notices appear. A window places one over all its content; a new notice
// replaces the one on screen at once. While the shell shows, bind bottomInset to its tab
// bar's height so notices float above the bar.
Item {
    id: host
    property Item current: null
    property real bottomInset: 0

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

            // 16 from the sides, but no wider than a page's readable column.
            width: Math.min(host.width - 32, AppTheme.maxContentWidth)
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 20 + host.bottomInset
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
