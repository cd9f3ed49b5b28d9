pragma Singleton
import QtQuick

// The one light theme: colour roles, component metrics and the window defaults that
// Qt Quick Controls (Basic style) can take.
QtObject {
    id: theme

    // Brand
    readonly property color primary: "#3A3AE8"
    readonly property color primaryDark: "#1A1A9E"
    readonly property color primaryLight: "#5E5FD6"
    readonly property color violet: "#6366F1"
    readonly property color secondary: "#00C2FF"
    // Diagonal brand gradient (top left to bottom right) behind the splash and headers.
    readonly property var brandGradientStops: [primaryDark, primary, primaryLight]
    // Logo tile and success gradients.
    readonly property var tileGradientStops: [primary, violet]
    // Filled button gradient.
    readonly property var buttonGradientStops: ["#4A4AF0", primary]

    // Text and neutrals
    readonly property color ink: "#0E1224"
    readonly property color darkInk: "#1A1A2E"
    readonly property color grey: "#8A90A6"
    readonly property color hairline: "#EEF0F7"
    readonly property color background: "#F5F6FA"
    readonly property color surface: "#FFFFFF"
    readonly property color primaryContent: "#FFFFFF"

    // Meaning
    readonly property color rose: "#C0245E"
    readonly property color green: "#1A7A4A"

    // Tonal roles of the Material 3 scheme seeded from the brand indigo (the secondary
    // palette keeps the seed's hue at low chroma).
    readonly property color secondaryContainer: "#E2E0F9"
    readonly property color secondaryContainerContent: "#1A1A2C"
    readonly property color surfaceContent: "#1B1B1F"
    readonly property color surfaceVariantContent: "#46464F"

    // Component metrics
    readonly property real cardRadius: 20
    readonly property real tileCardRadius: 16
    readonly property real snackRadius: 14
    readonly property real noticeRadius: 12
    readonly property real fabRadius: 18
    readonly property real fabElevation: 4
    readonly property real fieldRadius: 12
    readonly property real buttonRadius: 14
    readonly property real buttonHeight: 52
    readonly property real appBarHeight: 56
    readonly property real navBarHeight: 64
    readonly property real dividerThickness: 1
    readonly property color dividerColor: hairline
    readonly property color appBarShadow: hairline
    readonly property real appBarScrolledElevation: 0.5

    // Pages keep a readable column on wide windows; below this width they use it all.
    readonly property real maxContentWidth: 560
    readonly property real minWindowWidth: 360

    // Sets what the Basic style reads from the window: default font, page colour and
    // palette roles. Main.qml calls this once on its ApplicationWindow.
    function applyTo(window) {
        window.color = background
        window.font = Qt.font({ family: "Inter", pixelSize: 15 })
        const p = window.palette
        p.window = background
        p.windowText = ink
        p.base = surface
        p.alternateBase = background
        p.text = ink
        p.button = surface
        p.buttonText = ink
        p.highlight = primary
        p.highlightedText = primaryContent
        p.accent = primary
        p.link = primary
        p.placeholderText = grey
        p.mid = hairline
        p.dark = primary
        p.toolTipBase = ink
        p.toolTipText = surface
    }
}
