#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "app_section.h"

// The frame's rules with a branch or a number in them: layouts, the side bar's texts and
// looks, the page frame's header and the section dispatch. The views call these; QML keeps
// only layout, colour and bindings.
class ScreenRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // The screen the content area shows.
    enum class Screen {
        Home,
        SearchResults,
        Live,
        Movies,
        MovieDetail,
        Series,
        SeriesDetail,
        Favorites,
        WatchLater,
        RecentlyAdded,
        Epg,
        Downloads,
        Settings
    };
    Q_ENUM(Screen)

    // Window rules.
    Q_INVOKABLE static bool isCompactWindow(double width, double height);
    // The page header and catalogue toolbar switch under 760 of window width.
    Q_INVOKABLE static bool isNarrowWindow(double width);

    // The section dispatch: search results replace home while the trimmed query is not empty.
    static Screen screenFor(AppSection section, const QString &searchQuery, bool movieOpen,
                            bool seriesOpen);
    Q_INVOKABLE static int sectionScreen(int section, const QString &searchQuery, bool movieOpen,
                                         bool seriesOpen);
    // Title and caption of the page frame that stands for a screen built elsewhere.
    Q_INVOKABLE static QString screenTitle(int screen);
    Q_INVOKABLE static QString screenCaption(int screen);

    // Page frame: header metrics for the window width.
    Q_INVOKABLE static int pageTitleSize(double windowWidth);
    Q_INVOKABLE static QVariantMap pageHeaderMargins(double windowWidth);
    // The caption line is shown in capitals; the title keeps its case.
    Q_INVOKABLE static QString pageCaptionText(const QString &caption);

    // Side bar.
    Q_INVOKABLE static QVariantMap sidebarMetrics(bool compact);
    // The nine list entries in order: label, icon name and section.
    Q_INVOKABLE static QVariantList navigationItems();
    // How an entry looks: filled, border opacity (0 none), accent icon, light label, bold.
    Q_INVOKABLE static QVariantMap navItemLook(bool selected, bool highlighted);
    Q_INVOKABLE static bool hasSearchText(const QString &searchText);
    // The settings button: the active list's title, "Lista attiva" when blank, "Impostazioni"
    // when there is no active list (an undefined title).
    Q_INVOKABLE static QString settingsButtonLabel(const QVariant &activeProfileTitle);
    // "Account scade il 5/3/2027", or "" when there is no expiry date.
    Q_INVOKABLE static QString accountExpiryLine(const QVariant &expiresAt);

    // Live screen: "12 di 340 canali" (channels shown of all channels).
    Q_INVOKABLE static QString liveScreenCaption(int shown, int total);
    // A channel row's second line: "Sport · #42", or "#42" without a category label.
    Q_INVOKABLE static QString channelTileSubtitle(const QVariant &categoryLabel, qint64 channelId);

    // Poster grids: columns for the grid's width (the content area less the two margins), and
    // the metrics of the layout (maxCardWidth, movieCardHeight, seriesCardHeight, rowGap,
    // columnGap, margin).
    Q_INVOKABLE static int catalogGridColumns(double gridWidth, bool compact);
    Q_INVOKABLE static QVariantMap catalogGridMetrics(bool compact);
    // "175 di 4000 nel catalogo", or "3 nel catalogo" when there is no total (total < 0).
    Q_INVOKABLE static QString catalogCaption(int shown, int total);
    // The movie detail's caption: category label, "★ " and the rating, and the upper-cased
    // extension, the empty ones left out, joined with " · ".
    Q_INVOKABLE static QString movieDetailCaption(const QString &categoryLabel,
                                                  const QString &rating,
                                                  const QString &containerExtension);
    // A series card's second line: the year and the category label, joined with " · ".
    Q_INVOKABLE static QString seriesCardLine(const QString &year, const QString &categoryLabel);
};
