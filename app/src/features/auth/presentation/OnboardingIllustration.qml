import QtQuick
import Tallora.Core

// The static drawing of one first-run slide (kind 0 to 4): small cards on the brand
// gradient. Every name and amount is a made-up sample.
Item {
    id: root
    property int kind: 0

    implicitWidth: 300
    implicitHeight: 250

    Loader {
        anchors.fill: parent
        sourceComponent: [quoteCard, quoteToInvoice, clientList, dashboardFigures, brandedDocument][root.kind]
    }

    readonly property color ink: AppTheme.ink
    readonly property color muted: AppTheme.grey
    readonly property color bar: "#E6E8F2"

    component Card: Item {
        id: card
        default property alias content: inner.data
        property real radius: 16
        property color fill: "white"

        SoftShadow {
            target: face
            radius: card.radius
            blur: 18
            offsetY: 6
            color: Qt.rgba(0.04, 0.04, 0.25, 0.28)
        }
        Rectangle {
            id: face
            anchors.fill: parent
            radius: card.radius
            color: card.fill
        }
        Item {
            id: inner
            anchors.fill: parent
        }
    }

    component Label: Text {
        property int size: 12
        property int weight: Font.Normal
        font.family: "Inter"
        font.pixelSize: size
        font.weight: weight
        color: root.ink
    }

    component Pill: Rectangle {
        property alias text: pillText.text
        property color textColor: AppTheme.primary
        implicitWidth: pillText.implicitWidth + 16
        implicitHeight: 20
        radius: 10
        Label {
            id: pillText
            anchors.centerIn: parent
            size: 10
            weight: Font.Bold
            color: parent.textColor
        }
    }

    component ItemBar: Rectangle {
        height: 6
        radius: 3
        color: root.bar
    }

    // 1: a quotation card with two faded cards stacked behind it.
    Component {
        id: quoteCard
        Item {
            Rectangle {
                x: 46; y: 8; width: parent.width - 92; height: 190
                radius: 16
                color: Qt.rgba(1, 1, 1, 0.14)
            }
            Rectangle {
                x: 30; y: 22; width: parent.width - 60; height: 190
                radius: 16
                color: Qt.rgba(1, 1, 1, 0.26)
            }
            Card {
                x: 14; y: 38; width: parent.width - 28; height: 196
                Column {
                    anchors.fill: parent
                    anchors.margins: 18
                    spacing: 10
                    Item {
                        width: parent.width; height: 22
                        Label { text: "QT-0007"; size: 15; weight: Font.ExtraBold; anchors.verticalCenter: parent.verticalCenter }
                        Pill {
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Accepted"
                            color: "#E8F8F0"
                            textColor: AppTheme.green
                        }
                    }
                    Label { text: "Sharma Interiors"; size: 13; weight: Font.DemiBold }
                    Label { text: "4 Items"; size: 11; color: root.muted }
                    Column {
                        spacing: 6
                        ItemBar { width: 180 }
                        ItemBar { width: 140 }
                    }
                    Rectangle { width: parent.width; height: 1; color: AppTheme.hairline }
                    Item {
                        width: parent.width; height: 20
                        Label { text: "Total incl. GST"; size: 11; color: root.muted; anchors.verticalCenter: parent.verticalCenter }
                        Label {
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            text: "₹1,24,500.00"; size: 15; weight: Font.ExtraBold
                            color: AppTheme.primary
                        }
                    }
                }
            }
        }
    }

    component MiniDocument: Card {
        id: doc
        property string heading
        property string number
        property string total
        property color accent: AppTheme.primary
        width: 116
        height: 168
        radius: 14
        Column {
            anchors.fill: parent
            anchors.margins: 12
            spacing: 7
            Label { text: doc.heading; size: 9; weight: Font.Bold; color: doc.accent; font.letterSpacing: 1.2 }
            Label { text: doc.number; size: 13; weight: Font.ExtraBold }
            Item { width: 1; height: 2 }
            ItemBar { width: parent.width }
            ItemBar { width: parent.width * 0.8 }
            ItemBar { width: parent.width * 0.9 }
            ItemBar { width: parent.width * 0.6 }
            Item { width: 1; height: 4 }
            Rectangle { width: parent.width; height: 1; color: AppTheme.hairline }
            Label { text: "Total"; size: 9; color: root.muted }
            Label { text: doc.total; size: 11; weight: Font.ExtraBold; color: doc.accent }
        }
    }

    // 2: a quotation turning into an invoice in one tap.
    Component {
        id: quoteToInvoice
        Item {
            MiniDocument {
                x: 4
                anchors.verticalCenter: parent.verticalCenter
                anchors.verticalCenterOffset: -8
                heading: "QUOTE"
                number: "QT-0003"
                total: "₹48,200.00"
                opacity: 0.92
            }
            Column {
                anchors.centerIn: parent
                anchors.verticalCenterOffset: -8
                spacing: 6
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 44; height: 44; radius: 22
                    color: "white"
                    AppIcon {
                        anchors.centerIn: parent
                        width: 22; height: 22
                        name: "arrow_forward_outlined"
                        color: AppTheme.primary
                    }
                }
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: tapLabel.implicitWidth + 14; height: 20; radius: 10
                    color: Qt.rgba(1, 1, 1, 0.2)
                    Label { id: tapLabel; anchors.centerIn: parent; text: "1 tap"; size: 10; weight: Font.Bold; color: "white" }
                }
            }
            MiniDocument {
                anchors.right: parent.right
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                anchors.verticalCenterOffset: -8
                heading: "INVOICE"
                number: "INV-0002"
                total: "₹48,200.00"
                accent: AppTheme.green
            }
        }
    }

    // 3: three client rows with a square initial on a pastel ground.
    Component {
        id: clientList
        Column {
            anchors.centerIn: parent
            spacing: 12
            Repeater {
                model: [
                    { initial: "M", name: "Mehta Builders", contact: "Rohan Mehta", count: "5 quotes", pastel: "#E8EAFF", tint: "#3A3AE8" },
                    { initial: "K", name: "Kapoor Studio", contact: "Anita Kapoor", count: "3 invoices", pastel: "#E3F6EC", tint: "#1A7A4A" },
                    { initial: "N", name: "Nair Electricals", contact: "Suresh Nair", count: "8 quotes", pastel: "#FFF1DE", tint: "#B06A00" }
                ]
                delegate: Card {
                    required property var modelData
                    required property int index
                    x: index === 1 ? 14 : 0
                    width: 272
                    height: 62
                    radius: 14
                    Rectangle {
                        id: initialBox
                        x: 12
                        anchors.verticalCenter: parent.verticalCenter
                        width: 38; height: 38; radius: 10
                        color: modelData.pastel
                        Label {
                            anchors.centerIn: parent
                            text: modelData.initial; size: 16; weight: Font.ExtraBold
                            color: modelData.tint
                        }
                    }
                    Column {
                        anchors.left: initialBox.right
                        anchors.leftMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 3
                        Label { text: modelData.name; size: 13; weight: Font.Bold }
                        Label { text: modelData.contact; size: 11; color: root.muted }
                    }
                    Pill {
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData.count
                        color: modelData.pastel
                        textColor: modelData.tint
                    }
                }
            }
        }
    }

    // 4: two figures in lakhs and a bar chart of six months.
    Component {
        id: dashboardFigures
        Item {
            Row {
                id: figures
                x: 8
                y: 6
                spacing: 12
                Repeater {
                    model: [
                        { label: "Revenue", amount: "₹4.85 L", note: "+18% this month", tint: "#3A3AE8" },
                        { label: "Collected", amount: "₹3.20 L", note: "66% of billed", tint: "#1A7A4A" }
                    ]
                    delegate: Card {
                        required property var modelData
                        width: 136; height: 84
                        radius: 14
                        Column {
                            anchors.fill: parent
                            anchors.margins: 12
                            spacing: 4
                            Label { text: modelData.label; size: 10; weight: Font.DemiBold; color: root.muted }
                            Label { text: modelData.amount; size: 18; weight: Font.ExtraBold; color: modelData.tint }
                            Label { text: modelData.note; size: 9; color: root.muted }
                        }
                    }
                }
            }
            Card {
                x: 8
                anchors.top: figures.bottom
                anchors.topMargin: 12
                width: 284; height: 134
                radius: 14
                Label { x: 14; y: 12; text: "Monthly Quotes"; size: 11; weight: Font.Bold }
                Row {
                    x: 14
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 12
                    spacing: 18
                    Repeater {
                        model: [{ m: "Jan", v: 0.35 }, { m: "Feb", v: 0.55 }, { m: "Mar", v: 0.45 },
                                { m: "Apr", v: 0.7 }, { m: "May", v: 0.6 }, { m: "Jun", v: 0.95 }]
                        delegate: Column {
                            required property var modelData
                            required property int index
                            spacing: 4
                            Item {
                                width: 26; height: 72
                                Rectangle {
                                    anchors.bottom: parent.bottom
                                    width: parent.width
                                    height: parent.height * modelData.v
                                    radius: 5
                                    color: index === 5 ? AppTheme.primary : "#C9CBF7"
                                }
                            }
                            Label {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: modelData.m; size: 9; color: root.muted
                            }
                        }
                    }
                }
            }
        }
    }

    // 5: a quotation page in the business's own look, with what can be branded.
    Component {
        id: brandedDocument
        Item {
            Card {
                id: page
                anchors.horizontalCenter: parent.horizontalCenter
                y: 0
                width: 236; height: 208
                radius: 12
                Rectangle {
                    width: parent.width; height: 5
                    color: "#0F8A8A"
                    radius: 2
                }
                Column {
                    anchors.fill: parent
                    anchors.margins: 14
                    anchors.topMargin: 17
                    spacing: 8
                    Row {
                        spacing: 8
                        Rectangle {
                            width: 30; height: 30; radius: 8
                            color: "#0F8A8A"
                            Label { anchors.centerIn: parent; text: "SI"; size: 12; weight: Font.ExtraBold; color: "white" }
                        }
                        Column {
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 1
                            Label { text: "Sharma Interiors"; size: 11; weight: Font.Bold }
                            Label { text: "GSTIN 27AAFCS4821K1Z3"; size: 8; color: root.muted }
                        }
                    }
                    Item {
                        width: parent.width; height: 16
                        Label { text: "QUOTATION"; size: 10; weight: Font.ExtraBold; color: "#0F8A8A"; font.letterSpacing: 1 }
                        Label { anchors.right: parent.right; text: "SI/Q-0012"; size: 9; color: root.muted }
                    }
                    ItemBar { width: parent.width }
                    ItemBar { width: parent.width * 0.75 }
                    ItemBar { width: parent.width * 0.85 }
                    Item {
                        width: parent.width; height: 18
                        Label { anchors.verticalCenter: parent.verticalCenter; text: "Total incl. GST"; size: 9; color: root.muted }
                        Label { anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter
                            text: "₹86,400.00"; size: 12; weight: Font.ExtraBold; color: "#0F8A8A" }
                    }
                    Item {
                        width: parent.width; height: 24
                        Column {
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            spacing: 3
                            Rectangle { width: 80; height: 1; color: root.ink; opacity: 0.5 }
                            Label { text: "Authorised signatory"; size: 7; color: root.muted }
                        }
                    }
                }
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.top: page.bottom
                anchors.topMargin: 14
                spacing: 8
                Repeater {
                    model: [{ t: "Logo", i: "business_outlined" }, { t: "Colours", i: "palette_outlined" }, { t: "Prefix", i: "edit_outlined" }]
                    delegate: Rectangle {
                        required property var modelData
                        width: pillRow.implicitWidth + 20; height: 26; radius: 13
                        color: "white"
                        Row {
                            id: pillRow
                            anchors.centerIn: parent
                            spacing: 5
                            AppIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 13; height: 13
                                name: modelData.i
                                color: AppTheme.primary
                            }
                            Label { anchors.verticalCenter: parent.verticalCenter; text: modelData.t; size: 11; weight: Font.Bold; color: AppTheme.primary }
                        }
                    }
                }
            }
        }
    }
}
