#pragma once

#include <QHash>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

#include "demo_catalogue.h"

class QLockFile;

// The demo's few playable files, made with ffmpeg into a cache folder the first time and
// reused afterwards. Making them runs in the background while the catalogue is already served.
class DemoMedia : public QObject {
    Q_OBJECT
public:
    // Segments of the looping HLS channel: this many files of this many seconds each. The
    // loop lasts a whole number of AAC frames (1024 samples at 48 kHz: any multiple of 8 s),
    // so sound runs on without a gap or an overlap where it starts again.
    static constexpr int kSegmentCount = 8;
    static constexpr int kSegmentSeconds = 2;
    static constexpr int kLoopSeconds = kSegmentCount * kSegmentSeconds;
    static_assert(kLoopSeconds % 8 == 0);

    explicit DemoMedia(QString directory, QObject *parent = nullptr);
    ~DemoMedia() override;

    const QString &directory() const { return m_directory; }
    // Starts making whatever is missing; emits ready() or failed() once.
    void prepare();
    bool isReady() const { return m_ready; }

    QString path(DemoMediaFile file) const;
    // Segment `sequence` of the endless live channel: the made files over and over, with
    // their clocks moved on by one loop each time round so players see one unbroken stream.
    QByteArray segment(qint64 sequence) const;
    static QByteArray contentType(DemoMediaFile file);

signals:
    void ready();
    void failed(const QString &reason);

private:
    struct Job {
        QString output; // file or folder name inside the cache folder
        QStringList arguments;
    };

    bool alreadyMade() const;
    void becomeReady();
    bool loadSegments();
    void tryLock();
    void runNext();
    void finishJob(int exitCode, QProcess::ExitStatus status);
    void fail(const QString &reason);
    QList<Job> jobs() const;

    QString m_directory;
    std::unique_ptr<QLockFile> m_lock;
    QProcess *m_process = nullptr;
    QString m_ffmpeg;
    QList<Job> m_pending;
    Job m_current;
    int m_lockAttempts = 0;
    QList<QByteArray> m_segments;
    QHash<int, int> m_packetsPerLoop; // transport packets with payload in one loop, by PID
    bool m_ready = false;
};
