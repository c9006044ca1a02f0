import QtQuick
import Vorni.Theme
import Vorni.Shell
import Vorni.Screens
import Vorni.Guide

// The guide page: the category select and "Aggiorna" above the timeline of the category's first
// channels; the upper line counts all its channels.
PageScaffold {
    id: screen
    objectName: "epgScreen"
    title: "Guida TV"
    caption: EpgTimeline.pageCaption(Shell.loadingGuide, Shell.epgChannelsModel.count)

    // The remote's row; -1 while the remote is in the menu.
    property int selectedIndex: -1

    // The category model keeps its identity while its rows change; its row list follows them.
    readonly property var categories: Shell.liveCategoriesModel.rows
    readonly property real sideMargin: EpgTimeline.gridMargins / 2

    Item {
        id: toolbar
        objectName: "epgToolbar"
        width: parent.width
        height: categorySelect.implicitHeight + 8 + 18

        ToolbarSelect {
            id: categorySelect
            objectName: "categorySelect"
            label: "Categoria"
            values: CatalogToolbarRules.categoryValues(screen.categories)
            value: CatalogToolbarRules.currentCategoryValue(screen.categories, Shell.liveCategoryId)
            labelFor: function (id) { return Shell.liveCategoryName(id) }
            x: screen.sideMargin
            y: 8
            width: Math.max(160, Math.min(420, toolbar.width - 2 * screen.sideMargin
                                               - refreshButton.width - 14))
            onChosen: value => Shell.changeEpgCategory(value)
        }

        GuideButton {
            id: refreshButton
            objectName: "refreshButton"
            label: "Aggiorna"
            iconName: "refresh"
            x: categorySelect.x + categorySelect.width + 14
            height: categorySelect.implicitHeight
            y: 8
            onClicked: Shell.requestRefreshEpgPage()
        }

        // The shell's status line, on the page itself: the compact layout hides the side bar
        // that shows it, and a reload tells its stages here.
        Text {
            id: statusLine
            objectName: "guideStatus"
            readonly property real room: toolbar.width - x - screen.sideMargin
            x: refreshButton.x + refreshButton.width + 14
            width: Math.max(0, room)
            height: categorySelect.implicitHeight
            y: 8
            visible: room >= 120 && text.length > 0
            text: Shell.status
            color: Shell.loadingGuide ? Theme.accent : Theme.secondaryText
            font.family: Theme.fontFamily
            font.pixelSize: 13
            font.bold: Shell.loadingGuide
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }

    Loader {
        objectName: "epgBody"
        anchors.top: toolbar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        // A new grid starts from the default window: after the empty panel, or a return to the
        // page.
        sourceComponent: Shell.epgChannelsModel.count === 0 ? emptyComponent : gridComponent
    }

    Component {
        id: emptyComponent
        EmptyState {
            objectName: "epgEmpty"
            message: "Nessun canale caricato."
            icon: "inbox"
        }
    }

    Component {
        id: gridComponent
        EpgGrid {
            channels: Shell.epgPageChannels
            programmes: Shell.guideProgrammes
            selectedChannelId: Shell.selectedChannel ? Shell.selectedChannel.id : null
            selectedIndex: screen.selectedIndex
            loading: Shell.loadingGuide
            onChannelChosen: channelId => Shell.requestChooseGuideChannel(channelId)
            onProgrammeChosen: (channelId, programme) => Shell.requestOpenGuideProgramme(channelId, programme)
        }
    }
}
