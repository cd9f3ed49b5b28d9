import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Shown for a location that matches no route; its one control leads back to the start.
Rectangle {
    id: page
    property var router
    property string location
    color: "#F5F6FA"

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        spacing: 12
        Label {
            Layout.fillWidth: true
            text: "Page not found"
            font.pixelSize: 24
            font.weight: Font.Bold
            horizontalAlignment: Text.AlignHCenter
            color: "#0E1224"
        }
        Label {
            Layout.fillWidth: true
            text: "There is nothing at " + page.location + "."
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: "#8A90A6"
        }
        Button {
            objectName: "notFoundHome"
            Layout.alignment: Qt.AlignHCenter
            text: "Go to the start"
            onClicked: page.router.go("/")
        }
    }
}
