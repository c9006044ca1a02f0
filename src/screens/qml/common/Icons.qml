pragma Singleton
import QtQuick

// Glyphs of the embedded Material icon font, by the names the views use.
QtObject {
    readonly property var glyphs: ({
        "home": "\ue88a",
        "liveTv": "\ue639",
        "movie": "\ue02c",
        "layers": "\ue53b",
        "starOutline": "\uf06f",
        "bookmarkOutline": "\ue867",
        "sparkles": "\ue65f",
        "calendarMonth": "\uebcc",
        "download": "\uf090",
        "folderOpen": "\ue2c8",
        "settings": "\ue8b8",
        "search": "\ue8b6",
        "close": "\ue5cd",
        "menu": "\ue5d2",
        "infinity": "\ueb3d",
        "info": "\ue88e",
        "inbox": "\ue156",
        "cloudSync": "\ueb5a",
        "refresh": "\ue5d5",
        "delete": "\ue872",
        "checkCircle": "\ue86c",
        "playlist": "\ue05f",
        "dropDown": "\ue5c5",
        "tv": "\ue333",
        "play": "\ue037",
        "calendar": "\ue935",
        "star": "\ue838",
        "bookmark": "\ue866",
        "chevronRight": "\ue5cc",
        "arrowBack": "\ue5c4",
        "videoFile": "\ueb87"
    })

    function glyph(name) {
        const found = glyphs[name]
        return found === undefined ? "" : found
    }
}
