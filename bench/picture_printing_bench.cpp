// A 16384 x 16384 one-bit bitmap (32 MB) printed one inch square on a 600 dpi PDF page, opaque
// and transparent. The printer gets only the pixels it shows: the peak memory counter must stay
// near the bitmap's own size, far from the gigabyte a full-size colour copy would take.
#include "core/objects/picture_drawing.h"
#include "gui_bench_main.h"
#include "platform/graphics/bitmap.h"

#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPrinter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

TBitmap& LargeScan() {
    static TBitmap bitmap;
    if (bitmap.Empty()) {
        QImage image(16384, 16384, QImage::Format_Mono);
        image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        image.fill(0);
        for (int y = 0; y < image.height(); y += 64)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, 1);
        bitmap.SetImage(image);
    }
    return bitmap;
}

double PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void PrintLargeScan(benchmark::State& state, bool transparent) {
    TBitmap& bitmap = LargeScan();
    QTemporaryDir dir;
    for (auto _ : state) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setResolution(600);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("scan.pdf"));
        printer.setPageSize(QPageSize(QSizeF(2, 2), QPageSize::Inch));
        TCanvas canvas;
        canvas.SetDevice(&printer, 600, 600);
        if (transparent)
            KXDrawMaskedBitmap(canvas, Rect(0, 0, 600, 600), bitmap);
        else
            KXStretchDIB(canvas, Rect(0, 0, 600, 600), bitmap, SRCCOPY);
        canvas.ReleaseHandle();
    }
    state.counters["peak_MB"] = PeakMegabytes();
}

void OneBitScanPrinted(benchmark::State& state) {
    PrintLargeScan(state, false);
}
BENCHMARK(OneBitScanPrinted)->Unit(benchmark::kMillisecond);

void OneBitScanPrintedTransparent(benchmark::State& state) {
    PrintLargeScan(state, true);
}
BENCHMARK(OneBitScanPrintedTransparent)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return KXRunGuiBenchmarks(argc, argv);
}
