/*
 * Maps a section to two texts: its enumerator's name, looked up through Qt's meta-object, and a
 * fixed label. Both functions are plain lookups that keep no state.
 */
#include "app_section.h"

#include <QMetaEnum>

QString appSectionText(AppSection section)
{
    // valueToKey gives null for a number that names no enumerator; such a value prints as
    // "AppSection.?".
    const char *name = QMetaEnum::fromType<AppSection>().valueToKey(int(section));
    return QStringLiteral("AppSection.") + QString::fromLatin1(name ? name : "?");
}

QString appSectionLabel(AppSection section)
{
    switch (section) {
    case AppSection::home:
        return QStringLiteral("Home");
    case AppSection::live:
        return QStringLiteral("Live TV");
    case AppSection::movies:
        return QStringLiteral("Film");
    case AppSection::series:
        return QStringLiteral("Serie");
    case AppSection::favorites:
        return QStringLiteral("Preferiti");
    case AppSection::watchLater:
        return QStringLiteral("Da vedere");
    case AppSection::recentlyAdded:
        return QStringLiteral("Aggiunti di recente");
    case AppSection::epg:
        return QStringLiteral("Guida TV");
    case AppSection::downloads:
        return QStringLiteral("Download");
    case AppSection::settings:
        return QString();
    }
    // Reached only by a value outside the enumerators.
    return QString();
}
