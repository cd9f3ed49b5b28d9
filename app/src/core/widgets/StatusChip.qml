import QtQuick
import Tallora.Core

// The label of a quotation or invoice status on a coloured pill.
Item {
    id: root
    property string status

    implicitWidth: pill.implicitWidth
    implicitHeight: pill.implicitHeight

    Rectangle {
        id: pill
        objectName: "statusPill"
        anchors.centerIn: parent
        implicitWidth: label.implicitWidth + 20
        implicitHeight: label.implicitHeight + 8
        width: implicitWidth
        height: implicitHeight
        radius: 20
        color: StatusChipStyle.background(root.status)

        Text {
            id: label
            objectName: "statusLabel"
            anchors.centerIn: parent
            text: StatusChipStyle.label(root.status)
            color: StatusChipStyle.textColor(root.status)
            font.family: "Inter"
            font.pixelSize: 11
            font.weight: 700
            font.letterSpacing: 0.2
        }
    }

    // A new status replaces the old pill by fading in while growing to full size.
    onStatusChanged: swap.restart()
    ParallelAnimation {
        id: swap
        NumberAnimation {
            target: pill; property: "opacity"; from: 0; to: 1; duration: 200
            easing.type: Easing.BezierSpline; easing.bezierCurve: [0.0, 0.0, 0.58, 1.0, 1.0, 1.0]
        }
        NumberAnimation {
            target: pill; property: "scale"; from: 0.96; to: 1; duration: 200
            easing.type: Easing.BezierSpline; easing.bezierCurve: [0.0, 0.0, 0.58, 1.0, 1.0, 1.0]
        }
    }
}
