import QtQuick
import Tallora.Core
import Tallora.Auth

// The first-run slides on the brand gradient. Which page shows, the auto-advance and the
// way to sign-in are decided by OnboardingScreenState; this view swipes and animates.
Item {
    id: root
    property QtObject router: null

    OnboardingScreenState {
        id: screenState
        objectName: "onboardingState"
        navigator: root.router
    }

    GradientRect {
        anchors.fill: parent
        startColor: AppTheme.brandGradientStops[0]
        midColor: AppTheme.brandGradientStops[1]
        endColor: AppTheme.brandGradientStops[2]
    }
    // Two faint decorative circles.
    Rectangle {
        width: 320; height: 320; radius: 160
        x: parent.width - 190
        y: -120
        color: Qt.rgba(1, 1, 1, 0.06)
    }
    Rectangle {
        width: 240; height: 240; radius: 120
        x: -110
        y: parent.height * 0.42
        color: Qt.rgba(1, 1, 1, 0.05)
    }

    Row {
        id: header
        objectName: "onboardingHeader"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 28
        spacing: 10
        AppLogo {
            anchors.verticalCenter: parent.verticalCenter
            size: 42
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "Tallora"
            color: "white"
            font.family: "Space Grotesk"
            font.pixelSize: 26
            font.weight: 800
            font.letterSpacing: -0.8
        }
    }

    ListView {
        id: pages
        objectName: "onboardingPages"
        anchors.top: header.bottom
        anchors.topMargin: 12
        anchors.bottom: dots.top
        anchors.bottomMargin: 22
        width: parent.width
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        model: screenState.slides
        cacheBuffer: width * 5

        // Only a drag by the user starts this; the animated page changes do not.
        onDragStarted: {
            autoScroll.stop()
            screenState.userDragStarted()
        }
        onMovementEnded: screenState.showPage(Math.round(contentX / width))
        // After the slides have taken the new width, the current one comes back into place.
        // A child timer rather than Qt.callLater: a call queued while the page is being torn
        // down would run after its objects are gone; the timer goes with the page.
        onWidthChanged: recentre.restart()
        function keepCurrentInView() {
            autoScroll.stop()
            positionViewAtIndex(screenState.currentPage, ListView.Beginning)
        }
        Timer {
            id: recentre
            interval: 0
            onTriggered: pages.keepCurrentInView()
        }

        delegate: Item {
            id: slide
            required property var modelData
            width: pages.width
            height: pages.height

            Item {
                id: art
                anchors.top: parent.top
                anchors.bottom: texts.top
                anchors.bottomMargin: 18
                width: parent.width
                OnboardingIllustration {
                    anchors.centerIn: parent
                    kind: slide.modelData.illustration
                    // Grows a little where the window leaves room, shrinks on short windows.
                    scale: Math.min(1.2, art.height / implicitHeight, (art.width - 32) / implicitWidth)
                }
            }
            Column {
                id: texts
                anchors.bottom: parent.bottom
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width - 48, 480)
                spacing: 12
                Text {
                    width: parent.width
                    text: slide.modelData.title
                    color: "white"
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    font.family: "Space Grotesk"
                    font.pixelSize: 28
                    font.weight: 800
                    font.letterSpacing: -0.9
                    lineHeightMode: Text.FixedHeight
                    lineHeight: 32 // 1.15 x 28
                }
                Text {
                    width: parent.width
                    text: slide.modelData.text
                    color: Qt.rgba(1, 1, 1, 0.8)
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    font.family: "Inter"
                    // Qt font sizes are whole pixels; 14.5 rounds down as the button style does.
                    font.pixelSize: 14
                    lineHeightMode: Text.FixedHeight
                    lineHeight: 22.5 // 1.55 x 14.5
                }
            }
        }
    }

    NumberAnimation {
        id: autoScroll
        target: pages
        property: "contentX"
        duration: 450
        easing.type: Easing.OutCubic
    }
    Connections {
        target: screenState
        function onCurrentPageChanged() {
            const x = screenState.currentPage * pages.width
            if (pages.moving || Math.abs(pages.contentX - x) < 0.5)
                return
            autoScroll.stop()
            autoScroll.to = x
            autoScroll.start()
        }
    }

    Row {
        id: dots
        objectName: "onboardingDots"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: panel.top
        anchors.bottomMargin: 26
        spacing: 7
        Repeater {
            model: screenState.pageCount
            delegate: Rectangle {
                required property int index
                readonly property bool current: index === screenState.currentPage
                width: current ? 24 : 7
                height: 7
                radius: 3.5
                color: current ? "white" : Qt.rgba(1, 1, 1, 0.35)
                Behavior on width { NumberAnimation { duration: 280; easing.type: Easing.OutCubic } }
                Behavior on color { ColorAnimation { duration: 280 } }
            }
        }
    }

    // White panel with rounded top corners; the square bottom edge sits below the window.
    Item {
        id: panel
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: panelContent.implicitHeight + 56
        clip: true
        Rectangle {
            width: parent.width
            height: parent.height + 32
            radius: 32
            color: AppTheme.surface
        }
        Column {
            id: panelContent
            anchors.horizontalCenter: parent.horizontalCenter
            y: 30
            width: Math.min(parent.width - 48, AppTheme.maxContentWidth)
            spacing: 18
            Item {
                width: parent.width
                height: startButton.height
                // A wider indigo glow under the button.
                SoftShadow {
                    target: startButton
                    radius: AppTheme.buttonRadius
                    blur: 24
                    offsetY: 8
                    color: Qt.rgba(0x3A / 255, 0x3A / 255, 0xE8 / 255, 0.35)
                }
                AppButton {
                    id: startButton
                    objectName: "getStartedButton"
                    label: "Get started — it's free"
                    onClicked: screenState.getStarted()
                }
            }
            Item {
                width: parent.width
                height: loginRow.implicitHeight
                Row {
                    id: loginRow
                    anchors.horizontalCenter: parent.horizontalCenter
                    Text {
                        text: "Already have an account?  "
                        color: AppTheme.grey
                        font.family: "Inter"
                        font.pixelSize: 14
                    }
                    Text {
                        objectName: "loginLink"
                        text: "Log in"
                        color: AppTheme.primary
                        font.family: "Inter"
                        font.pixelSize: 14
                        font.weight: 700
                        MouseArea {
                            anchors.fill: parent
                            anchors.margins: -8
                            cursorShape: Qt.PointingHandCursor
                            onClicked: screenState.logIn()
                        }
                    }
                }
            }
        }
    }
}
