import QtQuick
import Vorni.Playback

// The audio, subtitle and speed menus.
Flow {
    id: controls

    property var player: null
    property real playbackRate: 1.0
    property var trackLabel: function (track) { return "" }
    property bool compact: false

    signal audioTrackSelected(var track)
    signal subtitleTrackSelected(var track)
    signal rateSelected(real rate)

    spacing: compact ? 8 : 0

    CompactMenu {
        objectName: "audioMenu"
        icon: "audiotrack"
        label: "Audio"
        tooltip: "Cambia traccia audio"
        tracks: PlayerControls.audioMenuTracks(controls.player ? controls.player.audioTracks : [])
        current: controls.player ? controls.player.currentAudioTrack : undefined
        trackLabel: controls.trackLabel
        onSelected: track => controls.audioTrackSelected(track)
    }
    CompactMenu {
        objectName: "subtitleMenu"
        icon: "subtitles"
        label: "Sub"
        tooltip: "Sottotitoli"
        tracks: PlayerControls.subtitleMenuTracks(controls.player ? controls.player.subtitleTracks : [])
        current: controls.player ? controls.player.currentSubtitleTrack : undefined
        trackLabel: controls.trackLabel
        onSelected: track => controls.subtitleTrackSelected(track)
    }
    CompactMenu {
        objectName: "speedMenu"
        icon: "speed"
        label: "Velocita"
        tooltip: "Velocita"
        tracks: PlayerControls.speedRates()
        current: controls.playbackRate
        trackLabel: rate => PlayerControls.speedLabel(rate)
        onSelected: rate => controls.rateSelected(rate)
    }
}
