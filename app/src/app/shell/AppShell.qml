import QtQuick
import Tallora.Core

// The main shell: the current tab's page above the five-tab bar. It holds no state; the
// selected tab follows from `location`. Tapping a tab (the selected one too) emits
// tabSelected with that tab's location for the router to go to.
Item {
    id: root
    property string location: "/dashboard"
    property Component page
    default property alias pageData: body.data
    readonly property int selectedIndex: ShellTabs.indexFor(location)
    readonly property Item pageItem: pageLoader.item
    readonly property Item navBar: bar

    signal tabSelected(string location)

    Item {
        id: body
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: bar.top
        clip: true

        Loader {
            id: pageLoader
            anchors.fill: parent
            sourceComponent: root.page
        }
    }

    TourNavBar {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        selectedIndex: root.selectedIndex
        onSelected: (index) => root.tabSelected(ShellTabs.locations[index])
    }

    component TourNavBar: Item {
        id: navBar
        property int selectedIndex: 0
        signal selected(int index)

        readonly property var tabs: [
            { key: "dashboard", label: "Home", icon: "home" },
            { key: "documents", label: "Documents", icon: "description" },
            { key: "clients", label: "Clients", icon: "people" },
            { key: "services", label: "Services", icon: "inventory_2" },
            { key: "settings", label: "Settings", icon: "settings" }
        ]

        height: AppTheme.navBarHeight

        // Soft upward shadow: black at 6 %, 2 up, blur 8.
        SoftShadow {
            target: barFill
            blur: 8
            offsetY: -2
            color: Qt.rgba(0, 0, 0, 0.06)
        }
        Rectangle {
            id: barFill
            anchors.fill: parent
            color: AppTheme.surface
        }
        Row {
            anchors.fill: parent

            Repeater {
                model: navBar.tabs

                Item {
                    id: tabItem
                    required property var modelData
                    required property int index
                    readonly property bool isSelected: index === navBar.selectedIndex

                    objectName: "tab_" + modelData.key
                    width: navBar.width / navBar.tabs.length
                    height: navBar.height

                    Column {
                        anchors.centerIn: parent
                        spacing: 2

                        Rectangle {
                            objectName: "tabPill"
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: 22 + 28
                            height: 22 + 8
                            radius: 12
                            color: tabItem.isSelected ? AppTheme.secondaryContainer
                                                      : Qt.rgba(AppTheme.secondaryContainer.r,
                                                                AppTheme.secondaryContainer.g,
                                                                AppTheme.secondaryContainer.b, 0)
                            Behavior on color { ColorAnimation { duration: 200 } }

                            AppIcon {
                                anchors.centerIn: parent
                                width: 22
                                height: 22
                                name: tabItem.modelData.icon + (tabItem.isSelected ? "_filled" : "_outlined")
                                color: tabItem.isSelected ? AppTheme.secondaryContainerContent
                                                          : AppTheme.surfaceVariantContent
                            }
                        }
                        Text {
                            objectName: "tabLabel"
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: tabItem.modelData.label
                            font.family: "Inter"
                            font.pixelSize: 11
                            font.weight: tabItem.isSelected ? 600 : 400
                            color: tabItem.isSelected ? AppTheme.surfaceContent : AppTheme.surfaceVariantContent
                        }
                    }
                    Rectangle {
                        // Tap feedback, rounded like the pill.
                        anchors.fill: parent
                        anchors.margins: 4
                        radius: 12
                        color: AppTheme.surfaceContent
                        opacity: tapArea.pressed ? 0.08 : 0
                    }
                    MouseArea {
                        id: tapArea
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: navBar.selected(tabItem.index)
                    }
                }
            }
        }
    }
}
