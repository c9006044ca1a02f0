// The XMLTV loader past the download: the 135 MB generated guide already in memory, 40
// requested channels, limit 48. Parse (streamed), match and select exactly as
// xmlTvEpgForChannels does on its worker thread, including the text length of its log line.
#include "bench_xmltv_common.h"
#include "xmltv_reader.h"

int main()
{
    const QString data = bench::generatedData();
    const QList<LiveChannel> channels = benchxmltv::requestedChannels(data);
    const double beforeDocument = benchxmltv::rssMb();
    const QList<QByteArray> body{benchxmltv::readFile(data + QStringLiteral("/xmltv.xml"))};
    const double documentMb = double(body.first().size()) / (1024.0 * 1024.0);

    qsizetype textLength = 0;
    const XmlTvSelection selection = benchxmltv::measure("xmltv", documentMb, beforeDocument, [&] {
        XmlTvLoadResult result =
            XmlTvReader::load(body, QByteArray(), channels, 48, benchxmltv::present());
        if (!result.error.isEmpty())
            qFatal("%s", qPrintable(result.error));
        textLength = result.textLength;
        return result.selection;
    });
    bench::print("xmltv_text_length", double(textLength), "chars");
    return selection.programmeCount > 0 ? 0 : 1;
}
