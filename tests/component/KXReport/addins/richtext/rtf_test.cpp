// RTF read into a text document, drawn, and written back: each hand-written fixture keeps its
// text and formats through a write and a second read, the stored bytes come back unchanged
// until the text is edited, and damaged input gives what could be read.
#include "addins/richtext/rich_text.h"
#include "addins/richtext/rtf_reader.h"
#include "addins/richtext/rtf_writer.h"
#include "rich_support.h"

#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>

#include <functional>

namespace {

QTextCharFormat FormatAt(QTextDocument& document, const QString& word) {
    QTextCursor found = document.find(word);
    EXPECT_FALSE(found.isNull()) << word.toStdString();
    QTextCursor at(&document);
    at.setPosition(found.selectionStart() + 1);
    return at.charFormat();
}

QTextBlock BlockNo(QTextDocument& document, int number) {
    return document.findBlockByNumber(number);
}

struct Fixture {
    const char* File;
    QString Text;
    std::function<void(QTextDocument&)> Check;
};

const std::vector<Fixture>& Fixtures() {
    static const std::vector<Fixture> fixtures = {
        {"cjk.rtf", QString::fromUtf8("第一行汉字\n总计：[1+2] 元"),
         [](QTextDocument& d) {
             EXPECT_EQ(FormatAt(d, "[").fontFamilies().toStringList().value(0), QString::fromUtf8("宋体"));
             EXPECT_EQ(FormatAt(d, "[").fontPointSize(), 12);
         }},
        {"bold.rtf", "plain bold and on off big",
         [](QTextDocument& d) {
             EXPECT_EQ(FormatAt(d, "plain").fontWeight(), QFont::Normal);
             EXPECT_EQ(FormatAt(d, "bold").fontWeight(), QFont::Bold);
             EXPECT_EQ(FormatAt(d, "on").fontWeight(), QFont::Bold);
             EXPECT_EQ(FormatAt(d, "off").fontWeight(), QFont::Normal);
             const QTextCharFormat big = FormatAt(d, "big");
             EXPECT_TRUE(big.fontItalic() && big.fontUnderline());
             EXPECT_EQ(big.fontPointSize(), 16);
             EXPECT_EQ(big.fontFamilies().toStringList().value(0), "Times New Roman");
             EXPECT_FALSE(FormatAt(d, "off").fontItalic());
         }},
        {"colors.rtf", "red blue auto",
         [](QTextDocument& d) {
             EXPECT_EQ(FormatAt(d, "red").foreground().color(), QColor(255, 0, 0));
             EXPECT_EQ(FormatAt(d, "blue").foreground().color(), QColor(0, 0, 255));
             EXPECT_EQ(FormatAt(d, "blue").background().color(), QColor(255, 0, 0));
             EXPECT_FALSE(FormatAt(d, "auto").hasProperty(QTextFormat::ForegroundBrush));
             EXPECT_FALSE(FormatAt(d, "auto").hasProperty(QTextFormat::BackgroundBrush));
         }},
        {"bullets.rtf", "one\ntwo\nthree",
         [](QTextDocument& d) {
             ASSERT_EQ(d.blockCount(), 3);
             ASSERT_NE(BlockNo(d, 0).textList(), nullptr);
             EXPECT_EQ(BlockNo(d, 0).textList(), BlockNo(d, 1).textList());
             EXPECT_EQ(BlockNo(d, 2).textList(), nullptr);
             const QTextBlockFormat three = BlockNo(d, 2).blockFormat();
             EXPECT_EQ(three.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
             EXPECT_EQ(three.leftMargin(), 96);
             EXPECT_EQ(three.rightMargin(), 48);
             EXPECT_EQ(three.topMargin(), 8);
             EXPECT_EQ(three.bottomMargin(), 16);
             EXPECT_EQ(BlockNo(d, 0).blockFormat().textIndent(), -24);
         }},
        {"picture.rtf", QString("before ") + QChar(QChar::ObjectReplacementCharacter) + " after",
         [](QTextDocument& d) {
             const QTextCharFormat f = FormatAt(d, QString(QChar(QChar::ObjectReplacementCharacter)));
             ASSERT_TRUE(f.isImageFormat());
             EXPECT_EQ(f.toImageFormat().width(), 40);
             EXPECT_EQ(f.toImageFormat().height(), 30);
             const QImage image =
                 d.resource(QTextDocument::ImageResource, QUrl(f.toImageFormat().name())).value<QImage>();
             ASSERT_EQ(image.size(), QSize(4, 3));
             EXPECT_EQ(QColor(image.pixel(1, 1)), QColor(255, 0, 0));
         }},
        {"unknown.rtf", QString::fromUtf8("keep  this text €"), [](QTextDocument&) {}},
    };
    return fixtures;
}

// Share of dark, reddish or bluish pixels: the text or picture drew something.
int InkPixels(const QImage& image) {
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += QColor(image.pixel(x, y)).lightness() < 200;
    return ink;
}

} // namespace

TEST(RichTextRtf, FixturesReadDrawAndWriteBack) {
    for (const Fixture& fixture : Fixtures()) {
        SCOPED_TRACE(fixture.File);
        const QByteArray rtf = RichFixture(fixture.File);
        QTextDocument first;
        KXReadRtf(rtf, first);
        EXPECT_EQ(first.toPlainText(), fixture.Text);
        fixture.Check(first);

        QImage page(300, 120, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        first.setTextWidth(300);
        first.drawContents(&painter);
        painter.end();
        EXPECT_GT(InkPixels(page), 20);

        QTextDocument second;
        KXReadRtf(KXWriteRtf(first), second);
        EXPECT_EQ(second.toPlainText(), fixture.Text);
        fixture.Check(second);
    }
}

// The object's rich edit gives back the bytes it read until the text changes; then it writes
// the edited document.
TEST(RichTextRtf, StoredBytesKeptUntilEdited) {
    const QByteArray rtf = RichFixture("bold.rtf");
    TJvRichEdit edit;
    edit.LoadRtf(rtf);
    EXPECT_EQ(edit.Rtf(), rtf);
    TJvRichEdit copy;
    copy.Assign(&edit);
    EXPECT_EQ(copy.Rtf(), rtf);
    QTextCursor(&edit.Document()).insertText("new ");
    EXPECT_NE(edit.Rtf(), rtf);
    QTextDocument again;
    KXReadRtf(edit.Rtf(), again);
    EXPECT_EQ(again.toPlainText(), "new plain bold and on off big");
}

// Code page 936 text written back reads as the same characters; a character the code page
// lacks goes as \uN and returns too.
TEST(RichTextRtf, WritesDoubleByteAndUnicodeEscapes) {
    QTextDocument document;
    document.setPlainText(QString::fromUtf8("汉字 € {x} \\ 한"));
    const QByteArray rtf = KXWriteRtf(document);
    EXPECT_TRUE(rtf.contains("\\'ba\\'ba\\'d7\\'d6")) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("\\{x\\}"));
    QTextDocument back;
    KXReadRtf(rtf, back);
    EXPECT_EQ(back.toPlainText(), document.toPlainText());
}

// Cut short anywhere, or with bytes knocked out, a fixture reads without failing, and a
// prefix that holds whole words gives those words.
TEST(RichTextRtf, DamagedInputGivesWhatCanBeRead) {
    for (const Fixture& fixture : Fixtures()) {
        SCOPED_TRACE(fixture.File);
        const QByteArray rtf = RichFixture(fixture.File);
        for (qsizetype length = 0; length <= rtf.size(); ++length) {
            QTextDocument document;
            KXReadRtf(rtf.left(length), document);
            QByteArray flipped = rtf;
            if (length < rtf.size()) flipped[length] = char(~flipped[length]);
            KXReadRtf(flipped, document);
        }
    }
    const QByteArray bold = RichFixture("bold.rtf");
    QTextDocument cut;
    KXReadRtf(bold.left(bold.indexOf("off")), cut);
    EXPECT_EQ(cut.toPlainText(), "plain bold and on ");
    QTextDocument deep;
    KXReadRtf("{\\rtf1 " + QByteArray(100000, '{') + "deep", deep);
    EXPECT_EQ(deep.toPlainText(), "deep");
    QTextDocument plain;
    KXReadRtf(QByteArray("no rtf at all"), plain);
    EXPECT_EQ(plain.toPlainText(), "no rtf at all");
}

namespace {

// Indents, spacing and line heights of any size are bounded by 22 inches (31680 twips, 2112
// pixels) either way: a paragraph spaced by millions of pixels makes the text layout take
// minutes, and no page shows more. Values within the bound are read as they are.
TEST(RichTextRtf, ParagraphLengthsAreBounded) {
    const QByteArray huge = QByteArray(120, '9');
    struct Case {
        const char* Word;
        std::function<double(const QTextBlockFormat&)> Length;
    };
    const std::vector<Case> cases = {
        {"sb", [](const QTextBlockFormat& f) { return f.topMargin(); }},
        {"sa", [](const QTextBlockFormat& f) { return f.bottomMargin(); }},
        {"li", [](const QTextBlockFormat& f) { return f.leftMargin(); }},
        {"ri", [](const QTextBlockFormat& f) { return f.rightMargin(); }},
        {"fi", [](const QTextBlockFormat& f) { return f.textIndent(); }},
        {"sl", [](const QTextBlockFormat& f) { return f.lineHeight(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Word);
        for (const auto& [parameter, pixels] :
             {std::pair{QByteArray("300"), 20.0}, std::pair{huge, 2112.0}, std::pair{"-" + huge, -2112.0}}) {
            if (parameter.startsWith('-') && QByteArray(c.Word) == "sl")
                continue; // a negative line height is none
            QTextDocument document;
            KXReadRtf("{\\rtf1\\ansi\\pard\\" + QByteArray(c.Word) + parameter + " one\\par two\\par}",
                      document);
            EXPECT_DOUBLE_EQ(c.Length(BlockNo(document, 0).blockFormat()), pixels) << parameter.size();
        }
    }
}

} // namespace
