#pragma once

#include <QBuffer>
#include <QImage>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "dezav_eziv_native_app.h"
#include "fake_player.h"
#include "fake_provider.h"
#include "shell_test_access.h"
#include "test_records.h"
#include "vorni_native_shell_state.h"
#include "window_manager.h"

// The application's window with its shell, as main builds them, and what the window tests do
// with it.
// The shell's private members, and the lists and catalogue of the window tests set through
// them, which only the profile and catalogue code change otherwise.
struct WindowShell : ShellTestAccess {
    static void setActiveProfile(VorniNativeShellState &shell, std::optional<XtreamProfile> profile)
    {
        activeProfile(shell) = std::move(profile);
        shell.update([] {});
    }
    // One saved list, the active one.
    static void setOneList(VorniNativeShellState &shell, const XtreamProfile &profile)
    {
        shell.update([&] {
            profiles(shell) = {profile};
            activeProfile(shell) = profile;
        });
    }
    static void markFavourites(VorniNativeShellState &shell, const QList<qint64> &ids)
    {
        shell.update([&] {
            for (const qint64 id : ids)
                favoriteMovieIds(shell).insert(id);
        });
    }
    static void markToWatch(VorniNativeShellState &shell, const QList<qint64> &ids)
    {
        shell.update([&] {
            for (const qint64 id : ids)
                watchLaterMovieIds(shell).insert(id);
        });
    }
    // The remote's item in the content, as its keys will move it.
    static void setContentIndex(VorniNativeShellState &shell, int index)
    {
        shell.update([&] { tvContentIndex(shell) = index; });
    }
    // Categories "1" Sport and "2" News; channels "Canale 1".."Canale n" in them by turn.
    static void setLiveCatalogue(VorniNativeShellState &shell, int channelCount)
    {
        shell.update([&] {
            liveCategories(shell) = {{QStringLiteral("1"), QStringLiteral("Sport")},
                                     {QStringLiteral("2"), QStringLiteral("News")}};
            liveChannels(shell) = testrecords::numberedChannels(channelCount);
        });
    }
    // Movies "Film 1".."Film n" and series "Serie 1".."Serie n"; the first two movies marked as
    // favourites.
    static void setMoviesAndSeries(VorniNativeShellState &shell, int count)
    {
        shell.update([&] {
            movies(shell) = testrecords::numberedMovies(count);
            series(shell) = testrecords::numberedSeries(count);
            favoriteMovieIds(shell).insert(1);
            favoriteMovieIds(shell).insert(2);
        });
    }
};

// A player factory that makes fake players and points `player` at the one made last, for the
// tests that look at what the window asked of the player.
inline std::function<std::unique_ptr<MediaPlayer>()> recordingPlayer(FakePlayer *&player)
{
    return [&player] {
        auto made = std::make_unique<FakePlayer>();
        player = made.get();
        return made;
    };
}

// The application as main builds it, with the window wired to the shell.
struct Application {
    WindowManager windowManager;
    std::unique_ptr<VorniNativeShellState> shell;
    std::unique_ptr<DezavEzivNativeApp> app;
    QQuickWindow *window = nullptr;

    // downloadFolder: where movies are saved; "" for the user's own folder.
    explicit Application(std::function<std::unique_ptr<MediaPlayer>()> playerFactory = {},
                         const QString &downloadFolder = {})
    {
        ShellEnvironment environment;
        environment.playerFactory = std::move(playerFactory);
        environment.downloadFolder = downloadFolder;
        windowManager.serve(environment);
        shell = std::make_unique<VorniNativeShellState>(std::move(environment));
        app = std::make_unique<DezavEzivNativeApp>(shell.get(), &windowManager);
    }
    ~Application() { shell->dispose(); }

    bool run()
    {
        if (!app->run())
            return false;
        window = qobject_cast<QQuickWindow *>(app->engine().rootObjects().constFirst());
        return window && QTest::qWaitForWindowExposed(window);
    }

    QQuickItem *item(const char *name) const
    {
        return window->findChild<QQuickItem *>(QString::fromLatin1(name));
    }
    // The side bar entry with this label, in the side bar shown now (beside the content or in
    // the drawer).
    QQuickItem *navButton(const QString &label) const
    {
        return findVisible([&](QQuickItem *item) {
            if (item->objectName() != QLatin1String("navButton"))
                return false;
            const auto *text = item->findChild<QQuickItem *>(QStringLiteral("navLabel"));
            return text && text->property("text").toString() == label;
        });
    }
    // The visible item with this object name.
    QQuickItem *visibleItem(const QString &name) const
    {
        return findVisible([&](QQuickItem *item) { return item->objectName() == name; });
    }
    // The first visible item that matches, searched through the item tree (Repeater and
    // ListView rows are not reachable through the object tree).
    QQuickItem *findVisible(const std::function<bool(QQuickItem *)> &matches) const
    {
        std::function<QQuickItem *(QQuickItem *)> find = [&](QQuickItem *item) -> QQuickItem * {
            if (item->isVisible() && matches(item))
                return item;
            for (QQuickItem *child : item->childItems()) {
                if (QQuickItem *found = find(child))
                    return found;
            }
            return nullptr;
        };
        return find(window->contentItem());
    }
    void click(QQuickItem *item) const
    {
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    }
    QString pageTitle() const
    {
        const auto *content = item("contentArea");
        const auto *title = content ? content->findChild<QQuickItem *>("pageTitle") : nullptr;
        return title ? title->property("text").toString() : QString();
    }
};

// Records the key presses that reach an item (the shell's key listener).
class KeyRecorder : public QObject {
public:
    explicit KeyRecorder(QObject *target) { target->installEventFilter(this); }
    QList<int> keys;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress)
            keys << static_cast<QKeyEvent *>(event)->key();
        return false;
    }
};

// The first control the content area gave keyboard focus to after a section change.
inline QQuickItem *firstContentFocus(const Application &a)
{
    QQuickItem *area = a.item("contentArea");
    if (!QTest::qWaitFor([&] {
            QQuickItem *focused = a.window->activeFocusItem();
            return focused && focused != area && area->isAncestorOf(focused);
        }))
        return nullptr;
    return a.window->activeFocusItem();
}

// Asks the window for a frame and waits until it is drawn: what changed is laid out by then.
inline bool frameDrawn(QQuickWindow *window)
{
    bool drawn = false;
    const QMetaObject::Connection connection =
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [&drawn] { drawn = true; });
    window->update();
    const bool ok = QTest::qWaitFor([&drawn] { return drawn; }, 2000);
    QObject::disconnect(connection);
    return ok;
}

// The compact live page has placed its header (the panels above the rows) right above its first
// row and shows it from its top.
inline bool pageSettled(const QQuickItem *page)
{
    const auto *header = page->property("headerItem").value<QQuickItem *>();
    const qreal originY = page->property("originY").toReal();
    return header && qAbs(originY + header->height()) < 1 &&
           page->property("contentY").toReal() <= originY + 1;
}

// The item's nearest ancestor (or itself) with this object name.
inline bool isInside(QQuickItem *item, const QString &name)
{
    for (; item; item = item->parentItem())
        if (item->objectName() == name)
            return true;
    return false;
}

inline QByteArray pngBytes()
{
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return png;
}
