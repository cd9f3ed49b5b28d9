import QtQuick
import Tallora.Core

// The one way fetched data is shown: a spinner while loading, the error with "Retry",
// or the data view. `value` has the properties showSpinner, hasError, errorMessage and
// hasData (an AsyncStatus); `content` builds the data view.
Item {
    id: root
    property QtObject value
    property Component content
    readonly property Item contentItem: dataLoader.item

    // Emitted by "Retry"; screens invalidate the value they watch.
    signal retry()

    readonly property bool showingSpinner: !!value && value.showSpinner
    readonly property bool showingError: !!value && !showingSpinner && value.hasError
    readonly property bool showingData: !!value && !showingSpinner && !showingError && value.hasData

    Spinner {
        objectName: "asyncSpinner"
        anchors.centerIn: parent
        visible: root.showingSpinner
        color: AppTheme.primary
    }

    Column {
        objectName: "asyncError"
        visible: root.showingError
        anchors.centerIn: parent
        width: parent.width
        padding: 24
        spacing: 12

        AppText {
            objectName: "asyncErrorText"
            width: parent.width - 48
            textStyle: "body"
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.value && root.value.errorMessage ? root.value.errorMessage
                                                        : "Something went wrong"
        }
        TextButton {
            objectName: "asyncRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Retry"
            onClicked: root.retry()
        }
    }

    Loader {
        id: dataLoader
        objectName: "asyncData"
        anchors.fill: parent
        active: root.showingData
        sourceComponent: root.content
        opacity: 0
        // Fades in each time the data view appears, not on later updates of the data.
        onLoaded: fadeIn.restart()
        onActiveChanged: if (!active) opacity = 0

        NumberAnimation {
            id: fadeIn
            target: dataLoader
            property: "opacity"
            from: 0
            to: 1
            duration: 220
            easing.type: Easing.BezierSpline
            easing.bezierCurve: [0.0, 0.0, 0.58, 1.0, 1.0, 1.0]
        }
    }
}
