import QtQuick
import Vorni.Shell
import Vorni.Screens

// The screen of the current section. Screens that are not built yet show their page frame.
Loader {
    id: content
    // -1 while the remote is in the menu.
    property int selectedIndex: -1

    readonly property int screen: ScreenRules.sectionScreen(Shell.section, Shell.searchQuery,
                                                            Shell.movieDetailOpen,
                                                            Shell.seriesDetailOpen)

    sourceComponent: screen === ScreenRules.Settings ? settingsScreen
                   : screen === ScreenRules.Live ? liveScreen
                   : screen === ScreenRules.Epg ? epgScreen
                   : placeholderScreen

    Component {
        id: settingsScreen
        SettingsScreen {
            selectedIndex: content.selectedIndex
        }
    }
    Component {
        id: liveScreen
        LiveScreen {
            selectedIndex: content.selectedIndex
        }
    }
    Component {
        id: epgScreen
        EpgScreen {
            selectedIndex: content.selectedIndex
        }
    }
    Component {
        id: placeholderScreen
        PageScaffold {
            objectName: "placeholderScreen"
            title: ScreenRules.screenTitle(content.screen)
            caption: ScreenRules.screenCaption(content.screen)
        }
    }
}
