import QtQuick
import QtQuick.Controls
import Tallora.Core

// The one window: the router's stack of pages, the shell for tab locations, the notices.
ApplicationWindow {
    id: window
    required property var router

    width: 440
    height: 900
    minimumWidth: 360
    minimumHeight: 560
    visible: true
    title: "Tallora"
    color: AppTheme.background

    Component.onCompleted: AppTheme.applyTo(window)

    Item {
        id: pages
        anchors.fill: parent

        Repeater {
            model: window.router
            delegate: Loader {
                id: pageLoader
                required property int index
                required property string screen
                required property string location
                required property string title
                required property var params
                required property var attached
                required property bool isShell

                anchors.fill: parent
                // Pages below the top stay alive (their state survives a push) but hidden.
                visible: index === window.router.depth - 1
                enabled: visible
                z: index

                function pageProperties() {
                    return {
                        "router": window.router,
                        "location": location,
                        "params": params,
                        "attached": attached,
                        "title": title,
                        "canGoBack": window.router.canPop
                    }
                }

                function applyProperties(item, props) {
                    for (const key in props) {
                        if (key in item)
                            item[key] = props[key]
                    }
                }

                Component.onCompleted: {
                    if (isShell)
                        setSource("qrc:/Tallora/App/AppShell.qml", { "location": location })
                    else
                        setSource(screen)
                }

                onLoaded: {
                    if (isShell) {
                        item.page = Qt.createComponent(screen)
                        item.tabSelected.connect(loc => window.router.go(loc))
                    } else {
                        applyProperties(item, pageProperties())
                        if (item.back)
                            item.back.connect(() => window.router.pop())
                    }
                }

                // A tab switch keeps the shell and swaps its page.
                onLocationChanged: if (isShell && item) item.location = location
                onScreenChanged: if (isShell && item) item.page = Qt.createComponent(screen)

                Connections {
                    target: pageLoader.isShell && pageLoader.item ? pageLoader.item : null
                    ignoreUnknownSignals: true
                    function onPageItemChanged() {
                        const page = pageLoader.item.pageItem
                        if (page)
                            pageLoader.applyProperties(page, pageLoader.pageProperties())
                    }
                }
            }
        }
    }

    SnackHost {
        anchors.fill: parent
        z: 1000
        // Notices float above the tab bar while the shell is shown.
        bottomInset: window.router.showsShell ? 64 : 0
    }
}
