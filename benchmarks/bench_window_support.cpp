/*
 * Feeds the real application window from a local provider and waits for it to react.
 * LoopbackCatalogue reads the generated answers on the caller's thread, points their image
 * addresses at itself and hands them to a FakeProvider that lives on a second thread. The provider
 * is created, given its handler and deleted through blocking calls to that thread, so the caller
 * and the provider never touch it at the same moment. A benchmark calls serve() first, then passes
 * baseUrl() to loadListThroughSettings().
 */
#include "bench_window_support.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include "fake_provider.h"
#include "vorni_native_shell_state.h"

namespace bench {

QByteArray posterJpeg()
{
    QImage image(600, 900, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 600, 900);
    gradient.setColorAt(0, QColor(0x1d, 0x4e, 0x89));
    gradient.setColorAt(1, QColor(0xe0, 0x7a, 0x5f));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 60, QFont::Bold));
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("FILM"));
    // The painter must let go of the image before it is saved.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    // A condition that already holds costs no event loop and no timer tick.
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer clock;
    clock.start();
    bool met = false;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        // The condition is tested before the clock, so one that comes true on the last tick still
        // counts as met. The limit is only looked at between ticks, so a slow `done` can overrun
        // it.
        met = done();
        if (met || clock.elapsed() > timeoutMs)
            loop.quit();
    });
    poll.start(1);
    loop.exec();
    return met;
}

bool loadListThroughSettings(VorniNativeShellState &shell, const QString &baseUrl, QString *error)
{
    shell.titleController()->setText(QStringLiteral("Bench"));
    shell.serverController()->setText(baseUrl);
    shell.userController()->setText(QStringLiteral("bench"));
    shell.passController()->setText(QStringLiteral("bench-pw"));
    shell.requestSaveAndLoadProfile();
    // Success is recognised by the start of the status text, so a change to that wording in the
    // shell must be made here too. After two minutes the last status becomes part of the error.
    if (waitUntil([&] { return shell.status().startsWith(QStringLiteral("Caricati ")); }, 120000))
        return true;
    *error = QStringLiteral("the catalogue did not load: ") + shell.status();
    return false;
}

LoopbackCatalogue::LoopbackCatalogue()
{
    m_thread.start();
    // Calls invoked on m_context now run on m_thread, which is how the provider gets created there
    // and belongs to that thread's event loop.
    m_context.moveToThread(&m_thread);
    QMetaObject::invokeMethod(
        &m_context,
        [this] {
            m_provider = new FakeProvider;
            m_provider->listen();
            m_baseUrl = m_provider->baseUrl();
        },
        Qt::BlockingQueuedConnection);
}

LoopbackCatalogue::~LoopbackCatalogue()
{
    // The provider is deleted on its own thread while the event loop still runs; after quit() this
    // blocking call would never return. Waiting for the thread then lets the members be destroyed.
    QMetaObject::invokeMethod(
        &m_context, [this] { delete m_provider; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

bool LoopbackCatalogue::serve(const QString &data, Images images, QString *error)
{
    // The generated answers name their images on http://127.0.0.1/; they are served here.
    QHash<QString, QByteArray> answers;
    const QDir answerDir(data + QStringLiteral("/player_api"));
    for (const QString &name : answerDir.entryList({QStringLiteral("get_*.json")}, QDir::Files)) {
        QFile file(answerDir.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("unreadable ") + name;
            return false;
        }
        QByteArray body = file.readAll();
        // JSON may write a slash as \/, so the address is replaced in both spellings, each with
        // the base address in the same spelling.
        body.replace("http:\\/\\/127.0.0.1\\/", (m_baseUrl + u'/').toUtf8().replace("/", "\\/"));
        body.replace("http://127.0.0.1/", (m_baseUrl + u'/').toUtf8());
        // Dropping the five characters of ".json" leaves the action name as the key:
        // get_vod_streams.json answers action=get_vod_streams.
        answers.insert(name.chopped(5), body);
    }
    if (!answers.contains(QStringLiteral("get_vod_streams"))) {
        *error = QStringLiteral("no movie list in ") + data;
        return false;
    }
    // An empty poster is the sign for failing images: the handler below turns it into a 404.
    const QByteArray poster = images == Images::Served ? posterJpeg() : QByteArray();
    QMetaObject::invokeMethod(
        &m_context,
        [this, answers, poster] {
            // The handler holds its own copies of the answers and the poster, because it is called
            // long after serve() has returned.
            m_provider->setHandler(
                [answers, poster](const RecordedRequest &request) -> std::optional<FakeResponse> {
                    if (request.path.startsWith(QLatin1String("/posters/")) ||
                        request.path.startsWith(QLatin1String("/logos/"))) {
                        if (poster.isEmpty())
                            return FakeProvider::json("{}", 404);
                        FakeResponse response;
                        response.body = poster;
                        response.headers = {{"Content-Type", "image/jpeg"}};
                        return response;
                    }
                    if (request.path == QLatin1String("/player_api.php")) {
                        const QString action = request.queryValue(QStringLiteral("action"));
                        // A request without an action is the account query, stored under
                        // get_account_info. An action with no file gets an empty list rather than
                        // an error.
                        const QString key =
                            action.isEmpty() ? QStringLiteral("get_account_info") : action;
                        if (answers.contains(key))
                            return FakeProvider::json(answers.value(key));
                        return FakeProvider::json("[]");
                    }
                    return FakeProvider::json("{}", 404);
                });
        },
        Qt::BlockingQueuedConnection);
    return true;
}

} // namespace bench
