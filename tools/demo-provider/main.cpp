// A demo provider on loopback: an invented Italian catalogue with its guide, test streams and
// pictures, so the application can be tried without a real subscription.

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

#include "demo_catalogue.h"
#include "demo_images.h"
#include "demo_media.h"
#include "demo_server.h"

namespace {

// A connected socket pair that carries a signal into the event loop: onSignal() writes to [1] and
// the notifier made in quitOnSignals() reads from [0]. It is global because a signal handler
// receives nothing but the signal number.
int signalPipe[2] = {-1, -1};

// Runs in signal context, where only async-signal-safe calls are allowed. write() is one;
// QCoreApplication::quit() is not, so the handler just leaves a byte for the event loop to find.
// The byte's value carries no meaning.
void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// SIGTERM and SIGINT end the event loop instead of the process, so open files and child
// processes are closed properly.
void quitOnSignals(QCoreApplication &app)
{
    // Without the pair the handlers are not installed, and both signals keep their default action
    // of ending the process at once.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] {
        char byte = 0;
        // Takes the byte out of the socket; left there, it would keep the socket readable and the
        // notifier firing.
        [[maybe_unused]] const ssize_t n = ::read(signalPipe[0], &byte, 1);
        app.quit();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // System calls interrupted by the handler are resumed where the system supports it, instead of
    // failing with EINTR in code that may not expect it.
    action.sa_flags = SA_RESTART;
    // Installed last, once the pair and its notifier exist, so the handler cannot write to
    // descriptor -1. A signal that comes before app.exec() is not lost: its byte waits in the
    // socket until the loop runs.
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// Returns `code` unchanged so that main() can report and leave in one statement. The message goes
// to standard error because standard output is kept for the server's address.
int failWith(const QString &message, int code)
{
    std::fprintf(stderr, "demo-provider: %s\n", qPrintable(message));
    return code;
}

std::optional<DemoAccount> readAccount(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Malformed JSON gives a null document, whose object is empty, so it ends in the same check as
    // a missing field. A value that is not a string also reads as empty: "password": 1234 is
    // refused.
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    DemoAccount account{object.value(QStringLiteral("username")).toString(),
                        object.value(QStringLiteral("password")).toString()};
    if (account.username.isEmpty() || account.password.isEmpty())
        return std::nullopt;
    return account;
}

// A whole number is tried first, as seconds since 1970, then an ISO 8601 date. 1767225600 and
// "2026-01-01T01:00:00+01:00" both give 2026-01-01 00:00 UTC.
std::optional<QDateTime> parseNow(const QString &text)
{
    bool isNumber = false;
    const qint64 seconds = text.toLongLong(&isNumber);
    if (isNumber)
        return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    // Text without an offset or a "Z" is read as local time, so the conversion to UTC below can
    // shift the hour.
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODate);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed.toUTC();
}

// "2MB/s", "500kB/s", "300000": bytes per second, the units decimal (k 1000, M 1000000);
// "0" for full speed. nullopt for anything else.
std::optional<qint64> parseRate(const QString &text)
{
    // Group 1 is the number and group 2 the optional k or M. A sign does not match, so negative
    // rates are refused here, and the B must be a capital: "2Mb/s" fails.
    static const QRegularExpression form(
        QStringLiteral(R"(^(\d+(?:\.\d+)?)\s*([kKmM]?)B?(?:/s)?$)"));
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const QString unit = match.captured(2).toLower();
    const double scale = unit == u"k" ? 1e3 : unit == u"m" ? 1e6 : 1.0;
    const double rate = match.captured(1).toDouble() * scale;
    // The ceiling also keeps the conversion to qint64 within range, since a double too large for
    // it would be undefined behaviour.
    if (rate > 1e12)
        return std::nullopt;
    // Fractions of a byte are dropped: "1.5MB/s" gives 1500000 and "1.2345kB/s" gives 1234.
    return qint64(rate);
}

} // namespace

// Checks the options, builds the data and the server over it, listens, prints the address, then
// starts the media and the event loop. The error returns here use 2 for an unusable argument or
// file and 3 for a port that cannot be opened.
int main(int argc, char *argv[])
{
    // Pictures are drawn with QPainter, which needs a GUI application but never a screen.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Must follow the lines above: the platform plugin is chosen while this object is constructed.
    // A QT_QPA_PLATFORM already in the environment is respected.
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("demo-provider"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Provider dimostrativo su loopback per Dezav EZIV."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Porta (0: una libera). Predefinita 8765."),
                                        QStringLiteral("N"), QStringLiteral("8765"));
    const QCommandLineOption hostOption(QStringLiteral("host"),
                                        QStringLiteral("Indirizzo di loopback su cui ascoltare."),
                                        QStringLiteral("indirizzo"), QStringLiteral("127.0.0.1"));
    // The generic cache location, unlike CacheLocation, does not include the application's name,
    // so a folder of our own is appended.
    const QString defaultMedia =
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
        QStringLiteral("/dezav-eziv-demo");
    const QCommandLineOption mediaOption(QStringLiteral("media-dir"),
                                         QStringLiteral("Cartella dei media di prova."),
                                         QStringLiteral("cartella"), defaultMedia);
    const QCommandLineOption accountOption(
        QStringLiteral("account"), QStringLiteral("File JSON con username e password."),
        QStringLiteral("file"),
        QCoreApplication::applicationDirPath() + QStringLiteral("/demo-account.json"));
    const QCommandLineOption nowOption(
        QStringLiteral("now"),
        QStringLiteral("Istante fisso usato come presente dalla guida (ISO 8601 o secondi)."),
        QStringLiteral("istante"));
    const QCommandLineOption guideOption(
        QStringLiteral("guide-file"),
        QStringLiteral("Documento XMLTV da servire al posto della guida dimostrativa."),
        QStringLiteral("file"));
    // Environment variables give the defaults, so scripts/run.sh passes them on untouched.
    const QCommandLineOption xmlTvFaultOption(
        QStringLiteral("xmltv-status"),
        QStringLiteral("Risponde a xmltv.php sempre con questo stato HTTP (es. 500, 429). "
                       "Predefinito: $DEZAV_EZIV_DEMO_XMLTV_STATUS."),
        QStringLiteral("stato"), qEnvironmentVariable("DEZAV_EZIV_DEMO_XMLTV_STATUS"));
    const QCommandLineOption shortEpgFaultOption(
        QStringLiteral("short-epg-status"),
        QStringLiteral("Risponde a get_short_epg sempre con questo stato HTTP (es. 429). "
                       "Predefinito: $DEZAV_EZIV_DEMO_SHORT_EPG_STATUS."),
        QStringLiteral("stato"), qEnvironmentVariable("DEZAV_EZIV_DEMO_SHORT_EPG_STATUS"));
    const QCommandLineOption xmlTvRateOption(
        QStringLiteral("xmltv-rate"),
        QStringLiteral("Invia la guida XMLTV a questa velocità, in byte al secondo (0: piena)."),
        QStringLiteral("byte"), QStringLiteral("0"));
    const QCommandLineOption liveOutageOption(
        QStringLiteral("live-outage"),
        QStringLiteral("Ogni PERIODO secondi i canali live vanno fuori onda (503) per DURATA "
                       "secondi, es. 30:5. Predefinito: $DEZAV_EZIV_DEMO_LIVE_OUTAGE."),
        QStringLiteral("PERIODO:DURATA"), qEnvironmentVariable("DEZAV_EZIV_DEMO_LIVE_OUTAGE"));
    const QCommandLineOption mediaRateOption(
        QStringLiteral("media-rate"),
        QStringLiteral("Invia i file di film ed episodi a questa velocità, es. 2MB/s o 500kB/s "
                       "(0: piena), per vedere l'avanzamento dei download. Predefinito: "
                       "$DEZAV_EZIV_DEMO_MEDIA_RATE."),
        QStringLiteral("velocità"), qEnvironmentVariable("DEZAV_EZIV_DEMO_MEDIA_RATE"));
    const QCommandLineOption movieRedirectPortOption(
        QStringLiteral("movie-redirect-port"),
        QStringLiteral("Ascolta anche su questa porta (0: una libera) e rimanda lì i film con "
                       "il loro 302. Predefinito: $DEZAV_EZIV_DEMO_MOVIE_REDIRECT_PORT."),
        QStringLiteral("N"), qEnvironmentVariable("DEZAV_EZIV_DEMO_MOVIE_REDIRECT_PORT"));
    parser.addOptions({portOption, hostOption, mediaOption, accountOption, nowOption, guideOption,
                       xmlTvFaultOption, shortEpgFaultOption, xmlTvRateOption, liveOutageOption,
                       mediaRateOption, movieRedirectPortOption});
    // Ends the program by itself after --help or on an unknown option.
    parser.process(app);

    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    // The range is checked before the later cast to quint16, which would silently turn 70000 into
    // 4464.
    if (!portOk || port > 65535)
        return failWith(QStringLiteral("porta non valida: %1").arg(parser.value(portOption)), 2);

    // QHostAddress parses numeric addresses and does no name lookup, so "localhost" has to be
    // translated by hand.
    QString hostText = parser.value(hostOption).trimmed();
    if (hostText.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        hostText = QStringLiteral("127.0.0.1");
    const QHostAddress host(hostText);
    // The demo is for this machine only; it never listens where others could reach it.
    if (host.isNull() || !host.isLoopback())
        return failWith(
            QStringLiteral("indirizzo rifiutato (solo loopback): %1").arg(parser.value(hostOption)),
            2);

    const std::optional<DemoAccount> account = readAccount(parser.value(accountOption));
    if (!account)
        return failWith(
            QStringLiteral("account non leggibile: %1").arg(parser.value(accountOption)), 2);

    // A function rather than a stored time, so that each call gives the current moment.
    DemoServer::Clock clock = [] { return QDateTime::currentDateTimeUtc(); };
    if (parser.isSet(nowOption)) {
        const std::optional<QDateTime> fixed = parseNow(parser.value(nowOption));
        if (!fixed)
            return failWith(QStringLiteral("istante non valido: %1").arg(parser.value(nowOption)),
                            2);
        // Captures by value, because `fixed` is gone at the end of this block while the clock
        // lives on in the server.
        clock = [fixed] { return *fixed; };
    }

    std::optional<int> xmlTvFault;
    std::optional<int> shortEpgFault;
    for (const auto &[option, fault] : {std::pair{&xmlTvFaultOption, &xmlTvFault},
                                        std::pair{&shortEpgFaultOption, &shortEpgFault}}) {
        // value() includes the default taken from the environment, which isSet() would not report.
        // Empty therefore means that neither was given, and the fault stays off.
        const QString value = parser.value(*option).trimmed();
        if (value.isEmpty())
            continue;
        bool ok = false;
        const int status = value.toInt(&ok);
        if (!ok || status < 400 || status > 599)
            return failWith(QStringLiteral("stato HTTP non valido per --%1: %2 (400-599)")
                                .arg(option->names().constFirst(), value),
                            2);
        *fault = status;
    }

    std::optional<DemoServer::LiveOutage> liveOutage;
    if (const QString value = parser.value(liveOutageOption).trimmed(); !value.isEmpty()) {
        const QStringList parts = value.split(u':');
        bool periodOk = false;
        bool lengthOk = false;
        // With any number of parts other than two, both flags stay false and the check below
        // refuses the text.
        const int period = parts.size() == 2 ? parts[0].toInt(&periodOk) : 0;
        const int length = parts.size() == 2 ? parts[1].toInt(&lengthOk) : 0;
        // The outage must be shorter than its period, so the channels come back each time. "30:5"
        // gives 25 seconds on the air and 5 off; "30:30" is refused, as is a period longer than a
        // day.
        if (!periodOk || !lengthOk || length < 1 || period <= length || period > 86400)
            return failWith(QStringLiteral("valore non valido per --live-outage: %1 (es. 30:5, "
                                           "durata inferiore al periodo)")
                                .arg(value),
                            2);
        liveOutage = DemoServer::LiveOutage{period, length};
    }

    qint64 mediaRate = 0;
    if (const QString value = parser.value(mediaRateOption).trimmed(); !value.isEmpty()) {
        const std::optional<qint64> rate = parseRate(value);
        if (!rate)
            return failWith(
                QStringLiteral("valore non valido per --media-rate: %1 (es. 2MB/s)").arg(value), 2);
        mediaRate = *rate;
    }
    // Optional because 0 is a real choice here, any free port, and must differ from no second port
    // at all.
    std::optional<quint16> movieRedirectPort;
    if (const QString value = parser.value(movieRedirectPortOption).trimmed(); !value.isEmpty()) {
        bool ok = false;
        const uint number = value.toUInt(&ok);
        if (!ok || number > 65535)
            return failWith(
                QStringLiteral("porta non valida per --movie-redirect-port: %1").arg(value), 2);
        movieRedirectPort = quint16(number);
    }

    quitOnSignals(app);

    // The server keeps references to these three objects, so they are declared before it and,
    // destroyed in reverse order, outlive it.
    const DemoCatalogue catalogue;
    const DemoImages images(catalogue);
    DemoMedia media(QDir::cleanPath(parser.value(mediaOption)));
    DemoServer server(catalogue, images, media, *account, clock);
    if (parser.isSet(guideOption)) {
        const QString guideFile = parser.value(guideOption);
        if (!QFileInfo(guideFile).isReadable())
            return failWith(QStringLiteral("guida non leggibile: %1").arg(guideFile), 2);
        server.setGuideFile(QFileInfo(guideFile).absoluteFilePath());
    }
    server.setXmlTvFault(xmlTvFault);
    // Takes a plain integer, without the units --media-rate accepts. Text that does not parse and
    // negative numbers both become 0, full speed.
    server.setXmlTvRate(qMax<qint64>(0, parser.value(xmlTvRateOption).toLongLong()));
    server.setShortEpgFault(shortEpgFault);
    server.setLiveOutage(liveOutage);
    server.setMediaRate(mediaRate);
    // A failure returns before anything reaches standard output, so a script that reads the
    // address knows the port was opened.
    if (!server.listen(host, quint16(port)))
        return failWith(QStringLiteral("impossibile ascoltare su %1:%2 (porta occupata?)")
                            .arg(host.toString())
                            .arg(port),
                        3);

    if (movieRedirectPort && !server.listenForMovies(host, *movieRedirectPort))
        return failWith(
            QStringLiteral("impossibile ascoltare su %1:%2 per i film (porta occupata?)")
                .arg(host.toString())
                .arg(*movieRedirectPort),
            3);

    // The one line a script or test reads to find us.
    std::printf("%s\n", qPrintable(server.baseUrl()));
    // Standard output is fully buffered when it is a pipe; without the flush a waiting script
    // would not see the line while the server runs.
    std::fflush(stdout);
    if (movieRedirectPort) {
        std::fprintf(stderr, "demo-provider: film rimandati a %s\n",
                     qPrintable(server.movieBaseUrl()));
        std::fflush(stderr);
    }

    // Scripts that need the streams wait for one of these lines.
    QObject::connect(&media, &DemoMedia::ready, [] {
        std::fprintf(stderr, "demo-provider: media pronti\n");
        std::fflush(stderr);
    });
    // A failure is only reported: the event loop goes on and the server stays up.
    QObject::connect(&media, &DemoMedia::failed, [](const QString &reason) {
        std::fprintf(stderr, "demo-provider: media non disponibili: %s\n", qPrintable(reason));
        std::fflush(stderr);
    });
    // Called after both connections, so a signal emitted during the call itself is reported too.
    media.prepare();
    // Blocks until quit(), which the signal notifier calls. Returning normally from main() is what
    // lets the destructors of the server and the media run.
    const int code = app.exec();
    std::fprintf(stderr, "demo-provider: chiuso\n");
    return code;
}
