#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xmltv_sink.h"

class QSaveFile;

// What is kept next to a list's guide: when it was fetched and the validators the provider sent,
// for a conditional request once it is old.
struct KeptGuideInfo {
    QDateTime fetchedAt; // the client's clock
    QByteArray etag;
    QByteArray lastModified;
    QByteArray token;      // the guide file this describes (written into both)
    qint64 textLength = 0; // characters of the document's text, for the log line
};

// One list's kept guide in a folder: the channels and programmes of the provider's last XMLTV
// document in a compact form, and its KeptGuideInfo. The guide file holds every channel and
// every programme (attributes as written, the first non-blank title and description) in zstd
// frames with checksums, indexed by the programmes' channel attribute, so one channel is read
// in milliseconds where the XML text needs a parse of the whole document. Names are made from a
// hash of the list id; nothing of the credentials is ever written.
class XmlTvGuideFile {
public:
    enum class Status {
        Ok,
        Missing,    // never written, or removed
        Corrupt,    // unreadable as written: cut short, altered, of another version
        ReadFailed, // the disk refused (a passing failure): the file may well be sound
    };

    XmlTvGuideFile(QString folder, const QString &listId);

    QString guidePath() const;
    QString infoPath() const;

    Status readInfo(KeptGuideInfo &info) const;
    // Atomic: a crash leaves the old or the new file.
    bool writeInfo(const KeptGuideInfo &info) const;
    void remove() const;

    // Feeds the sink every channel, then, in document order, the programmes whose channel
    // attribute `wanted` accepts. `token` must match the one the file was written with.
    Status replay(const QByteArray &token, XmlTvSink &sink,
                  const std::function<bool(std::string_view)> &wanted) const;

private:
    QString m_folder;
    QString m_base;
};

// Writes a guide file while the document is read: the reader feeds it every channel and
// programme. Written to a temporary file and renamed on commit().
class XmlTvGuideFileWriter final : public XmlTvSink {
public:
    explicit XmlTvGuideFileWriter(const QString &path);
    ~XmlTvGuideFileWriter() override;

    bool failed() const { return m_failed; }

    void addChannel(std::string_view id, const QString &displayName) override;
    bool beginProgramme(std::string_view channel, std::string_view start,
                        std::string_view stop) override;
    void endProgramme(const QString &title, const QString &description) override;

    // Completes the file under its name; the token it returns names this file in its info.
    // An empty token: nothing was written.
    QByteArray commit();
    void discard();

private:
    struct Frame {
        qint64 offset = 0;
        quint32 compressedSize = 0;
        quint32 size = 0;
        std::vector<quint32> attributes;
    };
    void closeFrame();
    void write(const char *data, qsizetype size);

    std::unique_ptr<QSaveFile> m_file;
    bool m_failed = false;
    qint64 m_offset = 0;
    void *m_context = nullptr; // ZSTD_CCtx

    std::string m_channels; // serialised (id, name) pairs
    quint32 m_channelCount = 0;
    QHash<QByteArray, quint32> m_attributeIndex;
    std::vector<std::string> m_attributes;
    std::vector<Frame> m_frames;

    std::string m_frame; // records of the frame being filled
    std::vector<quint32> m_frameAttributes;
    quint32 m_lastAttribute = 0;
    bool m_hasLast = false;

    bool m_pending = false;
    quint32 m_pendingAttribute = 0;
    std::string m_pendingTimes; // start and stop, serialised
};

// Sends every event to two sinks; a programme's texts are read when either wants them.
class XmlTvTeeSink final : public XmlTvSink {
public:
    XmlTvTeeSink(XmlTvSink &first, XmlTvSink &second) : m_first(first), m_second(second) {}
    void addChannel(std::string_view id, const QString &displayName) override
    {
        m_first.addChannel(id, displayName);
        m_second.addChannel(id, displayName);
    }
    bool beginProgramme(std::string_view channel, std::string_view start,
                        std::string_view stop) override
    {
        m_firstWants = m_first.beginProgramme(channel, start, stop);
        m_secondWants = m_second.beginProgramme(channel, start, stop);
        return m_firstWants || m_secondWants;
    }
    void endProgramme(const QString &title, const QString &description) override
    {
        if (m_firstWants)
            m_first.endProgramme(title, description);
        if (m_secondWants)
            m_second.endProgramme(title, description);
    }

private:
    XmlTvSink &m_first;
    XmlTvSink &m_second;
    bool m_firstWants = false;
    bool m_secondWants = false;
};
