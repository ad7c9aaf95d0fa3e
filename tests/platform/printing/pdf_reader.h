#pragma once
// Reading back the PDF files a job wrote, with poppler's tools: the page sizes as pdfinfo
// reports them and the pages as pdftoppm draws them. A missing tool fails the test that asked,
// rather than letting it pass on nothing.
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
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

// The pixels of `a` that `checked` selects and that have no pixel in `b`, within one pixel of
// their place, that `matches` them (the outermost rows and columns are not checked).
template <class Checked, class Matches>
int PixelsWithoutMatch(const QImage& a, const QImage& b, Checked checked, Matches matches) {
    int misses = 0;
    for (int y = 1; y < a.height() - 1; ++y)
        for (int x = 1; x < a.width() - 1; ++x) {
            const QRgb pixel = a.pixel(x, y);
            if (!checked(pixel)) continue;
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy)
                for (int dx = -1; dx <= 1 && !found; ++dx)
                    found = matches(pixel, b.pixel(x + dx, y + dy));
            misses += !found;
        }
    return misses;
}

inline bool CloseColours(QRgb x, QRgb y) {
    return std::abs(qRed(x) - qRed(y)) + std::abs(qGreen(x) - qGreen(y)) + std::abs(qBlue(x) - qBlue(y)) < 90;
}

// Whether every pixel of `a` has a pixel of nearly the same colour within one pixel in `b`.
inline int PixelsWithoutMatch(const QImage& a, const QImage& b) {
    return PixelsWithoutMatch(
        a, b, [](QRgb) { return true; }, CloseColours);
}

// The same for drawings with text, whose glyph edges two rasterisers shade differently: a dark
// pixel needs a dark-or-middle one within one pixel, a light coloured pixel (fills) one of
// nearly the same colour; grey shades and white paper are not checked on their own.
inline int DrawingPixelsWithoutMatch(const QImage& a, const QImage& b) {
    const auto level = [](QRgb p) { return (qRed(p) + qGreen(p) + qBlue(p)) / 3; };
    const auto coloured = [](QRgb p) {
        return std::max({qRed(p), qGreen(p), qBlue(p)}) - std::min({qRed(p), qGreen(p), qBlue(p)}) >= 24;
    };
    const int darkMisses = PixelsWithoutMatch(
        a, b, [&](QRgb p) { return level(p) < 128; }, [&](QRgb, QRgb q) { return level(q) < 200; });
    const int fillMisses = PixelsWithoutMatch(
        a, b, [&](QRgb p) { return level(p) >= 200 && coloured(p); }, CloseColours);
    return darkMisses + fillMisses;
}
