// One transfer on its own, against the loopback provider.
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "download_transfer.h"
#include "fake_provider.h"

class TestDownloadTransfer : public QObject {
    Q_OBJECT

private slots:
    // However many pieces arrive within one interval, the views are told once; the last value
    // is always told, at once.
    void progressIsToldAtMostOncePerInterval()
    {
        FakeProvider provider;
        QVERIFY(provider.listen());
        // 4 MiB against a 64 KiB read buffer is 64 buffers full, so the body has to arrive in many
        // pieces.
        const QByteArray body(4 * 1024 * 1024, 'x');
        provider.setResponse(QStringLiteral("/movie/u/p/1.mp4"), {200, {}, {}, body});
        QTemporaryDir folder;
        const QString target = folder.filePath(QStringLiteral("Film.mp4"));

        DownloadTransfer::Options options;
        // An hour is far longer than the test runs, so no second interval can begin and any extra
        // signal would break the rule.
        options.progressInterval = std::chrono::hours(1);
        options.readBufferSize = 64 * 1024;
        DownloadTransfer transfer(provider.baseUrl() + QStringLiteral("/movie/u/p/1.mp4"), target,
                                  {}, options);
        // The spies are attached before start so that the first signal cannot be missed.
        QSignalSpy progressed(&transfer, &DownloadTransfer::progressed);
        QSignalSpy finished(&transfer, &DownloadTransfer::finished);
        transfer.start();
        QVERIFY(finished.wait(20000));

        QCOMPARE(transfer.error(), std::nullopt);
        // One signal comes from the first piece, below 1.0, and one from the end, exactly 1.0,
        // which does not wait for the interval.
        QCOMPARE(progressed.count(), 2);
        QVERIFY(progressed.first().first().toDouble() < 1.0);
        QCOMPARE(progressed.last().first().toDouble(), 1.0);
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.size(), body.size());
        // After success only the target remains; the partial file beside it must be gone.
        QVERIFY(!QFile::exists(DownloadTransfer::partialPath(target)));
    }
};

QTEST_GUILESS_MAIN(TestDownloadTransfer)
#include "tst_download_transfer.moc"
