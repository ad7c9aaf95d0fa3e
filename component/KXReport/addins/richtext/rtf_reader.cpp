/*
 * Turns RTF bytes into the blocks, lists and images of a text document in one pass. An opening
 * brace saves a State holding the destination, character format, paragraph and character set;
 * control words change the current State, and the closing brace brings the saved one back. Text
 * bytes gather in a buffer that is decoded before a brace or control word can change the State
 * they belong to. A paragraph's end leaves the next block pending until content or another
 * paragraph end needs it. Input that does not begin like RTF becomes plain text.
 */
#include "addins/richtext/rtf_reader.h"

#include "platform/rtl/codepage.h"

#include <QColor>
#include <QImage>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QUrl>

#include <algorithm>
#include <map>
#include <vector>

namespace {

// Groups nested deeper than this are read as plain text holders: their control words still
// count, but no further state is pushed, so hostile nesting costs no memory.
constexpr int MaxDepth = 200;
constexpr int CharsetGb2312 = 134;

// What the bytes of the current group are used for; Skip drops them.
enum class Destination { Text, FontTable, ColorTable, Picture, Skip };

struct Font {
    QString Name;
    int Charset = 0;
};

// The bullet is kept apart from the format because Qt records it by adding the block to a list.
struct Paragraph {
    QTextBlockFormat Format;
    bool Bullet = false;
};

// Copied whole at an opening brace and put back at the closing one, so formatting and destination
// changes end with their group.
struct State {
    Destination Dest = Destination::Text;
    QTextCharFormat Char;
    Paragraph Para;
    int Charset = 0;
    int UnicodeSkip = 1;
};

// Data holds hex digits, not image bytes; InsertPicture decodes them when the picture's group
// ends.
struct Picture {
    QByteArray Data;
    int WidthGoal = 0, HeightGoal = 0; // twips
    int ScaleX = 100, ScaleY = 100;
};

double TwipsToPixels(int twips) {
    return twips / 15.0;
}

// Indents, spacing and line heights are bounded by 22 inches (31680 twips), the most a paragraph
// can be given by hand: a hostile value of millions of pixels makes the text layout crawl (and
// past about 4 million pixels it takes minutes), while no page shows more.
constexpr int LongestParagraphLength = 31680;

double ParagraphLength(int twips) {
    return TwipsToPixels(std::clamp(twips, -LongestParagraphLength, LongestParagraphLength));
}

class Reader {
  public:
    Reader(const QByteArray& rtf, QTextDocument& document)
        : FIn(rtf), FDocument(document), FCursor(&document) {}

    void Run();

  private:
    // The input and the document are held by reference, so both must outlive the reader.
    const QByteArray& FIn;
    QTextDocument& FDocument;
    QTextCursor FCursor;
    int FPos = 0;
    // Holds the outer states down to MaxDepth, while FDepth counts deeper groups too, so that
    // closing braces stay matched to their opening ones.
    std::vector<State> FStack;
    State FState;
    int FDepth = 0;
    int FDefaultCharset = 0;
    bool FCodePage936 = false;
    int FSkipChars = 0;
    QByteArray FPending;
    std::map<int, Font> FFonts;
    int FFontIndex = -1;
    QByteArray FFontName;
    std::vector<QColor> FColors;
    QColor FColor;
    // Tells a black entry that was written out from an empty one, which stands for the automatic
    // colour.
    bool FColorSet = false;
    Picture FPicture;
    // The last block is complete and the next one is not yet inserted, so a final \par leaves no
    // empty paragraph behind.
    bool FBlockPending = false;
    bool FNextIsStarDestination = false;
    QTextList* FList = nullptr;
    int FPictureCount = 0;

    void OpenGroup();
    void CloseGroup();
    void ControlWord();
    void ControlSymbol(char symbol);
    void Word(const QByteArray& word, bool hasParam, int param);
    bool CharWord(const QByteArray& word, bool hasParam, int param);
    bool ParaWord(const QByteArray& word, bool hasParam, int param);
    bool TableWord(const QByteArray& word, bool hasParam, int param);
    bool PictureWord(const QByteArray& word, bool hasParam, int param);
    void Byte(char byte);
    void AddText(const QString& text);
    void Flush();
    void EndParagraph();
    void ApplyParagraph();
    void InsertPicture();
    void SkipBinary(int count);
    QString Decode(const QByteArray& bytes, int charset) const;
};

// Character set 0 follows the document's \ansicpg; sets other than 0 and 134 are read as Latin-1,
// byte for byte.
QString Reader::Decode(const QByteArray& bytes, int charset) const {
    if (charset == CharsetGb2312 || (charset == 0 && FCodePage936))
        return cp936::ToUnicode(bytes.toStdString());
    return QString::fromLatin1(bytes);
}

void Reader::Run() {
    FState.Char.setFontPointSize(12);
    const int length = int(FIn.size());
    while (FPos < length) {
        const char c = FIn[FPos++];
        switch (c) {
        case '{':
            OpenGroup();
            break;
        case '}':
            CloseGroup();
            break;
        case '\\':
            ControlWord();
            break;
        case '\r':
        case '\n':
            break;
        default:
            Byte(c);
        }
    }
    // Input that stops before its closing brace still gets its buffered text and the format of its
    // last paragraph.
    Flush();
    if (FState.Dest == Destination::Text && !FBlockPending) ApplyParagraph();
}

void Reader::OpenGroup() {
    Flush();
    ++FDepth;
    // With a limit of 200, group 201 pushes nothing and shares the state of group 200; CloseGroup
    // makes the same test before it pops.
    if (FDepth <= MaxDepth) FStack.push_back(FState);
    FNextIsStarDestination = false;
}

void Reader::CloseGroup() {
    Flush();
    if (FDepth == 0) return;
    if (FDepth == 1) {
        // The document ends here: its last paragraph keeps the properties it was written with,
        // and whatever follows is not RTF.
        if (FState.Dest == Destination::Text && !FBlockPending) ApplyParagraph();
        // Keeps Run from formatting the last paragraph again with the outermost state, which is
        // restored just below.
        FBlockPending = true;
        FPos = int(FIn.size());
    }
    if (FDepth <= MaxDepth && !FStack.empty()) {
        const Destination ending = FState.Dest;
        const State outer = FStack.back();
        FStack.pop_back();
        // Groups nested inside the picture also end with this destination, so the outer one is
        // compared to insert the picture once, when its own group closes.
        if (ending == Destination::Picture && outer.Dest != Destination::Picture) InsertPicture();
        FState = outer;
    }
    --FDepth;
    FSkipChars = 0;
}

void Reader::ControlWord() {
    if (FPos >= FIn.size()) return;
    const char first = FIn[FPos];
    if (!std::isalpha(static_cast<unsigned char>(first))) {
        ++FPos;
        ControlSymbol(first);
        return;
    }
    QByteArray word;
    while (FPos < FIn.size() && std::isalpha(static_cast<unsigned char>(FIn[FPos])) && word.size() < 32)
        word += FIn[FPos++];
    bool negative = false, hasParam = false;
    long long param = 0;
    if (FPos < FIn.size() && FIn[FPos] == '-') {
        negative = true;
        ++FPos;
    }
    while (FPos < FIn.size() && std::isdigit(static_cast<unsigned char>(FIn[FPos]))) {
        // The limit keeps the number within an int: the largest value let through, 99999999, grows
        // to at most 999999999, and further digits are read but dropped.
        if (param < 100000000) param = param * 10 + (FIn[FPos] - '0');
        hasParam = true;
        ++FPos;
    }
    // One space after a control word belongs to the word; a second one is text.
    if (FPos < FIn.size() && FIn[FPos] == ' ') ++FPos;
    Word(word, hasParam, int(negative ? -param : param));
}

void Reader::ControlSymbol(char symbol) {
    switch (symbol) {
    case '\'': {
        // Near the end of the input this may yield fewer than two digits, so the position moves by
        // what was really taken.
        const QByteArray hex = FIn.mid(FPos, 2);
        FPos += int(hex.size());
        bool ok = false;
        const int value = hex.toInt(&ok, 16);
        if (ok) Byte(char(value));
        break;
    }
    case '*':
        FNextIsStarDestination = true;
        break;
    case '~':
        AddText(QString(QChar(0xA0)));
        break;
    case '_':
        AddText(QString(QChar(0x2011)));
        break;
    // A backslash before a line break means \par. Of a CR LF pair the second byte is then dropped
    // by Run.
    case '\r':
    case '\n':
        Word("par", false, 0);
        break;
    case '\\':
    case '{':
    case '}':
        Byte(symbol);
        break;
    default:
        break;
    }
}

// Text bytes, also from \'hh escapes. Bytes wait in a buffer so that a double-byte character
// split over two escapes decodes as one.
void Reader::Byte(char byte) {
    if (FSkipChars > 0) {
        --FSkipChars;
        return;
    }
    switch (FState.Dest) {
    case Destination::Text:
        FPending += byte;
        break;
    case Destination::FontTable:
        // The name is decoded with its own font's character set, so \fcharset has to come before
        // the name. Names are cut at 256 bytes.
        if (byte == ';') {
            if (FFontIndex >= 0)
                FFonts[FFontIndex].Name = Decode(FFontName, FFonts[FFontIndex].Charset).trimmed();
            FFontName.clear();
        } else if (FFontName.size() < 256) {
            FFontName += byte;
        }
        break;
    case Destination::ColorTable:
        if (byte == ';') {
            // An empty entry is stored as an invalid colour rather than left out, because \cf and
            // \cb refer to colours by position.
            if (FColors.size() < 4096) FColors.push_back(FColorSet ? FColor : QColor());
            FColor = QColor(0, 0, 0);
            FColorSet = false;
        }
        break;
    case Destination::Picture:
        // Line breaks and spaces between the digits fall away here.
        if (std::isxdigit(static_cast<unsigned char>(byte))) FPicture.Data += byte;
        break;
    case Destination::Skip:
        break;
    }
}

// Uses the character set and format in force now, so it has to run before either changes;
// otherwise text ahead of \f1 would be decoded with the set of font 1.
void Reader::Flush() {
    if (FPending.isEmpty()) return;
    const QByteArray bytes = FPending;
    FPending.clear();
    AddText(Decode(bytes, FState.Charset));
}

void Reader::AddText(const QString& text) {
    if (FState.Dest != Destination::Text || text.isEmpty()) return;
    if (FBlockPending) {
        FCursor.insertBlock();
        FBlockPending = false;
    }
    FCursor.insertText(text, FState.Char);
}

// Formats the block at the cursor from the current paragraph state. Consecutive bullet paragraphs
// share one list; a plain paragraph ends it, so the next bullet starts a new list.
void Reader::ApplyParagraph() {
    FCursor.setBlockFormat(FState.Para.Format);
    if (!FState.Para.Bullet) {
        FList = nullptr;
        if (QTextList* list = FCursor.currentList()) list->remove(FCursor.block());
        return;
    }
    if (FList)
        FList->add(FCursor.block());
    else
        FList = FCursor.createList(QTextListFormat::ListDisc);
}

// The format in force at \par applies to the whole paragraph before it. In "a\par\par b" the
// second \par finds a block pending and inserts it as an empty paragraph, so three blocks result.
void Reader::EndParagraph() {
    Flush();
    if (FBlockPending) FCursor.insertBlock();
    ApplyParagraph();
    FBlockPending = true;
}

void Reader::Word(const QByteArray& word, bool hasParam, int param) {
    const bool star = FNextIsStarDestination;
    FNextIsStarDestination = false;
    // Comes before the other tests, since raw bytes must be stepped over even in a skipped group:
    // a brace among them would upset the nesting.
    if (word == "bin") {
        SkipBinary(param);
        return;
    }
    if (FSkipChars > 0 && word != "u") {
        --FSkipChars;
        return;
    }
    if (FState.Dest == Destination::Skip) return;
    Flush();
    // Tested ahead of the star check at the end of this chain, as \shppict and \pn are commonly
    // written after \* and would be skipped as unknown destinations.
    if (word == "shppict") {
        // The picture inside is the one to show; its alternative follows in \nonshppict.
    } else if (word == "fonttbl") {
        FState.Dest = Destination::FontTable;
    } else if (word == "colortbl") {
        FState.Dest = Destination::ColorTable;
    } else if (word == "pict") {
        FState.Dest = Destination::Picture;
        FPicture = Picture{};
    } else if (word == "pn") {
        // The old bullet description: only whether it is a bullet matters.
        FState.Dest = Destination::Skip;
        // The search ends at the first closing brace, so \pnlvlblt is found when it stands before
        // the end of any nested group.
        const int end = int(FIn.indexOf('}', FPos));
        // It sits in a group of its own; the bullet belongs to the paragraph around it.
        const bool bullet = FIn.mid(FPos, end < 0 ? -1 : end - FPos).contains("\\pnlvlblt");
        // The bullet goes into the saved state, because the current one is discarded when this
        // group closes.
        if (bullet && !FStack.empty() && FDepth <= MaxDepth) FStack.back().Para.Bullet = true;
    } else if (word == "stylesheet" || word == "info" || word == "pntext" || word == "listtext" ||
               word == "header" || word == "footer" || word == "object" || word == "nonshppict" || star) {
        FState.Dest = Destination::Skip;
    } else if (!TableWord(word, hasParam, param) && !CharWord(word, hasParam, param) &&
               !ParaWord(word, hasParam, param)) {
        PictureWord(word, hasParam, param);
    }
}

bool Reader::CharWord(const QByteArray& word, bool hasParam, int param) {
    QTextCharFormat& f = FState.Char;
    const bool on = !hasParam || param != 0;
    if (word == "plain") {
        f = QTextCharFormat();
        f.setFontPointSize(12);
        FState.Charset = FDefaultCharset;
    } else if (word == "b") {
        f.setFontWeight(on ? QFont::Bold : QFont::Normal);
    } else if (word == "i") {
        f.setFontItalic(on);
    } else if (word == "ul") {
        f.setFontUnderline(on);
    } else if (word == "ulnone") {
        f.setFontUnderline(false);
    } else if (word == "strike") {
        f.setFontStrikeOut(on);
    } else if (word == "fs") {
        // Sizes come in half points: \fs21 is 10.5 points. Zero, negative and very large values
        // leave the size as it was.
        if (param > 0 && param <= 3276) f.setFontPointSize(param / 2.0);
    } else if (word == "f") {
        const auto font = FFonts.find(param);
        if (font != FFonts.end()) {
            if (!font->second.Name.isEmpty()) f.setFontFamilies({font->second.Name});
            FState.Charset = font->second.Charset;
        }
    } else if (word == "cf" || word == "cb" || word == "highlight") {
        // Index 0, an index outside the table and an empty entry all give an invalid colour, which
        // clears the setting and lets the default show.
        const QColor color = param > 0 && size_t(param) < FColors.size() ? FColors[size_t(param)] : QColor();
        if (word == "cf")
            color.isValid() ? f.setForeground(color) : f.clearForeground();
        else
            color.isValid() ? f.setBackground(color) : f.clearBackground();
    } else if (word == "super") {
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    } else if (word == "sub") {
        f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    } else if (word == "nosupersub") {
        f.setVerticalAlignment(QTextCharFormat::AlignNormal);
    } else if (word == "u") {
        AddText(QString(QChar(char16_t(param < 0 ? param + 65536 : param))));
        FSkipChars = FState.UnicodeSkip;
    } else if (word == "uc") {
        FState.UnicodeSkip = std::clamp(param, 0, 16);
    } else if (word == "tab") {
        AddText("\t");
    } else if (word == "line") {
        AddText(QString(QChar::LineSeparator));
    } else if (word == "bullet") {
        AddText(QString(QChar(0x2022)));
    } else {
        return false;
    }
    return true;
}

bool Reader::ParaWord(const QByteArray& word, bool, int param) {
    QTextBlockFormat& p = FState.Para.Format;
    if (word == "par") {
        EndParagraph();
    } else if (word == "pard") {
        // Drops the bullet together with the format, so a bullet word has to follow \pard to
        // count.
        FState.Para = Paragraph{};
    } else if (word == "ql" || word == "qr" || word == "qc" || word == "qj") {
        const Qt::Alignment align[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter, Qt::AlignJustify};
        // The second letter picks the entry: \qr has "r" at index 1, which is AlignRight.
        p.setAlignment(align[QByteArray("lrcj").indexOf(word[1])]);
    } else if (word == "li") {
        // Qt's first line starts at left margin + text indent; RTF's at left indent + first indent.
        p.setLeftMargin(ParagraphLength(param));
    } else if (word == "ri") {
        p.setRightMargin(ParagraphLength(param));
    } else if (word == "fi") {
        // Negative for a hanging indent: \li720\fi-360 gives a margin of 48 pixels and an indent
        // of -24, so the first line starts at 24.
        p.setTextIndent(ParagraphLength(param));
    } else if (word == "sb") {
        p.setTopMargin(ParagraphLength(param));
    } else if (word == "sa") {
        p.setBottomMargin(ParagraphLength(param));
    } else if (word == "sl") {
        // A positive height is a minimum, so taller text still gets its room: \sl360 is at least
        // 24 pixels.
        if (param > 0) p.setLineHeight(ParagraphLength(param), QTextBlockFormat::MinimumHeight);
        if (param == 0) p.setLineHeight(100, QTextBlockFormat::SingleHeight);
    } else if (word == "ls" || word == "pnlvlblt") {
        FState.Para.Bullet = true;
    } else {
        return false;
    }
    return true;
}

// Runs before CharWord because \f has two meanings: in the font table it opens an entry, in text
// it selects a font.
bool Reader::TableWord(const QByteArray& word, bool hasParam, int param) {
    if (word == "ansicpg") {
        FCodePage936 = param == 936;
    } else if (word == "deff" || word == "ansi" || word == "rtf") {
    } else if (FState.Dest == Destination::FontTable && word == "f") {
        FFontIndex = param;
        // Creates the entry even if no name follows; CharWord then takes the character set alone
        // and keeps the family.
        FFonts[param];
        FFontName.clear();
    } else if (FState.Dest == Destination::FontTable && word == "fcharset") {
        if (FFontIndex >= 0) FFonts[FFontIndex].Charset = param;
    } else if (FState.Dest == Destination::ColorTable &&
               (word == "red" || word == "green" || word == "blue")) {
        const int v = std::clamp(hasParam ? param : 0, 0, 255);
        if (!FColorSet) FColor = QColor(0, 0, 0);
        FColorSet = true;
        if (word == "red") FColor.setRed(v);
        if (word == "green") FColor.setGreen(v);
        if (word == "blue") FColor.setBlue(v);
    } else {
        return false;
    }
    return true;
}

bool Reader::PictureWord(const QByteArray& word, bool, int param) {
    if (FState.Dest != Destination::Picture) return false;
    // Bounded to 100 inches, at 1440 twips each.
    if (word == "picwgoal") FPicture.WidthGoal = std::clamp(param, 0, 1440 * 100);
    if (word == "pichgoal") FPicture.HeightGoal = std::clamp(param, 0, 1440 * 100);
    if (word == "picscalex") FPicture.ScaleX = std::clamp(param, 1, 1000);
    if (word == "picscaley") FPicture.ScaleY = std::clamp(param, 1, 1000);
    return true;
}

// Binary picture data is turned into hex so that InsertPicture has one form to decode. The count
// is limited to the bytes left, and a negative one takes nothing.
void Reader::SkipBinary(int count) {
    const int available = int(FIn.size()) - FPos;
    const int taken = std::clamp(count, 0, available);
    if (FState.Dest == Destination::Picture) FPicture.Data += FIn.mid(FPos, taken).toHex();
    FPos += taken;
}

void Reader::InsertPicture() {
    QImage image;
    // Data that Qt cannot read as an image is left out and the text goes on.
    if (!image.loadFromData(QByteArray::fromHex(FPicture.Data)) || image.isNull()) return;
    // The running number gives each picture its own resource name; KXWriteRtf finds the image
    // again by that name.
    const QString name = QString("%1:%2").arg(KXRtfPictureScheme).arg(++FPictureCount);
    FDocument.addResource(QTextDocument::ImageResource, QUrl(name), image);
    QTextImageFormat format;
    format.setName(name);
    // Without a goal size the image's own pixels count. \picwgoal1440 with \picscalex50 gives 96
    // pixels, then 48.
    const double width = FPicture.WidthGoal > 0 ? TwipsToPixels(FPicture.WidthGoal) : image.width();
    const double height = FPicture.HeightGoal > 0 ? TwipsToPixels(FPicture.HeightGoal) : image.height();
    format.setWidth(width * FPicture.ScaleX / 100.0);
    format.setHeight(height * FPicture.ScaleY / 100.0);
    if (FBlockPending) {
        FCursor.insertBlock();
        FBlockPending = false;
    }
    FCursor.insertImage(format);
}

} // namespace

void KXReadRtf(const QByteArray& rtf, QTextDocument& document) {
    document.clear();
    // Leading white space is ignored for this test. Empty input fails it and leaves an empty
    // document.
    if (!rtf.trimmed().startsWith("{\\rtf")) {
        document.setPlainText(cp936::ToUnicode(rtf.toStdString()));
        return;
    }
    Reader(rtf, document).Run();
}
