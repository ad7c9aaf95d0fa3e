#pragma once
// Reading barcodes back from pictures with zbarimg (zbar-tools). A missing reader fails the
// test that asked, rather than letting it pass on nothing.
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The texts zbarimg reads in the picture, without their symbology names; empty when it reads
// none. The picture gets a white margin, the quiet zone readers look for.
inline QStringList ReadBarcodes(const QImage& image) {
    QTemporaryDir dir;
    const QString file = dir.filePath("code.png");
    QImage framed(image.width() + 40, image.height() + 40, QImage::Format_RGB32);
    framed.fill(Qt::white);
    QPainter(&framed).drawImage(20, 20, image);
    framed.save(file);
    QProcess reader;
    reader.start("zbarimg", {"--quiet", "--raw", file});
    if (!reader.waitForStarted()) {
        ADD_FAILURE() << "zbarimg could not run (zbar-tools missing?)";
        return {};
    }
    reader.waitForFinished(60000);
    QStringList texts;
    for (const QString& line :
         QString::fromUtf8(reader.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
        texts << line;
    return texts;
}
