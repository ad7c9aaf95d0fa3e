#pragma once
// Drawing on a 600-dpi PDF page through a canvas and reading the page back as pixels (pdftoppm,
// without anti-aliasing), and measuring runs of ink along a row or a column, so that tests can
// compare what the screen shows with what the printer gets.
#include "platform/graphics/canvas.h"

#include <QImage>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace printed_page {

constexpr int Dpi = 600;

// The sizes in pixels of the images a PDF file carries (pdfimages).
inline std::vector<QSize> EmbeddedImages(const QString& pdf) {
    QProcess list;
    list.start("pdfimages", {"-list", pdf});
    std::vector<QSize> sizes;
    if (!list.waitForFinished(60000)) return sizes;
    const QStringList lines = QString::fromUtf8(list.readAllStandardOutput()).split('\n');
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QStringList fields = lines[i].split(' ', Qt::SkipEmptyParts);
        if (fields.size() > 4) sizes.emplace_back(fields[3].toInt(), fields[4].toInt());
    }
    return sizes;
}

// A page of `width` x `height` screen pixels printed at 600 dpi with `draw`, rasterised at 600
// dpi in grey levels; null when the rasteriser failed. `images`, when given, receives the sizes
// of the images the PDF file carries.
inline QImage Printed(int width, int height, const std::function<void(TCanvas&)>& draw,
                      std::vector<QSize>* images = nullptr) {
    QTemporaryDir dir;
    if (!dir.isValid()) return {};
    const QString pdf = dir.filePath("page.pdf");
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setResolution(Dpi);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(QSizeF(width / 96.0, height / 96.0), QPageSize::Inch));
        printer.setPageMargins(QMarginsF(0, 0, 0, 0));
        printer.setFullPage(true);
        TCanvas canvas;
        canvas.SetDevice(&printer, Dpi, Dpi);
        draw(canvas);
        canvas.ReleaseHandle();
    }
    if (images) *images = EmbeddedImages(pdf);
    QProcess render;
    render.start("pdftoppm", {"-r", QString::number(Dpi), "-gray", "-aa", "no", "-aaVector", "no", "-png",
                              "-singlefile", pdf, dir.filePath("page")});
    if (!render.waitForFinished(60000)) return {};
    return QImage(dir.filePath("page.png"));
}

inline bool Dark(const QImage& image, int x, int y) {
    return qGray(image.pixel(x, y)) < 128;
}

// Lengths of the alternating dark and light runs from `from` along a row (or a column), starting
// with the first dark pixel and leaving out the last, possibly cut, run.
inline std::vector<int> Runs(const QImage& image, int fixed, int from, int to, bool row = true) {
    auto dark = [&](int i) { return row ? Dark(image, i, fixed) : Dark(image, fixed, i); };
    while (from < to && !dark(from))
        ++from;
    std::vector<int> runs;
    for (int i = from; i < to;) {
        const bool state = dark(i);
        int end = i;
        while (end < to && dark(end) == state)
            ++end;
        if (end == to) break;
        runs.push_back(end - i);
        i = end;
    }
    return runs;
}

} // namespace printed_page
