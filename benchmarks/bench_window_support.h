#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QThread>

#include <functional>

class FakeProvider;
class VorniNativeShellState;

// What the benchmarks that drive the real application window share.
namespace bench {

// A 600x900 JPEG poster, as a provider's artwork is.
QByteArray posterJpeg();

// Runs an event loop until `done` holds or the time runs out. A running loop, as in the
// program, not bare processEvents() calls: objects released with deleteLater() (cards and their
// images as a view scrolls) are deleted only inside one, and would otherwise stay alive and be
// counted.
bool waitUntil(const std::function<bool()> &done, int timeoutMs);

// Saves a list pointing at `baseUrl` through the settings' fields and waits until its
// catalogue is loaded, as a user's would be; false with `error` set when it does not load.
bool loadListThroughSettings(VorniNativeShellState &shell, const QString &baseUrl, QString *error);

// The generated catalogue's answers served by a loopback provider on a thread of its own, so
// its sending is not counted on the user-interface thread. Every address under /posters/ and
// /logos/ answers with the same poster, or 404 when images fail.
class LoopbackCatalogue {
public:
    enum class Images { Served, Fail };

    LoopbackCatalogue();
    ~LoopbackCatalogue();
    LoopbackCatalogue(const LoopbackCatalogue &) = delete;
    LoopbackCatalogue &operator=(const LoopbackCatalogue &) = delete;

    // Serves the player_api answers of the data set in `data`; false with `error` set when
    // they cannot be read.
    bool serve(const QString &data, Images images, QString *error);
    QString baseUrl() const { return m_baseUrl; }

private:
    QThread m_thread;
    QObject m_context;
    FakeProvider *m_provider = nullptr;
    QString m_baseUrl;
};

} // namespace bench
