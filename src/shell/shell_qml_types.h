#pragma once

#include <QQmlEngine>
#include <QtQml/qqmlregistration.h>

#include "download_list_model.h"
#include "media_player.h"
#include "record_list_models.h"
#include "text_controller.h"
#include "vorni_native_shell_state.h"

// The state object as the views see it: the `Shell` singleton of the Vorni.Shell module, with the
// types its properties carry, so the QML tools check every use of it. The program (or a test)
// makes the one state object and hands it over before an engine first reads `Shell`.
struct ShellForeign {
    Q_GADGET
    QML_FOREIGN(VorniNativeShellState)
    QML_NAMED_ELEMENT(Shell)
    QML_SINGLETON
public:
    static void setInstance(VorniNativeShellState *shell);
    static VorniNativeShellState *create(QQmlEngine *, QJSEngine *engine);

private:
    static inline QPointer<VorniNativeShellState> s_instance;
};

struct TextControllerForeign {
    Q_GADGET
    QML_FOREIGN(TextController)
    QML_NAMED_ELEMENT(TextController)
    QML_UNCREATABLE("owned by the shell")
};

struct FocusNodeForeign {
    Q_GADGET
    QML_FOREIGN(FocusNode)
    QML_NAMED_ELEMENT(FocusNode)
    QML_UNCREATABLE("owned by the shell")
};

struct RecordListModelForeign {
    Q_GADGET
    QML_FOREIGN(RecordListModel)
    QML_NAMED_ELEMENT(RecordListModel)
    QML_UNCREATABLE("owned by the shell")
};

struct DownloadListModelForeign {
    Q_GADGET
    QML_FOREIGN(DownloadListModel)
    QML_NAMED_ELEMENT(DownloadListModel)
    QML_UNCREATABLE("owned by the shell")
};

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
