import QtQuick
import QtQuick.Controls.Basic
import Tallora.Core
import Tallora.Auth

// The code screen, drawn on the brand gradient. Its state is the object the sign-in screen
// attached to the navigation (an OtpVerificationScreenState); this page only draws it.
Item {
    id: root
    objectName: "otpScreen"

    property var router
    property var attached
    property string title

    signal back()

    readonly property OtpVerificationScreenState screenState: root.attached ? root.attached : null
    readonly property real contentWidth: Math.min(width, AppTheme.maxContentWidth)
    property bool shownOnce: false

    // One digit box: a white rounded cell whose border shows focus or error.
    component DigitBox: Item {
        id: box
        property string value
        property bool error
        readonly property alias input: field
        readonly property bool focused: field.activeFocus

        // The edited text, before any filtering.
        signal edited(string text)
        signal backspace()

        width: 46
        height: 58
        scale: value.length > 0 ? 1.08 : 1.0
        Behavior on scale { NumberAnimation { duration: 140; easing.type: Easing.OutQuad } }

        SoftShadow {
            target: frame
            radius: frame.radius
            blur: 10
            offsetY: 3
            color: Qt.rgba(0x3A / 255, 0x3A / 255, 0xE8 / 255, 0.25)
            opacity: box.focused ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 150 } }
        }
        Rectangle {
            id: frame
            objectName: "digitFrame"
            anchors.fill: parent
            radius: 14
            color: "white"
            border.width: box.error || box.focused ? 2 : 0
            border.color: box.error ? AppTheme.rose : box.focused ? AppTheme.primary : "white"
            Behavior on border.color { ColorAnimation { duration: 150 } }
        }
        TextInput {
            id: field
            objectName: "digitInput"
            anchors.fill: parent
            horizontalAlignment: TextInput.AlignHCenter
            verticalAlignment: TextInput.AlignVCenter
            font.family: "Space Grotesk"
            font.pixelSize: 22
            font.weight: 800
            color: AppTheme.darkInk
            selectionColor: AppTheme.primary
            inputMethodHints: Qt.ImhDigitsOnly
            cursorDelegate: Rectangle {
                width: 2
                color: AppTheme.primary
                visible: field.cursorVisible
            }
            // The state filters and spreads; the field then shows what the state kept.
            onTextEdited: {
                box.edited(text)
                if (text !== box.value)
                    text = box.value
            }
            Keys.onPressed: (event) => {
                if (event.key === Qt.Key_Backspace)
                    box.backspace()
                event.accepted = false
            }
        }
        onValueChanged: if (field.text !== value) field.text = value
    }

    GradientRect {
        anchors.fill: parent
        startColor: AppTheme.brandGradientStops[0]
        midColor: AppTheme.brandGradientStops[1]
        endColor: AppTheme.brandGradientStops[2]
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: content.y + content.height + 32
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: content
            x: (flick.width - width) / 2
            y: 12
            width: root.contentWidth - 48

            AbstractIconButton {
                objectName: "otpBack"
                x: -8
                iconName: "arrow_back_outlined"
                iconColor: "white"
                onClicked: root.back()
            }

            Item { width: 1; height: 20 }

            AppLogo {
                objectName: "otpLogo"
                size: 44
            }

            Item { width: 1; height: 24 }

            Text {
                objectName: "otpTitle"
                text: "Enter the code"
                color: "white"
                font.family: "Space Grotesk"
                font.pixelSize: 30
                font.weight: 800
            }

            Item { width: 1; height: 10 }

            Text {
                objectName: "otpSentTo"
                width: parent.width
                wrapMode: Text.WrapAnywhere
                text: root.screenState ? root.screenState.sentTo : ""
                color: Qt.rgba(1, 1, 1, 0.78)
                font.family: "Inter"
                font.pixelSize: 14
                lineHeightMode: Text.FixedHeight
                lineHeight: 14 * 1.5
            }

            Item { width: 1; height: 36 }

            // The row of boxes, inside the shake.
            Item {
                id: shaker
                objectName: "digitRow"
                width: parent.width
                height: 58
                property real t: 1
                transform: Translate {
                    x: (1 - shaker.t) * 8 * Math.sin(shaker.t * 3.5 * 2 * Math.PI)
                }

                NumberAnimation {
                    id: shake
                    target: shaker
                    property: "t"
                    from: 0
                    to: 1
                    duration: 420
                }

                Repeater {
                    id: boxes
                    model: 6
                    delegate: DigitBox {
                        required property int index
                        objectName: "digitBox" + index
                        x: index * (shaker.width - width) / 5
                        value: root.screenState ? root.screenState.boxes[index] : ""
                        error: root.screenState ? root.screenState.error : false
                        onEdited: (text) => root.screenState.boxEdited(index, text)
                        onBackspace: root.screenState.boxBackspace(index)
                        onFocusedChanged: {
                            if (!root.screenState)
                                return
                            if (focused)
                                root.screenState.focusIndex = index
                            else if (root.screenState.focusIndex === index)
                                root.screenState.focusIndex = -1
                        }
                    }
                }
            }

            Item { width: 1; height: 36 }

            AppButton {
                objectName: "verifyButton"
                inverse: true
                icon: "login_outlined"
                label: root.screenState ? root.screenState.submitLabel : ""
                loading: root.screenState ? root.screenState.verifying : false
                onClicked: root.screenState.verify()
            }

            Item { width: 1; height: 16 }

            AbstractButton {
                objectName: "resendButton"
                anchors.horizontalCenter: parent.horizontalCenter
                implicitWidth: resendCaption.implicitWidth + 24
                implicitHeight: 40
                enabled: root.screenState ? root.screenState.canResend : false
                text: root.screenState ? root.screenState.resendText : ""
                onClicked: root.screenState.resend()
                background: null
                contentItem: Text {
                    id: resendCaption
                    text: parent.text
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    color: root.screenState && root.screenState.cooldown > 0
                           ? Qt.rgba(1, 1, 1, 0.5) : "white"
                    font.family: "Inter"
                    font.pixelSize: 13
                    font.weight: 600
                }
            }
        }
    }

    Binding {
        target: root.screenState
        property: "navigator"
        value: root.router
        when: root.screenState !== null && root.router !== undefined
    }

    Connections {
        target: root.screenState
        function onFocusRequested(index) {
            if (index >= 0)
                boxes.itemAt(index).input.forceActiveFocus()
            else
                root.forceActiveFocus()
        }
        function onShakeRequested() { shake.restart() }
    }

    // The first box takes the focus once the page has been drawn.
    Connections {
        target: root.Window.window
        enabled: !root.shownOnce
        function onFrameSwapped() {
            if (root.shownOnce || !root.screenState)
                return
            root.shownOnce = true
            root.screenState.shown()
        }
    }
}
