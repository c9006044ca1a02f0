#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPair>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

#include "xtream_records.h"

// What a client needs from its surroundings. Tests shorten the time-outs with a scale (the
// messages keep naming the nominal time-out) and may hand in their own network stack.
struct XtreamClientEnvironment {
    std::function<std::unique_ptr<QNetworkAccessManager>()> networkFactory;
    double timeoutScale = 1.0;
};

// A parsed JSON answer. The parser owns the memory the root points into.
class JsonDocument {
public:
    JsonDocument() = default;
    JsonDocument(std::unique_ptr<simdjson::dom::parser> parser, simdjson::dom::element root)
        : m_parser(std::move(parser)), m_root(root)
    {
    }
    simdjson::dom::element root() const { return m_root; }

private:
    std::unique_ptr<simdjson::dom::parser> m_parser;
    simdjson::dom::element m_root;
};

using QueryItems = QList<QPair<QString, QString>>;

// Talks to one provider's player interface. Made anew for every operation from the profile in
// use; holds nothing but the profile and its own network stack.
class XtreamClient {
public:
    explicit XtreamClient(XtreamProfile profile, XtreamClientEnvironment environment = {});
    ~XtreamClient();

    XtreamClient(const XtreamClient &) = delete;
    XtreamClient &operator=(const XtreamClient &) = delete;

    const XtreamProfile &profile() const { return m_profile; }

    QUrl apiUri(const QString &action, const QueryItems &extra = {}) const;

    // The request headers of every provider request, in the order they are sent.
    QList<QPair<QByteArray, QByteArray>> headers() const;
    static QByteArray userAgent();

    QCoro::Task<JsonDocument> getJson(QString label, QUrl address,
                                      std::chrono::seconds timeout);
    QCoro::Task<QString> getText(QUrl address);
    // The raw answer body with its Content-Type, for readers that decode it themselves.
    struct RawBody {
        QByteArray bytes;
        QByteArray contentType;
    };
    QCoro::Task<RawBody> getBytes(QString label, QUrl address, std::chrono::seconds timeout);

    static QList<simdjson::dom::object> asList(simdjson::dom::element answer,
                                               std::string_view key);

    QCoro::Task<QList<XtreamCategory>> liveCategories();
    QCoro::Task<QList<XtreamCategory>> vodCategories();
    QCoro::Task<QList<XtreamCategory>> seriesCategories();
    QCoro::Task<QList<LiveChannel>> liveStreams();
    QCoro::Task<QList<VodMovie>> vodStreams();
    QCoro::Task<QList<SeriesShow>> seriesStreams();
    QCoro::Task<XtreamAccountInfo> accountInfo();

    // The error message forms.
    static QString timeoutMessage(const QString &label, std::chrono::seconds timeout,
                                  const QUrl &address);
    QString networkErrorMessage(const QString &label, const QString &error) const;
    static QString httpStatusMessage(const QString &label, int status, const QUrl &address);
    static QString invalidJsonMessage(const QString &label, const QString &body);

    // Reads a list answer into records; exposed so the benchmarks measure the same path.
    template <typename Record>
    static QList<Record> readList(simdjson::dom::element answer, std::string_view key);

private:
    QCoro::Task<QList<XtreamCategory>> categories(QString action);
    template <typename Record>
    QCoro::Task<QList<Record>> streams(QString action, std::string_view key,
                                       std::chrono::seconds timeout);

    XtreamProfile m_profile;
    XtreamClientEnvironment m_environment;
    std::unique_ptr<QNetworkAccessManager> m_network;
};

// Parses a JSON answer already decoded to UTF-8; throws XtreamException with the
// invalid-JSON form on failure.
JsonDocument parseJsonAnswer(const QString &label, QByteArray utf8);
