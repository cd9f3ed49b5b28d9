import QtQuick
import Tallora.Core

// Shown at "/" while the session is restored: the brand gradient and the logo, nothing else.
Item {
    id: root

    GradientRect {
        objectName: "splashGradient"
        anchors.fill: parent
        startColor: AppTheme.primaryDark
        midColor: AppTheme.primary
        endColor: AppTheme.primaryLight
    }
    AppLogo {
        objectName: "splashLogo"
        anchors.centerIn: parent
        size: 80
    }
}
