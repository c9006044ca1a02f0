#pragma once

#include <QAbstractListModel>
#include <QDateTime>
#include <QList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "programme_entry.h"
#include "xtream_records.h"

// A channel's programmes as the two live-screen views draw them: the vertical list
// (`chronological`: only what is on the air, coming, or still in the archive) and the compact
// rail (every programme, sorted by start). Each row carries its texts and whether it is on the
// air, replayable and tappable, all decided against `now`.
//
// The list scrolls itself to the programme on the air once, and again only when that index
// changes or the input changes: the model tells the view when with currentScrollRequested().
// A scroll counts once the view has made it: while the view is hidden (`shown` false) none is
// asked for, and one the view could not make (currentScrollMissed) is asked for again when it
// is next shown.
class ProgrammeListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    // A QList<EpgProgramme>, or a list of {title, description, start, end} maps (or of
    // EpgProgramme values, as the shell's list reaches the model through QML).
    Q_PROPERTY(QVariant programmes READ programmes WRITE setProgrammes NOTIFY programmesChanged)
    // Null, or a map with the channel list's role names (id, catchup, archiveDays, ...).
    Q_PROPERTY(QVariant channel READ channel WRITE setChannel NOTIFY channelChanged)
    Q_PROPERTY(
        bool chronological READ chronological WRITE setChronological NOTIFY chronologicalChanged)
    // Invalid: the current time, read at every refresh.
    Q_PROPERTY(QDateTime now READ now WRITE setNow NOTIFY nowChanged)
    // How many programmes were given (the list may show fewer).
    Q_PROPERTY(int programmeCount READ programmeCount NOTIFY programmesChanged)
    // How many rows are shown.
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int lastScrolledIndex READ lastScrolledIndex NOTIFY lastScrolledIndexChanged)
    // Whether the view draws the rows now; true unless the view says otherwise.
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
    // The height of a day's heading in the list, which the scroll to the programme on the air
    // counts in.
    Q_PROPERTY(double dayHeadingHeight READ dayHeadingHeight CONSTANT)

public:
    // In the order of kProgrammeValues.
    enum Role {
        TitleRole = Qt::UserRole + 1,
        // The list shows the description as given, the rail trimmed.
        DescriptionRole,
        TimeRangeRole,
        // "LIVE", "REC" or "".
        BadgeRole,
        // The rail's first line: badge and time range, trimmed.
        HeadingRole,
        LiveRole,
        ReplayableRole,
        InteractiveRole,
        // The list's group: "Oggi", "Ieri", "Domani" or the weekday and the date.
        DayRole,
    };
    Q_ENUM(Role)

    explicit ProgrammeListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QVariant programmes() const;
    void setProgrammes(const QVariant &value);
    QVariant channel() const { return m_channelValue; }
    void setChannel(const QVariant &value);
    bool chronological() const { return m_chronological; }
    void setChronological(bool chronological);
    QDateTime now() const { return m_now; }
    void setNow(const QDateTime &now);
    int programmeCount() const { return int(m_programmes.size()); }
    int count() const { return int(m_rows.size()); }
    int lastScrolledIndex() const { return m_lastScrolledIndex; }
    bool shown() const { return m_shown; }
    static constexpr double kDayHeadingHeight = 34;
    double dayHeadingHeight() const { return kDayHeadingHeight; }
    void setShown(bool shown);

    // The programme of a row, as the shell's requestPlayProgramme takes it.
    Q_INVOKABLE QVariant programme(int row) const;
    // Recomputes the rows against the present; a timer calls it so "LIVE" moves on.
    Q_INVOKABLE void refresh();

    // Where the list scrolls to show the programme on the air at `index`, below `headings` day
    // headings: a row and a bit of the one before stay in sight above it; never before the top
    // or past the end.
    static double currentScrollOffset(int index, int headings, double maxExtent);
    // The same for the rows shown, counting the day headings down to the row at `index`.
    Q_INVOKABLE double currentScrollOffset(int index, double maxExtent) const;
    // The height of the whole list with its headings: a list view only estimates it from the
    // rows it has made.
    Q_INVOKABLE double listHeight() const;
    // The view could not make the scroll to `index` (it was hidden by the time it could).
    Q_INVOKABLE void currentScrollMissed(int index);

    // "--:--" for no time, else hh:mm of the time in its own zone.
    static QString timeText(const std::optional<QDateTime> &time);
    static QString timeRange(const EpgProgramme &programme);
    static bool isLive(const EpgProgramme &programme, const QDateTime &now);
    // The heading of the day `time` falls on, both in the machine's zone: "Oggi", "Ieri" and
    // "Domani" around `now`, else the weekday and the date ("Lunedì 4 gennaio"); "" for no time.
    static QString dayHeading(const std::optional<QDateTime> &time, const QDateTime &now);

signals:
    void programmesChanged();
    void channelChanged();
    void chronologicalChanged();
    void nowChanged();
    void countChanged();
    void lastScrolledIndexChanged();
    void shownChanged();
    // The view answers after the frame by scrolling to currentScrollOffset(index, ...).
    void currentScrollRequested(int index);

private:
    using Row = ProgrammeEntry;

    QDateTime effectiveNow() const;
    bool canReplay(const EpgProgramme &programme, const QDateTime &now) const;
    QList<EpgProgramme> chronologicalProgrammes(const QDateTime &now) const;
    QList<EpgProgramme> sortedProgrammes() const;
    void rebuild();
    void inputChanged();
    void scheduleDisplay();
    void scheduleCurrentScroll();

    QList<EpgProgramme> m_programmes;
    QVariant m_channelValue;
    std::optional<LiveChannel> m_channel;
    bool m_chronological = true;
    QDateTime m_now;
    QList<Row> m_rows;
    int m_lastScrolledIndex = -1;
    bool m_displayPending = false;
    bool m_shown = true;
};
