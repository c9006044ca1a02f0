#include "remote_keys.h"

#include <QKeySequence>

#include <algorithm>
#include <array>

const QList<RemoteKeyBinding> &remoteKeyTable()
{
    static const QList<RemoteKeyBinding> table = {
        {Qt::Key_Up, RemoteKey::up},
        {Qt::Key_Down, RemoteKey::down},
        {Qt::Key_Left, RemoteKey::left},
        {Qt::Key_Right, RemoteKey::right},
        // Select (remotes), Enter, the keypad's Enter, Space.
        {Qt::Key_Select, RemoteKey::ok},
        {Qt::Key_Return, RemoteKey::ok},
        {Qt::Key_Enter, RemoteKey::ok},
        {Qt::Key_Space, RemoteKey::ok},
        // Escape, and the Back key of remotes and browser keyboards.
        {Qt::Key_Escape, RemoteKey::back},
        {Qt::Key_Back, RemoteKey::back},
    };
    return table;
}

RemoteKey remoteKeyAction(int key, Qt::KeyboardModifiers modifiers,
                          const QList<RemoteKeyBinding> &table)
{
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return RemoteKey::none;
    for (const RemoteKeyBinding &binding : table) {
        if (binding.key == key)
            return binding.action;
    }
    return RemoteKey::none;
}

QList<int> remoteMoveAndOkKeys(const QList<RemoteKeyBinding> &table)
{
    QList<int> keys;
    for (const RemoteKeyBinding &binding : table) {
        if (binding.action != RemoteKey::back && binding.action != RemoteKey::none)
            keys << binding.key;
    }
    return keys;
}

QString remoteKeyLabel(int key)
{
    const QString label = QKeySequence(key).toString(QKeySequence::PortableText);
    return label.isEmpty() ? QString::number(key) : label;
}

namespace {

// One row per home item: the target of Left, Right, Up and Down. -1 is the side bar, -2 no
// move (the key is still used up).
constexpr int M = -1;
constexpr int S = -2;
using HomeRow = std::array<int, 4>;

// "Live TV" at double width on the left, "Film" above "Serie" on the right, the quick actions
// in one row below.
constexpr std::array<HomeRow, 8> kWideHome = {{
    {M, 1, S, 3},
    {0, S, S, 2},
    {0, S, 1, 6},
    {M, 4, 0, S},
    {3, 5, 0, S},
    {4, 6, 0, S},
    {5, 7, 2, S},
    {6, S, 2, S},
}};

// The three hub tiles stacked, the quick actions in one scrolling row below.
constexpr std::array<HomeRow, 8> kCompactHome = {{
    {M, S, M, 1},
    {M, S, 0, 2},
    {M, S, 1, 3},
    {M, 4, 2, 5},
    {3, 5, 2, 5},
    {4, 6, 4, 7},
    {5, 7, 4, 7},
    {6, S, 4, S},
}};

} // namespace

HomeMove homeRemoteMove(int index, RemoteKey key, bool compact)
{
    int column = 0;
    switch (key) {
    case RemoteKey::left:
        column = 0;
        break;
    case RemoteKey::right:
        column = 1;
        break;
    case RemoteKey::up:
        column = 2;
        break;
    case RemoteKey::down:
        column = 3;
        break;
    default:
        return {HomeMove::stay};
    }
    const HomeRow &row = (compact ? kCompactHome : kWideHome)[std::clamp(index, 0, 7)];
    const int target = row[column];
    if (target == M)
        return {HomeMove::menu};
    if (target == S)
        return {HomeMove::stay};
    return {HomeMove::to, target};
}
