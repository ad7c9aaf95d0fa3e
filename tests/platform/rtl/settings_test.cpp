/*
 * Checks the settings store, which keeps registry-style keys and ini files as text files under one
 * folder. The fixture points that folder at a fresh temporary one before a test and resets it
 * afterwards, so tests don't see each other's values. TRegIniFile turns a key path into a file
 * plus a section prefix, while TIniFile takes a file name and leaves section names as they are.
 * The tests write through an object, then check through a second one, the bytes on disk or the
 * exception raised. Strings are held in code page 936 and files are written as UTF-8, so text is
 * converted both ways.
 */
#include "platform/rtl/settings.h"

#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/string_list.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <climits>
#include <gtest/gtest.h>

namespace {

// A path with a third part below Software: the first two give the file "YXO SoftWare/Kalvex
// Itronia.ini", and KXReport becomes the start of the section names in it.
const AnsiString kRoot = "Software\\YXO SoftWare\\Kalvex Itronia\\KXReport";
// Only two parts follow Software, so sections in "Kalvexitronia/ReportSettings.ini" get no prefix.
// The trailing backslash must not count as an empty part.
const AnsiString kReportSettings = "Software\\Kalvexitronia\\ReportSettings\\";
// A double-byte character whose second byte is a backslash (81 5C), one whose second byte is
// '[' (94 5B), and one whose second byte is ']' (81 5D).
const AnsiString kTrailBackslash = "\x81\x5C";
const AnsiString kTrailBracket = "\x94\x5B";
const AnsiString kTrailCloseBracket = "\x81\x5D";

class SettingsTest : public ::testing::Test {
  protected:
    // The fatal assertion comes first: if the temporary folder could not be made, the test body is
    // skipped and nothing is written elsewhere.
    void SetUp() override {
        ASSERT_TRUE(FFolder.isValid());
        SetSettingsFolder(FFolder.path());
    }
    // Runs before FFolder is destroyed, so the settings folder never stays set to a directory that
    // has been removed.
    void TearDown() override { SetSettingsFolder({}); }

    QString Path(const QString& relative) const { return FFolder.filePath(relative); }

    // A file that can't be opened gives empty bytes, which still fails a comparison with the text
    // a test expects.
    QByteArray FileBytes(const QString& relative) const {
        QFile file(Path(relative));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Makes the parent folders first, because QFile does not create them. ASSERT_TRUE needs a void
    // function, and it leaves only this helper, so the calling test goes on after a failure.
    void WriteFile(const QString& relative, const QByteArray& bytes) const {
        QDir().mkpath(QFileInfo(Path(relative)).absolutePath());
        QFile file(Path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Copies the list into a vector so that one EXPECT_EQ compares the count, the order and the
    // text together.
    static std::vector<AnsiString> Lines(const TStrings& strings) {
        std::vector<AnsiString> lines;
        for (int i = 0; i < strings.Count(); ++i)
            lines.push_back(strings.Strings(i));
        return lines;
    }

  private:
    // Deletes the folder and its files when the fixture goes; gtest builds a new fixture for each
    // test.
    QTemporaryDir FFolder;
};

TEST_F(SettingsTest, TypedValuesRoundTripThroughTheFile) {
    {
        // The writer lives in its own block, so the values below are read by an object opened
        // after it is gone.
        TRegIniFile ini(kRoot);
        ini.WriteInteger("Form\\TKXPreviewForm", "XPosition", -12);
        ini.WriteInteger("Form\\TKXPreviewForm", "Width", INT_MAX);
        // INT_MIN is the hard case for a parser: its digits, 2147483648, do not fit in an int
        // before the sign is applied.
        ini.WriteInteger("Form\\TKXPreviewForm", "Height", INT_MIN);
        ini.WriteBool("Form\\TKXPreviewForm", "Maximized", true);
        ini.WriteBool("Form\\TKXPreviewForm", "Docked", false);
    }
    TRegIniFile ini(kRoot);
    // The defaults in these reads differ from the stored values, so a value that was lost can't
    // pass as one that was read.
    EXPECT_EQ(ini.ReadInteger("Form\\TKXPreviewForm", "XPosition", 0), -12);
    EXPECT_EQ(ini.ReadInteger("Form\\TKXPreviewForm", "Width", 0), INT_MAX);
    EXPECT_EQ(ini.ReadInteger("Form\\TKXPreviewForm", "Height", 0), INT_MIN);
    EXPECT_TRUE(ini.ReadBool("Form\\TKXPreviewForm", "Maximized", false));
    EXPECT_FALSE(ini.ReadBool("Form\\TKXPreviewForm", "Docked", true));
    // Booleans are stored as the integers the registry held.
    EXPECT_EQ(ini.ReadInteger("Form\\TKXPreviewForm", "Maximized", -1), 1);
    EXPECT_EQ(ini.ReadString("Form\\TKXPreviewForm", "Docked", ""), "0");
}

TEST_F(SettingsTest, StringsRoundTripWhateverTheyHold) {
    // The values strain different parts of the line format: emptiness, blanks at the ends,
    // separators, comment marks, line breaks, brackets and double-byte characters whose second
    // byte looks like one of these. "%41 is not A" would come back as "A is not A" if the percent
    // sign were not itself escaped on writing.
    const AnsiString values[] = {
        "",
        KX_ANSI("所选打印机错误"),
        "  blanks at both ends  ",
        "a=b;c#d",
        "100%",
        "%41 is not A",
        "line one\r\nline two\ttab",
        "[not a section]",
        ";not a comment",
        "C:\\Reports\\" + KX_ANSI("月报表") + ".kxf",
        kTrailBackslash + kTrailBracket + kTrailCloseBracket,
    };
    {
        TRegIniFile ini(kRoot);
        for (size_t i = 0; i < std::size(values); ++i)
            ini.WriteString("Values", "V" + std::to_string(i), values[i]);
    }
    TRegIniFile ini(kRoot);
    for (size_t i = 0; i < std::size(values); ++i) {
        SCOPED_TRACE(cp936::ToUtf8(values[i]));
        // The default "missing" tells the empty string stored as V0 from a value that is not
        // there.
        EXPECT_EQ(ini.ReadString("Values", "V" + std::to_string(i), "missing"), values[i]);
    }
}

TEST_F(SettingsTest, TextCutInACharacterCannotBreakTheFile) {
    {
        TRegIniFile ini(kRoot);
        // D6 is the first byte of a two-byte character, left without its second and followed by a
        // line break. Were that break to reach the file as it is, "Injected=1" would become a line
        // of its own. What "Cut" reads back as is left open.
        ini.WriteString("Values", "Cut", "ab\xD6\nInjected=1");
        // Written after the damaged text, to show that the lines following it survive.
        ini.WriteString("Values", "Next", "intact");
    }
    TRegIniFile ini(kRoot);
    EXPECT_FALSE(ini.ValueExists("Values", "Injected"));
    EXPECT_EQ(ini.ReadString("Values", "Next", ""), "intact");
}

TEST_F(SettingsTest, NamesRoundTripIntact) {
    struct Case {
        AnsiString Section;
        AnsiString Ident;
    };
    // These names hold characters with a meaning in the file: a "]" that could end a section
    // header early, a "=" that could split a name from its value, and a leading ";" or "#" that
    // could turn the line into a comment. The 5C byte inside "Tool...bar" belongs to a character
    // and must not split the key path.
    const Case cases[] = {
        {"Form\\TKXPreviewForm", "XPosition"},
        {KX_ANSI("月报表"), KX_ANSI("页边距")},
        {"Form\\" + KX_ANSI("中文窗体"), "Page_0_LeftMargin"},
        {"a]b[c", "x=y"},
        {"ends with ]", "[starts with a bracket"},
        {" padded ", " padded "},
        {"50%", ";semicolon"},
        {"Tool" + kTrailBackslash + "bar", "#hash"},
        {kTrailBracket + "x", kTrailCloseBracket},
    };
    {
        TRegIniFile ini(kReportSettings);
        // The value is built from both names, so a value filed under the wrong section or name
        // shows up.
        for (const Case& c : cases)
            ini.WriteString(c.Section, c.Ident, c.Section + "|" + c.Ident);
    }
    TRegIniFile ini(kReportSettings);
    TStringList names;
    for (const Case& c : cases) {
        SCOPED_TRACE(cp936::ToUtf8(c.Section + "|" + c.Ident));
        EXPECT_TRUE(ini.SectionExists(c.Section));
        EXPECT_EQ(ini.ReadString(c.Section, c.Ident, ""), c.Section + "|" + c.Ident);
        ini.ReadSection(c.Section, names);
        // The same list is passed for each case, so this also requires ReadSection to replace what
        // the list held before.
        EXPECT_EQ(Lines(names), std::vector<AnsiString>{c.Ident});
    }
}

TEST_F(SettingsTest, KeyFileIsReadableUtf8UnderTheSettingsFolder) {
    TRegIniFile(kReportSettings).WriteInteger(KX_ANSI("月报表"), "PageCount", 2);
    TRegIniFile(kRoot).WriteInteger("Form\\TKXPreviewForm", "Width", 640);

    // Software is dropped, the next part names a folder and the part after it the file. With no
    // part left over, the section is the bare name, in UTF-8.
    EXPECT_EQ(FileBytes("Kalvexitronia/ReportSettings.ini"), QByteArray("[月报表]\nPageCount=2\n"));
    // KXReport, the third part, is joined to the section with a backslash.
    EXPECT_EQ(FileBytes("YXO SoftWare/Kalvex Itronia.ini"),
              QByteArray("[KXReport\\Form\\TKXPreviewForm]\nWidth=640\n"));
}

TEST_F(SettingsTest, OneFilePerRootKeyHowEverThePathIsSplit) {
    TRegIniFile(kRoot).WriteInteger("Form\\TKXPreviewForm", "Width", 640);
    // Opened one part higher than the writer, so the part left out of the key path has to be given
    // in the section name instead.
    TRegIniFile root("Software\\YXO SoftWare\\Kalvex Itronia");
    EXPECT_EQ(root.ReadInteger("KXReport\\Form\\TKXPreviewForm", "Width", 0), 640);
    TStringList sections;
    root.ReadSections(sections);
    // The file's section is "KXReport\Form\TKXPreviewForm", but only the first part below the
    // opened key is listed.
    EXPECT_EQ(Lines(sections), std::vector<AnsiString>{"KXReport"});
    // Opened one part lower than the writer: the prefix is now "KXReport\Form", and what is left
    // of the section name is the form's own name.
    TRegIniFile deeper(kRoot + "\\Form");
    deeper.ReadSections(sections);
    EXPECT_EQ(Lines(sections), std::vector<AnsiString>{"TKXPreviewForm"});
    EXPECT_EQ(deeper.ReadInteger("TKXPreviewForm", "Width", 0), 640);
}

TEST_F(SettingsTest, KeyNamesNeverLeaveTheSettingsFolder) {
    TRegIniFile("Software\\..\\a/b\\.").WriteInteger("S", "V", 1);
    // The dots of ".." are escaped, or the folder would be the parent of the settings folder. The
    // slash in "a/b" is escaped too, or it would add a folder level. The last part, ".", does not
    // show in the file name.
    EXPECT_TRUE(QFile::exists(Path("%2E%2E/a%2Fb.ini")));
    EXPECT_EQ(TRegIniFile("Software\\..\\a/b\\.").ReadInteger("S", "V", 0), 1);
}

TEST_F(SettingsTest, MissingValuesGiveTheDefaults) {
    TRegIniFile ini(kRoot);
    EXPECT_EQ(ini.ReadString("Form\\X", "Caption", "dflt"), "dflt");
    EXPECT_EQ(ini.ReadInteger("Form\\X", "Width", 75), 75);
    EXPECT_TRUE(ini.ReadBool("Form\\X", "isVisible", true));
    EXPECT_FALSE(ini.SectionExists("Form\\X"));
    EXPECT_FALSE(ini.ValueExists("Form\\X", "Width"));
    EXPECT_FALSE(QFile::exists(Path("YXO SoftWare/Kalvex Itronia.ini"))); // reading creates nothing

    ini.WriteString("Form\\X", "Width", "wide");
    ini.WriteString("Form\\X", "Hex", "$1F");
    ini.WriteString("Form\\X", "Flag", "2");
    EXPECT_EQ(ini.ReadInteger("Form\\X", "Width", 75), 75); // not a number
    // A leading "$" marks hexadecimal: 1F is 1 * 16 + 15 = 31.
    EXPECT_EQ(ini.ReadInteger("Form\\X", "Hex", 0), 31);
    // A boolean is read as a number, and 2 counts as true just as 1 does.
    EXPECT_TRUE(ini.ReadBool("Form\\X", "Flag", false));
    // The section exists by now, so here it is the value alone that is missing.
    EXPECT_EQ(ini.ReadInteger("Form\\X", "Missing", 9), 9);
}

TEST_F(SettingsTest, NamesMatchWithoutRegardToCase) {
    TRegIniFile ini(kRoot);
    ini.WriteInteger("Form\\TKXDesignerForm", "GridSize", 4);
    // Differs from the write above in case only, so it must replace the 4 and not add a second
    // value.
    ini.WriteInteger("FORM\\tkxdesignerform", "GRIDSIZE", 8);
    EXPECT_EQ(ini.ReadInteger("form\\TKXDESIGNERFORM", "gridsize", 0), 8);
    TStringList sections;
    ini.ReadSections(sections);
    // One key is listed, in the spelling of the first write.
    EXPECT_EQ(Lines(sections), std::vector<AnsiString>{"Form"});
    // Key paths are read as the registry reads them: stray backslashes don't make a new key.
    EXPECT_EQ(ini.ReadInteger("\\Form\\\\TKXDesignerForm\\", "GridSize", 0), 8);
}

TEST_F(SettingsTest, SectionsAreSubKeysOfTheOpenedKey) {
    TRegIniFile ini(kRoot);
    ini.WriteInteger("Form\\TKXDesignerForm", "Width", 1);
    ini.WriteInteger("Form\\TKXInspForm", "SplitPos", 75);
    ini.WriteInteger("ToolBar\\Standard", "Docked", 1);
    // Starts with the letters of "Form" but is a key beside it. Matching section names by prefix
    // without the separating backslash would take it for a part of Form.
    ini.WriteInteger("Formula", "A", 1);
    ini.WriteString("Last Open Files", "File1", KX_ANSI("报表.kxf"));
    ini.WriteInteger("Tool" + kTrailBackslash + "bar\\Standard", "Docked", 0);

    TStringList strings;
    ini.ReadSections(strings);
    // Form is listed once although two sections lie under it, and the order is that of the first
    // writes. The last name stays whole: its 5C byte does not end the key, the real backslash
    // after "bar" does.
    EXPECT_EQ(Lines(strings), (std::vector<AnsiString>{"Form", "ToolBar", "Formula", "Last Open Files",
                                                       "Tool" + kTrailBackslash + "bar"}));
    // Form holds no values of its own; it exists through the keys below it.
    EXPECT_TRUE(ini.SectionExists("Form"));
    EXPECT_FALSE(ini.SectionExists("Form\\TKXOther"));
    EXPECT_FALSE(ini.SectionExists("Tool\x81")); // half a character is not a key

    // Erasing a key takes its sub-keys with it, here both forms.
    ini.EraseSection("Form");
    EXPECT_FALSE(ini.SectionExists("Form\\TKXDesignerForm"));
    EXPECT_FALSE(ini.SectionExists("Form\\TKXInspForm"));
    EXPECT_TRUE(ini.SectionExists("Formula"));
    ini.ReadSections(strings);
    EXPECT_EQ(Lines(strings), (std::vector<AnsiString>{"ToolBar", "Formula", "Last Open Files",
                                                       "Tool" + kTrailBackslash + "bar"}));
}

TEST_F(SettingsTest, SectionListsAndValueEditing) {
    TRegIniFile ini(kReportSettings);
    const AnsiString title = KX_ANSI("月报表");
    ini.WriteBool(title, "taoda", false);
    ini.WriteString(title, "PrinterName", KX_ANSI("默认打印机"));
    ini.WriteInteger(title, "Page_0_LeftMargin", 10000);

    TStringList strings;
    ini.ReadSection(title, strings);
    EXPECT_EQ(Lines(strings), (std::vector<AnsiString>{"taoda", "PrinterName", "Page_0_LeftMargin"}));
    ini.ReadSectionValues(title, strings);
    // Values are listed as "name=value" text in the order written, with the boolean as 0.
    EXPECT_EQ(Lines(strings), (std::vector<AnsiString>{"taoda=0", "PrinterName=" + KX_ANSI("默认打印机"),
                                                       "Page_0_LeftMargin=10000"}));

    ini.DeleteKey(title, "PrinterName");
    // Deleting a value that isn't there does nothing and raises nothing.
    ini.DeleteKey(title, "NoSuchValue");
    EXPECT_FALSE(ini.ValueExists(title, "PrinterName"));
    EXPECT_TRUE(ini.ValueExists(title, "taoda"));
    ini.DeleteKey(title, "taoda");
    ini.DeleteKey(title, "Page_0_LeftMargin");
    EXPECT_TRUE(ini.SectionExists(title)); // a key outlives its values

    ini.EraseSection(title);
    EXPECT_FALSE(ini.SectionExists(title));
    // The list still holds three entries from above, so a section that is gone must empty it, not
    // leave it alone.
    ini.ReadSection(title, strings);
    EXPECT_EQ(strings.Count(), 0);
}

TEST_F(SettingsTest, ObjectsOpenOnOneFileSeeEachOthersWrites) {
    TRegIniFile first(kRoot);
    TRegIniFile second(kRoot);
    // Makes the second object read before the first one writes, so anything it keeps of the file
    // is out of date by the next read.
    EXPECT_EQ(second.ReadInteger("Form\\A", "Width", 0), 0);
    first.WriteInteger("Form\\A", "Width", 100);
    // This write must keep the Width of 100 that the other object has just stored; saving an older
    // copy of the file would lose it.
    second.WriteInteger("Form\\B", "Width", 200);
    EXPECT_EQ(second.ReadInteger("Form\\A", "Width", 0), 100);
    EXPECT_EQ(first.ReadInteger("Form\\B", "Width", 0), 200);
    first.EraseSection("Form\\B");
    EXPECT_FALSE(second.SectionExists("Form\\B"));
}

TEST_F(SettingsTest, PlainIniFileKeepsSectionNamesAsTheyAre) {
    TIniFile ini("print.ini"); // relative: in the settings folder
    ini.WriteInteger("Form\\TKXPreviewForm", "Width", 1);
    ini.WriteInteger("Form", "Width", 2);
    // The object is still open here, so the write reached the disk without waiting for it to be
    // destroyed.
    EXPECT_TRUE(QFile::exists(Path("print.ini")));
    EXPECT_EQ(ini.FileName(), "print.ini");

    TStringList strings;
    ini.ReadSections(strings);
    // The backslash is an ordinary character here, so full names are listed, not first parts.
    EXPECT_EQ(Lines(strings), (std::vector<AnsiString>{"Form\\TKXPreviewForm", "Form"}));
    // Unlike a key path, the name is not tidied: with a trailing backslash it is another section.
    EXPECT_FALSE(ini.SectionExists("Form\\TKXPreviewForm\\"));
    // Removes the section of exactly this name; "Form\TKXPreviewForm" is no sub-key of it and
    // stays.
    ini.EraseSection("Form");
    EXPECT_EQ(ini.ReadInteger("Form\\TKXPreviewForm", "Width", 0), 1);
    EXPECT_FALSE(ini.SectionExists("Form"));
}

TEST_F(SettingsTest, HandWrittenFilesAreReadAndTheirCommentsKept) {
    // Takes in what an editor may leave: a UTF-8 byte order mark, CRLF line ends, a value before
    // any section, blanks around names and values, a bare percent sign and a line without "=".
    const QByteArray text = "\xEF\xBB\xBF; print settings\r\n"
                            "top = 1\r\n"
                            "\r\n"
                            "  [ 月报表 ]  \r\n" // the blanks inside the brackets are part of the name
                            "# margins\r\n"
                            "  taoda =  1  \r\n"
                            "PrinterName=HP 100%\r\n"
                            "not a value line\r\n";
    WriteFile("hand.ini", text);
    TIniFile ini(cp936::FromUnicode(Path("hand.ini")));
    // The empty section name reaches the values that stand before the first header.
    EXPECT_EQ(ini.ReadInteger("", "top", 0), 1);
    EXPECT_TRUE(ini.ReadBool(KX_ANSI(" 月报表 "), "taoda", false));
    // The percent sign has no hex digits after it, so it is read as itself.
    EXPECT_EQ(ini.ReadString(KX_ANSI(" 月报表 "), "PrinterName", ""), "HP 100%");

    ini.WriteInteger(KX_ANSI(" 月报表 "), "PageCount", 1);
    // One write puts the whole file in the store's own form: no byte order mark, LF line ends,
    // outer blanks trimmed, the blanks in the section name as %20 and the percent sign as %25.
    // Comments, the empty line and the stray line keep their places, and the new value goes at the
    // end of its section.
    EXPECT_EQ(FileBytes("hand.ini"), QByteArray("; print settings\n"
                                                "top=1\n"
                                                "\n"
                                                "[%20月报表%20]\n"
                                                "# margins\n"
                                                "taoda=1\n"
                                                "PrinterName=HP 100%25\n"
                                                "not a value line\n"
                                                "PageCount=1\n"));
}

TEST_F(SettingsTest, FileInTheSystemCodePageIsReadAsItIs) {
    // The bytes are code page 936 with nothing in the file to say so, yet the names and values
    // must come out right.
    WriteFile("ansi.ini", QByteArray::fromStdString("[" + KX_ANSI("月报表") +
                                                    "]\nPrinterName=" + KX_ANSI("打印机") + "\n"));
    TIniFile ini("ansi.ini");
    EXPECT_EQ(ini.ReadString(KX_ANSI("月报表"), "PrinterName", ""), KX_ANSI("打印机"));
}

TEST_F(SettingsTest, WriteFailuresRaise) {
    // A plain file stands where the folder should be, so nothing can be created below it.
    WriteFile("blocker", "a file where a folder should be");
    SetSettingsFolder(Path("blocker"));
    // Both objects are made outside the try blocks: opening on an unusable folder must not raise,
    // only the write does.
    TRegIniFile reg(kRoot);
    TIniFile ini("print.ini");
    try {
        reg.WriteInteger("Form\\X", "Width", 1);
        FAIL() << "no exception";
    } catch (const ERegistryException& e) {
        // The registry class names the value that could not be saved.
        EXPECT_EQ(e.Message(), KX_ANSI("无法保存设置项“Width”。"));
    }
    EXPECT_EQ(reg.ReadInteger("Form\\X", "Width", 7), 7); // the failed write is not remembered
    try {
        ini.WriteBool("S", "Flag", true);
        FAIL() << "no exception";
    } catch (const EIniFileException& e) {
        // The ini class raises its own exception type and names the file, as it was given to the
        // constructor.
        EXPECT_EQ(e.Message(), KX_ANSI("无法写入设置文件“print.ini”。"));
    }
}

} // namespace
