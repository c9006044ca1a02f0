import QtQuick
import QtTest
import QtQuick.Controls.Material
import Vorni.Theme
import Vorni.Shell
import Vorni.Screens

Item {
    id: root
    width: 1000
    height: 1400

    Component {
        id: tileComponent
        ProfileTile { width: 600 }
    }
    Component {
        id: screenComponent
        SettingsScreen { width: 1000; height: 1400 }
    }

    TestCase {
        name: "Settings"
        when: windowShown

        // Three lists with the second active; the third selected by the remote.
        function test_tileStates() {
            const lists = [
                {displayName: "Casa", serverUrl: "http://casa.example.org:8080/", username: "anna"},
                {displayName: "Sport", serverUrl: "https://sport.example.org", username: "bruno"},
                {displayName: "Cinema", serverUrl: "cinema.example.org", username: "carla"},
            ]
            const tiles = lists.map((list, i) => createTemporaryObject(tileComponent, root,
                Object.assign({active: i === 1, selected: i === 2}, list)))

            const expected = [
                {button: "Usa", enabled: true, icon: Icons.glyph("playlist"), iconColor: Theme.secondaryText,
                 card: Theme.background, border: 1, borderColor: Theme.line, borderAlpha: 1},
                {button: "Attiva", enabled: false, icon: Icons.glyph("checkCircle"), iconColor: Theme.accent,
                 card: Theme.raised, border: 1, borderColor: Theme.accent, borderAlpha: 0.55},
                {button: "Usa", enabled: true, icon: Icons.glyph("playlist"), iconColor: Theme.accent,
                 card: Theme.raised, border: 2, borderColor: Theme.accent, borderAlpha: 1},
            ]
            for (let i = 0; i < 3; ++i) {
                const tile = tiles[i]
                const e = expected[i]
                const button = findChild(tile, "useButton")
                compare(button.text, e.button, "tile " + i)
                // Shown as written: the style's button capitals do not apply.
                compare(findChild(button, "buttonLabel").font.capitalization, Font.MixedCase, "tile " + i)
                compare(button.enabled, e.enabled, "tile " + i)
                compare(findChild(tile, "tileIcon").text, e.icon, "tile " + i)
                verify(Qt.colorEqual(findChild(tile, "tileIcon").color, e.iconColor), "tile " + i)
                verify(Qt.colorEqual(tile.color, e.card), "tile " + i)
                compare(tile.border.width, e.border, "tile " + i)
                fuzzyCompare(tile.border.color.a, e.borderAlpha, 0.01)
                fuzzyCompare(tile.border.color.b, e.borderColor.b, 0.01)
                compare(tile.radius, 14)
            }
            compare(findChild(tiles[0], "tileName").text, "Casa")
            compare(findChild(tiles[0], "tileServer").text, "casa.example.org:8080 · anna")
            compare(findChild(tiles[1], "tileServer").text, "sport.example.org · bruno")
        }

        function test_tileConnectionsLine() {
            const tile = createTemporaryObject(tileComponent, root,
                                               {displayName: "Casa", serverUrl: "h", username: "u"})
            const line = findChild(tile, "tileConnections")
            verify(!line.visible)
            tile.connections = "Connessioni: 1 di 2"
            verify(line.visible)
            compare(line.text, "Connessioni: 1 di 2")
            // Inside the tile, under the server line, once the column has laid it out.
            const server = findChild(tile, "tileServer")
            tryVerify(() => line.mapToItem(tile, 0, 0).y >= server.mapToItem(tile, 0, server.height).y)
            verify(line.mapToItem(tile, 0, 0).y > 0)
            verify(line.mapToItem(tile, 0, line.height).y <= tile.height)
        }

        // What the active list's account answer says of its connections, on its tile alone.
        function test_activeListsConnections_data() {
            return [
                {tag: "numbers", answer: '{"user_info":{"active_cons":1,"max_connections":2}}',
                 text: "Connessioni: 1 di 2"},
                {tag: "texts", answer: '{"user_info":{"active_cons":"0","max_connections":"3"}}',
                 text: "Connessioni: 0 di 3"},
                {tag: "no limit", answer: '{"user_info":{"active_cons":"2","max_connections":"0"}}',
                 text: "Connessioni: 2"},
                {tag: "not said", answer: '{"user_info":{"auth":1}}', text: ""},
                {tag: "not numbers", answer: '{"user_info":{"active_cons":"uno","max_connections":"due"}}',
                 text: ""},
            ]
        }
        function test_activeListsConnections(data) {
            testSupport.showAccount(data.answer)
            try {
                const screen = createTemporaryObject(screenComponent, root)
                const active = findChild(screen, "profileTile0")
                const other = findChild(screen, "profileTile1")
                verify(active && other)
                verify(active.active && !other.active)
                const line = findChild(active, "tileConnections")
                compare(line.text, data.text)
                compare(line.visible, data.text.length > 0)
                verify(!findChild(other, "tileConnections").visible)
            } finally {
                testSupport.showAccount("")
            }
        }

        function test_tileActions() {
            const tile = createTemporaryObject(tileComponent, root,
                                               {displayName: "Casa", serverUrl: "h", username: "u"})
            const use = createTemporaryObject(spyComponent, root, {target: tile, signalName: "use"})
            const remove = createTemporaryObject(spyComponent, root, {target: tile, signalName: "remove"})
            mouseClick(findChild(tile, "useButton"))
            compare(use.count, 1)
            // Removing asks first; "Annulla" and Escape take the question back.
            const removeButton = findChild(tile, "removeButton")
            const confirmation = findChild(tile, "removalConfirmation")
            mouseClick(removeButton)
            verify(confirmation.visible && !removeButton.visible && !findChild(tile, "useButton").visible)
            compare(findChild(findChild(tile, "confirmRemoveButton"), "buttonLabel").text, "Conferma rimozione")
            compare(findChild(findChild(tile, "cancelRemoveButton"), "buttonLabel").text, "Annulla")
            mouseClick(findChild(tile, "cancelRemoveButton"))
            verify(!confirmation.visible && removeButton.visible)
            mouseClick(removeButton)
            tile.forceActiveFocus()
            keyClick(Qt.Key_Escape)
            verify(!confirmation.visible)
            compare(remove.count, 0)
            // Another list on the tile drops a question asked of the one before.
            mouseClick(removeButton)
            tile.displayName = "Sport"
            verify(!confirmation.visible)
            mouseClick(removeButton)
            mouseClick(findChild(tile, "confirmRemoveButton"))
            compare(remove.count, 1)
            verify(!confirmation.visible)
            tile.active = true
            mouseClick(findChild(tile, "useButton")) // "Attiva" is disabled
            compare(use.count, 1)
        }

        function field(screen, name) { return findChild(findChild(screen, name), "input") }

        function test_emptyNoticeAndForm() {
            const screen = createTemporaryObject(screenComponent, root)
            verify(findChild(screen, "emptyNotice").visible)
            compare(findChild(screen, "pageTitle").text, "Impostazioni")
            compare(findChild(screen, "pageCaption").text, "PROVIDER")
            compare(field(screen, "titleField").label, "Nome lista")
            compare(field(screen, "titleField").hint, "Es. Casa, Sport, Provider principale")
            compare(field(screen, "serverField").label, "Server URL")
            compare(field(screen, "userField").label, "Username")
            compare(field(screen, "passwordField").label, "Password")
            compare(findChild(screen, "cacheNote").text,
                    "Il catalogo viene riusato dalla cache per 24 ore. Ricarica dal provider forza un nuovo download.")
        }

        // A keychain write that failed shows in the settings until the shell drops the notice.
        function test_storageNotice() {
            const screen = createTemporaryObject(screenComponent, root)
            const notice = findChild(screen, "storageNotice")
            verify(notice)
            verify(!notice.visible)
            testSupport.reportKeychainFailure()
            compare(Shell.storageNotice, "Portachiavi non disponibile: le liste non verranno salvate.")
            verify(notice.visible)
            compare(findChild(notice, "noticeText").text, Shell.storageNotice)
            // Above the form, and not under what follows it.
            const title = findChild(screen, "titleField")
            verify(notice.mapToItem(screen, 0, notice.height).y <= title.mapToItem(screen, 0, 0).y)
            testSupport.clearStorageNotice()
            verify(!notice.visible)
        }

        function test_passwordIsHidden() {
            const screen = createTemporaryObject(screenComponent, root)
            const password = field(screen, "passwordField")
            compare(password.echoMode, TextInput.Password)
            password.forceActiveFocus()
            keyClick(Qt.Key_S)
            keyClick(Qt.Key_E)
            compare(Shell.passController.text, "se")
            compare(password.displayText.indexOf("s"), -1)
            Shell.passController.text = ""
        }

        function test_fieldsEditTheShellControllers() {
            const screen = createTemporaryObject(screenComponent, root)
            Shell.userController.text = "mario"
            compare(field(screen, "userField").text, "mario")
            field(screen, "userField").forceActiveFocus()
            keyClick(Qt.Key_X)
            compare(Shell.userController.text, "mariox")
            Shell.userController.text = ""
        }

        // With no lists the fields are 0-3 and the buttons 4 and 5.
        function test_remoteSelectionOutlines_data() {
            return [
                {tag: "none", index: -1, selectedField: "", save: 0, reload: 1},
                {tag: "title", index: 0, selectedField: "titleField", save: 0, reload: 1},
                {tag: "password", index: 3, selectedField: "passwordField", save: 0, reload: 1},
                {tag: "save", index: 4, selectedField: "", save: 2, reload: 1},
                {tag: "reload", index: 5, selectedField: "", save: 0, reload: 2},
            ]
        }
        function test_remoteSelectionOutlines(data) {
            const screen = createTemporaryObject(screenComponent, root, {selectedIndex: data.index})
            for (const name of ["titleField", "serverField", "userField", "passwordField"]) {
                const outline = findChild(field(screen, name), "fieldOutline")
                const selected = name === data.selectedField
                compare(outline.border.width, selected ? 2 : 1, name)
                verify(Qt.colorEqual(outline.border.color, selected ? Theme.accent : Theme.line), name)
            }
            const save = findChild(screen, "saveButton").background
            compare(save.border.width, data.save)
            verify(Qt.colorEqual(save.border.color, Theme.lightText))
            const reload = findChild(screen, "reloadButton").background
            compare(reload.border.width, data.reload)
            verify(Qt.colorEqual(reload.border.color, data.reload === 2 ? Theme.accent : Theme.line))
        }

        function test_focusedFieldIsOutlinedInAccent() {
            const screen = createTemporaryObject(screenComponent, root)
            const server = field(screen, "serverField")
            server.forceActiveFocus()
            const outline = findChild(server, "fieldOutline")
            compare(outline.border.width, 2)
            verify(Qt.colorEqual(outline.border.color, Theme.accent))
            verify(Shell.settingsServerFocusNode.hasFocus)
        }

        function test_focusNodeRequestsFocusTheField() {
            const screen = createTemporaryObject(screenComponent, root)
            Shell.settingsUserFocusNode.requestFocus()
            verify(field(screen, "userField").activeFocus)
        }

        function test_libraryPills() {
            const screen = createTemporaryObject(screenComponent, root)
            const band = findChild(screen, "libraryBand")
            const labels = []
            const values = []
            function walk(item) {
                for (let i = 0; i < item.children.length; ++i) {
                    const child = item.children[i]
                    if (child.objectName === "pillLabel") labels.push(child.text)
                    if (child.objectName === "pillValue") values.push(child.text)
                    walk(child)
                }
            }
            walk(band)
            compare(labels, ["Live TV", "Film", "Serie", "Preferiti", "Da vedere", "Cache", "Player"])
            compare(values.slice(5), ["24h", "mpv"])
        }

        // Focus on "Salva e carica" or "Ricarica dal provider" (reached by Tab) leaves Space and
        // Return to the shell, which runs the remote's selection: neither starts on its own.
        function test_formButtonsLeaveTheOkKeys_data() {
            return [{tag: "save", name: "saveButton"}, {tag: "reload", name: "reloadButton"}]
        }
        function test_formButtonsLeaveTheOkKeys(data) {
            const screen = createTemporaryObject(screenComponent, root)
            const button = findChild(screen, data.name)
            const clicks = createTemporaryObject(spyComponent, root, {target: button, signalName: "clicked"})
            button.forceActiveFocus()
            verify(button.activeFocus)
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Return)
            compare(clicks.count, 0)
        }
    }

    Component { id: spyComponent; SignalSpy {} }
}
