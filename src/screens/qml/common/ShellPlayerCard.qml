import QtQuick
import Vorni.Shell
import Vorni.Playback

// The embedded player card fed with the shell's player inputs, as the live, movie and series
// screens show it.
PlayerCard {
    title: Shell.nowPlayingTitle
    // One picture at a time: in focus mode the window's own card shows it.
    videoController: Shell.playerFocusMode ? null : Shell.videoController
    player: Shell.player
    playbackRate: Shell.playbackRate
    trackLabel: track => Shell.trackLabel(track)
    onAudioTrackSelected: track => Shell.requestAudioTrack(track)
    onSubtitleTrackSelected: track => Shell.requestSubtitleTrack(track)
    onRateSelected: rate => Shell.requestRate(rate)
    onPictureInPictureRequested: Shell.showPictureInPictureUnavailable()
    onToggleFocusRequested: {
        if (typeof Shell.togglePlayerFocusMode === "function")
            Shell.togglePlayerFocusMode()
    }
}
