import QtQuick
import Tallora.Core

// White top bar: optional back control, the title in the section-title style, and
// `actions` at the end. `elevated` draws the hairline shadow shown when content scrolls under.
Rectangle {
    id: root
    property string title
    property bool canGoBack: false
    property bool elevated: false
    default property alias actions: actionRow.data

    signal back()

    width: parent ? parent.width : 360
    height: AppTheme.appBarHeight
    color: AppTheme.surface
    z: 1

    Item {
        id: backSlot
        width: root.canGoBack ? 56 : 16
        height: parent.height

        AbstractIconButton {
            objectName: "appBarBack"
            anchors.centerIn: parent
            visible: root.canGoBack
            iconName: "arrow_back_outlined"
            onClicked: root.back()
        }
    }
    AppText {
        objectName: "appBarTitle"
        anchors.left: backSlot.right
        anchors.right: actionRow.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        textStyle: "sectionTitle"
        text: root.title
        elide: Text.ElideRight
    }
    Row {
        id: actionRow
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
    }
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.bottom
        height: 1
        color: AppTheme.appBarShadow
        visible: root.elevated
    }
}
