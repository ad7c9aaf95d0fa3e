// The HTML export in a real browser, next to the engine's own drawing of the same page.
// KX_KEEP_SCREENSHOT=<folder> keeps both pictures there to look at.
#include "output/export/html_export.h"

#include "../../../../platform/storage/external_reader.h"
#include "component/KXReport/core/export/export_doubles.h"
#include "platform/graphics/canvas.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr int kMargin = 38;

QStringList ChromiumArgs(const QString& profile) {
    return {"--headless",
            "--no-sandbox",
            "--disable-gpu",
            "--disable-quic",
            "--no-first-run",
            "--disable-background-networking",
            "--disable-component-update",
            "--disable-sync",
            "--user-data-dir=" + profile,
            "--window-size=794,1123",
            "--hide-scrollbars"};
}

// The page as the engine draws it: white paper, every object at its place inside the margins.
QImage EngineDrawing(ExportPageDouble& page) {
    QImage image(794, 1123, QImage::Format_RGB32);
    image.fill(Qt::white);
    TCanvas canvas(&image);
    for (TKXView* view : page.ExportObjects()) {
        view->OffsetX = view->OffsetY = kMargin;
        view->Draw(canvas);
        view->OffsetX = view->OffsetY = 0;
    }
    return image;
}

// Bounding box of the dark pixels inside `area`.
QRect InkBox(const QImage& image, const QRect& area) {
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 100) box |= QRect(x, y, 1, 1);
    return box;
}

bool Near(const QColor& a, const QColor& b, int tolerance = 24) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

struct Browser : ::testing::Test {
    QTemporaryDir dir;
    QString chromium = RequireProgram("chromium", "chromium");
    QString Path(const QString& name) const { return dir.filePath(name); }

    QImage Screenshot(const QString& page) {
        const QString png = Path(QFileInfo(page).baseName() + ".png");
        const ReaderResult result =
            RunReader(chromium, ChromiumArgs(Path("profile-shot")) +
                                    QStringList{"--screenshot=" + png, "file://" + page});
        EXPECT_EQ(result.ExitCode, 0) << result.Err.toStdString();
        return QImage(png);
    }
    QString Dom(const QString& page) {
        const ReaderResult result = RunReader(chromium, ChromiumArgs(Path("profile-dom")) +
                                                            QStringList{"--dump-dom", "file://" + page});
        EXPECT_EQ(result.ExitCode, 0) << result.Err.toStdString();
        return QString::fromUtf8(result.Out);
    }
};

TEST_F(Browser, PageMatchesTheEngineDrawing) {
    if (chromium.isEmpty()) return;
    ExportReportDouble report;
    BuildShowcase(report);
    TKXHTMExport filter;
    filter.ShowDialog = false;
    KXExportTo(report, filter, cp936::FromUnicode(Path("report.htm")));
    ExportReportDouble again;
    BuildShowcase(again);
    const QImage engine = EngineDrawing(*again.Pages[0]);
    const QImage shot = Screenshot(Path("report.htm"));
    ASSERT_EQ(shot.size(), engine.size());
    if (const QString keep = qEnvironmentVariable("KX_KEEP_SCREENSHOT"); !keep.isEmpty()) {
        shot.save(keep + "/html_page1.png");
        engine.save(keep + "/engine_page1.png");
    }
    // Colours at the same points: the picture's four quarters, the shape's fill, the memo's fill.
    struct Probe {
        const char* Name;
        QPoint At;
        QColor Expected;
    };
    const Probe probes[] = {
        {"picture red", {400 + 20, 60 + 15}, QColor(220, 40, 40)},
        {"picture green", {400 + 60, 60 + 15}, QColor(40, 160, 40)},
        {"picture blue", {400 + 20, 60 + 45}, QColor(40, 40, 220)},
        {"picture yellow", {400 + 60, 60 + 45}, QColor(240, 200, 0)},
        {"shape fill", {500 + 30, 60 + 30}, QColor(0x80, 0xFF, 0x00)},
        {"memo fill", {240 + 4, 60 + 10}, QColor(0xFF, 0xFF, 0xCC)},
    };
    for (const Probe& probe : probes) {
        SCOPED_TRACE(probe.Name);
        const QPoint at = probe.At + QPoint(kMargin, kMargin);
        EXPECT_TRUE(Near(engine.pixelColor(at), probe.Expected))
            << engine.pixelColor(at).name().toStdString();
        EXPECT_TRUE(Near(shot.pixelColor(at), probe.Expected)) << shot.pixelColor(at).name().toStdString();
    }
    // Text starts at the same place: the ink of each memo's text, left and top within 3 pixels.
    const QRect areas[] = {{20, 10, 400, 30}, {20, 60, 200, 40}, {20, 120, 300, 20}};
    for (const QRect& area : areas) {
        const QRect inner = area.translated(kMargin, kMargin).adjusted(2, 2, -2, -2);
        const QRect a = InkBox(engine, inner), b = InkBox(shot, inner);
        SCOPED_TRACE(::testing::Message() << "area at " << area.x() << "," << area.y());
        ASSERT_FALSE(a.isEmpty());
        ASSERT_FALSE(b.isEmpty());
        EXPECT_NEAR(a.left(), b.left(), 3);
        EXPECT_NEAR(a.top(), b.top(), 3);
        EXPECT_NEAR(a.bottom(), b.bottom(), 4);
    }
}

TEST_F(Browser, ReadsChineseTextInTheDeclaredEncoding) {
    if (chromium.isEmpty()) return;
    ExportReportDouble report;
    report.ReportTitle = Ansi("销售报表");
    report.AddPage().Memo("M", 10, 10, 300, 20, Ansi("客户 北京"));
    TKXHTMExport filter;
    filter.ShowDialog = false;
    KXExportTo(report, filter, cp936::FromUnicode(Path("cn.htm")));
    const QString dom = Dom(Path("cn.htm"));
    EXPECT_TRUE(dom.contains(QString::fromUtf8("<title>销售报表</title>"))) << dom.toStdString();
    EXPECT_TRUE(dom.contains(QString::fromUtf8("客户&nbsp;北京"))) << dom.toStdString();
    // A page with a single Chinese character: with the name "gb2312-80", which the header once
    // declared and the browser does not know, the browser guesses the encoding and guesses wrong.
    ExportReportDouble single;
    single.AddPage().Memo("M", 10, 10, 300, 20, Ansi("页"));
    filter.ShowNavigator = false; // no link style, whose font name would give the guess a hint
    KXExportTo(single, filter, cp936::FromUnicode(Path("one.htm")));
    EXPECT_TRUE(Dom(Path("one.htm")).contains(QString::fromUtf8(">页</div>")));
    QFile file(Path("one.htm"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    bytes.replace("CHARSET=\"gbk\"", "CHARSET=\"gb2312-80\"");
    QFile old(Path("old.htm"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(bytes);
    old.close();
    const QString oldDom = Dom(Path("old.htm"));
    EXPECT_FALSE(oldDom.contains(QString::fromUtf8(">页</div>"))) << oldDom.toStdString();
}

// The MHT archive opens in the browser: the page with its Chinese text in the right characters,
// also those GB 2312 lacks, and its picture, which the browser finds by the part's location
// also when the file name is Chinese. KX_KEEP_SCREENSHOT keeps the screenshot to look at.
TEST_F(Browser, MhtShowsItsChineseTextAndPictures) {
    if (chromium.isEmpty()) return;
    ExportReportDouble report;
    BuildShowcase(report);
    report.Pages[0]->Memo("Rare", 20, 160, 400, 20, Ansi("〇镕 编号 B00001"));
    TKXHTMExport filter;
    filter.ShowDialog = false;
    filter.CreateMHTFile = true;
    KXExportTo(report, filter, cp936::FromUnicode(Path(QString::fromUtf8("销售报表.htm"))));
    const QString mht = Path(QString::fromUtf8("销售报表.mht"));
    const QString dom = Dom(mht);
    EXPECT_TRUE(dom.contains(QString::fromUtf8("客户:&nbsp;北京&nbsp;Co.")) ||
                dom.contains(QString::fromUtf8("客户:\u00a0北京\u00a0Co.")))
        << dom.left(3000).toStdString();
    EXPECT_TRUE(dom.contains(QString::fromUtf8("〇镕"))) << dom.left(3000).toStdString();
    const QImage shot = Screenshot(mht);
    ASSERT_FALSE(shot.isNull());
    if (const QString keep = qEnvironmentVariable("KX_KEEP_SCREENSHOT"); !keep.isEmpty())
        shot.save(keep + "/mht_page1.png");
    EXPECT_FALSE(InkBox(shot, QRect(20, 10, 400, 30).translated(kMargin, kMargin)).isEmpty())
        << "no title text";
    // The picture's four quarters, where the engine draws them.
    const std::pair<QPoint, QColor> quarters[] = {{{420, 75}, QColor(220, 40, 40)},
                                                  {{460, 75}, QColor(40, 160, 40)},
                                                  {{420, 105}, QColor(40, 40, 220)},
                                                  {{460, 105}, QColor(240, 200, 0)}};
    for (const auto& [at, colour] : quarters) {
        const QColor seen = shot.pixelColor(at + QPoint(kMargin, kMargin));
        EXPECT_TRUE(Near(seen, colour)) << seen.name().toStdString() << " at " << at.x() << "," << at.y();
    }
}

} // namespace
