/*
 * Answers the HTTP requests of a demo streaming provider: account and catalogue queries, the
 * guide, images, playlists and media. The main listener and the optional movie listener hand their
 * requests to the same route(), which picks the answer by path. API and guide requests carry the
 * login in the query and streams carry it in the path, while images and media also need the
 * player's headers. Movies take two steps: stream() checks the login and redirects to an address
 * with a token, which movieMedia() checks before it serves the file. Live playlists and tokens are
 * computed afresh from the clock or the account, so no session is kept between requests.
 */
#include "demo_server.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include <cstdio>

#include "demo_images.h"
#include "demo_media.h"
#include "password_mask.h"

namespace {

// Segments listed in the sliding live playlist.
constexpr qint64 kLiveWindow = 4;

FakeResponse text(int status, const QByteArray &body)
{
    FakeResponse response;
    response.status = status;
    response.headers = {{"Content-Type", "text/plain; charset=utf-8"}};
    response.body = body;
    return response;
}

FakeResponse notFound()
{
    return text(404, "non trovato");
}

// A failure asked for on the command line; 429 says when to try again, as rate limits do.
FakeResponse fault(int status)
{
    FakeResponse response = text(status, "errore simulato");
    if (status == 429)
        response.headers.append({QByteArray("Retry-After"), QByteArray("30")});
    return response;
}

// Shared by the live and archive playlists. The live one changes every two seconds, so a cached
// copy would keep pointing a player at old segments.
FakeResponse playlist(const QByteArray &body)
{
    FakeResponse response;
    response.headers = {{"Content-Type", "application/vnd.apple.mpegurl"},
                        {"Cache-Control", "no-cache"}};
    response.body = body;
    return response;
}

// These kinds have the user name and password as the next two path parts. route() uses the list to
// reach stream(), and refuse() uses it to find the password to hide, so a new kind needs its own
// branch in stream() or it is looked up as an episode.
bool isStreamKind(const QString &kind)
{
    return kind == QLatin1String("live") || kind == QLatin1String("movie") ||
           kind == QLatin1String("series") || kind == QLatin1String("timeshift");
}

// "<id>.<extension>" → id and extension; nullopt when it is not of that form.
std::optional<std::pair<qint64, QString>> splitItem(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    // Covers both a name without a dot (-1) and one with nothing before it (0), such as ".ts".
    if (dot <= 0)
        return std::nullopt;
    bool ok = false;
    const qint64 id = name.left(dot).toLongLong(&ok);
    if (!ok || id <= 0)
        return std::nullopt;
    return std::pair{id, name.mid(dot + 1)};
}

// "seg-<n>.ts" → n.
std::optional<qint64> segmentNumber(const QString &name)
{
    // At most 18 digits are accepted, so the number always fits a qint64 and the conversion below
    // needs no check for overflow.
    static const QRegularExpression form(QStringLiteral("^seg-(-?\\d{1,18})\\.ts$"));
    const QRegularExpressionMatch match = form.match(name);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toLongLong();
}

} // namespace

DemoServer::DemoServer(const DemoCatalogue &catalogue, const DemoImages &images,
                       const DemoMedia &media, DemoAccount account, Clock clock, QObject *parent)
    : QObject(parent), m_catalogue(catalogue), m_images(images), m_media(media),
      m_account(std::move(account)), m_clock(std::move(clock))
{
    m_provider.setHandler([this](const RecordedRequest &request) { return route(request); });
    // The provider keeps every request for tests to inspect; a long-running server does not
    // need them, and they carry the password in their queries.
    connect(&m_provider, &FakeProvider::requestReceived, &m_provider, &FakeProvider::clearRequests);
}

bool DemoServer::listen(const QHostAddress &address, quint16 port)
{
    return m_provider.listen(address, port);
}

// Opens a second listener that movie redirects point to. m_movieProvider is set only while that
// listener works, and stream() relies on this to choose the redirect's host.
bool DemoServer::listenForMovies(const QHostAddress &address, quint16 port)
{
    m_movieProvider = std::make_unique<FakeProvider>();
    m_movieProvider->setHandler([this](const RecordedRequest &request) { return route(request); });
    connect(m_movieProvider.get(), &FakeProvider::requestReceived, m_movieProvider.get(),
            &FakeProvider::clearRequests);
    if (m_movieProvider->listen(address, port))
        return true;
    // Dropping the provider after a failed listen makes stream() redirect movies to the address
    // the client already uses.
    m_movieProvider.reset();
    return false;
}

QByteArray DemoServer::requiredUserAgent()
{
    return QByteArrayLiteral("VLC/3.0.20 LibVLC/3.0.20");
}

// Each branch ends in a response, with 404 for paths that match nothing, so the optional returned
// here is never empty.
std::optional<FakeResponse> DemoServer::route(const RecordedRequest &request) const
{
    if (request.method != "GET" && request.method != "HEAD")
        return text(405, "metodo non ammesso");
    // Taken from the client's own Host header, so addresses inside the answers lead back the way
    // the client came.
    const QString base = clientBase(request);
    if (request.path == QLatin1String("/player_api.php"))
        return playerApi(request, base);
    if (request.path == QLatin1String("/xmltv.php")) {
        // The login is checked before the simulated fault, so a wrong password still gives 401
        // while a fault is set.
        if (!hasCredentials(request))
            return text(401, "credenziali non valide");
        if (m_xmlTvFault)
            return fault(*m_xmlTvFault);
        FakeResponse response;
        response.headers = {{"Content-Type", "text/xml; charset=utf-8"}};
        response.bytesPerSecond = m_xmlTvRate;
        // A guide file, when set, replaces the generated document completely; base and the clock
        // then play no part.
        if (!m_guideFile.isEmpty())
            response.filePath = m_guideFile;
        else
            response.body = m_catalogue.xmltvDocument(base, m_clock());
        return response;
    }
    if (request.path.startsWith(QLatin1String("/images/"))) {
        // Images ask for the player's headers but no login, since their addresses carry none.
        if (!playerHeadersPresent(request)) {
            refuse(request, "User-Agent o Referer mancanti");
            return text(403, "accesso negato");
        }
        const QByteArray png = m_images.png(request.path);
        if (png.isEmpty())
            return notFound();
        FakeResponse response;
        response.headers = {{"Content-Type", "image/png"}, {"Cache-Control", "max-age=86400"}};
        response.body = png;
        return response;
    }
    // Empty parts are dropped, so "/live/u/p/1001.ts" becomes live, u, p, 1001.ts, with the kind
    // at index 0 and the password at 2.
    const QStringList parts = request.path.split(u'/', Qt::SkipEmptyParts);
    // value() gives an empty string past the end of the list, so short paths need no size check
    // here. The login is not asked for because the token in the path stands in for it.
    if (parts.value(0) == QLatin1String("media") && parts.value(1) == QLatin1String("movie")) {
        if (!playerHeadersPresent(request)) {
            refuse(request, "User-Agent o Referer mancanti");
            return text(403, "accesso negato");
        }
        return movieMedia(parts);
    }
    if (!parts.isEmpty() && isStreamKind(parts.first())) {
        if (!playerHeadersPresent(request)) {
            refuse(request, "User-Agent o Referer mancanti");
            return text(403, "accesso negato");
        }
        return stream(request, parts);
    }
    return notFound();
}

FakeResponse DemoServer::playerApi(const RecordedRequest &request, const QString &base) const
{
    if (!hasCredentials(request)) {
        // What panels answer to a wrong login: status 200 and an account that is not
        // authenticated.
        return FakeProvider::json(QByteArrayLiteral("{\"user_info\":{\"auth\":0}}"));
    }
    const QString action = request.queryValue(QStringLiteral("action"));
    const QString categoryId = request.queryValue(QStringLiteral("category_id"));
    // A missing or non-numeric id becomes 0, because toLongLong() returns 0 when it fails.
    const auto idParameter = [&](const QString &key) {
        return request.queryValue(key).trimmed().toLongLong();
    };
    // A request without an action is the plain login and gets the account answer too.
    if (action.isEmpty() || action == QLatin1String("get_account_info"))
        return FakeProvider::json(m_catalogue.accountAnswer(m_account.username, base, m_clock()));
    if (action == QLatin1String("get_live_categories"))
        return FakeProvider::json(m_catalogue.categoriesAnswer(m_catalogue.liveCategories()));
    if (action == QLatin1String("get_vod_categories"))
        return FakeProvider::json(m_catalogue.categoriesAnswer(m_catalogue.vodCategories()));
    if (action == QLatin1String("get_series_categories"))
        return FakeProvider::json(m_catalogue.categoriesAnswer(m_catalogue.seriesCategories()));
    if (action == QLatin1String("get_live_streams"))
        return FakeProvider::json(m_catalogue.liveStreamsAnswer(base, categoryId));
    if (action == QLatin1String("get_vod_streams"))
        return FakeProvider::json(m_catalogue.vodStreamsAnswer(base, categoryId));
    if (action == QLatin1String("get_series"))
        return FakeProvider::json(m_catalogue.seriesAnswer(base, categoryId));
    if (action == QLatin1String("get_vod_info"))
        return FakeProvider::json(
            m_catalogue.vodInfoAnswer(base, idParameter(QStringLiteral("vod_id"))));
    if (action == QLatin1String("get_series_info"))
        return FakeProvider::json(
            m_catalogue.seriesInfoAnswer(base, idParameter(QStringLiteral("series_id"))));
    if (action == QLatin1String("get_short_epg")) {
        if (m_shortEpgFault)
            return fault(*m_shortEpgFault);
        bool ok = false;
        int limit = request.queryValue(QStringLiteral("limit")).trimmed().toInt(&ok);
        // A missing, unreadable, zero or negative limit becomes 10, which gives three finished
        // programmes, the one on air and six to come. Larger requests are cut to 200 below.
        if (!ok || limit <= 0)
            limit = 10;
        return FakeProvider::json(m_catalogue.shortEpgAnswer(
            idParameter(QStringLiteral("stream_id")), std::min(limit, 200), m_clock()));
    }
    // An unknown action gets an empty list with a success status, not an error.
    return FakeProvider::json(QByteArrayLiteral("[]"));
}

// Serves /<kind>/<user>/<password>/<rest>. Checks run from login to readiness to outage to item,
// so a wrong login gets 401 even while the media are still being made.
FakeResponse DemoServer::stream(const RecordedRequest &request, const QStringList &parts) const
{
    if (parts.size() < 4)
        return notFound();
    if (!credentialsMatch(parts[1], parts[2])) {
        refuse(request, "credenziali non valide");
        return text(401, "credenziali non valide");
    }
    // The catalogue is served while the files are still being made in the background, so a player
    // can get here too early; it is told to retry in five seconds.
    if (!m_media.isReady()) {
        FakeResponse busy = text(503, "media in preparazione, riprova tra poco");
        busy.headers.append({QByteArray("Retry-After"), QByteArray("5")});
        return busy;
    }
    const QString &kind = parts[0];
    const QStringList rest = parts.mid(3);

    const auto serve = [this](DemoMediaFile file) {
        FakeResponse response =
            FakeProvider::file(m_media.path(file), DemoMedia::contentType(file));
        // Whole files only: the live segments and playlists keep their pace.
        if (file != DemoMediaFile::LiveTs)
            response.bytesPerSecond = m_mediaRate;
        return response;
    };
    const auto segment = [this](qint64 sequence) {
        FakeResponse response;
        response.headers = {{"Content-Type", DemoMedia::contentType(DemoMediaFile::LiveTs)}};
        response.body = m_media.segment(sequence);
        return response;
    };

    // Covers the playlist, the segments and the plain stream of live channels alike. Timeshift is
    // left out, so the archive keeps playing during an outage.
    if (kind == QLatin1String("live") && liveOffTheAir())
        return text(503, "canale temporaneamente fuori onda");
    if (kind == QLatin1String("live") || kind == QLatin1String("timeshift")) {
        QStringList item = rest;
        if (kind == QLatin1String("timeshift")) {
            // <minutes>/<yyyy-MM-dd:HH-mm>/<id>.<ext>, or a segment below <id>/.
            static const QRegularExpression startForm(
                QStringLiteral("^\\d{4}-\\d{2}-\\d{2}:\\d{2}-\\d{2}$"));
            bool ok = false;
            // toInt() must run before ok is read, as it is what sets it. Minutes and start are
            // checked for form only: with 60/2024-05-01:20-30/1001.m3u8 just the last part goes on
            // as the item, and the answer depends on the channel alone.
            if (rest.size() < 3 || rest[0].toInt(&ok) <= 0 || !ok ||
                !startForm.match(rest[1]).hasMatch())
                return notFound();
            item = rest.mid(2);
        }
        const bool archive = kind == QLatin1String("timeshift");
        // One part is a playlist or a whole stream, two parts are a segment. The playlist at
        // .../1001.m3u8 lists "1001/seg-5.ts", which the player resolves beside it, so the request
        // comes back as the two parts 1001 and seg-5.ts with the login still in front.
        if (item.size() == 1) {
            const auto split = splitItem(item[0]);
            if (!split)
                return notFound();
            const DemoChannel *channel = m_catalogue.channel(split->first);
            if (!channel || (archive && channel->archiveDays <= 0))
                return notFound();
            if (split->second == QLatin1String("m3u8"))
                return archive ? archivePlaylist(channel->id) : livePlaylist(channel->id);
            if (split->second == QLatin1String("ts"))
                return serve(DemoMediaFile::LiveTs);
            return notFound();
        }
        if (item.size() == 2) {
            bool ok = false;
            const DemoChannel *channel = m_catalogue.channel(item[0].toLongLong(&ok));
            const std::optional<qint64> number = segmentNumber(item[1]);
            // The segment number is not compared with the current live window, so a player that
            // has fallen behind can still ask for one that has left the playlist.
            if (!ok || !channel || !number || (archive && channel->archiveDays <= 0))
                return notFound();
            return segment(*number);
        }
        return notFound();
    }

    if (rest.size() != 1)
        return notFound();
    const auto split = splitItem(rest[0]);
    if (!split)
        return notFound();
    if (kind == QLatin1String("movie")) {
        const DemoMovie *movie = m_catalogue.movie(split->first);
        // The extension must equal the catalogue's container exactly: an existing id with another
        // extension is a 404, not a conversion.
        if (!movie || movie->container != split->second)
            return notFound();
        // As most panels do: the file is at another address, one of a token instead of the
        // account, that the player and the downloads reach through a redirect.
        FakeResponse moved = text(302, "spostato");
        // Without a movie listener the redirect stays on the host the client used, where route()
        // answers the same /media/movie/ path.
        const QString fileBase = m_movieProvider ? m_movieProvider->baseUrl() : clientBase(request);
        moved.headers.append({QByteArray("Location"), (fileBase + QStringLiteral("/media/movie/") +
                                                       movieToken(movie->id) + u'/' + rest[0])
                                                          .toUtf8()});
        return moved;
    }
    // Only "series" is left at this point, and the id is that of an episode, not of the series.
    // Episodes are served directly, without the redirect movies get.
    const DemoEpisode *episode = m_catalogue.episode(split->first);
    if (!episode || episode->container != split->second)
        return notFound();
    return serve(episode->file);
}

bool DemoServer::liveOffTheAir() const
{
    // A period of zero would make the remainder below a division by zero.
    if (!m_liveOutage || m_liveOutage->periodSeconds <= 0)
        return false;
    // The wall clock, not the guide's: an outage is something that happens now.
    const qint64 second = QDateTime::currentSecsSinceEpoch() % m_liveOutage->periodSeconds;
    // The outage fills the end of each period, counted from the epoch and not from the server's
    // start. With a period of 60 and a length of 10, seconds 50 to 59 are off the air; a length of
    // 0 gives no outage.
    return second >= m_liveOutage->periodSeconds - m_liveOutage->lengthSeconds;
}

// Derived from the account and the movie id, so nothing has to be stored: the redirect and the
// later check compute the same 24 hex digits, also after a restart. Changing the user name or
// password changes the tokens. The line breaks keep the joined fields apart, so "ab" with "c"
// differs from "a" with "bc".
QString DemoServer::movieToken(qint64 movieId) const
{
    const QByteArray secret =
        (m_account.username + u'\n' + m_account.password + u'\n' + QString::number(movieId))
            .toUtf8();
    return QString::fromLatin1(
        QCryptographicHash::hash(secret, QCryptographicHash::Sha256).toHex().left(24));
}

FakeResponse DemoServer::movieMedia(const QStringList &parts) const
{
    // media/movie/<token>/<id>.<extension>
    if (parts.size() != 4)
        return notFound();
    const auto split = splitItem(parts[3]);
    // A name that does not split leaves movie null, and the test below then stops before it reads
    // split->second.
    const DemoMovie *movie = split ? m_catalogue.movie(split->first) : nullptr;
    if (!movie || movie->container != split->second)
        return notFound();
    // The token belongs to one movie, so one taken from another movie's address is refused here.
    if (parts[2] != movieToken(movie->id))
        return text(403, "token non valido");
    // Checked again although stream() did so before redirecting, because this address can also be
    // requested directly.
    if (!m_media.isReady()) {
        FakeResponse busy = text(503, "media in preparazione, riprova tra poco");
        busy.headers.append({QByteArray("Retry-After"), QByteArray("5")});
        return busy;
    }
    FakeResponse response =
        FakeProvider::file(m_media.path(movie->file), DemoMedia::contentType(movie->file));
    response.bytesPerSecond = m_mediaRate;
    return response;
}

FakeResponse DemoServer::livePlaylist(qint64 channelId) const
{
    // A sliding window over an endless run of segments; the clock picks the window, so every
    // viewer sees the same "live" position, also across restarts.
    const qint64 head =
        QDateTime::currentMSecsSinceEpoch() / (qint64(DemoMedia::kSegmentSeconds) * 1000);
    const qint64 first = head - kLiveWindow;
    // The media sequence must be the number of the first segment listed: players use it to match a
    // reloaded playlist with the one before, as the window moves on by one every two seconds.
    QByteArray body = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:" +
                      QByteArray::number(DemoMedia::kSegmentSeconds) +
                      "\n#EXT-X-MEDIA-SEQUENCE:" + QByteArray::number(first) + '\n';
    for (qint64 sequence = first; sequence < head; ++sequence)
        body += "#EXTINF:" + QByteArray::number(DemoMedia::kSegmentSeconds) + ".000,\n" +
                QByteArray::number(channelId) + "/seg-" + QByteArray::number(sequence) + ".ts\n";
    return playlist(body);
}

// One pass through the made segments, 8 of 2 seconds, so an archive programme lasts 16 seconds
// whatever start and length were asked for.
FakeResponse DemoServer::archivePlaylist(qint64 channelId) const
{
    QByteArray body = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-PLAYLIST-TYPE:VOD\n"
                      "#EXT-X-TARGETDURATION:" +
                      QByteArray::number(DemoMedia::kSegmentSeconds) +
                      "\n#EXT-X-MEDIA-SEQUENCE:0\n";
    for (int sequence = 0; sequence < DemoMedia::kSegmentCount; ++sequence)
        body += "#EXTINF:" + QByteArray::number(DemoMedia::kSegmentSeconds) + ".000,\n" +
                QByteArray::number(channelId) + "/seg-" + QByteArray::number(sequence) + ".ts\n";
    // Marks the list as complete, so the player can seek in it and does not keep reloading it as
    // it does the live one.
    body += "#EXT-X-ENDLIST\n";
    return playlist(body);
}

bool DemoServer::hasCredentials(const RecordedRequest &request) const
{
    return credentialsMatch(request.queryValue(QStringLiteral("username")),
                            request.queryValue(QStringLiteral("password")));
}

bool DemoServer::credentialsMatch(const QString &username, const QString &password) const
{
    return username == m_account.username && password == m_account.password;
}

QString DemoServer::clientBase(const RecordedRequest &request) const
{
    // Only a plain host and port is echoed back into addresses.
    static const QRegularExpression hostForm(
        QStringLiteral("^([A-Za-z0-9.-]+|\\[[0-9A-Fa-f:.]+\\])(:\\d{1,5})?$"));
    const QString host = QString::fromLatin1(request.header("Host"));
    // The host ends up in JSON, XML and the Location header, so a value with a slash, space or
    // quote is not used. Such a header, or none, falls back to the main listener's own address.
    if (hostForm.match(host).hasMatch())
        return QStringLiteral("http://") + host;
    return m_provider.baseUrl();
}

bool DemoServer::playerHeadersPresent(const RecordedRequest &request) const
{
    if (request.header("User-Agent") != requiredUserAgent())
        return false;
    const QString referer = QString::fromLatin1(request.header("Referer"));
    // Two referers are accepted, both with the closing slash: the host of this request and the
    // main listener. The second matters after a movie redirect, when the Host is the movie
    // listener's but the Referer can still name the main one.
    return referer == clientBase(request) + u'/' || referer == m_provider.baseUrl() + u'/';
}

void DemoServer::refuse(const RecordedRequest &request, const char *why) const
{
    // Whatever a client put where the password goes is hidden, ours or not: a user may have
    // typed the password of another account.
    QStringList parts = request.path.split(u'/');
    // This split keeps the empty part before the leading slash, so indexes are one higher than in
    // route(): "/live/u/p/1.ts" has the kind at 1 and the password at 3.
    if (parts.size() > 3 && isStreamKind(parts[1]))
        parts[3] = kPasswordMask.toString();
    const QString path = maskPassword(parts.join(u'/'), m_account.password);
    std::fprintf(stderr, "demo-provider: rifiutata %s (%s)\n", qPrintable(path), why);
    std::fflush(stderr);
}
