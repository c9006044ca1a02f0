// Qt Quick Tests of the frame's views. The shell (with a fake player) stands as the Shell
// singleton; a loopback provider serves artwork.
#include <QBuffer>
#include <QFontDatabase>
#include <QImage>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

#include <memory>

#include "artwork_images.h"
#include "credential_store.h"
#include "shell_qml_types.h"
#include "fake_player.h"
#include "fake_provider.h"
#include "vorni_native_shell_state.h"

// Clears what the shell noted about its stores, which only a later successful write would.
struct NavigationTestAccess {
    static void clearStorageNotice(VorniNativeShellState &shell)
    {
        shell.update([&] {
            shell.m_keychainNotice.clear();
            shell.m_storeNotices.clear();
        });
    }
    // Saved lists, the first active with the account the answer gives; no lists at all when
    // `lists` is empty.
    static void setLists(VorniNativeShellState &shell, const QList<XtreamProfile> &lists,
                         const QByteArray &accountAnswer)
    {
        std::optional<XtreamAccountInfo> account;
        if (!accountAnswer.isEmpty()) {
            simdjson::dom::parser parser;
            account = XtreamAccountInfo::fromJson(jsonfields::parse(parser, accountAnswer));
        }
        shell.update([&] {
            shell.m_profiles = lists;
            shell.m_activeProfile =
                lists.isEmpty() ? std::nullopt : std::optional<XtreamProfile>(lists.first());
            shell.m_accountInfo = account;
        });
    }
};

Q_IMPORT_QML_PLUGIN(Vorni_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Vorni_ArtworkPlugin)
Q_IMPORT_QML_PLUGIN(Vorni_ScreensPlugin)

namespace {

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
        Q_INIT_RESOURCE(theme_fonts);
        QFontDatabase::addApplicationFont(QStringLiteral(
            ":/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"));

        ShellEnvironment environment;
        environment.playerFactory = [] { return std::make_unique<FakePlayer>(); };
        m_credentials = CredentialStore::memoryOnly();
        environment.credentials = m_credentials;
        m_shell = std::make_unique<VorniNativeShellState>(std::move(environment));
        ShellForeign::setInstance(m_shell.get());

        m_provider = std::make_unique<FakeProvider>();
        m_provider->listen();
        const QByteArray poster = png({40, 60}, Qt::darkCyan);
        m_provider->setResponse(QStringLiteral("/art/poster.png"),
                                {200, {}, {{"Content-Type", "image/png"}}, poster});
        m_provider->setResponse(
            QStringLiteral("/art/error-page.png"),
            {200, {}, {{"Content-Type", "text/html"}}, "<html><body>Accesso negato</body></html>"});
        m_provider->setResponse(QStringLiteral("/art/truncated.png"),
                                {200, {}, {{"Content-Type", "image/png"}}, poster.left(60)});
        // A provider's full-size poster, and a wide channel logo.
        m_provider->setResponse(
            QStringLiteral("/art/big.png"),
            {200, {}, {{"Content-Type", "image/png"}}, png({2000, 3000}, Qt::darkCyan)});
        m_provider->setResponse(
            QStringLiteral("/art/wide.png"),
            {200, {}, {{"Content-Type", "image/png"}}, png({300, 100}, Qt::red)});
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/"));
        installArtwork(*engine, std::make_shared<ArtworkPipeline>());
        engine->rootContext()->setContextProperty(QStringLiteral("providerUrl"),
                                                  m_provider->baseUrl());
        engine->rootContext()->setContextProperty(QStringLiteral("testSupport"), this);
    }

    void cleanupTestCase() { m_shell->dispose(); }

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
    Q_INVOKABLE void clearStorageNotice() { NavigationTestAccess::clearStorageNotice(*m_shell); }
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
        NavigationTestAccess::setLists(*m_shell, lists, answer.toUtf8());
    }

private:
    std::shared_ptr<CredentialStore> m_credentials;
    std::unique_ptr<VorniNativeShellState> m_shell;
    std::unique_ptr<FakeProvider> m_provider;
};

QUICK_TEST_MAIN_WITH_SETUP(screens, ScreensTestSetup)
#include "tst_screens_qml.moc"
