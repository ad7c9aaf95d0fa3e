#include "addins/richtext/rtf_writer.h"

#include "platform/rtl/codepage.h"

#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QUrl>

#include <cmath>
#include <vector>

namespace {

// The reverse of the reader's conversion, at 15 twips to a pixel: 6.4 pixels become 96. Rounds to
// the nearest twip.
int Twips(double pixels) {
    return int(std::lround(pixels * 15.0));
}

class Writer {
  public:
    explicit Writer(const QTextDocument& document) : FDocument(document) {}

    QByteArray Run();

  private:
    // Held by reference; the document must outlive the writer.
    const QTextDocument& FDocument;
    QStringList FFonts;
    std::vector<QColor> FColors;
    QByteArray FBody;

    int FontIndex(const QTextCharFormat& format);
    int ColorIndex(const QBrush& brush);
    void Block(const QTextBlock& block);
    void Fragment(const QTextFragment& fragment);
    void CharFormat(const QTextCharFormat& format);
    void Text(const QString& text);
    void Image(const QTextImageFormat& format);
    QByteArray Escaped(const QString& text) const;
};

QByteArray Writer::Run() {
    // The default font goes in first so that it gets index 0, the one \deff0 names.
    FFonts << FDocument.defaultFont().family();
    for (QTextBlock block = FDocument.begin(); block.isValid(); block = block.next()) {
        Block(block);
        if (block.next().isValid()) FBody += "\\par\n";
    }
    QByteArray out = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl";
    for (int i = 0; i < FFonts.size(); ++i) {
        // A font name with any character beyond ASCII is taken as Chinese and marked 134, which
        // makes a reader decode its \'hh bytes as code page 936.
        const bool cjk =
            std::any_of(FFonts[i].begin(), FFonts[i].end(), [](QChar c) { return c.unicode() >= 0x80; });
        out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset" + (cjk ? "134 " : "0 ") +
               Escaped(FFonts[i]) + ";}";
    }
    // The lone semicolon is entry 0, the automatic colour, so collected colours count from 1.
    out += "}\n{\\colortbl ;";
    for (const QColor& c : FColors)
        out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue" +
               QByteArray::number(c.blue()) + ";";
    out += "}\n\\uc1" + FBody + "}\n";
    return out;
}

// The first family of the format counts; a format without one uses the document's default font. A
// new family is added at the end, so indexes already written stay valid.
int Writer::FontIndex(const QTextCharFormat& format) {
    const QStringList families = format.fontFamilies().toStringList();
    const QString family = families.isEmpty() ? FDocument.defaultFont().family() : families.first();
    int index = int(FFonts.indexOf(family));
    if (index < 0) {
        FFonts << family;
        index = int(FFonts.size() - 1);
    }
    return index;
}

int Writer::ColorIndex(const QBrush& brush) {
    const QColor color = brush.color();
    for (size_t i = 0; i < FColors.size(); ++i)
        if (FColors[i].rgb() == color.rgb()) return int(i + 1);
    FColors.push_back(color);
    return int(FColors.size());
}

void Writer::Block(const QTextBlock& block) {
    const QTextBlockFormat p = block.blockFormat();
    // Resets the paragraph, so that only settings differing from the default need writing below.
    FBody += "\\pard";
    // \pntext is a ready-made bullet for readers that do not know \pn, and those that do skip it.
    // The group stands after \pard, which would clear the bullet again.
    if (block.textList()) FBody += "{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnindent0{\\pntxtb\\'b7}}";
    const Qt::Alignment align = p.alignment() & Qt::AlignHorizontal_Mask;
    if (align & Qt::AlignRight) FBody += "\\qr";
    if (align & Qt::AlignHCenter) FBody += "\\qc";
    if (align & Qt::AlignJustify) FBody += "\\qj";
    const std::pair<const char*, double> sizes[] = {{"li", p.leftMargin()},
                                                    {"ri", p.rightMargin()},
                                                    {"fi", p.textIndent()},
                                                    {"sb", p.topMargin()},
                                                    {"sa", p.bottomMargin()}};
    for (const auto& [word, pixels] : sizes)
        if (Twips(pixels) != 0) FBody += QByteArray("\\") + word + QByteArray::number(Twips(pixels));
    if (p.lineHeightType() == QTextBlockFormat::MinimumHeight && p.lineHeight() > 0)
        FBody += "\\sl" + QByteArray::number(Twips(p.lineHeight())) + "\\slmult0";
    FBody += ' ';
    for (auto it = block.begin(); !it.atEnd(); ++it)
        Fragment(it.fragment());
}

void Writer::Fragment(const QTextFragment& fragment) {
    const QTextCharFormat format = fragment.charFormat();
    if (format.isImageFormat()) {
        // Qt joins neighbouring images of equal format into one fragment, with one character per
        // image, so a length of 3 means three pictures.
        for (int i = 0; i < fragment.length(); ++i)
            Image(format.toImageFormat());
        return;
    }
    CharFormat(format);
    Text(fragment.text());
}

void Writer::CharFormat(const QTextCharFormat& f) {
    // \plain clears the formatting of the fragment before, so attributes that are off need no word
    // of their own.
    FBody += "\\plain\\f" + QByteArray::number(FontIndex(f));
    const double points = f.fontPointSize() > 0 ? f.fontPointSize() : FDocument.defaultFont().pointSizeF();
    // Half points, rounded: 10.5 points are written as \fs21.
    FBody += "\\fs" + QByteArray::number(int(std::lround(points * 2)));
    if (f.fontWeight() >= QFont::Bold) FBody += "\\b";
    if (f.fontItalic()) FBody += "\\i";
    if (f.fontUnderline()) FBody += "\\ul";
    if (f.fontStrikeOut()) FBody += "\\strike";
    // An unset brush would still report a colour, black, so the property itself is tested.
    if (f.hasProperty(QTextFormat::ForegroundBrush))
        FBody += "\\cf" + QByteArray::number(ColorIndex(f.foreground()));
    if (f.hasProperty(QTextFormat::BackgroundBrush))
        FBody += "\\cb" + QByteArray::number(ColorIndex(f.background()));
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript) FBody += "\\super";
    if (f.verticalAlignment() == QTextCharFormat::AlignSubScript) FBody += "\\sub";
    // Ends the last control word and is swallowed by the reader, so text that begins with a digit
    // is not taken for its number.
    FBody += ' ';
}

void Writer::Text(const QString& text) {
    FBody += Escaped(text);
}

// Code page 936 bytes as \'hh, characters it lacks as \uN with "?" for readers without Unicode.
QByteArray Writer::Escaped(const QString& text) const {
    QByteArray out;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Comes before the ASCII branch, which would write these three characters unescaped and
        // break the nesting.
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u == QChar::LineSeparator) {
            out += "\\line ";
        } else if (u >= 0x20 && u < 0x80) {
            out += char(u);
        } else {
            const AnsiString bytes = cp936::FromUnicode(QString(c));
            // The converter's "?" marks a character the code page lacks; a real question mark has
            // already left through the ASCII branch. Remaining control characters go this way too.
            if (bytes == "?" || u < 0x20) {
                // RTF numbers here are signed 16-bit: 40000 is written as -25536, and the reader
                // adds 65536 again.
                out += "\\u" + QByteArray::number(int(int16_t(u))) + "?";
            } else {
                for (unsigned char b : bytes)
                    out += "\\'" + QByteArray::number(b, 16).rightJustified(2, '0');
            }
        }
    }
    return out;
}

void Writer::Image(const QTextImageFormat& format) {
    const QImage image =
        FDocument.resource(QTextDocument::ImageResource, QUrl(format.name())).value<QImage>();
    // An image whose resource is not in the document is left out.
    if (image.isNull()) return;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // The displayed size goes into the goal words, so 96 pixels become 1440 twips and no scale
    // words are needed. A size that is not set falls back to the image's own.
    const double width = format.width() > 0 ? format.width() : image.width();
    const double height = format.height() > 0 ? format.height() : image.height();
    FBody += "{\\pict\\pngblip\\picw" + QByteArray::number(image.width()) + "\\pich" +
             QByteArray::number(image.height()) + "\\picwgoal" + QByteArray::number(Twips(width)) +
             "\\pichgoal" + QByteArray::number(Twips(height)) + "\n";
    const QByteArray hex = png.toHex();
    // Breaks the digits into lines of 128, which is 64 bytes; a reader ignores the line breaks.
    for (qsizetype i = 0; i < hex.size(); i += 128)
        FBody += hex.mid(i, 128) + "\n";
    FBody += "}";
}

} // namespace

QByteArray KXWriteRtf(const QTextDocument& document) {
    return Writer(document).Run();
}
