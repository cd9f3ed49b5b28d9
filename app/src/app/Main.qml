import QtQuick
import QtQuick.Controls
import Tallora.Core

ApplicationWindow {
    width: 440
    height: 900
    visible: true
    title: "Tallora"
    color: AppTheme.background
    Label { anchors.centerIn: parent; text: "Tallora"; font.family: AppTextStyles.heading.family }
}
