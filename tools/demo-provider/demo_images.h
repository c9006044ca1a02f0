#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

class DemoCatalogue;

// Channel logos, movie posters and series covers, drawn once at start and kept as PNG bytes.
// Needs a QGuiApplication (fonts).
class DemoImages {
public:
    explicit DemoImages(const DemoCatalogue &catalogue);

    // `path` as served: "/images/logos/1001.png", "/images/posters/2001.png",
    // "/images/covers/301.png". Empty when there is no such image.
    QByteArray png(const QString &path) const;
    qsizetype count() const { return m_images.size(); }

private:
    QHash<QString, QByteArray> m_images;
};
