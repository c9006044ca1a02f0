#pragma once

#include <QObject>
#include <QStringList>

#include "vorni_native_shell_state.h"

// Every status text the shell shows, in order, from now on while the recorder lives.
class StatusRecorder {
public:
    enum Repeats {
        dropRepeats, // a text is written down when it differs from the last one
        keepRepeats, // a text is written down at each change of the shell, as it is then
    };

    explicit StatusRecorder(VorniNativeShellState &shell, Repeats repeats = dropRepeats)
        : m_connection(follow(shell, texts, repeats))
    {
    }
    ~StatusRecorder() { QObject::disconnect(m_connection); }
    StatusRecorder(const StatusRecorder &) = delete;
    StatusRecorder &operator=(const StatusRecorder &) = delete;

    // Writes the shell's status texts into `into`, for as long as the shell lives; `into` must
    // outlive the shell or the returned connection.
    static QMetaObject::Connection follow(VorniNativeShellState &shell, QStringList &into,
                                          Repeats repeats = dropRepeats)
    {
        return QObject::connect(
            &shell, &VorniNativeShellState::changed, &shell, [&shell, &into, repeats] {
                if (repeats == keepRepeats || into.isEmpty() || into.constLast() != shell.status())
                    into << shell.status();
            });
    }

    QStringList texts;

private:
    QMetaObject::Connection m_connection;
};

// The "[vorni-tv] " trace lines written while a recorder lives. The lines are kept out of the
// test log at all times (the first recorder takes them over for the rest of the run); other
// messages go to the log as before.
class TraceRecorder {
public:
    TraceRecorder()
    {
        lines().clear();
        recording() = true;
        static const QtMessageHandler previous = qInstallMessageHandler(&TraceRecorder::handle);
        s_previous = previous;
    }
    ~TraceRecorder() { recording() = false; }
    TraceRecorder(const TraceRecorder &) = delete;
    TraceRecorder &operator=(const TraceRecorder &) = delete;

    static QString tag() { return QStringLiteral("[vorni-tv] "); }

    // The recorded lines, with their tag.
    static QStringList &lines()
    {
        static QStringList recorded;
        return recorded;
    }
    static void clear() { lines().clear(); }

    // The recorded lines without their tag.
    static QStringList untagged()
    {
        QStringList found;
        for (const QString &line : lines())
            found << line.mid(tag().size());
        return found;
    }

    // The recorded lines that begin with `start` (after the tag).
    static QStringList starting(const QString &start)
    {
        QStringList found;
        for (const QString &line : lines())
            if (line.startsWith(tag() + start))
                found << line;
        return found;
    }

private:
    static bool &recording()
    {
        static bool on = false;
        return on;
    }
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (message.startsWith(tag())) {
            if (recording())
                lines().append(message);
        } else if (s_previous) {
            s_previous(type, context, message);
        }
    }
    static inline QtMessageHandler s_previous = nullptr;
};
