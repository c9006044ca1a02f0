import QtQuick

// Keyboard focus that is on a view's cards moves with the remote's card, so OK on the focused
// card and OK through the shell open the same card. Focus elsewhere (a toolbar, a field, a
// button outside the cards) stays where it is.
QtObject {
    id: follower
    // The view holding the cards; focus on it or on anything inside it follows the remote.
    property Item view: null
    // The card built for an index, or null; a card takes focus through its focusItem.
    property var cardAt: function (index) { return null }
    property int selectedIndex: -1

    function follow() {
        const window = view ? view.Window.window : null
        const focused = window ? window.activeFocusItem : null
        if (!focused)
            return
        let inside = false
        for (let p = focused; p; p = p.parent) {
            if (p === view) {
                inside = true
                break
            }
        }
        if (!inside)
            return
        // A card not built yet cannot take focus: the view holds it meanwhile, so OK goes to
        // the shell and opens the remote's card, not the one focus was on.
        const card = selectedIndex >= 0 ? cardAt(selectedIndex) : null
        if (card && card.focusItem)
            card.focusItem.forceActiveFocus(Qt.OtherFocusReason)
        else
            view.forceActiveFocus(Qt.OtherFocusReason)
    }
}
