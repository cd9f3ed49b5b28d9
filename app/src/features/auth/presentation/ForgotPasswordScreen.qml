import QtQuick
import QtQuick.Controls.Basic
import Tallora.Core
import Tallora.Auth

// Password-reset request: the e-mail form, replaced by a confirmation once it was sent.
Rectangle {
    id: root
    objectName: "forgotPasswordScreen"

    property var router
    property string title: "Reset password"
    property bool canGoBack: false

    signal back()

    readonly property ForgotPasswordScreenState screenState: ForgotPasswordScreenState {}

    color: AppTheme.surface

    AppBar {
        id: bar
        title: "Reset password"
        canGoBack: root.canGoBack
        onBack: root.back()
    }

    Flickable {
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentWidth: width
        contentHeight: form.height + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: form
            x: (parent.width - width) / 2
            y: 24
            width: Math.min(root.width, AppTheme.maxContentWidth) - 48
            spacing: 20

            Column {
                width: parent.width
                spacing: 20
                visible: !root.screenState.sent

                AppText {
                    width: parent.width
                    textStyle: "muted"
                    wrapMode: Text.WordWrap
                    text: "Enter the email on your account and we'll send you a reset link."
                }
                AppTextField {
                    objectName: "resetEmailField"
                    label: "Email"
                    keyboardType: "email"
                    text: root.screenState.email
                    onTextChanged: root.screenState.email = text
                    onAccepted: root.screenState.submit()
                }
                AppButton {
                    objectName: "sendResetButton"
                    label: "Send reset link"
                    loading: root.screenState.loading
                    onClicked: root.screenState.submit()
                }
            }

            Column {
                objectName: "resetSent"
                width: parent.width
                spacing: 10
                visible: root.screenState.sent

                AppText {
                    objectName: "resetSentTitle"
                    textStyle: "sectionTitle"
                    text: "Check your email"
                }
                AppText {
                    objectName: "resetSentText"
                    width: parent.width
                    textStyle: "muted"
                    wrapMode: Text.WordWrap
                    text: root.screenState.confirmation
                }
            }
        }
    }
}
