#pragma once

#include <QFile>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <memory>

// The trace's copy on disk: every "[vorni-tv] " and "[vorni:epg] " line, appended to one file
// in the state folder so a user can send it after a failure. The file is capped: past the cap
// it becomes "<name>.1" (the older ".1" becomes ".2", and so on up to the kept count) and a new
// one starts. Lines are written through at once, without syncing the disk: a crash loses
// nothing the system had been given, and a trace costs one write call.
//
// Lines reach it masked and escaped by their callers; it escapes them again (lines written here
// directly) and masks again with every password it was told and
// every "password=" value or stream-address password it recognises, so a caller's slip never
// reaches the disk. Safe to use from any thread.
class TraceLogFile {
public:
    static constexpr qint64 kDefaultCapBytes = 2 * 1024 * 1024;
    static constexpr int kDefaultKeptFiles = 2;

    static QString fileName() { return QStringLiteral("dezav-eziv.log"); }
    // $XDG_STATE_HOME/dezav-eziv, else ~/.local/state/dezav-eziv.
    static QString defaultFolder();

    explicit TraceLogFile(QString folder, qint64 capBytes = kDefaultCapBytes,
                          int keptFiles = kDefaultKeptFiles);

    QString path() const { return m_path; }
    // Appends one line (a line break is added); lines that cannot be written are dropped.
    void write(const QString &line);
    // The passwords to hide from every later line (those of the saved lists).
    void setSecrets(const QStringList &secrets);

    // The line as it goes to the disk.
    static QString masked(const QString &line, const QStringList &secrets);

private:
    bool openLocked();
    void rotateLocked();

    QMutex m_mutex;
    QString m_folder;
    QString m_path;
    qint64 m_capBytes;
    int m_keptFiles;
    QFile m_file;
    qint64 m_size = 0;
    bool m_failed = false;
    QStringList m_secrets;
};

// The line with every character that could break it, move a terminal's cursor or start a
// terminal's escape sequence written out: \n, \r and \t, \xHH for the other C0 controls, DEL
// and the C1 controls, \uHHHH for the line and paragraph separators and the bidirectional
// controls. Provider texts (names, titles, error pages) reach the trace as they came.
QString escapeControlCharacters(const QString &line);

// The process's copy of the trace (none: the lines go to the debug log only).
void installTraceLog(std::shared_ptr<TraceLogFile> log);
std::shared_ptr<TraceLogFile> traceLog();
