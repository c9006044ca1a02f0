/*
 * Registers three player types for QML through foreign wrapper structs, so their own headers need
 * no QML macros; views can use the player and video output but not create them.
 */
#pragma once

#include <QtQml/qqmlregistration.h>

#include "media_player.h"

// The shell's player types as the views see them.
struct MediaTrackForeign {
    Q_GADGET
    QML_FOREIGN(MediaTrack)
    QML_VALUE_TYPE(mediaTrack)
};

struct MediaPlayerForeign {
    Q_GADGET
    QML_FOREIGN(MediaPlayer)
    QML_NAMED_ELEMENT(MediaPlayer)
    QML_UNCREATABLE("the shell owns the player")
};

struct VideoOutputControllerForeign {
    Q_GADGET
    QML_FOREIGN(VideoOutputController)
    QML_NAMED_ELEMENT(VideoOutputController)
    QML_UNCREATABLE("the shell owns the video output")
};
