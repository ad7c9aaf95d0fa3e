// A Qt host that ships without the library: it makes its application object first and only then
// loads libKXDLL.so with dlopen. The library's font alias table must still be in force, so that
// the fonts layouts name resolve as they do in every other host.
//
// Usage: qt_host_fonts_test <libKXDLL.so>
#include <QApplication>
#include <QFont>
#include <QFontInfo>

#include <cstdio>
#include <dlfcn.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qt_host_fonts_test <libKXDLL.so>\n");
        return 2;
    }
    QApplication app(argc, argv);
    if (!dlopen(argv[1], RTLD_NOW)) {
        std::fprintf(stderr, "qt_host_fonts_test: %s\n", dlerror());
        return 1;
    }
    // Families the alias table maps and fontconfig's own rules map elsewhere.
    const struct {
        const char* Named;
        const char* Expected;
    } cases[] = {{"Courier New", "DejaVu Sans Mono"}, {"新宋体", "WenQuanYi Micro Hei Mono"}};
    int failures = 0;
    for (const auto& c : cases) {
        const QString family = QFontInfo(QFont(QString::fromUtf8(c.Named))).family();
        if (family != QString::fromUtf8(c.Expected)) {
            std::fprintf(stderr, "qt_host_fonts_test: %s resolves to %s, not %s\n", c.Named,
                         family.toUtf8().constData(), c.Expected);
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
