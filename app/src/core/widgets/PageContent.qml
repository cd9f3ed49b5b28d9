import QtQuick
import Tallora.Core

// Keeps a page's content in a column of readable width, centred on wide windows.
Item {
    id: root
    property real maxWidth: AppTheme.maxContentWidth
    default property alias contentData: column.data
    readonly property alias column: column

    Item {
        id: column
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(root.width, root.maxWidth)
        height: root.height
    }
}
