// Reports whose scripts change the build, read from layout files and built over an SQLite
// database, compared with golden dumps of the prepared pages. The layouts are made in code below
// and written by the report's own writer; KX_WRITE_SCRIPTED_LAYOUTS=1 writes them again (see
// fixtures/scripted/README.md).
#include "build_harness.h"

#include "core/engine/script_binding.h"
#include "platform/db/ado.h"
#include "platform/rtl/codepage.h"
#include "platform/script/library_units.h"
#include "support/sqlite_file.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

constexpr int32_t H = 10000;
constexpr int32_t W = 60000;
constexpr const char* DefaultFont = "Arial 10pt style 0 colour 0";

std::string FixturePath(const std::string& file) {
    return std::string(KX_TEST_FIXTURES) + "/scripted/" + file;
}

bool WritingLayouts() {
    const char* value = std::getenv("KX_WRITE_SCRIPTED_LAYOUTS");
    return value && std::string(value) == "1";
}

std::string Bytes(const TMemoryStream& stream) {
    return std::string(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size()));
}

std::string FileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// Six books; the first title is Chinese, as the library's catalogue holds.
void MakeDatabase(const QString& file) {
    QFile::remove(file);
    const struct {
        const char* Title;
        const char* Author;
        double Price;
        int Qty;
    } books[] = {
        {"红楼梦", "Cao Xueqin", 35.5, 3},     {"Journey to the West", "Wu Cheng'en", 18, 1},
        {"Water Margin", "Shi Nai'an", 22, 4}, {"Three Kingdoms", "Luo Guanzhong", 12.5, 2},
        {"The Scholars", "Wu Jingzi", 9.9, 5}, {"Fortress Besieged", "Qian Zhongshu", 27, 2},
    };
    const bool written = WriteSqliteFile(
        file, "CREATE TABLE books (id INTEGER PRIMARY KEY, title TEXT, author TEXT, price REAL, qty INTEGER)",
        "INSERT INTO books (title, author, price, qty) VALUES (?, ?, ?, ?)", int(std::size(books)),
        [&](int i) {
            return QVariantList{QString::fromUtf8(books[i].Title), QString::fromUtf8(books[i].Author),
                                books[i].Price, books[i].Qty};
        });
    ASSERT_TRUE(written);
}

class ScriptedReportTest : public BuildTest {
  protected:
    void SetUp() override {
        BuildTest::SetUp();
        Shown.clear();
        static bool bound = false;
        if (!bound) {
            script::RegisterLibraryUnits(script::GlobalAdapter());
            KXRegisterScriptBinding(script::GlobalAdapter());
        }
        bound = true;
        ASSERT_TRUE(Folder.isValid());
        const QString file = Folder.filePath("books.db");
        MakeDatabase(file);
        Owner = std::make_unique<TComponent>();
        auto* connection = new TADOConnection(Owner.get());
        connection->SetConnectionString("Provider=SQLite;Data Source=" + cp936::FromUnicode(file));
        auto* query = new TADOQuery(Owner.get());
        query->SetConnection(connection);
        query->SQL().SetText("SELECT title, author, price, qty FROM books ORDER BY id");
        query->Open();
        auto* books = new TKXDBDataSet(Owner.get());
        books->SetName("Books");
        books->SetDataSet(query);
    }
    void TearDown() override {
        BuildTest::TearDown();
        Owner.reset();
    }

  public:
    // --- the layouts ---
    void SetScript(const std::vector<AnsiString>& lines) {
        TStringList script;
        for (const AnsiString& line : lines)
            script.Add(line);
        Report->SetScript(script);
    }
    static void Bind(TKXView* view, const char* event, const char* procedure) {
        view->GetScriptEvents().SetValue(event, Variant(procedure));
    }
    TKXBandMasterData* AddData(int32_t top) {
        auto* data = AddBand<TKXBandMasterData>("Data", top, H);
        data->SetDataSetName("Books");
        return data;
    }

    // A memo's text and font set before it prints, from the record's price.
    void MemoTextAndFont() {
        AddData(0);
        Bind(AddMemo("Title", 0, 0, W, H, "[Books.title]"), "OnBeforePrint", "TitleBeforePrint");
        AddMemo("Price", W, 0, W, H, "[Books.price]");
        SetScript({"unit Report;",
                   "interface",
                   "procedure TitleBeforePrint(Sender: TObject);",
                   "implementation",
                   "procedure TitleBeforePrint(Sender: TObject);",
                   "begin",
                   "  if GetValue('Books.price') > 20 then",
                   "  begin",
                   "    Title.Memo := 'Costly: ' + GetValue('Books.title');",
                   "    Title.Font.Size := 14;",
                   "    Title.Font.Style := [fsBold];",
                   "    Title.Font.Color := clRed;",
                   "  end",
                   "  else",
                   "  begin",
                   "    Title.Font.Size := 9;",
                   "    Title.Font.Style := [];",
                   "    Title.Font.Color := clBlack;",
                   "  end;",
                   "end;",
                   "procedure Main;",
                   "begin",
                   "end;",
                   "end."});
    }

    // The child band with the stock shows only for more than two copies.
    void HiddenBand() {
        Bind(AddData(0), "OnBeforePrintRecord", "DataRecord");
        dynamic_cast<TKXBand*>(Report->FindObject("Data"))->SetChildBand("Stock");
        AddMemo("Title", 0, 0, W, H, "[Books.title]");
        AddBand<TKXBandChild>("Stock", H, H);
        AddMemo("StockText", 0, H, W, H, "in stock: [Books.qty]");
        SetScript({"procedure DataRecord(var Count: Integer);", "begin",
                   "  Stock.Visible := GetValue('Books.qty') > 2;", "end;", "begin", "end."});
    }

    // The data source read from the script, its record counter and fields; the band's objects.
    void DatasetFields() {
        AddData(0);
        Bind(AddMemo("Info", 0, 0, 2 * W, H, ""), "OnBeforePrint", "InfoBeforePrint");
        SetScript(
            {"procedure InfoBeforePrint(Sender: TObject);", "begin",
             "  Info.Memo := IntToStr(Data.Dataset.RecordNo) + ' ' + Data.Dataset.FieldValue('author') +",
             "    ' null=' + VarToStr(Data.Dataset.FieldIsNull('title')) + ' active=' +",
             "    VarToStr(Data.Dataset.Active) + ' first=' + VarToStr(Data.Objects[0] = Info) +",
             "    ' ' + GetValue('Books.title');", "end;", "begin", "end."});
    }

    // A new page before the third record, a stop after the fifth, and the report's page height
    // and free space in the page footer.
    void ReportMethods() {
        Bind(AddData(0), "OnBeforePrintRecord", "DataRecord");
        AddMemo("Title", 0, 0, W, H, "[Books.title]");
        Bind(AddMemo("Place", W, 0, W, H, ""), "OnBeforePrint", "PlaceBeforePrint");
        SetScript({"procedure DataRecord(var Count: Integer);", "begin",
                   "  if Data.Dataset.RecordNo = 2 then NEWPAGE;", "end;",
                   "procedure PlaceBeforePrint(Sender: TObject);", "begin",
                   "  Place.Memo := 'y=' + IntToStr(CurY) + ' free=' + IntToStr(FreeSpace) +",
                   "    ' final=' + VarToStr(FINALPASS);", "  if Data.Dataset.RecordNo = 4 then STOPREPORT;",
                   "end;", "begin", "end."});
    }

    // A sum kept in a script variable, shown in the summary band.
    void ScriptSum() {
        AddData(0);
        Bind(AddMemo("Price", 0, 0, W, H, "[Books.price]"), "OnBeforePrint", "PriceBeforePrint");
        AddBand<TKXBandReportSummary>("Summary", H, H);
        Bind(AddMemo("Total", 0, H, W, H, ""), "OnBeforePrint", "TotalBeforePrint");
        SetScript(
            {"var", "  Sum: Double;", "  Copies: Integer;", "procedure PriceBeforePrint(Sender: TObject);",
             "begin", "  Sum := Sum + GetValue('Books.price');",
             "  Copies := Copies + GetValue('Books.qty');", "end;",
             "procedure TotalBeforePrint(Sender: TObject);", "begin",
             "  Total.Memo := 'total ' + FormatFloat('0.00', Sum) + ' for ' + IntToStr(Copies) + ' copies';",
             "end;", "begin", "  Sum := 0;", "  Copies := 0;", "end."});
    }

    // The main block moves the page's margins before the page is formed.
    void PageMargins() {
        AddData(0);
        AddMemo("Title", 0, 0, W, H, "[Books.title]");
        SetScript({"begin", "  Page1.spMarginLeft := 40;", "  Page1.spMarginTop := 20;",
                   "  Page1.spMarginRight := 10;", "end."});
    }

    // While blank rows fill the page the report says so to the script.
    void AppendBlanking() {
        auto* data = AddData(0);
        data->SetBandFlag(kxflAutoAppendBlank, true);
        Bind(AddMemo("Title", 0, 0, W, H, "[Books.title]"), "OnBeforePrint", "TitleBeforePrint");
        dynamic_cast<TKXMemoView*>(Report->FindObject("Title"))->SetShowAtAppendBlank(true);
        SetScript({"procedure TitleBeforePrint(Sender: TObject);", "begin",
                   "  if CurReport.AppendBlanking then Title.Memo := 'blank row';", "end;", "begin", "end."});
    }

    // The data source reached by its own name, as the host form that owns it names it.
    void DatasetByName() {
        AddData(0);
        Bind(AddMemo("Info", 0, 0, 2 * W, H, ""), "OnBeforePrint", "InfoBeforePrint");
        SetScript({"procedure InfoBeforePrint(Sender: TObject);", "begin",
                   "  Info.Memo := IntToStr(Books.RecordNo) + ' ' + Books.FieldValue('title') + ' by ' +",
                   "    Books.FieldValue('author') + ' null=' + VarToStr(Books.FieldIsNull('price'));",
                   "  if Books.FieldValue('qty') > 3 then Info.Memo := Info.Memo + ' (many)';", "end;",
                   "begin", "end."});
    }

    // A memo's design text is a string list to the script: cleared, added to, written whole and
    // read by line.
    void MemoStringList() {
        AddData(0);
        Bind(AddMemo("Title", 0, 0, 2 * W, H, "[Books.title]"), "OnBeforePrint", "TitleBeforePrint");
        SetScript(
            {"procedure TitleBeforePrint(Sender: TObject);", "begin", "  if GetValue('Books.qty') > 3 then",
             "  begin", "    Title.Memo.Clear;", "    Title.Memo.Add('many: ' + GetValue('Books.title'));",
             "  end", "  else if GetValue('Books.qty') = 1 then",
             "    Title.Memo.Text := 'one: ' + Title.Memo[0] + ' of ' + IntToStr(Title.Memo.Count)", "  else",
             "    Title.Memo.Strings[0] := GetValue('Books.author');", "end;", "begin", "end."});
    }

  protected:
    // --- the file round ---
    // Writes the layout made in code (KX_WRITE_SCRIPTED_LAYOUTS=1) or checks that the stored
    // file still holds it, then builds a report read from the file.
    void LoadLayout(const std::string& name) {
        const std::string path = FixturePath(name + ".kxf");
        if (WritingLayouts()) Report->SaveToFile(AnsiString(path));
        TMemoryStream made;
        Report->SaveToStream(made);
        EXPECT_TRUE(Bytes(made) == FileBytes(path)) << path << " is not the layout the test makes";
        Report = std::make_unique<TKXReport>(Owner.get());
        Report->OnShowError = [this](const AnsiString& text) { Shown.push_back(text); };
        ASSERT_TRUE(Report->LoadFromFile(AnsiString(path))) << path;
    }
    // The pages as the harness dumps them, then the font of every memo that prints in another
    // font than a new memo's.
    std::string ScriptedDump() const {
        std::ostringstream out;
        out << Dump();
        TKXEndPages& pages = Report->EndPages();
        for (int i = 0; i < pages.Count(); ++i) {
            TKXEndPage& page = *pages.Pages(i);
            page.StreamToObjects(false);
            TKXPreparedPage& decoded = *page.DecodedPage();
            for (int j = 0; j < decoded.Count(); ++j)
                if (auto* memo = dynamic_cast<const TKXMemoView*>(decoded.Objects(j))) {
                    std::ostringstream font;
                    font << memo->Font().Name().c_str() << " " << memo->Font().Size() << "pt style "
                         << int(memo->Font().Style().Bits()) << " colour " << std::hex
                         << memo->Font().Color();
                    if (font.str() != DefaultFont)
                        out << "font page " << i + 1 << " object " << j + 1 << " " << font.str() << "\n";
                }
            page.FreeObjects();
        }
        return out.str();
    }
    void ExpectScriptedGolden(const std::string& name) const {
        ExpectGoldenFile(FixturePath(name + ".txt"), ScriptedDump());
    }
    AnsiString DesignText(const AnsiString& name) const {
        auto* memo = dynamic_cast<TKXMemoView*>(Report->FindObject(name));
        return memo ? memo->Memo().Text() : AnsiString("(missing)");
    }

    QTemporaryDir Folder;
    std::unique_ptr<TComponent> Owner;
    std::vector<AnsiString> Shown;
};

struct LayoutCase {
    const char* Name;
    void (ScriptedReportTest::*Make)();
};

const LayoutCase Layouts[] = {
    {"memo_text_font", &ScriptedReportTest::MemoTextAndFont},
    {"hidden_band", &ScriptedReportTest::HiddenBand},
    {"dataset_fields", &ScriptedReportTest::DatasetFields},
    {"report_methods", &ScriptedReportTest::ReportMethods},
    {"script_sum", &ScriptedReportTest::ScriptSum},
    {"page_margins", &ScriptedReportTest::PageMargins},
    {"append_blanking", &ScriptedReportTest::AppendBlanking},
    {"dataset_by_name", &ScriptedReportTest::DatasetByName},
    {"memo_string_list", &ScriptedReportTest::MemoStringList},
};

} // namespace

// Each layout builds from its file; the dump shows what its script did. The layout read from
// the file is the same after the build, and it builds again to the same pages.
TEST_F(ScriptedReportTest, LayoutFilesBuildWithTheirScripts) {
    for (const LayoutCase& c : Layouts) {
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        (this->*c.Make)();
        LoadLayout(c.Name);
        TMemoryStream before;
        Report->SaveToStream(before);
        EXPECT_TRUE(Report->PrepareReport()) << Report->ErrorText;
        EXPECT_TRUE(Shown.empty()) << (Shown.empty() ? "" : Shown[0].c_str());
        ExpectScriptedGolden(c.Name);
        TMemoryStream after;
        Report->SaveToStream(after);
        EXPECT_TRUE(Bytes(after) == Bytes(before)) << "the build changed the layout";
        const std::string first = ScriptedDump();
        EXPECT_TRUE(Report->PrepareReport()) << Report->ErrorText;
        EXPECT_EQ(ScriptedDump(), first);
    }
}

// A script that fails while the report builds: an error of the script names its code and its
// position, a native error raised under the script its message; the build stops with the layout
// as it was, and the same report builds again with a sound script.
TEST_F(ScriptedReportTest, ScriptErrorsStopTheBuildCleanly) {
    struct Case {
        const char* Name;
        std::vector<AnsiString> Body;
        AnsiString Expected; // what the error text holds after "Script Error:\r\n"
        bool Positioned;
    };
    const Case cases[] = {
        {"too few arguments", {"  Page1.ChangePaper(9, 0);"}, KX_ANSI("23: 参数太少"), true},
        {"too many arguments", {"  Title.Font.Size(1);"}, KX_ANSI("24: 参数太多"), true},
        {"text where a number goes",
         {"  Page1.ChangePaper('A4', 0, 0, 0, 0);"},
         KX_ANSI("无法把 (String) 类型的值转换为 (Integer) 类型。"),
         false},
        {"text assigned to a number",
         {"  Title.spLeft := 'left';"},
         KX_ANSI("无法把 (String) 类型的值转换为 (Integer) 类型。"),
         false},
        {"object assigned to a number",
         {"  Title.spTop := Page1;"},
         KX_ANSI("值的类型不能进行这种转换。"),
         false},
        {"freed object",
         {"  Extra := TKXMemoView.Create;", "  Extra.Free;", "  Extra.spLeft := 3;"},
         KX_ANSI("26: 对象已经释放"),
         true},
        {"endless recursion", {"  Deeper(0);"}, "29: ", true},
    };
    MemoTextAndFont();
    LoadLayout("memo_text_font");
    TStringList good;
    good.Assign(&Report->Script());
    TMemoryStream layout;
    Report->SaveToStream(layout);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Shown.clear();
        std::vector<AnsiString> script = {"var",
                                          "  Extra: TKXMemoView;",
                                          "procedure Deeper(N: Integer);",
                                          "begin",
                                          "  Deeper(N + 1);",
                                          "end;",
                                          "procedure TitleBeforePrint(Sender: TObject);",
                                          "begin"};
        script.insert(script.end(), c.Body.begin(), c.Body.end());
        script.insert(script.end(), {"end;", "begin", "end."});
        SetScript(script);
        EXPECT_FALSE(Report->PrepareReport());
        ASSERT_EQ(Shown.size(), 1u);
        EXPECT_EQ(Shown[0].rfind("Script Error:\r\n" + AnsiString(c.Expected), 0), 0u) << Shown[0];
        EXPECT_EQ(Shown[0].find("\r\nat Postion:") != AnsiString::npos, c.Positioned) << Shown[0];
        EXPECT_FALSE(Report->Building());
        EXPECT_EQ(DesignText("Title"), "[Books.title]\r\n");

        Report->SetScript(good);
        TMemoryStream again;
        Report->SaveToStream(again);
        EXPECT_TRUE(Bytes(again) == Bytes(layout)) << "the failed build changed the layout";
        Shown.clear();
        EXPECT_TRUE(Report->PrepareReport()) << Report->ErrorText;
        EXPECT_TRUE(Shown.empty());
        ExpectScriptedGolden("memo_text_font");
    }
}

// An error of a data source in a later build is shown as its own, not as the script error an
// earlier build ended with.
TEST_F(ScriptedReportTest, ADataErrorAfterAScriptErrorIsNotTheScripts) {
    auto* faulty = new TKXUserDataset(Owner.get());
    faulty->SetName("Faulty");
    faulty->OnGetFieldValue = [](TKXDataset*, const AnsiString&, Variant&) {
        throw Exception("the disk is gone");
    };
    MemoTextAndFont();
    LoadLayout("memo_text_font");
    SetScript({"procedure TitleBeforePrint(Sender: TObject);", "begin", "  Title.spLeft := 'left';", "end;",
               "begin", "end."});
    EXPECT_FALSE(Report->PrepareReport());
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0].rfind("Script Error:\r\n", 0), 0u) << Shown[0];

    SetScript({});
    Report->FindObject("Price")->Memo().SetText("[Faulty.name]");
    Shown.clear();
    EXPECT_FALSE(Report->PrepareReport());
    ASSERT_EQ(Shown.size(), 1u);
    // The message, then the layout and the memo whose field failed.
    EXPECT_EQ(Shown[0], "the disk is gone\r\r" + KX_ANSI("报表: memo_text_font.kxf\r对象: Price"));
}
