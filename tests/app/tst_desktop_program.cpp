// The program as the desktop sees it: the entry that names its window, and its end when the
// session or a terminal asks it to stop.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QProcess>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include "dezav_eziv_native_app.h"

namespace {

// The value of key in the desktop entry's main group.
QString desktopEntryValue(const QString &key)
{
    QFile file(QStringLiteral(VORNI_DESKTOP_ENTRY));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    bool inMainGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'['))
            inMainGroup = line == QLatin1String("[Desktop Entry]");
        else if (inMainGroup && line.startsWith(key + u'='))
            return line.mid(key.size() + 1);
    }
    return {};
}

QString readAll(const QString &folder)
{
    QString text;
    for (const QFileInfo &entry : QDir(folder).entryInfoList(QDir::Files)) {
        QFile file(entry.filePath());
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}

} // namespace

class TestDesktopProgram : public QObject {
    Q_OBJECT

private slots:
    void theWindowNamesItsDesktopEntry()
    {
        DezavEzivNativeApp::identify();
        const QString entryId = QFileInfo(QStringLiteral(VORNI_DESKTOP_ENTRY)).completeBaseName();
        QCOMPARE(QGuiApplication::desktopFileName(), entryId);
        QCOMPARE(desktopEntryValue(QStringLiteral("Icon")), entryId);
        // X11 gives the window the application name as its class; the entry must repeat it
        // for the desktop to group the window under the entry.
        QCOMPARE(desktopEntryValue(QStringLiteral("StartupWMClass")),
                 QGuiApplication::applicationName());

        QQuickWindow window;
        const QIcon icon = window.icon();
        for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
            const QPixmap picture = icon.pixmap(QSize(size, size));
            QVERIFY2(!picture.isNull() && picture.width() == size,
                     qPrintable(QStringLiteral("size %1").arg(size)));
        }
    }

    void aSignalEndsTheProgramAsClosingTheWindow_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void aSignalEndsTheProgramAsClosingTheWindow()
    {
        QFETCH(int, signalNumber);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        for (const char *name :
             {"XDG_STATE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            environment.insert(QString::fromLatin1(name),
                               home.filePath(QString::fromLatin1(name).toLower()));
        // No session bus: the program's own end, not another program's answer, is tested.
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QStringLiteral("unix:path=") + home.filePath(QStringLiteral("no-bus")));
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(VORNI_PROGRAM), {});
        QVERIFY(program.waitForStarted());

        // The trace's first line comes after the handlers are in place.
        const QString logFolder = home.filePath(QStringLiteral("xdg_state_home/dezav-eziv"));
        QVERIFY(QTest::qWaitFor(
            [&] {
                return readAll(logFolder).contains(QLatin1String("preset table")) ||
                       program.state() == QProcess::NotRunning;
            },
            20000));
        QCOMPARE(program.state(), QProcess::Running);
        // Mostly with the window open by then; a signal still in start-up must end it the same
        // way, once the event loop runs.
        QTest::qWait(500);
        ::kill(pid_t(program.processId()), signalNumber);

        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        const QString log = readAll(logFolder);
        QVERIFY2(log.contains(QStringLiteral("end: signal %1").arg(signalNumber)), qPrintable(log));
        QVERIFY2(log.contains(QLatin1String("end: shell disposed, exit code 0")), qPrintable(log));
    }
};

QTEST_MAIN(TestDesktopProgram)
#include "tst_desktop_program.moc"
