import QtQuick
import QtQuick.Controls.Basic
import Tallora.Core
import Tallora.Auth

// The last step of a sign-up: contact, location and tax details. Saving, skipping and the
// way on to the dashboard are decided by ProfileSetupScreenState; this view only binds.
Item {
    id: root
    property QtObject router: null

    ProfileSetupScreenState {
        id: screenState
        objectName: "profileSetupState"
        navigator: root.router
    }

    component SectionHeader: Row {
        id: sectionHeader
        property string icon
        property string title
        property color accent
        spacing: 10
        Rectangle {
            width: 30
            height: 30
            radius: 8
            color: Qt.rgba(sectionHeader.accent.r, sectionHeader.accent.g, sectionHeader.accent.b, 0.10)
            AppIcon {
                anchors.centerIn: parent
                width: 16
                height: 16
                name: sectionHeader.icon
                color: sectionHeader.accent
            }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: sectionHeader.title
            color: AppTheme.darkInk
            font.family: "Space Grotesk"
            font.pixelSize: 14
            font.weight: 700
        }
    }

    component FormCard: Item {
        id: formCard
        default property alias content: inner.data
        width: parent ? parent.width : 0
        implicitHeight: inner.implicitHeight + 32
        SoftShadow {
            target: face
            radius: 16
            blur: 10
            offsetY: 3
            color: Qt.rgba(0x3A / 255, 0x3A / 255, 0xE8 / 255, 0x0D / 255)
        }
        Rectangle {
            id: face
            anchors.fill: parent
            radius: 16
            color: AppTheme.surface
        }
        Column {
            id: inner
            x: 16
            y: 16
            width: formCard.width - 32
            spacing: 14
        }
    }

    component SuccessOverlay: Rectangle {
        id: overlay
        property bool shown: false
        color: AppTheme.background
        visible: shown
        opacity: 0
        onShownChanged: if (shown) appear.start()

        ParallelAnimation {
            id: appear
            NumberAnimation {
                target: overlay; property: "opacity"
                from: 0; to: 1; duration: 300; easing.type: Easing.OutCubic
            }
            NumberAnimation {
                target: badge; property: "scale"
                from: 0.7; to: 1; duration: 400; easing.type: Easing.OutBack
            }
        }
        // Nothing under the cover takes input any more.
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
        }
        GradientRect {
            id: badge
            objectName: "successBadge"
            anchors.centerIn: parent
            width: 88
            height: 88
            radius: 44
            scale: 0.7
            startColor: AppTheme.tileGradientStops[0]
            endColor: AppTheme.tileGradientStops[1]
            AppIcon {
                anchors.centerIn: parent
                width: 44
                height: 44
                name: "check_outlined"
                color: "white"
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        color: AppTheme.background
    }

    // Header on the brand gradient; only its bottom corners are rounded.
    Item {
        id: header
        objectName: "setupHeader"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: headerContent.implicitHeight + 24 + 30
        clip: true
        GradientRect {
            y: -28
            width: parent.width
            height: parent.height + 28
            radius: 28
            startColor: AppTheme.brandGradientStops[0]
            midColor: AppTheme.brandGradientStops[1]
            endColor: AppTheme.brandGradientStops[2]
        }
        Column {
            id: headerContent
            anchors.horizontalCenter: parent.horizontalCenter
            y: 24
            width: Math.min(parent.width - 48, AppTheme.maxContentWidth)
            spacing: 0
            Item {
                width: parent.width
                height: 40
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    AppLogo {
                        anchors.verticalCenter: parent.verticalCenter
                        size: 40
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Tallora"
                        color: "white"
                        font.family: "Space Grotesk"
                        font.pixelSize: 18
                        font.weight: 800
                    }
                }
                Rectangle {
                    objectName: "stepPill"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: stepText.implicitWidth + 22
                    height: stepText.implicitHeight + 10
                    radius: height / 2
                    color: Qt.rgba(1, 1, 1, 0.15)
                    Text {
                        id: stepText
                        anchors.centerIn: parent
                        text: "Step 2 of 2"
                        color: Qt.rgba(1, 1, 1, 0.9)
                        font.family: "Inter"
                        font.pixelSize: 11
                        font.weight: 600
                    }
                }
            }
            Item { width: 1; height: 26 }
            Text {
                objectName: "setupTitle"
                width: parent.width
                text: "Tell us about\nyour business"
                color: "white"
                font.family: "Space Grotesk"
                font.pixelSize: 30
                font.weight: 800
                lineHeightMode: Text.FixedHeight
                lineHeight: 33 // 1.1 x 30
            }
            Item { width: 1; height: 10 }
            Text {
                objectName: "setupSubtitle"
                width: parent.width
                text: screenState.subtitle
                color: Qt.rgba(1, 1, 1, 0.72)
                wrapMode: Text.WordWrap
                font.family: "Inter"
                font.pixelSize: 13
                lineHeightMode: Text.FixedHeight
                lineHeight: 19.5 // 1.5 x 13
            }
        }
    }

    Flickable {
        id: body
        objectName: "setupBody"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: form.implicitHeight + 24 + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        Column {
            id: form
            x: (body.width - width) / 2
            y: 24
            width: Math.min(body.width - 40, AppTheme.maxContentWidth)
            spacing: 12

            SectionHeader { icon: "phone_outlined"; title: "Contact"; accent: "#0084B4" }
            FormCard {
                AppTextField {
                    objectName: "phoneField"
                    label: "Phone number"
                    hint: "e.g. +91 98765 43210"
                    keyboardType: "phone"
                    text: screenState.phone
                    onTextChanged: screenState.phone = text
                }
            }

            Item { width: 1; height: 10 }
            SectionHeader { icon: "location_on_outlined"; title: "Location"; accent: "#1A7A4A" }
            FormCard {
                AppTextField {
                    objectName: "addressField"
                    label: "Business address"
                    hint: "Street / area / locality"
                    text: screenState.address
                    onTextChanged: screenState.address = text
                }
                AppTextField {
                    objectName: "cityField"
                    label: "City"
                    hint: "e.g. Mumbai"
                    text: screenState.city
                    onTextChanged: screenState.city = text
                }
            }

            Item { width: 1; height: 10 }
            SectionHeader { icon: "badge_outlined"; title: "Tax & compliance"; accent: "#6366F1" }
            FormCard {
                AppTextField {
                    objectName: "gstinField"
                    label: "GSTIN"
                    hint: "e.g. 22AAAAA0000A1Z5"
                    text: screenState.gstin
                    onTextChanged: screenState.gstin = text
                }
                AppTextField {
                    objectName: "panField"
                    label: "PAN"
                    hint: "e.g. AAAAA0000A"
                    text: screenState.pan
                    onTextChanged: screenState.pan = text
                }
            }

            Item { width: 1; height: 12 }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: "You can always update these from Settings."
                color: AppTheme.grey
                font.family: "Inter"
                font.pixelSize: 12
            }
            Item { width: 1; height: 4 }
            AppButton {
                objectName: "saveButton"
                label: "Save and continue"
                icon: "arrow_forward_outlined"
                loading: screenState.saving
                onClicked: screenState.save()
            }
            AppButton {
                objectName: "skipButton"
                label: "Skip for now"
                outlined: true
                onClicked: screenState.skip()
            }
        }
    }

    SuccessOverlay {
        objectName: "successOverlay"
        anchors.fill: parent
        shown: screenState.done
    }
}
