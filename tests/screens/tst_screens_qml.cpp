// Qt Quick Tests of the frame's views. The shell (with a fake player) stands as the Shell
// singleton; a loopback provider serves artwork.
#include <QBuffer>
#include <QImage>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

#include <memory>

#include "credential_store.h"
#include "fake_player.h"
#include "fake_provider.h"
#include "qml_test_shell.h"
#include "shell_test_access.h"
#include "vorni_native_shell_state.h"

using A = ShellTestAccess;

Q_IMPORT_QML_PLUGIN(Vorni_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Vorni_ArtworkPlugin)
Q_IMPORT_QML_PLUGIN(Vorni_ScreensPlugin)

namespace {

// Saved lists, the first active with the account the answer gives; no lists at all when `lists`
// is empty.
void setLists(VorniNativeShellState &shell, const QList<XtreamProfile> &lists,
              const QByteArray &accountAnswer)
{
    std::optional<XtreamAccountInfo> account;
    if (!accountAnswer.isEmpty()) {
        simdjson::dom::parser parser;
        account = XtreamAccountInfo::fromJson(jsonfields::parse(parser, accountAnswer));
    }
    shell.update([&] {
        A::profiles(shell) = lists;
        A::activeProfile(shell) =
            lists.isEmpty() ? std::nullopt : std::optional<XtreamProfile>(lists.first());
        A::accountInfo(shell) = account;
    });
}

// Encodes a one-colour picture in memory. The buffer writes straight into `bytes`, and must be
// open before save() can use it.
QByteArray png(QSize size, QColor colour)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class ScreensTestSetup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        FakeProvider &provider = m_qml.startProvider();
        ShellEnvironment environment;
        environment.playerFactory = [] { return std::make_unique<FakePlayer>(); };
        m_credentials = CredentialStore::memoryOnly();
        environment.credentials = m_credentials;
        // No list is active: the views' tests choose the lists they show.
        m_shell = &m_qml.start(std::move(environment), false);

        m_provider = &provider;
        const QByteArray poster = png({40, 60}, Qt::darkCyan);
        provider.setResponse(QStringLiteral("/art/poster.png"),
                             {200, {}, {{"Content-Type", "image/png"}}, poster});
        provider.setResponse(
            QStringLiteral("/art/error-page.png"),
            {200, {}, {{"Content-Type", "text/html"}}, "<html><body>Accesso negato</body></html>"});
        provider.setResponse(QStringLiteral("/art/truncated.png"),
                             {200, {}, {{"Content-Type", "image/png"}}, poster.left(60)});
        // A provider's full-size poster, and a wide channel logo.
        provider.setResponse(
            QStringLiteral("/art/big.png"),
            {200, {}, {{"Content-Type", "image/png"}}, png({2000, 3000}, Qt::darkCyan)});
        provider.setResponse(QStringLiteral("/art/wide.png"),
                             {200, {}, {{"Content-Type", "image/png"}}, png({300, 100}, Qt::red)});
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        m_qml.prepare(engine, this);
        engine->rootContext()->setContextProperty(QStringLiteral("providerUrl"),
                                                  m_provider->baseUrl());
    }

    void cleanupTestCase() { m_qml.dispose(); }

public:
    // Lets a QML test count the artwork requests the provider received.
    Q_INVOKABLE int providerRequestCount() const { return int(m_provider->requests().size()); }
    // The requests for one path and query ("/art/x.png?tag").
    Q_INVOKABLE int requestCount(const QString &target) const
    {
        int count = 0;
        for (const RecordedRequest &request : m_provider->requests()) {
            const QString query = QString::fromLatin1(request.rawQuery);
            count += request.path + (query.isEmpty() ? QString() : u'?' + query) == target;
        }
        return count;
    }
    // The keychain refused a write, as the credential store reports it.
    Q_INVOKABLE void reportKeychainFailure() { emit m_credentials->unavailable(); }
    // Clears what the shell noted about its stores, which only a later successful write would.
    Q_INVOKABLE void clearStorageNotice()
    {
        m_shell->update([&] {
            A::keychainNotice(*m_shell).clear();
            A::storeNotices(*m_shell).clear();
        });
    }
    // Two saved lists, "Casa" active with this account answer; none with an empty answer.
    Q_INVOKABLE void showAccount(const QString &answer)
    {
        QList<XtreamProfile> lists;
        if (!answer.isEmpty()) {
            for (const char *name : {"Casa", "Sport"}) {
                XtreamProfile list;
                list.id = QString::fromLatin1(name).toLower();
                list.title = QString::fromLatin1(name);
                list.serverUrl = QStringLiteral("tv.example.org");
                list.username = QStringLiteral("mario");
                list.password = QStringLiteral("segreta");
                lists.append(list);
            }
        }
        setLists(*m_shell, lists, answer.toUtf8());
    }

private:
    std::shared_ptr<CredentialStore> m_credentials;
    qmltestshell::QmlTestShell m_qml;
    VorniNativeShellState *m_shell = nullptr;
    FakeProvider *m_provider = nullptr;
};

QUICK_TEST_MAIN_WITH_SETUP(screens, ScreensTestSetup)
#include "tst_screens_qml.moc"
