pragma Singleton
import QtQuick

// The five named text styles. A QML font carries no colour or line height, so each style
// is a font plus `<style>Color` and `<style>LineHeight` (pixels; 0 means the face's normal
// height). AppText applies all three by name.
QtObject {
    id: styles

    readonly property font heading: Qt.font({ family: "Space Grotesk", pixelSize: 24, weight: 700, letterSpacing: -0.5 })
    readonly property color headingColor: "#0E1224"
    readonly property real headingLineHeight: 0

    readonly property font sectionTitle: Qt.font({ family: "Space Grotesk", pixelSize: 17, weight: 700, letterSpacing: -0.2 })
    readonly property color sectionTitleColor: "#0E1224"
    readonly property real sectionTitleLineHeight: 0

    readonly property font body: Qt.font({ family: "Inter", pixelSize: 15, weight: 400 })
    readonly property color bodyColor: "#0E1224"
    readonly property real bodyLineHeight: 21 // 1.4 x 15

    readonly property font muted: Qt.font({ family: "Inter", pixelSize: 13, weight: 400 })
    readonly property color mutedColor: "#8A90A6"
    readonly property real mutedLineHeight: 18.2 // 1.4 x 13

    // Sizes are whole pixels in Qt fonts: the 16.5 of the design rounds down to 16.
    readonly property font button: Qt.font({ family: "Inter", pixelSize: 16, weight: 700, letterSpacing: 0.1 })
    readonly property color buttonColor: "#FFFFFF"
    readonly property real buttonLineHeight: 0

    function fontOf(name) { return styles[name] }
    function colorOf(name) { return styles[name + "Color"] }
    function lineHeightOf(name) { return styles[name + "LineHeight"] }
}
