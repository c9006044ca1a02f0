/*
 * Draws the demo's logos, posters and covers with QPainter and keeps them as PNG bytes in a hash
 * keyed by the path they are served under. The constructor walks the catalogue's channels, movies
 * and series once, draws a picture for each and encodes it. After that png() is a plain lookup, so
 * a request costs no drawing, but a catalogue changed later would not show here.
 */
#include "demo_images.h"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "demo_catalogue.h"

namespace {

// A colour of its own for every category, so the grids do not look like one block.
QColor categoryColour(const QString &categoryId, int shade)
{
    // Multiplying by 47 spreads neighbouring ids round the colour wheel: category 3 gets hue 141
    // and category 4 gets 188. An id that is not a number counts as 0.
    const int hue = int((categoryId.toInt() * 47) % 360);
    return QColor::fromHsv(hue, 150, std::clamp(200 - shade * 12, 60, 230));
}

QByteArray encode(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Takes the first character of up to three words, skipping "HD" and words that start with
// punctuation: "Canale Uno HD" becomes "CU".
QString initials(const QString &name)
{
    QString result;
    for (const QString &word : name.split(u' ', Qt::SkipEmptyParts)) {
        if (word.front().isLetterOrNumber() && word != QLatin1String("HD"))
            result += word.front().toUpper();
        if (result.size() == 3)
            break;
    }
    return result;
}

QImage logo(const DemoChannel &channel)
{
    QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the corners outside the rounded square are never
    // painted, so they must be cleared here.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(8, 8, 240, 240), 36, 36);
    QLinearGradient fill(0, 0, 256, 256);
    fill.setColorAt(0, categoryColour(channel.categoryId, 0));
    fill.setColorAt(1, categoryColour(channel.categoryId, 6));
    painter.fillPath(shape, fill);
    painter.setPen(Qt::white);
    QFont big;
    big.setPixelSize(96);
    big.setBold(true);
    painter.setFont(big);
    painter.drawText(QRect(0, 30, 256, 130), Qt::AlignCenter, initials(channel.name));
    QFont small;
    small.setPixelSize(24);
    painter.setFont(small);
    painter.drawText(QRect(16, 160, 224, 70), Qt::AlignCenter | Qt::TextWordWrap, channel.name);
    return image;
}

QImage poster(const QString &title, const QString &footer, const QString &categoryId, int seed)
{
    QImage image(240, 360, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 0, 360);
    // The seed picks one of four shades, with brightness 200, 188, 176 or 164, and the gradient
    // always ends in the same dark tone at the bottom.
    fill.setColorAt(0, categoryColour(categoryId, seed % 4));
    fill.setColorAt(1, QColor(0x08, 0x10, 0x16));
    painter.fillRect(image.rect(), fill);
    // A few circles, placed by the seed, so posters of one category still differ.
    painter.setPen(Qt::NoPen);
    // The circles depend on the seed alone, so a title keeps its poster across runs. Seed 2001
    // puts the first at x 117, y 53.
    for (int i = 0; i < 3; ++i) {
        const int x = (seed * 37 + i * 83) % 240;
        const int y = (seed * 53 + i * 61) % 200;
        painter.setBrush(QColor(255, 255, 255, 28 + i * 10));
        painter.drawEllipse(QPoint(x, y), 40 + i * 18, 40 + i * 18);
    }
    painter.setPen(Qt::white);
    QFont titleFont;
    titleFont.setPixelSize(28);
    titleFont.setBold(true);
    painter.setFont(titleFont);
    painter.drawText(QRect(16, 150, 208, 150), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                     title);
    QFont footerFont;
    footerFont.setPixelSize(18);
    painter.setFont(footerFont);
    painter.setPen(QColor(0xF4, 0xF8, 0xFB, 200));
    painter.drawText(QRect(16, 310, 208, 36), Qt::AlignCenter, footer);
    return image;
}

} // namespace

// The keys built here must match the addresses the server is asked for, since png() compares the
// whole path.
DemoImages::DemoImages(const DemoCatalogue &catalogue)
{
    for (const DemoChannel &channel : catalogue.channels())
        m_images.insert(QStringLiteral("/images/logos/%1.png").arg(channel.id),
                        encode(logo(channel)));
    for (const DemoMovie &movie : catalogue.movies())
        m_images.insert(QStringLiteral("/images/posters/%1.png").arg(movie.id),
                        encode(poster(movie.title, QString::number(movie.year), movie.categoryId,
                                      int(movie.id))));
    for (const DemoSeries &show : catalogue.series())
        m_images.insert(
            QStringLiteral("/images/covers/%1.png").arg(show.id),
            encode(poster(show.name,
                          show.seasons == 1 ? QStringLiteral("1 stagione")
                                            : QStringLiteral("%1 stagioni").arg(show.seasons),
                          show.categoryId, int(show.id))));
}

QByteArray DemoImages::png(const QString &path) const
{
    // An unknown path gives an empty array, which the server turns into a 404.
    return m_images.value(path);
}
