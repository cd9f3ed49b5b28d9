import QtQuick
import Tallora.Core

// Stand-in for a screen that is not built yet: an app bar with the title and, when there
// is somewhere to go back to, a back control.
Rectangle {
    id: root
    property string title
    property bool canGoBack: false

    signal back()

    color: AppTheme.surface

    AppBar {
        id: bar
        title: root.title
        canGoBack: root.canGoBack
        elevated: true
        onBack: root.back()
    }
    PageContent {
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right

        AppText {
            anchors.centerIn: parent
            width: parent.width - 48
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textStyle: "muted"
            text: root.title
        }
    }
}
