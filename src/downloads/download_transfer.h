#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkReply;

// One GET of a download into a file. It owns its network stack and its file. The body goes to
// disk as it arrives, into a file beside the target that replaces the target only when the
// whole body is there: a failed transfer leaves neither a partial file nor a damaged earlier one.
// Redirects are followed here, hop by hop with the same headers, each judged by the rule of every
// provider request before it is sent.
class DownloadTransfer : public QObject {
    Q_OBJECT
public:
    // How far a failed transfer got, which decides whether another address may help.
    enum class FailureKind {
        // No HTTP answer came back: no connection, no secure handshake, nothing said.
        noAnswer,
        // The server answered 404.
        notFound,
        // The server answered otherwise (a status, a refused redirect, a broken body), or the
        // file could not be written.
        final,
    };

    struct Options {
        std::chrono::milliseconds connectTimeout{20000};
        // Once connected, the longest wait for the next byte.
        std::chrono::milliseconds stallTimeout{60000};
        // Progress is told at most once per interval; the last value always follows.
        std::chrono::milliseconds progressInterval{100};
        // What the reply may hold before the socket waits for us: the bound on memory.
        qint64 readBufferSize = qint64(1) << 20;
        // The nominal time-outs the error texts name (tests shorten the real ones).
        int connectTimeoutSeconds = 20;
        int stallTimeoutSeconds = 60;
        std::function<std::unique_ptr<QNetworkAccessManager>()> networkFactory;
        // Hidden from every trace line and error text.
        QString password;
    };

    DownloadTransfer(QString address, QString targetPath,
                     QList<QPair<QByteArray, QByteArray>> headers, Options options,
                     QObject *parent = nullptr);
    ~DownloadTransfer() override;

    // The file the body is written to until it is complete.
    static QString partialPath(const QString &targetPath);

    void start();
    // Ends the transfer now with the given error; nothing is left on disk.
    void abort(const QString &error);

    bool isFinished() const { return m_finished; }
    // The error text, already masked; none when the whole body was written.
    const std::optional<QString> &error() const { return m_error; }
    // Meaningful only when there is an error.
    FailureKind failureKind() const { return m_failureKind; }
    qint64 received() const { return m_received; }
    // The declared length, -1 when the response gave none.
    qint64 expected() const { return m_expected; }

signals:
    // Received ÷ declared length, or -1 when the length is unknown.
    void progressed(double progress);
    // Queued after the end, so a receiver may delete the transfer.
    void finished();

private:
    void send();
    void followRedirect(int status, const QByteArray &location);
    void dropReply();
    void onMetaData();
    void onReadyRead();
    void onReplyFinished();
    void drain();
    void tellProgress();
    void complete();
    void fail(const QString &error, FailureKind kind);
    void finish();
    double currentProgress() const;
    QString masked(const QString &text) const;

    QString m_address;
    // The address of the hop under way, and its masked text for traces and errors.
    QUrl m_url;
    QString m_maskedUrl;
    int m_redirects = 0;
    QString m_targetPath;
    QList<QPair<QByteArray, QByteArray>> m_headers;
    Options m_options;

    std::unique_ptr<QNetworkAccessManager> m_network;
    QPointer<QNetworkReply> m_reply;
    QFile m_file;
    QByteArray m_buffer;
    QTimer m_connectTimer;
    QTimer m_stallTimer;
    QTimer m_progressTimer;
    QElapsedTimer m_sinceProgress;
    bool m_responded = false;
    bool m_finished = false;
    qint64 m_received = 0;
    qint64 m_expected = -1;
    std::optional<QString> m_error;
    FailureKind m_failureKind = FailureKind::final;
};

// Why an address of a download failed: the text shown (masked) and how far it got.
struct DownloadFailure {
    QString text;
    DownloadTransfer::FailureKind kind = DownloadTransfer::FailureKind::final;
};
