#pragma once

#include <QObject>

class QSocketNotifier;

// Brings SIGTERM and SIGINT into the event loop. The handler only writes the signal's number to
// a socket (all a handler may safely do); the loop reads it and emits received(), where the
// program may end as it does when its window is closed. One instance at a time.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    // Puts the default handlers back.
    ~TerminationSignals() override;

signals:
    void received(int signalNumber);

private:
    void readSocket();

    QSocketNotifier *m_notifier = nullptr;
};
