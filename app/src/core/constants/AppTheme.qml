pragma Singleton
import QtQuick

QtObject {
    readonly property color primary: "#3A3AE8"
    readonly property color background: "#F5F6FA"
}
