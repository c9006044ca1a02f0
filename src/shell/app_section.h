#pragma once

#include <QObject>
#include <QString>

// The sections of the window, in the order the remote walks the side bar.
class AppSectionNs {
    Q_GADGET
public:
    enum class AppSection {
        home,
        live,
        movies,
        series,
        favorites,
        watchLater,
        recentlyAdded,
        epg,
        downloads,
        settings
    };
    Q_ENUM(AppSection)
};
using AppSection = AppSectionNs::AppSection;

inline constexpr int kAppSectionCount = 10;

// "AppSection.epg": the form trace lines print.
QString appSectionText(AppSection section);
// The side bar label of a list entry; settings has no list entry and gives "".
QString appSectionLabel(AppSection section);
