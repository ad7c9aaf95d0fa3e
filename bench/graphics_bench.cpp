// Pictures that are small on disk but ask for much when drawn: a metafile of forty huge pattern
// brushes, a Windows metafile creating forty thousand pens, and a run-length encoded bitmap of
// 64 million pixels printed to a PDF file. Each must stay quick and small whatever it claims.
#include "gui_bench_main.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphic.h"
#include "platform/graphics/metafile.h"
#include "platform/rtl/streams.h"

#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPrinter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void Put32s(AnsiString& out, std::initializer_list<uint32_t> values) {
    for (uint32_t v : values)
        le::Put32(out, v);
}

// An enhanced metafile selecting and filling with forty 8192 x 8192 pattern brushes whose
// bitmaps are two bytes of run-length data each.
AnsiString FortyBrushes() {
    AnsiString dib;
    Put32s(dib, {40, 8192, 8192});
    le::Put16(dib, 1);
    le::Put16(dib, 8);
    Put32s(dib, {1, 2, 0, 0, 2, 0, 0xFF0000, 0x0000FF});
    dib += AnsiString("\0\x01\0\0", 4);
    AnsiString records;
    for (uint32_t i = 1; i <= 40; ++i) {
        Put32s(records, {94, uint32_t(32 + dib.size()), i, 0, 32, 48, 80, 4});
        records += dib;
        Put32s(records, {37, 12, i, 43, 24, 0, 0, 100, 50});
    }
    Put32s(records, {14, 20, 0, 16, 20});
    AnsiString out;
    Put32s(out,
           {1, 88, 0, 0, 0, 0, 0, 0, 2646, 1323, 0x464D4520, 0x10000, uint32_t(88 + records.size()), 81});
    le::Put16(out, 64);
    le::Put16(out, 0);
    Put32s(out, {0, 0, 0, 1920, 1440, 508, 381});
    return out + records;
}

// A placeable Windows metafile creating forty thousand pens into a table that holds them all.
AnsiString FortyThousandPens() {
    AnsiString records;
    for (int i = 0; i < 40000; ++i) {
        le::Put32(records, 8);
        for (uint32_t w : {0x02FAu, 0u, 1u, 0u, 0u, 0u})
            le::Put16(records, w);
    }
    le::Put32(records, 3);
    le::Put16(records, 0);
    AnsiString out;
    le::Put32(out, 0x9AC6CDD7);
    for (uint32_t v : {0u, 0u, 0u, 100u, 50u, 96u})
        le::Put16(out, v);
    le::Put32(out, 0);
    uint16_t sum = 0;
    for (size_t i = 0; i < 10; ++i)
        sum ^= le::U16(out, 2 * i);
    le::Put16(out, sum);
    for (uint32_t v : {1u, 9u, 0x300u})
        le::Put16(out, v);
    le::Put32(out, uint32_t(9 + records.size() / 2));
    le::Put16(out, 40000);
    le::Put32(out, 8);
    le::Put16(out, 0);
    return out + records;
}

void DrawMetafile(benchmark::State& state, const AnsiString& bytes) {
    TMetafile metafile;
    TStringStream stream(bytes);
    metafile.LoadFromStream(stream);
    QImage image(200, 100, QImage::Format_RGB32);
    for (auto _ : state) {
        TCanvas canvas(&image);
        canvas.StretchDraw(Rect(0, 0, 200, 100), &metafile);
    }
}

void MetafileFortyHugePatternBrushes(benchmark::State& state) {
    DrawMetafile(state, FortyBrushes());
}
BENCHMARK(MetafileFortyHugePatternBrushes)->Unit(benchmark::kMillisecond);

void WindowsMetafileFortyThousandPens(benchmark::State& state) {
    DrawMetafile(state, FortyThousandPens());
}
BENCHMARK(WindowsMetafileFortyThousandPens)->Unit(benchmark::kMillisecond);

// 8192 x 8192 pixels of 8-bit run-length data, a kilobyte or so, printed one inch square.
void RunLengthBitmapPrintedToPdf(benchmark::State& state) {
    AnsiString runs;
    for (int row = 0; row < 8192; ++row)
        runs += row % 2 ? AnsiString("\0\0", 2) : AnsiString("\xFF\x01\0\0", 4);
    runs += AnsiString("\0\x01", 2);
    AnsiString bytes = "BM";
    Put32s(bytes, {uint32_t(62 + runs.size()), 0, 62, 40, 8192, 8192});
    le::Put16(bytes, 1);
    le::Put16(bytes, 8);
    Put32s(bytes, {1, uint32_t(runs.size()), 0, 0, 2, 0, 0xFFFFFF, 0xFF0000});
    bytes += runs;
    TBitmap bitmap;
    TStringStream stream(bytes);
    bitmap.LoadFromStream(stream);
    QTemporaryDir dir;
    for (auto _ : state) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setResolution(600);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("bitmap.pdf"));
        printer.setPageSize(QPageSize(QSizeF(2, 2), QPageSize::Inch));
        TCanvas canvas;
        canvas.SetDevice(&printer, 600, 600);
        canvas.StretchDraw(Rect(0, 0, 600, 600), &bitmap);
        canvas.ReleaseHandle();
    }
}
BENCHMARK(RunLengthBitmapPrintedToPdf)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return KXRunGuiBenchmarks(argc, argv);
}
