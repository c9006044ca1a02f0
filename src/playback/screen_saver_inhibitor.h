#pragma once

#include <QObject>

#include <memory>

// Keeps the display awake through the freedesktop ScreenSaver service on the session bus.
// Every call is asynchronous; without a session bus or the service nothing happens.
class ScreenSaverInhibitor : public QObject {
    Q_OBJECT
public:
    explicit ScreenSaverInhibitor(QObject *parent = nullptr);
    // Releases a held inhibition.
    ~ScreenSaverInhibitor() override;

    void setInhibited(bool inhibited);
    // True while the service holds an inhibition for us.
    bool isHeld() const;

    static constexpr const char *kService = "org.freedesktop.ScreenSaver";
    static constexpr const char *kPath = "/org/freedesktop/ScreenSaver";
    static constexpr const char *kInterface = "org.freedesktop.ScreenSaver";

signals:
    void heldChanged(bool held);

private:
    struct State;
    void request();
    static void release(State &state);

    // Shared with replies still on their way, which may outlive this object.
    std::shared_ptr<State> m_state;
};
