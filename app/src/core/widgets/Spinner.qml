import QtQuick
import Tallora.Core

// Circular progress indicator: a three-quarter arc that turns.
Item {
    id: root
    property color color: AppTheme.primary
    property real strokeWidth: 4
    property bool running: visible

    implicitWidth: 36
    implicitHeight: 36

    Canvas {
        id: arc
        anchors.fill: parent
        antialiasing: true
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const r = Math.min(width, height) / 2 - root.strokeWidth / 2
            ctx.lineWidth = root.strokeWidth
            ctx.lineCap = "round"
            ctx.strokeStyle = root.color
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, r, -Math.PI / 2, Math.PI, false)
            ctx.stroke()
        }
        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 1100
            loops: Animation.Infinite
            running: root.running
        }
    }
    onColorChanged: arc.requestPaint()
    onStrokeWidthChanged: arc.requestPaint()
}
