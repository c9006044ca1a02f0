#pragma once

#include <QDateTime>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "demo_catalogue.h"
#include "fake_provider.h"

class DemoImages;
class DemoMedia;

struct DemoAccount {
    QString username;
    QString password;
};

// The demo provider's routes on top of the loopback FakeProvider: the player interface and
// the guide for any client, and streams and images only for a client that sends the player's
// User-Agent and Referer, as strict panels do.
class DemoServer : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    DemoServer(const DemoCatalogue &catalogue, const DemoImages &images, const DemoMedia &media,
               DemoAccount account, Clock clock, QObject *parent = nullptr);

    bool listen(const QHostAddress &address, quint16 port);
    QString baseUrl() const { return m_provider.baseUrl(); }
    // Also listens on a second port, where the movies' redirects then point (a panel that
    // keeps its files on another server), to try the downloads across a redirect of origin.
    bool listenForMovies(const QHostAddress &address, quint16 port);
    QString movieBaseUrl() const
    {
        return m_movieProvider ? m_movieProvider->baseUrl() : QString();
    }
    // Sends the movies' and episodes' files at this many bytes per second (0: at full speed),
    // so that a download's progress can be watched.
    void setMediaRate(qint64 bytesPerSecond) { m_mediaRate = bytesPerSecond; }

    static QByteArray requiredUserAgent();
    // Serve this XMLTV file (streamed from disk) instead of the guide made around the present.
    void setGuideFile(const QString &path) { m_guideFile = path; }
    // Answer every XMLTV or short-guide request with this HTTP status instead (a failing or
    // rate-limiting provider, to try the guide page's fallback with).
    void setXmlTvFault(std::optional<int> status) { m_xmlTvFault = status; }
    // Sends the guide at this many bytes per second (0: at full speed), as a slow link would.
    void setXmlTvRate(qint64 bytesPerSecond) { m_xmlTvRate = bytesPerSecond; }
    void setShortEpgFault(std::optional<int> status) { m_shortEpgFault = status; }
    // Every `periodSeconds` of the wall clock, the live channels go off the air for the last
    // `lengthSeconds` of it (their playlists, segments and streams answer 503), as a provider
    // restart or a failing load balancer does: to try the player's reconnection with.
    struct LiveOutage {
        int periodSeconds = 0;
        int lengthSeconds = 0;
    };
    void setLiveOutage(std::optional<LiveOutage> outage) { m_liveOutage = outage; }
    bool liveOffTheAir() const;

private:
    std::optional<FakeResponse> route(const RecordedRequest &request) const;
    FakeResponse playerApi(const RecordedRequest &request, const QString &base) const;
    FakeResponse stream(const RecordedRequest &request, const QStringList &parts) const;
    // A movie's file, at the address its /movie/ path redirects to.
    FakeResponse movieMedia(const QStringList &parts) const;
    // Stands for the account in that address; only the account can make it.
    QString movieToken(qint64 movieId) const;
    FakeResponse livePlaylist(qint64 channelId) const;
    FakeResponse archivePlaylist(qint64 channelId) const;

    bool hasCredentials(const RecordedRequest &request) const;
    bool credentialsMatch(const QString &username, const QString &password) const;
    // The address the client reached us at, for the image addresses in the answers.
    QString clientBase(const RecordedRequest &request) const;
    bool playerHeadersPresent(const RecordedRequest &request) const;
    // One line on standard error, with the password masked out of the path.
    void refuse(const RecordedRequest &request, const char *why) const;

    FakeProvider m_provider;
    std::unique_ptr<FakeProvider> m_movieProvider;
    qint64 m_mediaRate = 0;
    const DemoCatalogue &m_catalogue;
    const DemoImages &m_images;
    const DemoMedia &m_media;
    DemoAccount m_account;
    Clock m_clock;
    QString m_guideFile;
    std::optional<int> m_xmlTvFault;
    qint64 m_xmlTvRate = 0;
    std::optional<int> m_shortEpgFault;
    std::optional<LiveOutage> m_liveOutage;
};
