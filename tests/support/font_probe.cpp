// Draws a line of text in the layout font named by the first argument, the way reports draw
// it, into the PNG file named by the second, and prints the family the font resolved to and
// the line's width. The font tests run it in a process whose home holds no font configuration.
#include "platform/graphics/canvas.h"
#include "platform/graphics/gdi_objects.h"
#include "platform/graphics/text_output.h"
#include "platform/rtl/codepage.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

// Qt and fontconfig keep process-wide caches until exit.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: font_probe FONT-NAME PNG-FILE\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QImage image(240, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    int width = 0;
    QString family;
    {
        TCanvas canvas(&image);
        canvas.Font().SetName(cp936::FromUtf8(argv[1]));
        canvas.Font().SetSize(14);
        const AnsiString text = cp936::FromUtf8("宋体 Report 123");
        canvas.TextOut(2, 2, text);
        width = canvas.TextWidth(text);
        family = QFontInfo(text_output::GlyphFont(canvas.Font().GetLogFont(), 19)).family();
    }
    if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG")) return 3;
    std::printf("%s\t%d\n", family.toUtf8().constData(), width);
    return 0;
}
