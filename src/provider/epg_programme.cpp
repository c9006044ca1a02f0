/*
 * Builds guide programmes from JSON objects and XMLTV elements, and holds the text and date rules
 * for provider values. Text may be plain or Base64, and dates may be Unix seconds, milliseconds or
 * ISO text, so each value is recognised by its form. sortByStart then puts programmes in order,
 * including those without a usable start.
 */
#include <QStringDecoder>

#include <algorithm>
#include <stdexcept>

#include "guide_time.h"
#include "record_fields.h"
#include "xtream_records.h"

using namespace jsonfields;

namespace {

// Numbers above this are milliseconds; below, seconds (a seconds count this large is 2603).
constexpr qint64 kMillisecondThreshold = 20'000'000'000;
// The range a guide time is kept in: 100,000,000 days either side of 1970.
constexpr qint64 kMaxMsecs = 8'640'000'000'000'000;

// Tests the form only: plain words of four letters pass too, so decodeMaybeBase64 must still check
// what comes out. "News" passes here but decodes to 35 EC 2C, which is not valid UTF-8, and so is
// kept as plain text.
bool isBase64Text(const QByteArray &text)
{
    if (text.isEmpty() || text.size() % 4 != 0)
        return false;
    qsizetype padding = 0;
    while (padding < 2 && text.at(text.size() - 1 - padding) == '=')
        ++padding;
    for (qsizetype i = 0; i < text.size() - padding; ++i) {
        const char c = text.at(i);
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '-' || c == '_';
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

void EpgProgramme::sortByStart(QList<EpgProgramme> &programmes)
{
    const auto hasStart = [](const EpgProgramme &p) { return p.start && p.start->isValid(); };
    std::stable_sort(programmes.begin(), programmes.end(),
                     [&hasStart](const EpgProgramme &a, const EpgProgramme &b) {
                         // Programmes without a valid start go after all dated ones and compare
                         // equal to each other, so the stable sort keeps their given order.
                         if (!hasStart(a) || !hasStart(b))
                             return hasStart(a) && !hasStart(b);
                         return *a.start < *b.start;
                     });
}

QString EpgProgramme::decodeMaybeBase64(const QString &text)
{
    if (text.trimmed().isEmpty())
        return QString();
    QByteArray ascii = text.toLatin1();
    if (ascii.size() != text.size() || !isBase64Text(ascii))
        return text;
    // Both alphabets, even mixed, as lenient panels write them.
    ascii.replace('-', '+').replace('_', '/');
    const auto decoded =
        QByteArray::fromBase64Encoding(ascii, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return text;
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // The decoder does its work when its result becomes a QString, so hasError() has to be asked
    // after this line.
    QString result = utf8(decoded.decoded);
    if (utf8.hasError())
        return text;
    return result;
}

QString EpgProgramme::decodedProviderText(std::optional<simdjson::dom::element> value,
                                          qsizetype maxChars, bool trim)
{
    if (!value)
        return QString();
    // Decoded whole before the cut: a cut Base64 text would no longer decode. The answer that
    // holds it is itself bounded, and this runs once per answer, not on every visit.
    const QString decoded = decodeMaybeBase64(textOf(*value).value_or(QString()));
    // Trimmed after decoding, so blanks that were inside the Base64 go too and do not use up
    // maxChars.
    return bounded(trim ? decoded.trimmed() : decoded, maxChars);
}

std::optional<QDateTime> EpgProgramme::parseXtreamDate(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    if (const auto n = parseInteger(text)) {
        qint64 msecs = *n;
        // 1,700,000,000 is taken as seconds and multiplied, 1,700,000,000,000 as milliseconds
        // already. Negative numbers are always seconds, and their range is checked before the
        // multiplication so that it cannot overflow. A number out of range throws, while text that
        // is no date gives nullopt.
        if (*n <= kMillisecondThreshold) {
            if (*n > kMaxMsecs / 1000 || *n < -kMaxMsecs / 1000)
                throw std::out_of_range("date out of range: " + text.toString().toStdString());
            msecs = *n * 1000;
        }
        if (msecs > kMaxMsecs || msecs < -kMaxMsecs)
            throw std::out_of_range("date out of range: " + text.toString().toStdString());
        return QDateTime::fromMSecsSinceEpoch(msecs, Qt::LocalTime);
    }
    return parseIsoDateTime(text);
}

std::optional<QDateTime> EpgProgramme::parseXtreamDate(simdjson::dom::element value)
{
    const std::optional<QString> text = textOf(value);
    // A value without text becomes an empty view and gives nullopt. The temporary string behind
    // the view lives until the call returns.
    return parseXtreamDate(QStringView(text.value_or(QString())));
}

EpgProgramme EpgProgramme::fromJson(simdjson::dom::object object)
{
    EpgProgramme p;
    recordfields::read(object, p);
    return p;
}

EpgProgramme EpgProgramme::fromXml(const XmlTvProgrammeElement &element)
{
    EpgProgramme p;
    // Unlike decodedProviderText, this takes the text as it is and never tries Base64.
    p.title = bounded(element.title.trimmed(), kMaxNameChars);
    p.description = bounded(element.description.trimmed(), kMaxDescriptionChars);
    p.start = parseXmlTvDate(element.start);
    p.end = parseXmlTvDate(element.stop);
    return p;
}
