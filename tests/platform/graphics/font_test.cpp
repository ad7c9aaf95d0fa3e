// Fonts, pens, brushes and colours: the values layouts store and the conversions drawing relies
// on, and the fontconfig aliases that map the Windows font names of layouts to installed fonts.
#include "platform/graphics/colors.h"
#include "platform/graphics/gdi_objects.h"
#include "platform/graphics/text_output.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/typinfo.h"

#include <QFontInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <climits>
#include <tuple>

TEST(FontSize, SizeAndHeightConvertAtTheFontsResolutionWithMulDivRounding) {
    struct Case {
        int PixelsPerInch;
        int Size;
        int Height;
    };
    const Case cases[] = {{96, 9, -12},  {96, 10, -13}, {96, 12, -16}, {96, 8, -11},
                          {96, 42, -56}, {600, 9, -75}, {600, 10, -83}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Size << "pt at " << c.PixelsPerInch);
        TFont font;
        font.SetPixelsPerInch(c.PixelsPerInch);
        font.SetSize(c.Size);
        EXPECT_EQ(font.Height(), c.Height);
        EXPECT_EQ(font.Size(), c.Size);
    }
}

// A damaged record can hold any size; the height must stay an int that can be negated.
TEST(FontSize, SizesBeyondEveryHeightTakeTheLargestHeight) {
    const struct {
        int Size;
        int Height;
    } cases[] = {{-10, 13}, {0x60000000, -INT_MAX}, {INT_MAX, -INT_MAX}, {INT_MIN, INT_MAX}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Size);
        TFont font;
        font.SetSize(c.Size);
        EXPECT_EQ(font.Height(), c.Height);
        EXPECT_EQ(font.Size(), -MulDiv(c.Height, 72, 96));
    }
}

TEST(FontSize, HeightReadsBackAsRoundedPoints) {
    TFont font;
    font.SetHeight(-15); // 11.25 points
    EXPECT_EQ(font.Size(), 11);
    font.SetHeight(-14); // 10.5 points: MulDiv rounds half away from zero
    EXPECT_EQ(font.Size(), 11);
    font.SetPixelsPerInch(600); // the resolution changes the reading, not the height
    EXPECT_EQ(font.Height(), -14);
    EXPECT_EQ(font.Size(), 2);
}

TEST(MulDivTest, RoundsHalfAwayFromZero) {
    EXPECT_EQ(MulDiv(9, 96, 72), 12);
    EXPECT_EQ(MulDiv(-14, 72, 96), -11);
    EXPECT_EQ(MulDiv(1, 1, 2), 1);
    EXPECT_EQ(MulDiv(-1, 1, 2), -1);
    EXPECT_EQ(MulDiv(5, 3, 0), -1);
}

TEST(FontChange, NotifiesOncePerRealChange) {
    TFont font;
    int changes = 0;
    font.OnChange = [&](TObject*) { ++changes; };
    font.SetColor(clRed);
    font.SetColor(clRed);
    font.SetStyle({fsBold, fsItalic});
    font.SetName(""); // an empty name is refused
    font.SetSize(font.Size());
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(font.Style().Contains(fsItalic));
    EXPECT_FALSE(font.Style().Contains(fsUnderline));
}

TEST(FontLogFont, RotationSurvivesAssignButNotANewSize) {
    TFont font;
    font.SetName("Arial");
    font.SetStyle({fsBold, fsUnderline});
    font.SetCharset(GB2312_CHARSET);
    TLogFont lf = font.GetLogFont();
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_EQ(lf.lfUnderline, 1);
    EXPECT_EQ(lf.lfCharSet, GB2312_CHARSET);
    lf.lfEscapement = 900;
    lf.lfOrientation = 900;
    lf.lfWidth = 5;
    font.SetLogFont(lf);

    TFont copy;
    copy.Assign(&font);
    EXPECT_EQ(copy.GetLogFont(), lf);

    copy.SetColor(clBlue); // the colour is no part of the logical font
    EXPECT_EQ(copy.GetLogFont().lfEscapement, 900);
    copy.SetSize(20);
    EXPECT_EQ(copy.GetLogFont().lfEscapement, 0);
    EXPECT_EQ(copy.GetLogFont().lfWidth, 0);
}

TEST(FontAssign, RefusesOtherKindsOfObject) {
    TFont font;
    TPen pen;
    EXPECT_THROW(font.Assign(&pen), EConvertError);
}

TEST(PenAndBrush, FollowTheClassLibrarysRules) {
    TPen pen;
    EXPECT_EQ(pen.Width(), 1);
    pen.SetWidth(-3);
    EXPECT_EQ(pen.Width(), 1);
    pen.SetMode(pmXor);
    TPen copy;
    copy.Assign(&pen);
    EXPECT_EQ(copy.Data(), pen.Data());

    TBrush brush;
    brush.SetColor(clRed);
    brush.SetStyle(bsClear); // a clear brush turns white
    EXPECT_EQ(brush.Color(), clWhite);
    brush.SetColor(clBlue); // and a colour makes it solid again
    EXPECT_EQ(brush.Style(), bsSolid);
}

TEST(Colors, SystemColoursHaveFixedValues) {
    EXPECT_EQ(clBtnFace, static_cast<TColor>(0xFF00000F));
    EXPECT_EQ(clWindow, static_cast<TColor>(0xFF000005));
    EXPECT_EQ(ColorToRGB(clWindow), clWhite);
    EXPECT_EQ(ColorToRGB(clWindowText), clBlack);
    EXPECT_EQ(ColorToRGB(clBtnFace), RGB(212, 208, 200));
    EXPECT_EQ(ColorToRGB(clNone), clNone);
    EXPECT_EQ(ColorToQColor(clRed), QColor(255, 0, 0));
    EXPECT_EQ(ColorToQColor(clHighlight), QColor(10, 36, 106));
}

TEST(Colors, IdentifiersAndText) {
    TColor color = 0;
    EXPECT_TRUE(IdentToColor("CLNAVY", color));
    EXPECT_EQ(color, clNavy);
    EXPECT_FALSE(IdentToColor("navy", color));
    AnsiString ident;
    EXPECT_TRUE(ColorToIdent(clBtnFace, ident));
    EXPECT_EQ(ident, "clBtnFace");
    EXPECT_EQ(ColorToString(0x123456), "$00123456");
    EXPECT_EQ(ColorToString(clNone), "clNone");
    EXPECT_EQ(StringToColor("$FF"), clRed);
    EXPECT_EQ(StringToColor("clSilver"), clSilver);
    EXPECT_THROW(StringToColor("no colour"), EConvertError);
}

TEST(FontAliases, WindowsNamesResolveToInstalledFonts) {
    struct Case {
        const char* Name;
        const char* Family;
    };
    const Case cases[] = {{"宋体", "WenQuanYi Micro Hei"},
                          {"黑体", "WenQuanYi Micro Hei"},
                          {"楷体_GB2312", "WenQuanYi Micro Hei"},
                          {"仿宋_GB2312", "WenQuanYi Micro Hei"},
                          {"Arial", "DejaVu Sans"},
                          {"Times New Roman", "DejaVu Serif"},
                          {"Courier New", "DejaVu Sans Mono"},
                          {"MS Sans Serif", "DejaVu Sans"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TFont font;
        font.SetName(KX_ANSI(c.Name));
        const QFont qt = text_output::GlyphFont(font.GetLogFont(), 12);
        EXPECT_EQ(QFontInfo(qt).family(), QString::fromUtf8(c.Family));
    }
}

namespace {

struct ProbedFont {
    QString Family;
    int Width = 0;
    QImage Drawing;
};

// Runs the probe for a layout font in a process whose home and configuration folders are an
// empty folder, so that no user font configuration can map the name.
ProbedFont ProbeInEmptyHome(const char* fontName) {
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home.path());
    environment.insert("XDG_CONFIG_HOME", home.path());
    environment.insert("XDG_CACHE_HOME", home.filePath("cache"));
    QProcess probe;
    probe.setProcessEnvironment(environment);
    const QString png = home.filePath("drawing.png");
    probe.start(KX_FONT_PROBE, {QString::fromUtf8(fontName), png});
    ProbedFont result;
    if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit ||
        probe.exitCode() != 0) {
        ADD_FAILURE() << "the probe failed: " << probe.readAllStandardError().toStdString();
        return result;
    }
    const QStringList fields = QString::fromUtf8(probe.readAllStandardOutput()).trimmed().split('\t');
    if (fields.size() != 2) {
        ADD_FAILURE() << "unexpected probe output";
        return result;
    }
    result.Family = fields[0];
    result.Width = fields[1].toInt();
    result.Drawing = QImage(png);
    return result;
}

} // namespace

// The alias table comes with the library: with no font configuration in the user's folders,
// "宋体" measures and draws exactly as the CJK font it maps to, and not as the default font.
TEST(FontAliases, LayoutFontResolvesWithoutAnyUserConfiguration) {
    const ProbedFont song = ProbeInEmptyHome("宋体");
    const ProbedFont cjk = ProbeInEmptyHome("WenQuanYi Micro Hei");
    const ProbedFont latin = ProbeInEmptyHome("DejaVu Sans");
    EXPECT_EQ(song.Family.toStdString(), "WenQuanYi Micro Hei");
    EXPECT_EQ(song.Width, cjk.Width);
    ASSERT_FALSE(song.Drawing.isNull());
    EXPECT_TRUE(song.Drawing == cjk.Drawing) << "drawn as the CJK font";
    EXPECT_FALSE(song.Drawing == latin.Drawing) << "the drawing must tell the fonts apart";
}

TEST(FontMetricsTest, NegativeHeightIsTheCharacterHeightPositiveTheCell) {
    TLogFont lf;
    lf.lfFaceName = "Arial";
    lf.lfHeight = -20;
    const text_output::FontMetrics em = text_output::MetricsOf(lf);
    EXPECT_EQ(em.EmPixels, 20);
    EXPECT_EQ(em.Height, em.Ascent + em.Descent);
    EXPECT_GT(em.Height, 20); // the cell holds the internal leading as well

    lf.lfHeight = 30; // a cell of 30 pixels, within the rounding of whole-pixel sizes
    const text_output::FontMetrics cell = text_output::MetricsOf(lf);
    EXPECT_NEAR(cell.Height, 30, 1);
    EXPECT_LT(cell.EmPixels, 30);
}

// Runs are measured and drawn one after the other, mostly in one font: whatever is kept of the
// font asked before, a font asked between two others gets its own metrics, and so does the
// first again.
TEST(FontMetricsTest, EachFontGetsItsOwnMetricsWhateverWasAskedBefore) {
    TLogFont base;
    base.lfFaceName = "Arial";
    base.lfHeight = -20;
    TLogFont taller = base, narrower = base;
    taller.lfHeight = -40;
    narrower.lfWidth = 4;
    const auto fields = [](const text_output::FontMetrics& m) {
        return std::tuple(m.EmPixels, m.Height, m.AveCharWidth, m.WidthScale);
    };
    for (const TLogFont& other : {taller, narrower}) {
        const auto first = fields(text_output::MetricsOf(base));
        const auto between = fields(text_output::MetricsOf(other));
        EXPECT_NE(between, first);
        EXPECT_EQ(fields(text_output::MetricsOf(base)), first);
        EXPECT_EQ(fields(text_output::MetricsOf(other)), between);
    }
}

TEST(PublishedProperties, FontPenAndBrushByName) {
    TFont font;
    SetPropValue(font, "Size", Variant(int64_t(12)));
    EXPECT_EQ(font.Height(), -16);
    SetPropValue(font, "Style", Variant(AnsiString("fsBold,fsStrikeOut")));
    EXPECT_EQ(font.Style(), (TFontStyles{fsBold, fsStrikeOut}));
    EXPECT_EQ(GetPropValue(font, "Pitch").AsString(), "fpDefault");
    EXPECT_FALSE(IsStoredProp(font, FindPropInfo(font, "Size")));

    TPen pen;
    SetPropValue(pen, "Mode", Variant(AnsiString("pmXor")));
    EXPECT_EQ(pen.Mode(), pmXor);
    EXPECT_EQ(GetOrdProp(pen, "Width"), 1);
    TBrush brush;
    SetPropValue(brush, "Style", Variant(AnsiString("bsCross")));
    EXPECT_EQ(brush.Style(), bsCross);
    std::vector<AnsiString> names;
    for (const TPropInfo* prop : GetPropList(font))
        names.push_back(prop->Name);
    EXPECT_EQ(names,
              (std::vector<AnsiString>{"Charset", "Color", "Height", "Name", "Pitch", "Size", "Style"}));
}
