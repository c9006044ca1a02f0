#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include "dezav_eziv_native_app.h"
#include "vorni_native_shell_state.h"
#include "window_manager.h"

class TestAppWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { DezavEzivNativeApp::prepareTheme(); }

    void windowShowsTitleAndStatus()
    {
        WindowManager windowManager;
        VorniNativeShellState shell{ShellEnvironment{}};
        DezavEzivNativeApp application(&shell, &windowManager);
        QVERIFY(application.run());

        auto *window = qobject_cast<QQuickWindow *>(application.engine().rootObjects().first());
        QVERIFY(window);
        QCOMPARE(window->title(), QStringLiteral("Dezav EZIV"));
        QCOMPARE(window->color(), QColor(0x08, 0x10, 0x16));
        QVERIFY(windowManager.isAttached());

        auto *status = window->findChild<QQuickItem *>(QStringLiteral("statusLine"));
        QVERIFY(status);
        QCOMPARE(status->property("text").toString(), QStringLiteral("Pronto"));
        shell.update([] {}); // a rebuild keeps the binding live
        QCOMPARE(status->property("text").toString(), shell.status());
        QCOMPARE(status->property("font").value<QFont>().family(), QStringLiteral("Inter"));
        shell.dispose();
    }
};

QTEST_MAIN(TestAppWindow)
#include "tst_app_window.moc"
