#pragma once

#include <QString>

#include <string_view>

// What a streaming XMLTV reader reports, in document order. Only `channel` and `programme`
// elements matter to the guide; everything else is skipped by the reader.
class XmlTvSink {
public:
    virtual ~XmlTvSink() = default;
    // A `channel` element with an "id" attribute (as written, UTF-8) and its first display name
    // that is not blank, trimmed ("" when it has none).
    virtual void addChannel(std::string_view id, const QString &displayName) = 0;
    // A `programme` element's "channel", "start" and "stop" attributes as written ("" when
    // absent). True when its texts are wanted: the reader then calls endProgramme.
    virtual bool beginProgramme(std::string_view channel, std::string_view start,
                                std::string_view stop) = 0;
    // The programme begun last: its first "title" and "desc" texts that are not blank, trimmed.
    virtual void endProgramme(const QString &title, const QString &description) = 0;
};
