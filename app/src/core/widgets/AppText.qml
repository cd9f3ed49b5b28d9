import QtQuick
import Tallora.Core

// Text in one of the named styles of AppTextStyles: font, colour and line height together.
// `fontWeight` and `color` may be overridden per use.
Text {
    property string textStyle: "body"

    readonly property font styleFont: AppTextStyles.fontOf(textStyle)
    readonly property real styleLineHeight: AppTextStyles.lineHeightOf(textStyle)
    property int fontWeight: styleFont.weight

    font.family: styleFont.family
    font.pixelSize: styleFont.pixelSize
    font.letterSpacing: styleFont.letterSpacing
    font.weight: fontWeight
    color: AppTextStyles.colorOf(textStyle)
    lineHeightMode: styleLineHeight > 0 ? Text.FixedHeight : Text.ProportionalHeight
    lineHeight: styleLineHeight > 0 ? styleLineHeight : 1.0
}
