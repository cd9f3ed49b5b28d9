import QtQuick
import Tallora.Core
import QtQuick.Controls.Basic

// Outlined white text field with a floating label. One line when maxLines is 1 (a
// TextField), otherwise a TextArea that accepts line breaks and shows maxLines lines
// (maxLines 0 grows with its text). `text` is two-way.
Item {
    id: root
    property string label
    property string text
    property string hint
    /// "text", "multiline", "phone", "email", "number", "decimal" or "url"; empty picks
    /// from maxLines.
    property string keyboardType: ""
    property int maxLines: 1
    property int echoMode: TextInput.Normal
    property var validator: null
    property bool readOnly: false
    property bool hasError: false
    property string errorText

    readonly property bool multiLine: maxLines !== 1
    readonly property Item editor: loader.item ? (loader.item.input ? loader.item.input : loader.item) : null
    readonly property bool focused: editor ? editor.activeFocus : false
    readonly property bool floating: focused || text.length > 0
    readonly property bool showsError: hasError || errorText.length > 0

    readonly property int inputMethodHints: {
        switch (keyboardType) {
        case "phone": return Qt.ImhDialableCharactersOnly
        case "email": return Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
        case "number": return Qt.ImhDigitsOnly
        case "decimal": return Qt.ImhFormattedNumbersOnly
        case "url": return Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
        case "multiline": return Qt.ImhMultiLine
        case "text": return Qt.ImhNone
        default: return multiLine ? Qt.ImhMultiLine : Qt.ImhNone
        }
    }

    signal accepted()

    function forceActiveFocus() { if (editor) editor.forceActiveFocus() }

    readonly property font inputFont: Qt.font({ family: "Inter", pixelSize: 15 })
    readonly property real lineHeight: Math.ceil(fontMetrics.height)

    width: parent ? parent.width : implicitWidth
    implicitWidth: 280
    implicitHeight: box.height + (errorLine.visible ? errorLine.implicitHeight + 6 : 0)

    FontMetrics { id: fontMetrics; font: root.inputFont }

    Rectangle {
        id: box
        width: parent.width
        height: root.multiLine
                ? 28 + root.lineHeight * (root.maxLines > 0 ? root.maxLines
                                                            : Math.max(1, (root.editor ? root.editor.lineCount : 1)))
                : 28 + root.lineHeight
        radius: AppTheme.fieldRadius
        color: AppTheme.surface
        border.width: root.showsError ? (root.focused ? 2.0 : 1.5)
                    : root.focused ? 2.0 : root.enabled ? 1.5 : 1.0
        border.color: root.showsError ? AppTheme.rose : root.focused ? AppTheme.primary : AppTheme.hairline
        Behavior on border.color { ColorAnimation { duration: 150 } }

        Loader {
            id: loader
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            anchors.topMargin: 14
            anchors.bottomMargin: 14
            sourceComponent: root.multiLine ? areaComponent : fieldComponent
        }

        Text {
            objectName: "placeholder"
            x: 16
            y: 14
            width: parent.width - 32
            visible: root.hint.length > 0 && root.text.length === 0
                     && (root.floating || root.label.length === 0)
            text: root.hint
            color: AppTheme.grey
            font: root.inputFont
            elide: Text.ElideRight
        }

        // The floating label sits on the top border, cutting a gap into it.
        Rectangle {
            visible: root.floating && root.label.length > 0
            x: floatingLabel.x - 4
            y: -2
            width: floatingLabel.width + 8
            height: 4
            color: AppTheme.surface
        }
        Text {
            id: floatingLabel
            objectName: "fieldLabel"
            visible: root.label.length > 0
            x: 16
            y: root.floating ? -height / 2 : (root.multiLine ? 14 : (box.height - height) / 2)
            text: root.label
            color: root.floating ? (root.showsError ? AppTheme.rose : AppTheme.primary) : AppTheme.grey
            font.family: "Inter"
            font.pixelSize: root.floating ? 12 : 14
            font.weight: root.floating ? 600 : 400
            Behavior on y { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }
        }
    }

    Text {
        id: errorLine
        objectName: "fieldError"
        anchors.top: box.bottom
        anchors.topMargin: 6
        x: 16
        width: parent.width - 32
        visible: root.errorText.length > 0
        text: root.errorText
        color: AppTheme.rose
        wrapMode: Text.Wrap
        font.family: "Inter"
        font.pixelSize: 12
    }

    Component {
        id: fieldComponent
        TextField {
            objectName: "fieldInput"
            padding: 0
            leftPadding: 0
            rightPadding: 0
            background: null
            font: root.inputFont
            color: AppTheme.ink
            selectionColor: AppTheme.primary
            selectedTextColor: "white"
            verticalAlignment: TextInput.AlignVCenter
            echoMode: root.echoMode
            validator: root.validator
            readOnly: root.readOnly
            inputMethodHints: root.inputMethodHints
            text: root.text
            onTextChanged: if (root.text !== text) root.text = text
            onAccepted: root.accepted()
        }
    }
    Component {
        id: areaComponent
        Flickable {
            id: flick
            objectName: "fieldFlick"
            clip: true
            contentWidth: width
            contentHeight: area.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            readonly property Item input: area

            TextArea.flickable: TextArea {
                id: area
                objectName: "fieldInput"
                padding: 0
                background: null
                wrapMode: TextEdit.Wrap
                font: root.inputFont
                color: AppTheme.ink
                selectionColor: AppTheme.primary
                selectedTextColor: "white"
                readOnly: root.readOnly
                inputMethodHints: root.inputMethodHints
                text: root.text
                onTextChanged: if (root.text !== text) root.text = text
                onCursorRectangleChanged: {
                    if (cursorRectangle.y < flick.contentY)
                        flick.contentY = cursorRectangle.y
                    else if (cursorRectangle.y + cursorRectangle.height > flick.contentY + flick.height)
                        flick.contentY = cursorRectangle.y + cursorRectangle.height - flick.height
                }
            }
        }
    }
}
