#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The settings screen's rules: remote-selection order, how tiles, fields and buttons are
// marked, the profile tile's texts and the library pills.
class SettingsRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // The rows after the saved lists, in remote-selection order.
    enum class Row { Title, Server, User, Password, SaveAndLoad, Reload };
    Q_ENUM(Row)

    // The remote-selection index of a row when there are `profileCount` saved lists.
    Q_INVOKABLE static int rowIndex(int profileCount, int row);
    // Whether the selected index (negative or undefined: none) marks that row.
    Q_INVOKABLE static bool rowSelected(const QVariant &selectedIndex, int profileCount, int row);
    Q_INVOKABLE static bool tileSelected(const QVariant &selectedIndex, int tileIndex);

    Q_INVOKABLE static int contentMargin(bool compact);

    // A text field's outline: {width, accent}.
    Q_INVOKABLE static QVariantMap fieldOutline(bool selected, bool focused);
    // "Salva e carica": {width, light} (a light outline only while selected).
    Q_INVOKABLE static QVariantMap saveButtonOutline(bool selected);
    // "Ricarica dal provider": {width, accent}.
    Q_INVOKABLE static QVariantMap reloadButtonOutline(bool selected);

    // The tile: {raised, borderWidth, borderColor ("accent" or "line"), borderOpacity,
    // accentIcon, activeIcon, buttonLabel, buttonEnabled}.
    Q_INVOKABLE static QVariantMap profileTileLook(bool active, bool selected);
    // The server without its scheme, " · ", the user name.
    Q_INVOKABLE static QString profileSubtitle(const QString &serverUrl, const QString &username);

    // The active list's tile line: "Connessioni: 1 di 2"; "Connessioni: 1" when the limit is 0,
    // which many panels send for none; "" unless both are whole numbers.
    Q_INVOKABLE static QString connectionsText(const QVariant &active, const QVariant &max);

    // The engine's short name on the "Player" pill.
    static QString mediaEngineName() { return QStringLiteral("mpv"); }
    // The seven library pills in order: {label, value}.
    Q_INVOKABLE static QVariantList libraryPills(int liveCount, int movieCount, int seriesCount,
                                                 int favoriteCount, int watchLaterCount);
};
