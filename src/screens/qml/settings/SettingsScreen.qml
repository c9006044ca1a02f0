import QtQuick
import QtQuick.Controls.Basic as Basic
import Vorni.Theme
import Vorni.Shell
import Vorni.Screens

// The settings section: saved lists, the form that adds or updates one, the reload action and
// the library counts. It keeps nothing: the fields edit the shell's controllers.
PageScaffold {
    id: screen
    objectName: "settingsScreen"
    title: "Impostazioni"
    caption: "Provider"

    // -1: nothing selected by the remote.
    property int selectedIndex: -1

    readonly property var profiles: Shell.profilesModel
    readonly property int profileCount: profiles ? profiles.count : 0
    readonly property bool compact: ScreenRules.isCompactWindow(windowWidth,
                                                                Window.window ? Window.window.height : height)
    readonly property int margin: SettingsRules.contentMargin(compact)

    function rowSelected(row) { return SettingsRules.rowSelected(selectedIndex, profileCount, row) }

    // A notice at the top of the form: its own space below it stands in for the form's gap.
    component FormNotice: InlineNotice {
        width: parent.width
        height: implicitHeight - parent.spacing
    }

    Flickable {
        id: scroller
        objectName: "settingsScroller"
        anchors.fill: parent
        contentHeight: column.implicitHeight + 2 * screen.margin
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Basic.ScrollIndicator.vertical: Basic.ScrollIndicator {}

        Column {
            id: column
            x: screen.margin
            y: screen.margin
            width: scroller.width - 2 * screen.margin
            spacing: 18

            SettingsBand {
                objectName: "listsBand"
                title: "Liste IPTV"
                width: column.width

                Column {
                    id: form
                    width: parent.width
                    spacing: 12

                    // A keychain write failed: the lists are not being saved. It stays until
                    // the shell clears it.
                    FormNotice {
                        objectName: "storageNotice"
                        visible: Shell.storageNotice.length > 0
                        message: Shell.storageNotice
                    }
                    FormNotice {
                        objectName: "emptyNotice"
                        visible: screen.profileCount === 0
                        message: "Nessuna lista salvata. Inserisci un profilo Xtream e premi Salva e carica."
                    }

                    Repeater {
                        model: screen.profiles
                        EnsureVisibleWhenSelected {
                            id: tileRow
                            required property int index
                            required property string id
                            required property string displayName
                            required property string serverUrl
                            required property string username
                            width: form.width
                            implicitHeight: tileView.implicitHeight
                            selected: SettingsRules.tileSelected(screen.selectedIndex, index)
                            ProfileTile {
                                id: tileView
                                objectName: "profileTile" + tileRow.index
                                width: form.width
                                displayName: tileRow.displayName
                                serverUrl: tileRow.serverUrl
                                username: tileRow.username
                                active: tileRow.id === Shell.activeProfileId
                                // The account answer is the active list's alone.
                                connections: active
                                             ? SettingsRules.connectionsText(Shell.accountActiveConnections,
                                                                             Shell.accountMaxConnections)
                                             : ""
                                selected: tileRow.selected
                                onUse: Shell.requestSelectProfile(tileRow.id)
                                onRemove: Shell.requestDeleteProfile(tileRow.id)
                            }
                        }
                    }

                    SettingsField {
                        objectName: "titleField"
                        width: form.width
                        label: "Nome lista"
                        hint: "Es. Casa, Sport, Provider principale"
                        controller: Shell.titleController
                        focusNode: Shell.settingsTitleFocusNode
                        selected: screen.rowSelected(SettingsRules.Title)
                    }
                    SettingsField {
                        objectName: "serverField"
                        width: form.width
                        label: "Server URL"
                        controller: Shell.serverController
                        focusNode: Shell.settingsServerFocusNode
                        selected: screen.rowSelected(SettingsRules.Server)
                        inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
                    }
                    SettingsField {
                        objectName: "userField"
                        width: form.width
                        label: "Username"
                        controller: Shell.userController
                        focusNode: Shell.settingsUserFocusNode
                        selected: screen.rowSelected(SettingsRules.User)
                        inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                    }
                    SettingsField {
                        objectName: "passwordField"
                        width: form.width
                        label: "Password"
                        controller: Shell.passController
                        focusNode: Shell.settingsPassFocusNode
                        selected: screen.rowSelected(SettingsRules.Password)
                        echoMode: TextInput.Password
                        passwordCharacter: "•"
                        inputMethodHints: Qt.ImhHiddenText | Qt.ImhSensitiveData
                                          | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                    }

                    Flow {
                        width: form.width
                        spacing: 12

                        EnsureVisibleWhenSelected {
                            id: saveRow
                            selected: screen.rowSelected(SettingsRules.SaveAndLoad)
                            implicitWidth: saveButton.implicitWidth
                            implicitHeight: saveButton.implicitHeight
                            FilledButton {
                                id: saveButton
                                objectName: "saveButton"
                                readonly property var outline: SettingsRules.saveButtonOutline(saveRow.selected)
                                text: "Salva e carica"
                                iconName: "cloudSync"
                                outlineWidth: outline.width
                                onClicked: Shell.requestSaveAndLoadProfile()
                            }
                        }
                        EnsureVisibleWhenSelected {
                            id: reloadRow
                            selected: screen.rowSelected(SettingsRules.Reload)
                            implicitWidth: reloadButton.implicitWidth
                            implicitHeight: reloadButton.implicitHeight
                            OutlinedButton {
                                id: reloadButton
                                objectName: "reloadButton"
                                readonly property var outline: SettingsRules.reloadButtonOutline(reloadRow.selected)
                                text: "Ricarica dal provider"
                                iconName: "refresh"
                                outlineWidth: outline.width
                                outlineColor: outline.accent ? Theme.accent : Theme.line
                                onClicked: Shell.requestReloadCatalog()
                            }
                        }
                    }

                    Text {
                        objectName: "cacheNote"
                        width: form.width
                        text: "Il catalogo viene riusato dalla cache per 24 ore. Ricarica dal provider forza un nuovo download."
                        color: Theme.secondaryText
                        font.family: Theme.fontFamily
                        font.pixelSize: 12
                        wrapMode: Text.Wrap
                    }
                }
            }

            SettingsBand {
                objectName: "libraryBand"
                title: "Stato libreria"
                width: column.width

                Flow {
                    width: parent.width
                    spacing: 10
                    Repeater {
                        model: SettingsRules.libraryPills(Shell.liveChannelCount, Shell.movieCount,
                                                          Shell.seriesCount, Shell.favoriteMovieCount,
                                                          Shell.watchLaterMovieCount)
                        MetricPill {
                            required property var modelData
                            label: modelData.label
                            value: modelData.value
                        }
                    }
                }
            }
        }
    }
}
