#include "dezav_eziv_native_app.h"
#include "shell_qml_types.h"

#include "masked_field_accessible.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIcon>
#include <QQmlContext>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include "artwork_images.h"
#include "trace_log.h"
#include "vorni_native_shell_state.h"
#include "window_manager.h"

Q_IMPORT_QML_PLUGIN(Vorni_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Vorni_ArtworkPlugin)
Q_IMPORT_QML_PLUGIN(Vorni_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Vorni_PlaybackPlugin)
Q_IMPORT_QML_PLUGIN(Vorni_GuidePlugin)
Q_IMPORT_QML_PLUGIN(Vorni_ScreensPlugin)
Q_IMPORT_QML_PLUGIN(DezavEzivPlugin)

DezavEzivNativeApp::DezavEzivNativeApp(VorniNativeShellState *shell, WindowManager *windowManager)
    : m_shell(shell), m_windowManager(windowManager)
{
    installArtwork(m_engine, m_artwork);
    installMaskedFieldAccessibility();
    followActiveProfile();
    QObject::connect(m_shell, &VorniNativeShellState::changed, &m_engine,
                     [this] { followActiveProfile(); });
}

void DezavEzivNativeApp::followActiveProfile()
{
    const std::optional<XtreamProfile> &profile = m_shell->activeProfile();
    m_artwork->setProviderAddress(profile ? profile->baseUrl() : QString());
    // The trace's file hides every saved list's password, whatever a line carries.
    if (const std::shared_ptr<TraceLogFile> log = traceLog()) {
        QStringList passwords;
        for (const XtreamProfile &saved : m_shell->profiles())
            passwords << saved.password;
        if (profile)
            passwords << profile->password;
        if (passwords != m_tracedSecrets) {
            m_tracedSecrets = passwords;
            log->setSecrets(passwords);
        }
    }
}

void DezavEzivNativeApp::identify()
{
    QGuiApplication::setApplicationName(QStringLiteral("DezavEZIV"));
    QGuiApplication::setOrganizationName(QStringLiteral("DezavEZIV"));
    QGuiApplication::setApplicationDisplayName(QString::fromLatin1(kTitle));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopEntry));
    // Every size drawn for the desktop: the window manager picks from them for the title bar,
    // the task bar and the switcher (on X11 they become _NET_WM_ICON).
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(
            QStringLiteral(":/icons/%1x%1/%2.png").arg(size).arg(QLatin1String(kDesktopEntry)),
            QSize(size, size));
    QGuiApplication::setWindowIcon(icon);
}

void DezavEzivNativeApp::prepareTheme()
{
    Q_INIT_RESOURCE(theme_fonts);
    for (const char *file :
         {":/fonts/opentype/inter/Inter-Regular.otf", ":/fonts/opentype/inter/Inter-Medium.otf",
          ":/fonts/opentype/inter/Inter-SemiBold.otf", ":/fonts/opentype/inter/Inter-Bold.otf",
          ":/fonts/opentype/inter/Inter-Black.otf",
          ":/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"})
        QFontDatabase::addApplicationFont(QString::fromLatin1(file));
    QGuiApplication::setFont(QFont(QStringLiteral("Inter")));
    QQuickStyle::setStyle(QStringLiteral("Material"));
    // Glyphs drawn from the system's rasteriser rather than distance fields: crisper at the
    // small sizes of cards and lists, and much cheaper where the window is drawn in software
    // (a virtual machine, a remote desktop), where shading every distance-field pixel took a
    // grid's redraw after a search character from about 50 to over 100 ms.
    QQuickWindow::setTextRenderType(QQuickWindow::NativeTextRendering);
}

bool DezavEzivNativeApp::run()
{
    // Static QML modules live in the resources under their URI path.
    m_engine.addImportPath(QStringLiteral("qrc:/"));
    ShellForeign::setInstance(m_shell);
    m_engine.setInitialProperties({{QStringLiteral("appTitle"), QString::fromLatin1(kTitle)}});
    m_engine.load(QUrl(QStringLiteral("qrc:/DezavEziv/qml/Main.qml")));
    if (m_engine.rootObjects().isEmpty())
        return false;
    if (auto *window = qobject_cast<QQuickWindow *>(m_engine.rootObjects().constFirst()))
        m_windowManager->attach(window);
    return true;
}
