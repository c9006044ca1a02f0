/*
 * Works out what the settings page shows: which item is selected, how outlines and tiles look, and
 * the texts for profiles, library counts and connections. Profile tiles and the rows after them
 * share one index sequence, and both selection tests read the selected index through the same
 * helper. The look functions return names such as "accent" or "line" rather than colours, leaving
 * the colour itself to the caller.
 */
#include "settings_rules.h"

#include "xtream_records.h"

namespace {

// The colour's name is itself the map key and its value says whether it applies, so a caller reads
// either "accent" or "light", depending on the control.
QVariantMap outline(int width, const char *colourKey, bool on)
{
    return {{QStringLiteral("width"), width}, {QString::fromLatin1(colourKey), on}};
}

QVariantMap pill(const QString &label, const QString &value)
{
    return {{QStringLiteral("label"), label}, {QStringLiteral("value"), value}};
}

int selectedOrNone(const QVariant &selectedIndex)
{
    // Zero is a valid index, so a missing or non-numeric selection has to become -1 instead.
    bool ok = false;
    const int index = selectedIndex.toInt(&ok);
    return ok && selectedIndex.isValid() && !selectedIndex.isNull() ? index : -1;
}

} // namespace

int SettingsRules::rowIndex(int profileCount, int row)
{
    // Rows are numbered after the tiles: with 3 profiles, row 1 has index 4, and it moves when a
    // profile is added or removed.
    return profileCount + row;
}

bool SettingsRules::rowSelected(const QVariant &selectedIndex, int profileCount, int row)
{
    const int index = selectedOrNone(selectedIndex);
    return index >= 0 && index == rowIndex(profileCount, row);
}

bool SettingsRules::tileSelected(const QVariant &selectedIndex, int tileIndex)
{
    const int index = selectedOrNone(selectedIndex);
    // The check for a negative index keeps "nothing selected" from matching a tile index of -1.
    return index >= 0 && index == tileIndex;
}

int SettingsRules::contentMargin(bool compact)
{
    return compact ? 16 : 28;
}

QVariantMap SettingsRules::fieldOutline(bool selected, bool focused)
{
    return selected || focused ? outline(2, "accent", true) : outline(1, "accent", false);
}

QVariantMap SettingsRules::saveButtonOutline(bool selected)
{
    // Unselected, this button has no outline at all, unlike the fields and the reload button,
    // which keep a line of width 1.
    return selected ? outline(2, "light", true) : outline(0, "light", false);
}

QVariantMap SettingsRules::reloadButtonOutline(bool selected)
{
    return selected ? outline(2, "accent", true) : outline(1, "accent", false);
}

QVariantMap SettingsRules::profileTileLook(bool active, bool selected)
{
    int borderWidth = 1;
    QString borderColor = QStringLiteral("line");
    double borderOpacity = 1;
    // Selection is tested first, so a tile both active and selected gets the full accent border of
    // width 2; active alone keeps width 1 at 0.55.
    if (selected) {
        borderWidth = 2;
        borderColor = QStringLiteral("accent");
    } else if (active) {
        borderColor = QStringLiteral("accent");
        borderOpacity = 0.55;
    }
    return {
        {QStringLiteral("raised"), active || selected},
        {QStringLiteral("borderWidth"), borderWidth},
        {QStringLiteral("borderColor"), borderColor},
        {QStringLiteral("borderOpacity"), borderOpacity},
        {QStringLiteral("accentIcon"), active || selected},
        {QStringLiteral("activeIcon"), active},
        {QStringLiteral("buttonLabel"), active ? QStringLiteral("Attiva") : QStringLiteral("Usa")},
        {QStringLiteral("buttonEnabled"), !active}};
}

QString SettingsRules::profileSubtitle(const QString &serverUrl, const QString &username)
{
    QString server = XtreamProfile::normalizeBaseUrl(serverUrl);
    for (const QLatin1String scheme : {QLatin1String("http://"), QLatin1String("https://")}) {
        if (server.startsWith(scheme, Qt::CaseInsensitive)) {
            server.remove(0, scheme.size());
            break;
        }
    }
    return server + QStringLiteral(" · ") + username;
}

QVariantList SettingsRules::libraryPills(int liveCount, int movieCount, int seriesCount,
                                         int favoriteCount, int watchLaterCount)
{
    return {pill(QStringLiteral("Live TV"), QString::number(liveCount)),
            pill(QStringLiteral("Film"), QString::number(movieCount)),
            pill(QStringLiteral("Serie"), QString::number(seriesCount)),
            pill(QStringLiteral("Preferiti"), QString::number(favoriteCount)),
            pill(QStringLiteral("Da vedere"), QString::number(watchLaterCount)),
            pill(QStringLiteral("Cache"), QStringLiteral("24h")),
            pill(QStringLiteral("Player"), mediaEngineName())};
}

QString SettingsRules::connectionsText(const QVariant &active, const QVariant &max)
{
    bool activeOk = false;
    bool maxOk = false;
    // A null value leaves its flag false, so it hides the line rather than counting as 0.
    const qint64 open = active.isNull() ? 0 : active.toLongLong(&activeOk);
    const qint64 limit = max.isNull() ? 0 : max.toLongLong(&maxOk);
    if (!activeOk || !maxOk || open < 0 || limit < 0)
        return QString();
    const QString count = QStringLiteral("Connessioni: ") + QString::number(open);
    // A limit of 0 is left out: 1 and 2 give "Connessioni: 1 di 2", 1 and 0 give "Connessioni: 1".
    return limit == 0 ? count : count + QStringLiteral(" di ") + QString::number(limit);
}
