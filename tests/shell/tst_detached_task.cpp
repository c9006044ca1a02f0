// Tasks that nothing waits for: what they throw is logged and handed on, never dropped.
#include <QTest>
#include <QTimer>

#include <QCoro/QCoroTimer>

#include <stdexcept>

#include "detached_task.h"

namespace {

// Global because a Qt message handler is a plain function and cannot carry a capture.
QStringList g_log;
// Keeps warnings only; while it is installed, messages of other types are swallowed.
void collect(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg)
        g_log << message;
}

// A negative delay throws before anything is awaited, so the task has already failed when
// startDetached gets it. Otherwise it throws from the event loop.
QCoro::Task<> failsAt(int delayMs, const char *why)
{
    if (delayMs >= 0) {
        QTimer timer;
        timer.start(delayMs);
        co_await timer;
    }
    throw std::runtime_error(why);
}

QCoro::Task<int> failsWithAValue()
{
    QTimer timer;
    timer.start(1);
    co_await timer;
    throw std::runtime_error("nessuna risposta");
    co_return 1;
}

// Writes through the pointer after the wait, so the caller's flag must outlive the task.
QCoro::Task<> succeeds(bool *done)
{
    QTimer timer;
    timer.start(1);
    co_await timer;
    *done = true;
}

} // namespace

// Each test swaps in the collecting message handler, starts a task, runs the event loop until it
// has ended and puts the old handler back before its last checks.
class TestDetachedTask : public QObject {
    Q_OBJECT

private slots:
    void init() { g_log.clear(); }

    void failuresAreLoggedAndHandedOn_data()
    {
        QTest::addColumn<int>("delayMs");
        QTest::newRow("at once") << -1;
        QTest::newRow("after a wait") << 5;
    }
    void failuresAreLoggedAndHandedOn()
    {
        QFETCH(int, delayMs);
        const QtMessageHandler previous = qInstallMessageHandler(collect);
        QStringList handed;
        startDetached(failsAt(delayMs, "rotto"), "playMovie",
                      [&handed](const QString &message) { handed << message; });
        // The handler gets the bare message; the log line puts the task's name before it.
        QTRY_COMPARE(handed, QStringList{QStringLiteral("rotto")});
        qInstallMessageHandler(previous);
        QCOMPARE(g_log, QStringList{QStringLiteral("playMovie failed: rotto")});
    }

    // Without a handler the log is the one place where the failure shows.
    void aTaskWithAValueAndNoHandlerIsLogged()
    {
        const QtMessageHandler previous = qInstallMessageHandler(collect);
        startDetached(failsWithAValue(), "loadCatalog");
        QTRY_COMPARE(g_log.size(), 1);
        qInstallMessageHandler(previous);
        QCOMPARE(g_log.constFirst(), QStringLiteral("loadCatalog failed: nessuna risposta"));
    }

    void aTaskThatSucceedsSaysNothing()
    {
        const QtMessageHandler previous = qInstallMessageHandler(collect);
        bool done = false;
        bool failed = false;
        // The handler must stay uncalled on success.
        startDetached(succeeds(&done), "openMovie", [&failed](const QString &) { failed = true; });
        QTRY_VERIFY(done);
        qInstallMessageHandler(previous);
        QVERIFY(!failed);
        QVERIFY(g_log.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDetachedTask)
#include "tst_detached_task.moc"
