import QtQuick
import QtQuick.Controls.Basic
import Tallora.Core
import Tallora.Auth

// Sign-in and sign-up by e-mailed code: the brand header, then a white panel with the mode
// switcher, the fields and the main button. LoginScreenState decides everything.
Item {
    id: root
    objectName: "loginScreen"

    property var router
    property string title

    readonly property LoginScreenState screenState: LoginScreenState {
        navigator: root.router ? root.router : null
    }
    readonly property bool signUp: screenState.signUpMode
    readonly property real contentWidth: Math.min(width, AppTheme.maxContentWidth)

    GradientRect {
        anchors.fill: parent
        startColor: AppTheme.brandGradientStops[0]
        midColor: AppTheme.brandGradientStops[1]
        endColor: AppTheme.brandGradientStops[2]
    }

    // Two faint circles give the gradient some depth.
    Rectangle {
        x: root.width - width * 0.62
        y: -height * 0.38
        width: 240
        height: width
        radius: width / 2
        color: Qt.rgba(1, 1, 1, 0.07)
    }
    Rectangle {
        x: -width * 0.45
        y: header.height - height * 0.7
        width: 170
        height: width
        radius: width / 2
        color: Qt.rgba(1, 1, 1, 0.05)
    }

    Item {
        id: header
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        width: root.contentWidth
        height: headerColumn.y + headerColumn.height + 30

        Column {
            id: headerColumn
            x: 24
            y: 36
            width: parent.width - 48

            Row {
                spacing: 12
                AppLogo {
                    objectName: "loginLogo"
                    size: 48
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Tallora"
                    color: "white"
                    font.family: "Space Grotesk"
                    font.pixelSize: 22
                    font.weight: 800
                }
            }

            Item { width: 1; height: 28 }

            Text {
                id: titleText
                objectName: "loginTitle"
                width: parent.width
                text: root.screenState.title
                color: "white"
                font.family: "Space Grotesk"
                font.pixelSize: 36
                font.weight: 800
                font.letterSpacing: -1
                lineHeightMode: Text.FixedHeight
                lineHeight: 36 * 1.1
                transform: Translate { id: titleShift }
            }

            Item { width: 1; height: 10 }

            // The subtitles of both modes, stacked: a mode change cross-fades them.
            Item {
                width: parent.width
                height: Math.max(loginSubtitle.implicitHeight, signupSubtitle.implicitHeight)
                Text {
                    id: loginSubtitle
                    width: parent.width
                    wrapMode: Text.WordWrap
                    text: "Log in to manage your quotes and invoices."
                    color: Qt.rgba(1, 1, 1, 0.72)
                    font.family: "Inter"
                    font.pixelSize: 14
                    opacity: root.signUp ? 0 : 1
                    Behavior on opacity { NumberAnimation { duration: 260 } }
                }
                Text {
                    id: signupSubtitle
                    width: parent.width
                    wrapMode: Text.WordWrap
                    text: "Set up your business in under a minute."
                    color: Qt.rgba(1, 1, 1, 0.72)
                    font.family: "Inter"
                    font.pixelSize: 14
                    opacity: root.signUp ? 1 : 0
                    Behavior on opacity { NumberAnimation { duration: 260 } }
                }
            }
        }
    }

    ParallelAnimation {
        id: titleEntrance
        NumberAnimation {
            target: titleShift; property: "y"
            from: titleText.height * 0.22; to: 0
            duration: 300; easing.type: Easing.OutCubic
        }
        NumberAnimation {
            target: titleText; property: "opacity"
            from: 0; to: 1
            duration: 300; easing.type: Easing.OutCubic
        }
    }
    Connections {
        target: root.screenState
        function onSignUpModeChanged() { titleEntrance.restart() }
    }

    // The white panel: rounded top corners, the rest of the window below the header.
    Rectangle {
        id: panel
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: root.width
        color: AppTheme.surface
        radius: 32
        // Only the top corners are round: a plain block covers the lower ones.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: Math.min(parent.height, 40)
            color: AppTheme.surface
        }

        Flickable {
            id: flick
            objectName: "loginPanel"
            anchors.fill: parent
            anchors.bottomMargin: Qt.inputMethod.visible ? Qt.inputMethod.keyboardRectangle.height : 0
            contentWidth: width
            contentHeight: form.y + form.height + 32
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            onMovementStarted: {
                Qt.inputMethod.hide()
                root.forceActiveFocus()
            }

            Rectangle {
                objectName: "grabHandle"
                anchors.horizontalCenter: parent.horizontalCenter
                y: 12
                width: 36
                height: 4
                radius: 2
                color: AppTheme.hairline
            }

            Column {
                id: form
                x: (flick.width - width) / 2
                y: 36
                width: root.contentWidth - 48

                // The mode switcher: a pill track with a white thumb under the active label.
                Rectangle {
                    id: track
                    objectName: "modeSwitcher"
                    width: parent.width
                    height: 48
                    radius: 14
                    color: AppTheme.background
                    readonly property real inset: 3

                    SoftShadow {
                        target: thumb
                        radius: thumb.radius
                        blur: 10
                        offsetY: 2
                        color: Qt.rgba(0x3A / 255, 0x3A / 255, 0xE8 / 255, 0.12)
                    }
                    Rectangle {
                        id: thumb
                        objectName: "modeThumb"
                        y: track.inset
                        width: track.width / 2 - track.inset
                        height: track.height - 2 * track.inset
                        x: root.signUp ? track.width / 2 : track.inset
                        radius: 11
                        color: AppTheme.surface
                        Behavior on x { NumberAnimation { duration: 300; easing.type: Easing.OutCubic } }
                    }
                    Row {
                        anchors.fill: parent
                        Repeater {
                            model: [
                                { name: "modeLogin", label: "Log in", signUp: false },
                                { name: "modeSignup", label: "Sign up", signUp: true }
                            ]
                            delegate: AbstractButton {
                                required property var modelData
                                readonly property bool active: root.signUp === modelData.signUp
                                objectName: modelData.name
                                width: track.width / 2
                                height: track.height
                                text: modelData.label
                                onClicked: root.screenState.signUpMode = modelData.signUp
                                contentItem: Text {
                                    text: parent.text
                                    horizontalAlignment: Text.AlignHCenter
                                    verticalAlignment: Text.AlignVCenter
                                    font.family: "Inter"
                                    font.pixelSize: 14
                                    font.weight: parent.active ? 700 : 500
                                    color: parent.active ? AppTheme.primary : AppTheme.grey
                                    Behavior on color { ColorAnimation { duration: 220 } }
                                }
                                background: null
                            }
                        }
                    }
                }

                Item { width: 1; height: 16 }

                // Sign-up fields: they grow and fade in with sign-up mode and collapse without it.
                Item {
                    id: signupFields
                    objectName: "signupFields"
                    width: parent.width
                    // The room above the column keeps the first floating label inside the clip.
                    height: root.signUp ? signupColumn.height + 24 : 0
                    opacity: root.signUp ? 1 : 0
                    visible: height > 0
                    clip: true
                    Behavior on height { NumberAnimation { duration: 340; easing.type: Easing.OutCubic } }
                    Behavior on opacity { NumberAnimation { duration: 340 } }

                    Column {
                        id: signupColumn
                        y: 8
                        width: parent.width
                        spacing: 16
                        AppTextField {
                            objectName: "businessNameField"
                            label: "Business name"
                            hint: "e.g. Dovira Constructions"
                            keyboardType: "text"
                            enabled: root.signUp
                            text: root.screenState.businessName
                            onTextChanged: root.screenState.businessName = text
                        }
                        AppTextField {
                            objectName: "fullNameField"
                            label: "Your full name"
                            keyboardType: "text"
                            enabled: root.signUp
                            text: root.screenState.fullName
                            onTextChanged: root.screenState.fullName = text
                        }
                    }
                }

                AppTextField {
                    objectName: "emailField"
                    label: "Email address"
                    keyboardType: "email"
                    text: root.screenState.email
                    onTextChanged: root.screenState.email = text
                    onAccepted: root.screenState.submit()
                }

                Item { width: 1; height: 24 }

                AppButton {
                    objectName: "sendCodeButton"
                    label: root.screenState.submitLabel
                    icon: "mail_outlined"
                    loading: root.screenState.loading
                    onClicked: root.screenState.submit()
                }

                Item { width: 1; height: 20 }

                AbstractButton {
                    objectName: "switchModeLink"
                    anchors.horizontalCenter: parent.horizontalCenter
                    implicitWidth: linkRow.implicitWidth + 16
                    implicitHeight: 36
                    onClicked: root.screenState.switchMode()
                    background: null
                    contentItem: Item {
                        Row {
                            id: linkRow
                            anchors.centerIn: parent
                            Text {
                                text: root.screenState.switchPrompt
                                color: AppTheme.grey
                                font.family: "Inter"
                                font.pixelSize: 14
                            }
                            Text {
                                text: root.screenState.switchAction
                                color: AppTheme.primary
                                font.family: "Inter"
                                font.pixelSize: 14
                                font.weight: 700
                            }
                        }
                    }
                }
            }
        }
    }
}
