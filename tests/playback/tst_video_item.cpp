// The picture: libmpv drawing through OpenGL into the video item, in a real window under Xvfb.
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <QCoro/QCoroTask>

#include "fake_provider.h"
#include "fake_screen_saver.h"
#include "gl_driver_pin.h"
#include "mpv_media_player.h"
#include "test_media.h"

// The QML modules are linked in as static plugins, and these macros pull them into the program.
// Without the playback one, the "import Vorni.Playback" in addVideo would not resolve and makeView
// would return null.
Q_IMPORT_QML_PLUGIN(Vorni_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Vorni_PlaybackPlugin)
Q_IMPORT_QML_PLUGIN(Vorni_ThemePlugin)

namespace {

// Looks at every second pixel of every second row, so the result is a lower bound: a 320x180 grab
// gives 160 x 90 = 14400 samples. An empty image gives 0, a flat one 1.
int colourCount(const QImage &image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    }
    return int(colours.size());
}

// Black with a small tolerance: (15, 15, 15) passes, (16, 0, 0) does not. The window's magenta
// (255, 0, 255) fails too, so a spot the item left unpainted is not taken for its black.
bool isBlack(QRgb pixel)
{
    return qRed(pixel) < 16 && qGreen(pixel) < 16 && qBlue(pixel) < 16;
}

} // namespace

// Each test builds its own player, then the controller on it, then the view, so that leaving the
// test destroys them in the reverse order. The provider, its headers and the screen saver are
// shared; initTestCase must have filled them first.
class TestVideoItem : public QObject {
    Q_OBJECT

private:
    TestMedia m_media;
    FakeProvider m_provider;
    // Empty until initTestCase, because the Referer needs the provider's base URL.
    HttpHeaders m_headers;
    // Shared by the tests: a hold left over from one of them would upset the count of one in
    // keepsTheDisplayAwakeWhilePlaying.
    FakeScreenSaver m_screenSaver;

    PlayerMedia media(const QString &path) const
    {
        return PlayerMedia{m_provider.baseUrl() + path, m_headers, {}};
    }

    // A magenta window with the video item filling it, so the item's own black shows.
    std::unique_ptr<QQuickView> makeView(VideoOutputController *controller, QSize size)
    {
        // Gives null when the window is not exposed in time or the item cannot be created, so
        // callers check the result before using it. The item is added only after exposure, when
        // the window can really draw.
        auto view = std::make_unique<QQuickView>();
        view->engine()->addImportPath(QStringLiteral("qrc:/"));
        view->setColor(Qt::magenta);
        view->resize(size);
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get()))
            return {};
        if (!addVideo(*view, controller))
            return {};
        return view;
    }

    // Returns an item that belongs to the view, or null after logging the QML errors.
    // aNewItemTakesThePictureOver calls it a second time on the same view.
    QQuickItem *addVideo(QQuickView &view, VideoOutputController *controller)
    {
        QQmlComponent component(view.engine());
        component.setData("import QtQuick\nimport Vorni.Playback\n"
                          "MpvVideo { objectName: \"video\"; anchors.fill: parent }",
                          QUrl());
        auto *item = qobject_cast<QQuickItem *>(component.create());
        if (!item) {
            qWarning() << component.errors();
            return nullptr;
        }
        // Two parents are needed: the QObject parent owns the item and lets video() find it, while
        // the visual parent puts it in the scene and gives anchors.fill something to fill.
        item->setParent(view.contentItem());
        item->setParentItem(view.contentItem());
        item->setProperty("controller", QVariant::fromValue(controller));
        return item;
    }

    // Searches by the objectName set in addVideo; null once the item has been deleted.
    static QQuickItem *video(QQuickView &view)
    {
        return view.contentItem()->findChild<QQuickItem *>(QStringLiteral("video"));
    }

    // A later grab differs from the first one and has the test picture's many colours.
    static bool picturesMove(QQuickView &view, QString *why)
    {
        // The reference that later grabs are compared with. Both conditions must hold for the same
        // later grab: a change alone could be a fade to black, and many colours alone could be a
        // frozen frame.
        const QImage first = view.grabWindow();
        bool changed = false;
        int colours = 0;
        // The two variables keep the values of the last grab, so after a timeout they tell which
        // condition was missing. The reason is written only on failure.
        if (QTest::qWaitFor(
                [&] {
                    const QImage later = view.grabWindow();
                    changed = later != first;
                    colours = colourCount(later);
                    return changed && colours >= 40;
                },
                5000))
            return true;
        *why = changed ? QStringLiteral("only %1 colours").arg(colours)
                       : QStringLiteral("the picture did not change");
        return false;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!m_media.mp4().isEmpty(), qPrintable(m_media.error()));
        QVERIFY2(!m_media.liveHls().isEmpty(), qPrintable(m_media.error()));
        QVERIFY2(!m_media.shortMp4().isEmpty(), qPrintable(m_media.error()));
        // Listening comes before the headers and the media addresses, which are built from
        // baseUrl().
        QVERIFY(m_provider.listen());
        m_headers = {{"User-Agent", "VLC/3.0.20 LibVLC/3.0.20"},
                     {"Referer", (m_provider.baseUrl() + "/").toUtf8()}};
        m_media.serve(m_provider, {{QStringLiteral("3.m3u8"), QStringLiteral("live.m3u8")}});
        // The same list goes into each PlayerMedia, so what the provider demands and what the
        // player is told to send cannot drift apart.
        m_provider.setRequiredHeaders(m_headers);
        QVERIFY2(m_screenSaver.registerOnBus(), "run me inside dbus-run-session");
    }

    // A card shown before any media starts libmpv, and its renderer takes the core up.
    void aShownCardStartsThePlayer()
    {
        MpvMediaPlayer::Options options;
        // mpv's null output needs no sound device but still keeps playback at its normal speed,
        // which the position checks rely on.
        options.audioOutput = QStringLiteral("null");
        MpvMediaPlayer player(options);
        VideoOutputController controller(&player);
        // Creating the player and the controller starts nothing. The start is then awaited before
        // open() is called, so only the shown item can have caused it.
        QVERIFY(!player.isStarted());
        auto view = makeView(&controller, QSize(320, 180));
        QVERIFY(view);
        QTRY_VERIFY_WITH_TIMEOUT(player.isStarted(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(player.rendererReady(), 10000);
        QCoro::waitFor(player.open(media(QStringLiteral("/live/u/p/3.m3u8"))));
        QTRY_VERIFY_WITH_TIMEOUT(player.playing() && player.position() > 1000, 15000);
        QString why;
        QVERIFY2(picturesMove(*view, &why), qPrintable(why));
    }

    // Qt Test runs this once after the last test, wherever it is declared in the class.
    void cleanupTestCase() { keepTheGlDriverLoaded(); }

    void showsMovingFramesFittedOnBlack()
    {
        MpvMediaPlayer::Options options;
        options.audioOutput = QStringLiteral("null");
        MpvMediaPlayer player(options);
        VideoOutputController controller(&player);
        // Opened before any card exists (a compact live screen): it plays at once, without a
        // picture, and the card that comes later takes the picture over.
        QCoro::waitFor(player.open(media(QStringLiteral("/live/u/p/3.m3u8"))));
        // The open has gone through although there is no renderer yet; it must not be parked until
        // a card appears.
        QVERIFY(!player.hasPendingOpen());
        QTRY_VERIFY_WITH_TIMEOUT(player.playing() && player.position() > 1000, 15000);

        auto view = makeView(&controller, QSize(320, 320));
        QVERIFY(view);
        QTRY_VERIFY_WITH_TIMEOUT(player.rendererReady(), 10000);
        QVERIFY(!player.hasPendingOpen());
        // Playback must still be running after the card has taken the picture over.
        QTRY_VERIFY_WITH_TIMEOUT(player.playing() && player.position() > 1000, 15000);
        QString why;
        QVERIFY2(picturesMove(*view, &why), qPrintable(why));

        // A 16:9 picture in a square: black bands above and below, the picture in the middle.
        const QImage frame = view->grabWindow();
        // The grab is in device pixels: at a scale of 2 it is 640 wide, the ratio is 2, and the
        // point (160, 10) is read at (320, 20).
        const qreal ratio = frame.width() / 320.0;
        // At 320 wide a 16:9 picture is 180 high, which leaves bands of (320 - 180) / 2 = 70. Rows
        // 10 and 310 lie in them, and the strip from 90 to 230 stays inside the picture, which
        // spans 70 to 250.
        QVERIFY(isBlack(frame.pixel(int(160 * ratio), int(10 * ratio))));
        QVERIFY(isBlack(frame.pixel(int(160 * ratio), int(310 * ratio))));
        QVERIFY(colourCount(frame.copy(0, int(90 * ratio), frame.width(), int(140 * ratio))) > 40);
    }

    void keepsTheDisplayAwakeWhilePlaying()
    {
        MpvMediaPlayer::Options options;
        options.audioOutput = QStringLiteral("null");
        MpvMediaPlayer player(options);
        VideoOutputController controller(&player);
        auto view = makeView(&controller, QSize(320, 180));
        QVERIFY(view);
        QQuickItem *item = video(*view);
        QVERIFY(item);
        // The item alone, with nothing playing, must not hold the display.
        QVERIFY(!item->property("displayKeptAwake").toBool());
        QCoro::waitFor(player.open(media(QStringLiteral("/movie/u/p/movie.mp4"))));
        QTRY_VERIFY_WITH_TIMEOUT(item->property("displayKeptAwake").toBool(), 10000);
        // Compared without waiting: the hold has to exist by the time the property turns true, and
        // there must be exactly one.
        QCOMPARE(m_screenSaver.held.size(), 1);
        QCoro::waitFor(player.pause());
        QTRY_VERIFY(!item->property("displayKeptAwake").toBool());
        QTRY_VERIFY(m_screenSaver.held.isEmpty());
        QCoro::waitFor(player.play());
        QTRY_VERIFY(item->property("displayKeptAwake").toBool());
        QCoro::waitFor(player.stop());
        QTRY_VERIFY(!item->property("displayKeptAwake").toBool());
        QTRY_VERIFY(m_screenSaver.held.isEmpty());
        // Played again so that the view closes during playback. The hold must then go because the
        // item goes, not because the player stopped.
        QCoro::waitFor(player.open(media(QStringLiteral("/movie/u/p/movie.mp4"))));
        QTRY_VERIFY_WITH_TIMEOUT(player.playing(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_screenSaver.held.isEmpty(), 10000);
        // Closing the view lets go too.
        view.reset();
        QTRY_VERIFY(m_screenSaver.held.isEmpty());
    }

    void thePictureComesBackAfterAStop()
    {
        MpvMediaPlayer::Options options;
        options.audioOutput = QStringLiteral("null");
        MpvMediaPlayer player(options);
        VideoOutputController controller(&player);
        auto view = makeView(&controller, QSize(320, 180));
        QVERIFY(view);
        QCoro::waitFor(player.open(media(QStringLiteral("/movie/u/p/movie.mp4"))));
        QTRY_VERIFY_WITH_TIMEOUT(player.playing() && player.position() > 500, 15000);
        QCoro::waitFor(player.stop());
        // Stopped, nothing of the movie is left: the whole item is black.
        QVERIFY(QTest::qWaitFor(
            [&] {
                // One colour alone could be the magenta window, and a black centre alone a dark
                // spot of the movie; together they mean an empty black item.
                const QImage frame = view->grabWindow();
                return colourCount(frame) == 1 && isBlack(frame.pixel(frame.rect().center()));
            },
            5000));
        QCoro::waitFor(player.open(media(QStringLiteral("/live/u/p/3.m3u8"))));
        QTRY_VERIFY_WITH_TIMEOUT(player.playing() && player.position() > 500, 15000);
        QString why;
        QVERIFY2(picturesMove(*view, &why), qPrintable(why));
    }

    // With a picture drawn, as the program plays: a movie held at its end starts over on Play.
    void aMovieAtItsEndPlaysAgain()
    {
        MpvMediaPlayer::Options options;
        options.audioOutput = QStringLiteral("null");
        MpvMediaPlayer player(options);
        VideoOutputController controller(&player);
        auto view = makeView(&controller, QSize(320, 180));
        QVERIFY(view);
        QCoro::waitFor(player.open(media(QStringLiteral("/movie/u/p/short.mp4"))));
        QTRY_VERIFY_WITH_TIMEOUT(player.playing() && player.position() > 500, 15000);
        // Nobody paused or stopped it, so playing turns false because the end was reached. Unlike
        // after stop(), the media stays loaded and the position stays near the end.
        QTRY_VERIFY_WITH_TIMEOUT(!player.playing(), 10000);
        QVERIFY(!player.loadedMedia().isEmpty());
        QVERIFY2(player.position() > 1500, qPrintable(QString::number(player.position())));

        // The spy has to exist before requestPlay(), or the seek could be missed.
        QSignalSpy seeks(&player, &MediaPlayer::seeked);
        player.requestPlay();
        QTRY_VERIFY_WITH_TIMEOUT(!seeks.isEmpty(), 10000);
        QVERIFY2(seeks.constFirst().at(0).toLongLong() < 500,
                 qPrintable(seeks.constFirst().at(0).toString()));
        // The position was already above 1500 at the end, so this check means something only after
        // the seek to the start has been seen.
        QTRY_VERIFY_WITH_TIMEOUT(player.playing() && player.position() > 1000, 10000);
        QString why;
        QVERIFY2(picturesMove(*view, &why), qPrintable(why));
    }

    void aNewItemTakesThePictureOver()
    {
        MpvMediaPlayer::Options options;
        options.audioOutput = QStringLiteral("null");
        MpvMediaPlayer player(options);
        VideoOutputController controller(&player);
        auto view = makeView(&controller, QSize(320, 180));
        QVERIFY(view);
        QCoro::waitFor(player.open(media(QStringLiteral("/live/u/p/3.m3u8"))));
        QTRY_VERIFY_WITH_TIMEOUT(player.playing() && player.position() > 500, 15000);

        // The card is rebuilt while the stream plays: the old item goes, a new one comes.
        delete video(*view);
        // Waited for, since otherwise the readiness check after addVideo could pass on the old
        // item's renderer.
        QTRY_VERIFY(!player.rendererReady());
        QVERIFY(addVideo(*view, &controller));
        QTRY_VERIFY_WITH_TIMEOUT(player.rendererReady(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(colourCount(view->grabWindow()) >= 40, 10000);
        QString why;
        QVERIFY2(picturesMove(*view, &why), qPrintable(why));
    }

    void disposingThePlayerUnderAnItemIsSafe()
    {
        MpvMediaPlayer::Options options;
        options.audioOutput = QStringLiteral("null");
        // Held by pointer so that it can go before the controller and the view, the reverse of the
        // other tests.
        auto player = std::make_unique<MpvMediaPlayer>(options);
        VideoOutputController controller(player.get());
        auto view = makeView(&controller, QSize(320, 180));
        QVERIFY(view);
        QCoro::waitFor(player->open(media(QStringLiteral("/movie/u/p/movie.mp4"))));
        QTRY_VERIFY_WITH_TIMEOUT(player->playing(), 10000);
        // A frame is drawn over the disposed player, and another once it is gone.
        QSignalSpy swapped(view.get(), &QQuickWindow::frameSwapped);
        player->dispose();
        // Nothing moves any more, so update() asks for the frame that the spy waits for.
        video(*view)->update();
        QVERIFY(swapped.wait(5000));
        swapped.clear();
        // From here the controller and the item outlive the player; closing the view at the end
        // runs the item's teardown in that state as well.
        player.reset();
        video(*view)->update();
        QVERIFY(swapped.wait(5000));
        view.reset();
    }
};

int main(int argc, char *argv[])
{
    // Xvfb runs have no session runtime folder; libraries want one.
    QTemporaryDir runtime;
    // Set before the application and the libraries read it, and only if empty, so a real session
    // keeps its own. The folder is declared first and therefore outlives the application.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    // Has to come before the first window is created; mpv draws through OpenGL here.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    TestVideoItem test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_video_item.moc"
