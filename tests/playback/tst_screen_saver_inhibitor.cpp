// The display is held awake through the session bus, and released; without the service
// nothing breaks. Runs in its own dbus-run-session.
#include <QSignalSpy>
#include <QTest>

#include "fake_screen_saver.h"
#include "screen_saver_inhibitor.h"

class TestScreenSaverInhibitor : public QObject {
    Q_OBJECT

private slots:
    void holdsAndReleases()
    {
        FakeScreenSaver service;
        QVERIFY(service.registerOnBus());
        {
            ScreenSaverInhibitor inhibitor;
            inhibitor.setInhibited(true);
            inhibitor.setInhibited(true); // asked twice, held once
            QTRY_VERIFY(inhibitor.isHeld());
            QCOMPARE(service.inhibitCalls, 1);
            QCOMPARE(service.held.size(), 1);
            QCOMPARE(service.lastApplication, QStringLiteral("Dezav EZIV"));
            inhibitor.setInhibited(false);
            QVERIFY(!inhibitor.isHeld());
            QTRY_VERIFY(service.held.isEmpty());

            inhibitor.setInhibited(true);
            QTRY_VERIFY(inhibitor.isHeld());
        }
        // Destroying the holder lets go.
        QTRY_VERIFY(service.held.isEmpty());
        service.unregister();
    }

    void releasedWhenUnwantedBeforeTheAnswer()
    {
        FakeScreenSaver service;
        QVERIFY(service.registerOnBus());
        auto inhibitor = std::make_unique<ScreenSaverInhibitor>();
        inhibitor->setInhibited(true);
        inhibitor->setInhibited(false); // the answer is still on its way
        QTRY_COMPARE(service.inhibitCalls, 1);
        QTRY_VERIFY(service.held.isEmpty());
        QVERIFY(!inhibitor->isHeld());
        // Also when the holder is gone before the answer.
        inhibitor->setInhibited(true);
        inhibitor.reset();
        QTRY_COMPARE(service.inhibitCalls, 2);
        QTRY_VERIFY(service.held.isEmpty());
        service.unregister();
    }

    void withoutTheServiceNothingHappens()
    {
        ScreenSaverInhibitor inhibitor;
        QSignalSpy held(&inhibitor, &ScreenSaverInhibitor::heldChanged);
        inhibitor.setInhibited(true);
        // A fixed pause: no service answers, so nothing tells that nothing was held.
        QTest::qWait(300);
        QVERIFY(!inhibitor.isHeld());
        inhibitor.setInhibited(false);
        QVERIFY(held.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestScreenSaverInhibitor)
#include "tst_screen_saver_inhibitor.moc"
