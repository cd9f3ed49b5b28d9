pragma Singleton
import QtQuick

QtObject {
    readonly property font heading: Qt.font({ family: "Space Grotesk", pixelSize: 24, weight: 700 })
}
