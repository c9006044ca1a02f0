#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <map>

// The text model behind one input field. Listeners run on every change of the text, in the
// order they were added.
class TextController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
public:
    using Listener = std::function<void()>;

    explicit TextController(QObject *parent = nullptr) : QObject(parent) {}

    QString text() const { return m_text; }
    void setText(const QString &text);
    Q_INVOKABLE void clear() { setText(QString()); }

    int addListener(Listener listener);
    void removeListener(int id);
    bool hasListeners() const { return !m_listeners.empty(); }

    void dispose();
    bool isDisposed() const { return m_disposed; }

signals:
    void textChanged();
    void disposed();

private:
    QString m_text;
    std::map<int, Listener> m_listeners;
    int m_nextListener = 1;
    bool m_disposed = false;
};

// A point keyboard focus can be given to. The views bind a focusable item to it and move the
// real focus when a request arrives.
class FocusNode : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString debugLabel READ debugLabel CONSTANT)
    Q_PROPERTY(bool isScope READ isScope CONSTANT)
    Q_PROPERTY(bool hasFocus READ hasFocus WRITE setHasFocus NOTIFY hasFocusChanged)
public:
    FocusNode(QString debugLabel, bool isScope, QObject *parent = nullptr)
        : QObject(parent), m_debugLabel(std::move(debugLabel)), m_isScope(isScope)
    {
    }

    QString debugLabel() const { return m_debugLabel; }
    bool isScope() const { return m_isScope; }
    bool hasFocus() const { return m_hasFocus; }
    void setHasFocus(bool focus);

    Q_INVOKABLE void requestFocus();
    void dispose();
    bool isDisposed() const { return m_disposed; }

signals:
    void hasFocusChanged();
    void focusRequested();
    void disposed();

private:
    QString m_debugLabel;
    bool m_isScope;
    bool m_hasFocus = false;
    bool m_disposed = false;
};
