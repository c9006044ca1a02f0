#pragma once

#include <QDateTime>
#include <QStringView>

#include <optional>
#include <string_view>

// A guide time as the filters need it: an instant, and whether the reader made it a local or a
// UTC date-time. Comparing instants is cheap; QDateTime is only built for what is kept.
struct GuideTime {
    qint64 msecs = 0;
    bool utc = false;

    QDateTime toDateTime() const
    {
        return QDateTime::fromMSecsSinceEpoch(msecs, utc ? Qt::UTC : Qt::LocalTime);
    }
    static GuideTime fromDateTime(const QDateTime &time)
    {
        return {time.toMSecsSinceEpoch(), time.timeSpec() == Qt::UTC};
    }
};

// The XMLTV time rule on UTF-8 text as a reader hands it over (see EpgProgramme::parseXmlTvDate).
std::optional<GuideTime> parseXmlTvTime(std::string_view utf8);
std::optional<GuideTime> parseXmlTvTime(QStringView text);
