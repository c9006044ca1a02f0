#pragma once

#include <QList>
#include <QString>
#include <Qt>

// What a remote or keyboard key means to the shell. The handler reads only these; which key
// codes produce them is the table below, so a remote that sends other codes is served by a
// new row, not new logic.
enum class RemoteKey { none, up, down, left, right, ok, back };

struct RemoteKeyBinding {
    int key;
    RemoteKey action;
};

// Every key the shell handles. A key that is not listed continues through the toolkit's
// ordinary handling (Tab moves focus, media keys reach the player).
const QList<RemoteKeyBinding> &remoteKeyTable();

// The action of a key-down with these modifiers; none for a key outside the table and for a
// chord with Control, Alt or Meta (those are shortcuts, not remote keys). The keypad flag is
// ignored (a keypad's Enter and arrows are remote keys).
RemoteKey remoteKeyAction(int key, Qt::KeyboardModifiers modifiers,
                          const QList<RemoteKeyBinding> &table = remoteKeyTable());

// The key codes bound to the arrows and the OK action: the keys a control must let pass to the
// shell when the remote, not the control, should handle them.
QList<int> remoteMoveAndOkKeys(const QList<RemoteKeyBinding> &table = remoteKeyTable());

// The key's printable name for trace lines ("Down", "Return", "Esc").
QString remoteKeyLabel(int key);

// Where a move on the home screen's eight items goes (0-2 the hub tiles, 3-7 the quick
// actions). The index is first clamped to 0..7.
struct HomeMove {
    enum Kind { stay, menu, to } kind;
    int target = -1;
};
HomeMove homeRemoteMove(int index, RemoteKey key, bool compact);
