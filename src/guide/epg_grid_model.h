#pragma once

#include <QAbstractListModel>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QQmlParserStatus>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

#include "epg_timeline.h"
#include "programme_entry.h"
#include "xtream_records.h"

// The guide page's grid: one row per channel with the cells its timeline draws in the current
// window, placed and labelled by EpgTimeline's rules. It holds the grid's one piece of state,
// the window start, and follows the clock: every minute (on the minute) the now line and the
// LIVE and REC marks are worked out again, so a page left open does not show the past as live.
class EpgGridModel : public QAbstractListModel, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // The shell's values: a QList<LiveChannel> and a QMap<qint64, QList<EpgProgramme>>.
    Q_PROPERTY(QVariant channels READ channels WRITE setChannels NOTIFY channelsChanged)
    Q_PROPERTY(QVariant programmes READ programmes WRITE setProgrammes NOTIFY programmesChanged)
    // The stream id of the selected channel; null for none.
    Q_PROPERTY(QVariant selectedChannelId READ selectedChannelId WRITE setSelectedChannelId NOTIFY
                   selectedChannelIdChanged)
    // The remote's row; -1 for none.
    Q_PROPERTY(
        int selectedIndex READ selectedIndex WRITE setSelectedIndex NOTIFY selectedIndexChanged)
    // The width the grid is given; the geometry follows from it.
    Q_PROPERTY(
        double availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY geometryChanged)
    // Invalid: the clock, read at every minute.
    Q_PROPERTY(QDateTime now READ now WRITE setNow NOTIFY nowChanged)

    Q_PROPERTY(double usableWidth READ usableWidth NOTIFY geometryChanged)
    Q_PROPERTY(double channelColumnWidth READ channelColumnWidth NOTIFY geometryChanged)
    Q_PROPERTY(double hourWidth READ hourWidth NOTIFY geometryChanged)
    Q_PROPERTY(double timelineWidth READ timelineWidth NOTIFY geometryChanged)

    Q_PROPERTY(QDateTime viewStart READ viewStart NOTIFY windowChanged)
    Q_PROPERTY(QString windowLabel READ windowLabel NOTIFY windowChanged)
    Q_PROPERTY(QStringList hourLabels READ hourLabels NOTIFY windowChanged)
    Q_PROPERTY(bool nowLineVisible READ nowLineVisible NOTIFY nowLineChanged)
    Q_PROPERTY(double nowLineX READ nowLineX NOTIFY nowLineChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        ChannelIdRole = Qt::UserRole + 1,
        NameRole,
        StreamIconRole,
        HasCatchupRole,
        SelectedRole,
        // Each cell as {left, width, heading, badge, title, timeRange, description, live,
        // replay, interactive} (programmeCellMap), in the order drawn.
        CellsRole,
    };
    Q_ENUM(Role)

    explicit EpgGridModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void classBegin() override {}
    void componentComplete() override;

    QVariant channels() const;
    void setChannels(const QVariant &value);
    QVariant programmes() const;
    void setProgrammes(const QVariant &value);
    QVariant selectedChannelId() const;
    void setSelectedChannelId(const QVariant &value);
    int selectedIndex() const { return m_selectedIndex; }
    void setSelectedIndex(int index);
    double availableWidth() const { return m_availableWidth; }
    void setAvailableWidth(double width);
    QDateTime now() const { return m_now; }
    void setNow(const QDateTime &now);

    double usableWidth() const { return m_geometry.usableWidth; }
    double channelColumnWidth() const { return m_geometry.channelColumnWidth; }
    double hourWidth() const { return m_geometry.hourWidth; }
    double timelineWidth() const { return EpgTimeline::kWindowHours * m_geometry.hourWidth; }
    QDateTime viewStart() const { return m_viewStart; }
    QString windowLabel() const;
    QStringList hourLabels() const;
    bool nowLineVisible() const { return m_nowLineX.has_value(); }
    double nowLineX() const { return m_nowLineX.value_or(0); }
    int count() const { return int(m_rows.size()); }

    // The arrows' 4-hour steps (any number of hours).
    Q_INVOKABLE void shiftWindow(int hours);
    // "Ora": back to the default window around the present.
    Q_INVOKABLE void showNow();
    // The programme of a cell, as the shell's requestOpenGuideProgramme takes it.
    Q_INVOKABLE QVariant programmeAt(int row, int cell) const;

    // For tests: where the present comes from when `now` is not set, and how often it is read
    // (0: at every whole minute).
    void setClock(std::function<QDateTime()> clock);
    void setTickInterval(int milliseconds);

signals:
    void channelsChanged();
    void programmesChanged();
    void selectedChannelIdChanged();
    void selectedIndexChanged();
    void geometryChanged();
    void nowChanged();
    void windowChanged();
    void nowLineChanged();
    void countChanged();

private:
    struct Cell {
        ProgrammeEntry entry;
        double left = 0;
        double width = 0;
        bool operator==(const Cell &) const = default;
    };
    struct Row {
        LiveChannel channel;
        QList<Cell> cells;
        QVariantList cellValues;
        bool selected = false;
        bool operator==(const Row &other) const
        {
            return channel == other.channel && cells == other.cells && selected == other.selected;
        }
    };

    QDateTime effectiveNow() const;
    // A channel's programmes with their instants, worked out again only when its list changes.
    const QList<EpgTimeline::TimedProgramme> &timedProgrammes(qint64 channelId) const;
    bool isSelected(const LiveChannel &channel, qsizetype index) const;
    void updateSelection();
    Row buildRow(const LiveChannel &channel, qsizetype index,
                 const EpgTimeline::Frame &frame) const;
    void rebuild();
    void scheduleTick();

    QList<LiveChannel> m_channels;
    QMap<qint64, QList<EpgProgramme>> m_programmes;
    struct TimedEntry {
        QList<EpgProgramme> source;
        QList<EpgTimeline::TimedProgramme> timed;
    };
    mutable QHash<qint64, TimedEntry> m_timed;
    std::optional<qint64> m_selectedChannelId;
    int m_selectedIndex = -1;
    double m_availableWidth = 0;
    QDateTime m_now;
    std::function<QDateTime()> m_clock;
    int m_tickInterval = 0;
    QTimer m_tick;

    EpgTimeline::Geometry m_geometry;
    QDateTime m_viewStart;
    std::optional<double> m_nowLineX;
    QList<Row> m_rows;
};
