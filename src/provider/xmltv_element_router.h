#pragma once

#include <QString>

#include <optional>
#include <string>
#include <string_view>

#include "xmltv_sink.h"

// Turns a reader's element events into what an XmlTvSink wants: `channel` elements with their
// first display name, and `programme` elements with their first title and description, the
// texts read only when the sink asks for them. Shared by every XML reader so they all apply
// the same rules: elements are found at any depth, "display-name", "title" and "desc" count only
// as direct children, and an element's text includes the text of elements inside it.
class XmlTvElementRouter {
public:
    XmlTvElementRouter(XmlTvSink &sink, bool readChannels)
        : m_sink(sink), m_readChannels(readChannels)
    {
    }

    // `attribute(name)` gives an attribute's value (UTF-8) or nullopt when it is absent.
    template <typename FindAttribute>
    void startElement(std::string_view name, const FindAttribute &attribute)
    {
        ++m_depth;
        if (m_capture != Capture::None || name.empty())
            return; // markup inside a text being read adds only its own text
        switch (name.front()) {
        case 'p':
            if (m_programmeDepth < 0 && name == "programme") {
                m_programmeDepth = m_depth;
                m_title.clear();
                m_description.clear();
                m_programmeWanted = m_sink.beginProgramme(attribute("channel").value_or(""),
                                                          attribute("start").value_or(""),
                                                          attribute("stop").value_or(""));
            }
            return;
        case 'c':
            if (m_readChannels && m_channelDepth < 0 && name == "channel") {
                if (const auto id = attribute("id")) {
                    m_channelDepth = m_depth;
                    m_channelId.assign(*id);
                    m_displayName.clear();
                }
            }
            return;
        case 'd':
            if (m_channelDepth >= 0 && m_depth == m_channelDepth + 1 && m_displayName.isEmpty() &&
                name == "display-name")
                startCapture(Capture::DisplayName);
            else if (m_programmeWanted && m_depth == m_programmeDepth + 1 &&
                     m_description.isEmpty() && name == "desc")
                startCapture(Capture::Description);
            return;
        case 't':
            if (m_programmeWanted && m_depth == m_programmeDepth + 1 && m_title.isEmpty() &&
                name == "title")
                startCapture(Capture::Title);
            return;
        default:
            return;
        }
    }

    void endElement()
    {
        if (m_capture != Capture::None && m_depth == m_captureDepth)
            endCapture();
        if (m_depth == m_programmeDepth) {
            if (m_programmeWanted)
                m_sink.endProgramme(m_title, m_description);
            m_programmeDepth = -1;
            m_programmeWanted = false;
        } else if (m_depth == m_channelDepth) {
            m_sink.addChannel(m_channelId, m_displayName);
            m_channelDepth = -1;
        }
        --m_depth;
    }

    void text(const char *data, size_t length)
    {
        if (m_capture != Capture::None)
            m_text.append(data, length);
    }

    // Whether text now would be kept: readers that must convert text first can skip the rest.
    bool readingText() const { return m_capture != Capture::None; }

private:
    enum class Capture { None, DisplayName, Title, Description };

    void startCapture(Capture what)
    {
        m_capture = what;
        m_captureDepth = m_depth;
        m_text.clear();
    }

    void endCapture()
    {
        const QString value = QString::fromUtf8(m_text.data(), qsizetype(m_text.size())).trimmed();
        QString &target = m_capture == Capture::DisplayName ? m_displayName
                          : m_capture == Capture::Title     ? m_title
                                                            : m_description;
        if (!value.isEmpty() && target.isEmpty())
            target = value;
        m_capture = Capture::None;
        m_captureDepth = -1;
    }

    XmlTvSink &m_sink;
    bool m_readChannels;
    int m_depth = 0;

    int m_channelDepth = -1;
    std::string m_channelId;
    QString m_displayName;

    int m_programmeDepth = -1;
    bool m_programmeWanted = false;
    QString m_title;
    QString m_description;

    Capture m_capture = Capture::None;
    int m_captureDepth = -1;
    std::string m_text;
};
