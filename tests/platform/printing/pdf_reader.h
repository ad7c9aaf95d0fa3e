#pragma once
// Reading back the PDF files a job wrote, with poppler's tools: the page sizes as pdfinfo
// reports them and the pages as pdftoppm draws them. A missing tool fails the test that asked,
// rather than letting it pass on nothing.
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

inline QByteArray RunPdfTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted()) {
        ADD_FAILURE() << program.toStdString() << " could not run (poppler-utils missing?)";
        return {};
    }
    process.waitForFinished();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

// The page sizes in whole points.
inline std::vector<std::pair<int, int>> PdfPageSizes(const QString& file) {
    const QByteArray output = RunPdfTool("pdfinfo", {"-f", "1", "-l", "99", file});
    std::vector<std::pair<int, int>> sizes;
    QRegularExpression pattern(R"(Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts)");
    auto matches = pattern.globalMatch(QString::fromUtf8(output));
    while (matches.hasNext()) {
        auto match = matches.next();
        sizes.emplace_back(qRound(match.captured(1).toDouble()), qRound(match.captured(2).toDouble()));
    }
    return sizes;
}

// Every page drawn at `dpi` pixels per inch, in page order.
inline std::vector<QImage> RasterisePdf(const QString& file, int dpi) {
    QTemporaryDir folder;
    RunPdfTool("pdftoppm", {"-r", QString::number(dpi), "-png", file, folder.filePath("page")});
    std::vector<QImage> pages;
    const QStringList names = QDir(folder.path()).entryList({"page*.png"}, QDir::Files, QDir::Name);
    for (const QString& name : names)
        pages.emplace_back(QImage(folder.filePath(name)).convertToFormat(QImage::Format_RGB32));
    return pages;
}

// The share of dark pixels (each channel below 128) in a rectangle of the page.
inline double DarkShare(const QImage& page, const QRect& area) {
    const QRect inside = area & page.rect();
    if (inside.isEmpty()) return 0;
    int dark = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb pixel = page.pixel(x, y);
            dark += qRed(pixel) < 128 && qGreen(pixel) < 128 && qBlue(pixel) < 128;
        }
    return double(dark) / (inside.width() * inside.height());
}
