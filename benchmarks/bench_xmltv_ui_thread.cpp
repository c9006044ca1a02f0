// How long the caller's thread is kept busy by one xmlTvEpgForChannels over the loopback
// provider serving the 135 MB generated guide (40 channels, limit 48): a 1 ms timer on that
// thread records the longest gap between its ticks, download and parse included. The provider
// runs on a thread of its own so its sending is not counted.
#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkProxy>
#include <QThread>
#include <QTimer>

#include <chrono>

#include "bench_xmltv_common.h"
#include "fake_provider.h"

int main(int argc, char **argv)
{
    // The application object must exist before the provider, the timer and the event loop below,
    // which all depend on Qt's event handling.
    QCoreApplication app(argc, argv);
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    const QString data = bench::generatedData();
    const QList<LiveChannel> channels = benchxmltv::requestedChannels(data);

    // The context object has no parent, as moveToThread requires, and exists just to give the
    // server thread something to run lambdas on.
    QThread serverThread;
    serverThread.start();
    QObject serverContext;
    serverContext.moveToThread(&serverThread);
    FakeProvider *provider = nullptr;
    // Blocking until the lambda has run means provider is set and listening before baseUrl is read
    // below. The call must come from another thread than the context's, or it would wait for
    // itself.
    QMetaObject::invokeMethod(
        &serverContext,
        [&] {
            provider = new FakeProvider;
            provider->setResponse(
                QStringLiteral("/xmltv.php"),
                FakeProvider::file(data + QStringLiteral("/xmltv.xml"), "application/xml"));
            provider->listen();
        },
        Qt::BlockingQueuedConnection);

    XtreamProfile profile;
    profile.serverUrl = provider->baseUrl();
    profile.username = QStringLiteral("bench");
    profile.password = QStringLiteral("bench");
    XtreamClientEnvironment environment;
    // A fixed present in the middle of the guide's week keeps the selection the same on whatever
    // day the benchmark runs.
    environment.clock = [] { return benchxmltv::present(); };
    environment.epgLog = [](const QString &) {};
    XtreamClient client(profile, environment);

    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    double longestGapMs = 0;
    int ticks = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    // A tick can only fire when this thread returns to its event loop, so work that holds it for
    // 30 ms shows up as a gap of about 30 ms at the next tick, against about 1 ms when idle.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        const double gap = std::chrono::duration<double, std::milli>(now - last).count();
        longestGapMs = qMax(longestGapMs, gap);
        last = now;
        ++ticks;
    });

    QEventLoop loop;
    QMap<qint64, QList<EpgProgramme>> result;
    bench::Stopwatch clock;
    // The coroutine uses its captures through this closure, so call, result and loop must stay
    // alive until it finishes; loop.exec below sees to that by returning only after quit.
    auto call = [&]() -> QCoro::Task<> {
        result = co_await client.xmlTvEpgForChannels(channels, 48);
        loop.quit();
    };
    // Taken again right before the start so that the setup above does not count as a gap.
    last = Clock::now();
    ticker.start();
    // A QCoro task starts at once on this thread, so whatever it does before first suspending
    // falls into the first gap.
    QCoro::Task<> running = call();
    loop.exec();
    ticker.stop();
    const double wall = clock.seconds();

    qsizetype programmes = 0;
    for (const auto &list : std::as_const(result))
        programmes += list.size();
    bench::print("xmltv_ui_call_wall", wall, "s");
    bench::print("xmltv_ui_longest_block", longestGapMs, "ms");
    bench::print("xmltv_ui_ticks", ticks, "count");
    bench::print("xmltv_ui_programmes", double(programmes), "count");

    // The provider is deleted on the thread that made it, while that thread's event loop still
    // runs; after quit this blocking call would never return. Waiting then lets the QThread be
    // destroyed only once it has stopped.
    QMetaObject::invokeMethod(
        &serverContext, [&] { delete provider; }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
    // An empty selection makes the figures meaningless, so it ends the run with a failing exit
    // code.
    return programmes > 0 ? 0 : 1;
}
