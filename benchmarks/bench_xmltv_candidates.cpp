// The XML parsers considered for the guide loader, each driving the same element rules
// (XmlTvElementRouter) and the same selection (XmlTvGuideSelector):
//   libxml2-sax     libxml2's SAX2 parser pulling the body piece by piece (what the loader uses)
//   expat           expat, fed in 256 KB slices
//   qxmlstream      QXmlStreamReader over the whole body
//   libxml2-reader  libxml2's xmlTextReader over the whole body
//   pugixml         pugixml's DOM, parsed in place, then walked
// For each it prints, on the 135 MB generated guide (40 channels, limit 48), wall and CPU time,
// peak memory over the document, and a digest of the selection; and on how many guides it
// gives exactly the channels and programmes libxml2-sax gives: a small generated guide with
// every fault the generator writes, and each guide under $VORNI_XMLTV_FIXTURES when that names
// a folder (real providers' guides, for instance).
// Without arguments it runs every candidate in a fresh process of its own.
#include <QCoreApplication>
#include <QDirIterator>
#include <QProcess>
#include <QXmlStreamReader>

#include <libxml/xmlreader.h>

#include <cstdio>
#include <functional>
#include <map>

#ifdef VORNI_BENCH_EXPAT
#include <expat.h>
#endif
#ifdef VORNI_BENCH_PUGIXML
#include <pugixml.hpp>
#endif

#include "bench_xmltv_common.h"
#include "xmltv_element_router.h"
#include "xmltv_reader.h"

namespace {

using Candidate = std::function<QString(const QByteArray &, XmlTvSink &)>; // returns the error

// The reference for the others: runOne compares each candidate's record with the one made here.
// The body goes in as a list with a single piece.
QString viaLibxml2Sax(const QByteArray &document, XmlTvSink &sink)
{
    return XmlTvReader::read({document}, QByteArray(), sink, true);
}

#ifdef VORNI_BENCH_EXPAT
// Expat calls plain C functions, so the lambdas capture nothing and find the router through the
// user data pointer. The router therefore has to live until the last XML_Parse call has returned.
QString viaExpat(const QByteArray &document, XmlTvSink &sink)
{
    XmlTvElementRouter router(sink, true);
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &router);
    XML_SetElementHandler(
        parser,
        [](void *data, const XML_Char *name, const XML_Char **attributes) {
            static_cast<XmlTvElementRouter *>(data)->startElement(
                name, [attributes](std::string_view wanted) -> std::optional<std::string_view> {
                    // Expat passes attributes as name, value, name, value and a closing null,
                    // hence the step of two. The views point into expat's own memory and hold only
                    // during this callback.
                    for (const XML_Char **a = attributes; *a; a += 2)
                        if (wanted == a[0])
                            return std::string_view(a[1]);
                    return std::nullopt;
                });
        },
        [](void *data, const XML_Char *) {
            static_cast<XmlTvElementRouter *>(data)->endElement();
        });
    // The text is not null-terminated, so its length must go along, and one run of text can arrive
    // in several calls.
    XML_SetCharacterDataHandler(parser, [](void *data, const XML_Char *text, int length) {
        static_cast<XmlTvElementRouter *>(data)->text(text, size_t(length));
    });
    constexpr qsizetype slice = 256 * 1024;
    QString error;
    // A body of 600 KB goes in as 256, 256 and 88 KB, the third marked as last. The <= lets an
    // empty body in once, with length 0 and the last mark, so that expat reports it as an error
    // instead of the loop ending in silence.
    for (qsizetype at = 0; at <= document.size() && error.isEmpty(); at += slice) {
        const qsizetype length = qMin(slice, document.size() - at);
        // The last mark makes expat check that the document is complete; without it a truncated
        // guide would pass. A body of exactly 256 KB is marked on its first slice, so no empty
        // call follows.
        const bool last = at + slice >= document.size();
        if (XML_Parse(parser, document.constData() + at, int(length), last) != XML_STATUS_OK)
            error = QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(parser)));
        if (last)
            break;
    }
    XML_ParserFree(parser);
    return error;
}
#endif

// A pull parser: the loop asks for one token at a time and adds another slice whenever the reader
// runs dry. Names, attributes and text come as UTF-16 and are turned into UTF-8 for the router.
QString viaQXmlStream(const QByteArray &document, XmlTvSink &sink)
{
    XmlTvElementRouter router(sink, true);
    // Fed in slices: given the whole body at once it decodes all of it to UTF-16 first.
    QXmlStreamReader reader;
    constexpr qsizetype slice = 64 * 1024;
    qsizetype fed = 0;
    auto feed = [&] {
        // mid() stops at the end of the body, while fed can run past it: with 100 KB the second
        // call adds 36 KB and leaves fed at 128 KB. The test below for remaining input is
        // therefore a less-than.
        reader.addData(document.mid(fed, slice));
        fed += slice;
    };
    feed();
    // The router compares UTF-8 names; only the guide's own names need converting.
    auto known = [](QStringView name) -> std::string_view {
        for (std::string_view n : {"programme", "channel", "display-name", "title", "desc"})
            if (name == QLatin1String(n.data(), qsizetype(n.size())))
                return n;
        return "other";
    };
    // Keeps the converted attribute values alive, since the router only gets views of them. Map
    // entries do not move when others are added, so asking for a second attribute leaves the first
    // view intact; asking for the same one again overwrites it.
    std::map<std::string, QByteArray> held;
    for (;;) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (reader.hasError()) {
            // Running out of input is an error the reader can recover from: after addData() it
            // carries on where it stopped. Once the whole body has been fed, the same error means
            // a truncated document and is returned.
            if (reader.error() == QXmlStreamReader::PrematureEndOfDocumentError &&
                fed < document.size()) {
                feed();
                continue;
            }
            return reader.errorString();
        }
        if (token == QXmlStreamReader::EndDocument)
            return QString();
        switch (token) {
        case QXmlStreamReader::StartElement: {
            const QXmlStreamAttributes attributes = reader.attributes();
            router.startElement(
                known(reader.qualifiedName()),
                [&](std::string_view wanted) -> std::optional<std::string_view> {
                    const QLatin1String key(wanted.data(), qsizetype(wanted.size()));
                    if (!attributes.hasAttribute(key))
                        return std::nullopt;
                    QByteArray &value = held[std::string(wanted)];
                    value = attributes.value(key).toUtf8();
                    return std::string_view(value.constData(), size_t(value.size()));
                });
            break;
        }
        case QXmlStreamReader::EndElement:
            router.endElement();
            break;
        case QXmlStreamReader::Characters:
            // Skips the conversion for text the router has no use for, such as the blanks between
            // elements.
            if (router.readingText()) {
                const QByteArray text = reader.text().toUtf8();
                router.text(text.constData(), size_t(text.size()));
            }
            break;
        default:
            break;
        }
    }
}

// Walks libxml2's node cursor over the body and translates each node into a router call. The
// parser's messages go to an empty handler, so a faulty guide shows up only through the final
// status.
QString viaLibxml2Reader(const QByteArray &document, XmlTvSink &sink)
{
    XmlTvElementRouter router(sink, true);
    xmlTextReaderPtr reader = xmlReaderForMemory(document.constData(), int(document.size()),
                                                 nullptr, nullptr, XML_PARSE_NONET);
    xmlTextReaderSetStructuredErrorHandler(
        reader, [](void *, xmlErrorPtr) {}, nullptr);
    // A string_view must not be built from a null pointer, so an absent name or value becomes an
    // empty view.
    auto view = [](const xmlChar *text) {
        return text ? std::string_view(reinterpret_cast<const char *>(text)) : std::string_view();
    };
    std::map<std::string, std::string> held;
    int status;
    // The call returns 1 for a node, 0 at the regular end and a negative number on an error; the
    // status left over after the loop decides the result.
    while ((status = xmlTextReaderRead(reader)) == 1) {
        switch (xmlTextReaderNodeType(reader)) {
        case XML_READER_TYPE_ELEMENT: {
            // An element written as <title/> produces no end node, so its endElement() is called
            // right after the start. Without that the router would take the following elements as
            // nested in it.
            const bool empty = xmlTextReaderIsEmptyElement(reader) == 1;
            router.startElement(view(xmlTextReaderConstLocalName(reader)),
                                [&](std::string_view wanted) -> std::optional<std::string_view> {
                                    const std::string key(wanted);
                                    xmlChar *value = xmlTextReaderGetAttribute(
                                        reader, reinterpret_cast<const xmlChar *>(key.c_str()));
                                    if (!value)
                                        return std::nullopt;
                                    // libxml2 returns an allocated copy of the value. It is moved
                                    // into a slot that outlives the call and freed at once, so the
                                    // view given to the router does not refer to freed memory.
                                    std::string &slot = held[key];
                                    slot = reinterpret_cast<const char *>(value);
                                    xmlFree(value);
                                    return std::string_view(slot);
                                });
            if (empty)
                router.endElement();
            break;
        }
        case XML_READER_TYPE_END_ELEMENT:
            router.endElement();
            break;
        case XML_READER_TYPE_TEXT:
        case XML_READER_TYPE_CDATA:
        // Text made only of blanks has a node type of its own; it is handled as text so that a
        // blank title is reported as the streaming parsers report it.
        case XML_READER_TYPE_SIGNIFICANT_WHITESPACE:
            if (router.readingText()) {
                const std::string_view text = view(xmlTextReaderConstValue(reader));
                router.text(text.data(), text.size());
            }
            break;
        default:
            break;
        }
    }
    xmlFreeTextReader(reader);
    return status == 0 ? QString() : QStringLiteral("parse error");
}

#ifdef VORNI_BENCH_PUGIXML
// Goes through the tree depth first and in document order, so the router sees the same start,
// text, end sequence a streaming parser gives. It calls itself once per level of nesting.
void walk(const pugi::xml_node &node, XmlTvElementRouter &router)
{
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        switch (child.type()) {
        case pugi::node_element:
            router.startElement(
                child.name(), [&](std::string_view wanted) -> std::optional<std::string_view> {
                    // Names and values lie in the buffer that viaPugixml keeps, so views of them
                    // need no copy here.
                    for (pugi::xml_attribute a = child.first_attribute(); a; a = a.next_attribute())
                        if (wanted == a.name())
                            return std::string_view(a.value());
                    return std::nullopt;
                });
            walk(child, router);
            router.endElement();
            break;
        case pugi::node_pcdata:
        case pugi::node_cdata:
            router.text(child.value(), std::strlen(child.value()));
            break;
        default:
            break;
        }
    }
}

// Builds the whole tree before the router gets its first call, so a guide that fails to parse
// reports nothing to the sink, where the streaming candidates may already have reported its
// beginning.
QString viaPugixml(const QByteArray &document, XmlTvSink &sink)
{
    QByteArray buffer = document; // parsed in place: the loader could give it its own body
    // The parser writes into the buffer, and a QByteArray shares its bytes until it is detached;
    // the caller's document must stay unchanged. The buffer is declared before the tree, which
    // points into it, and so is destroyed after it.
    buffer.detach();
    pugi::xml_document dom;
    // By default pugixml drops text nodes that hold only blanks; the extra flag keeps them, as the
    // other parsers do.
    const pugi::xml_parse_result parsed = dom.load_buffer_inplace(
        buffer.data(), size_t(buffer.size()), pugi::parse_default | pugi::parse_ws_pcdata);
    if (!parsed)
        return QString::fromUtf8(parsed.description());
    XmlTvElementRouter router(sink, true);
    walk(dom, router);
    return QString();
}
#endif

// The names are both the command-line argument of a child process and the base of its figure
// names. The map is sorted, so main() runs the candidates in alphabetical order.
const std::map<QString, Candidate> &candidates()
{
    static const std::map<QString, Candidate> all{
        {QStringLiteral("libxml2-sax"), viaLibxml2Sax},
#ifdef VORNI_BENCH_EXPAT
        {QStringLiteral("expat"), viaExpat},
#endif
        {QStringLiteral("qxmlstream"), viaQXmlStream},
        {QStringLiteral("libxml2-reader"), viaLibxml2Reader},
#ifdef VORNI_BENCH_PUGIXML
        {QStringLiteral("pugixml"), viaPugixml},
#endif
    };
    return all;
}

// Every channel and programme a reader reports, as one text per document.
class RecordingSink : public XmlTvSink {
public:
    QString record;
    void addChannel(std::string_view id, const QString &name) override
    {
        // Both values are put in by one arg() call, so a % sequence inside an id or a name is not
        // taken for a place marker.
        record += QStringLiteral("C|%1|%2\n")
                      .arg(QString::fromUtf8(id.data(), qsizetype(id.size())), name);
    }
    bool beginProgramme(std::string_view channel, std::string_view start,
                        std::string_view stop) override
    {
        // Leaves the line open for endProgramme(), which adds the title, the description and the
        // line break: P|id|start|stop|title|description. Returning true in every case means no
        // programme is turned down.
        record += QStringLiteral("P|%1|%2|%3|")
                      .arg(QString::fromUtf8(channel.data(), qsizetype(channel.size())),
                           QString::fromUtf8(start.data(), qsizetype(start.size())),
                           QString::fromUtf8(stop.data(), qsizetype(stop.size())));
        return true;
    }
    void endProgramme(const QString &title, const QString &description) override
    {
        record += title + u'|' + description + u'\n';
    }
};

// main() and agreementGuides() must use the same list, because the cache folder is named after it:
// channels_50_days_2_live_500_vod_2000_series_300.
const QStringList kSmallSet{"--channels", "50",    "--days", "2",        "--live",
                            "500",        "--vod", "2000",   "--series", "300"};

QStringList agreementGuides()
{
    QStringList guides;
    const QString folder = qEnvironmentVariable("VORNI_XMLTV_FIXTURES");
    if (!folder.isEmpty()) {
        QDirIterator it(folder, {QStringLiteral("*.xml")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            guides << it.next();
        // The iterator gives files in no fixed order; sorting makes the differences print in the
        // same order on each run.
        guides.sort();
    }
    // The generated guide is there even when no fixture folder is set, so at least one comparison
    // is made.
    guides.prepend(bench::generatedData(kSmallSet) + QStringLiteral("/xmltv.xml"));
    return guides;
}

// Any failure becomes the same word and the partial record is dropped. Two parsers that both
// reject a guide thus agree, although their messages and the point where they stopped may differ.
QString fixtureRecord(const Candidate &candidate, const QString &path)
{
    RecordingSink sink;
    const QString error = candidate(benchxmltv::readFile(path), sink);
    return error.isEmpty() ? sink.record : QStringLiteral("error");
}

// Runs in the child process for one candidate: first the agreement over the guides, then the
// measured run on the large one. A disagreement is printed and lowers the count but does not
// change the exit code. An unknown name makes at() throw.
int runOne(const QString &name)
{
    const Candidate candidate = candidates().at(name);
    // Dashes become underscores to match the other figure names: libxml2-sax gives
    // xmltv_libxml2_sax.
    const QByteArray prefix = "xmltv_" + name.toUtf8().replace('-', '_');

    // Agreement with the loader's parser.
    int files = 0;
    int agree = 0;
    for (const QString &path : agreementGuides()) {
        ++files;
        const QString mine = fixtureRecord(candidate, path);
        const QString reference = fixtureRecord(viaLibxml2Sax, path);
        if (mine == reference) {
            ++agree;
        } else {
            const QStringList a = mine.split(u'\n');
            const QStringList b = reference.split(u'\n');
            // Looks for the first line that differs, as whole records would be far too long to
            // print. value() gives an empty string when one record has no such line.
            qsizetype line = 0;
            while (line < qMin(a.size(), b.size()) && a[line] == b[line])
                ++line;
            std::fprintf(stderr, "%s differs on %s:\n  %s\n  libxml2-sax: %s\n", qPrintable(name),
                         qPrintable(QFileInfo(path).fileName()),
                         qPrintable(a.value(line).left(160)), qPrintable(b.value(line).left(160)));
        }
    }

    const QString data = bench::generatedData();
    const QList<LiveChannel> channels = benchxmltv::requestedChannels(data);
    const double beforeDocument = benchxmltv::rssMb();
    const QByteArray document = benchxmltv::readFile(data + QStringLiteral("/xmltv.xml"));
    const double documentMb = double(document.size()) / (1024.0 * 1024.0);
    benchxmltv::measure(prefix.constData(), documentMb, beforeDocument, [&] {
        // The selector takes the place of the recording sink, so the measured work is parsing,
        // routing and selecting together. An error ends the process, because figures for a partly
        // read guide would mislead.
        XmlTvGuideSelector selector(channels, 48, benchxmltv::present());
        const QString error = candidate(document, selector);
        if (!error.isEmpty())
            qFatal("%s: %s", qPrintable(name), qPrintable(error));
        return selector.finish();
    });
    bench::print((prefix + "_fixtures_agreeing").constData(), agree, "files");
    bench::print((prefix + "_fixtures").constData(), files, "files");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() > 1)
        return runOne(arguments.at(1));
    // Made once, before any candidate is timed.
    bench::generatedData();
    // The children find both sets up to date and only look up their paths.
    bench::generatedData(kSmallSet);
    int failures = 0;
    for (const auto &[name, candidate] : candidates()) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(app.applicationFilePath(), {name});
        // Waits without a time limit before the next start, so candidates never compete for the
        // processor or memory.
        child.waitForFinished(-1);
        // Counts the children that exit with an error; the total is the exit code, 0 when there
        // were none.
        failures += child.exitCode() != 0;
    }
    return failures;
}
