// Whole layouts read from report files and built over an SQLite database file, compared with
// golden page dumps. Most files are written by the engine from the layouts below
// (KX_UPDATE_LAYOUTS=1 rewrites them); one is assembled byte by byte by a script beside them.
#include "build_harness.h"

#include "core/engine/script_binding.h"
#include "core/datasource/dictionary.h"
#include "core/pages/dialog_page.h"
#include "platform/db/ado.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_list.h"
#include "platform/script/library_units.h"
#include "support/sqlite_file.h"
#include "test_edit_control.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

namespace {

constexpr int32_t H = 10000;
constexpr int32_t W = 50000;

std::string LayoutPath(const std::string& name) {
    return std::string(KX_TEST_FIXTURES) + "/layouts/" + name + ".kxf";
}

bool UpdatingLayouts() {
    const char* update = std::getenv("KX_UPDATE_LAYOUTS");
    return update && std::string(update) == "1";
}

std::vector<uint8_t> FileBytes(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray data = file.readAll();
    return {data.begin(), data.end()};
}

std::vector<uint8_t> LayoutBytes(TKXReport& report) {
    const std::unique_ptr<TMemoryStream> layout = report.SaveLayout();
    const auto* data = static_cast<const uint8_t*>(layout->Memory());
    return {data, data + layout->Size()};
}

// items: sixty rows, Item1 to Item60, group A for the first thirty and B for the rest, qty = row.
void MakeDatabase(const QString& file) {
    ASSERT_TRUE(WriteSqliteFile(
        file, "CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT, grp TEXT, qty REAL)",
        "INSERT INTO items (name, grp, qty) VALUES (?, ?, ?)", 60, [](int i) {
            return QVariantList{QString("Item%1").arg(i + 1), i < 30 ? "A" : "B", double(i + 1)};
        }));
}

class LayoutFiles : public BuildTest {
  protected:
    void SetUp() override {
        BuildTest::SetUp();
        BindScripts();
        RegisterTestEditControl();
        Report->OnShowError = [this](const AnsiString& text) { Shown.push_back(text); };
    }
    void TearDown() override {
        ClearModalAnswers();
        BuildTest::TearDown();
    }

  public:
    // --- layouts made in code ---
    // The items list: a master data band over Items with the name and quantity, and a page
    // footer with the page number and the page count.
    void AddItemList(int32_t dataTop) {
        AddBand<TKXBandMasterData>("Data", dataTop, H)->SetDataSetName("Items");
        AddMemo("Name", 0, dataTop, W, H, "[Items.name]");
        AddMemo("Qty", W, dataTop, W, H, "[Items.qty]");
        auto* footer = AddBand<TKXBandPageFooter>("PageFooter1", 80000, H);
        footer->SetBandFlag(kxflPrintOnFirstPage, true);
        footer->SetBandFlag(kxflPrintOnLastPage, true);
        AddMemo("PageNo", 0, 80000, 2 * W, H, "page [_KX_Page] of [_KX_TotalPages]");
    }
    void PageOf() {
        Report->DoublePass = true;
        AddItemList(0);
    }
    // The page header shows the sum of all quantities, the group header the sum of its group,
    // both added up by the script during the first pass.
    void HeaderTotals() {
        Report->DoublePass = true;
        Report->Dictionary().Variables().SetValue("Total", Variant(0));
        Report->Dictionary().Variables().SetValue("GroupTotal", Variant(0));
        auto* header = AddBand<TKXBandPageHeader>("PageHeader1", 0, H);
        header->SetBandFlag(kxflPrintOnFirstPage, true);
        AddMemo("TotalText", 0, 0, 2 * W, H, "total [Total]");
        AddBand<TKXBandGroupHeader>("GroupHeader1", 10000, H)->SetPrintCondition("[Items.grp]");
        AddMemo("GroupText", 0, 10000, 2 * W, H, "group [Items.grp] total [GroupTotal]");
        AddItemList(20000);
        Report->FindObject("Data")->GetScriptEvents().SetValue("OnBeforePrintRecord", Variant("DataRecord"));
        Report->FindObject("GroupText")->GetScriptEvents().SetValue("OnBeforePrint", Variant("GroupBefore"));
        SetScript({"procedure DataRecord(var Count: Integer);", "begin", "  if not FINALPASS then begin",
                   "    Total := Total + GetValue('Items.qty');",
                   "    SetArray('Sum', GetValue('Items.grp'), GetArray('Sum', GetValue('Items.grp')) + "
                   "GetValue('Items.qty'));",
                   "  end;", "end;", "procedure GroupBefore(Sender: TObject);", "begin",
                   "  GroupTotal := GetArray('Sum', GetValue('Items.grp'));", "end;", "begin",
                   "  SetArray('Sum', 'A', 0); SetArray('Sum', 'B', 0);", "end."});
    }
    // The script numbers the names and stops the report after the third record.
    void ScriptStops() {
        AddItemList(0);
        Report->FindObject("Data")->GetScriptEvents().SetValue("OnBeforePrintRecord", Variant("DataRecord"));
        SetScript({"procedure DataRecord(var Count: Integer);", "begin",
                   "  if GetValue('Items.qty') >= 3 then STOPREPORT;", "end;", "begin",
                   "  Name.Memo := 'No. [Items.name]';", "end."});
    }
    // A dialog page asks for a title that the report title prints.
    void DialogTitle() {
        AddBand<TKXBandReportTitle>("Title", 0, H);
        AddMemo("TitleText", 0, 0, 2 * W, H, "title [Edit1.Text]");
        AddItemList(10000);
        TKXDialogPage* dialog = Report->Pages().AddDialogPage();
        dialog->SetName("Dialog1");
        dialog->Caption = "Title";
        auto* edit = new TTestEditControl;
        edit->SetParentPage(dialog);
        edit->SetName("Edit1");
        edit->SetspBounds(10, 10, 160, 24);
    }
    // A script that does not compile: "+" without its right operand.
    void ScriptError() {
        AddItemList(0);
        SetScript({"begin", "  Name.Memo := 'x' +;", "end."});
    }

  protected:
    // Writes the layout when refreshing; otherwise the engine must still write the same bytes.
    void CheckWritten(const std::string& name, void (LayoutFiles::*make)()) {
        SCOPED_TRACE(name);
        SetUp();
        (this->*make)();
        if (UpdatingLayouts()) {
            Report->SaveToFile(LayoutPath(name));
            return;
        }
        const std::vector<uint8_t> stored = FileBytes(LayoutPath(name));
        ASSERT_FALSE(stored.empty()) << "missing layout " << LayoutPath(name);
        EXPECT_EQ(LayoutBytes(*Report), stored);
    }

    // --- building a file ---
    void Load(const std::string& name) {
        ASSERT_TRUE(Report->LoadFromFile(LayoutPath(name))) << LayoutPath(name);
        ASSERT_TRUE(Shown.empty()) << Shown[0];
        if (!Database) OpenDatabase();
        Report->Datasets.push_back(Source.get());
    }
    void OpenDatabase() {
        Folder = std::make_unique<QTemporaryDir>();
        const QString file = Folder->filePath("layouts.db");
        MakeDatabase(file);
        Database = std::make_unique<TADOConnection>();
        Database->SetConnectionString("Provider=SQLite;Data Source=" + cp936::FromUnicode(file));
        Query = std::make_unique<TADOQuery>();
        Query->SetConnection(Database.get());
        Query->SQL().SetText("SELECT name, grp, qty FROM items ORDER BY id");
        Source = std::make_unique<TKXDBDataSet>();
        Source->SetName("Items");
        Source->SetDataSet(Query.get());
    }

    std::vector<AnsiString> Shown;
    std::unique_ptr<QTemporaryDir> Folder;
    std::unique_ptr<TADOConnection> Database;
    std::unique_ptr<TADOQuery> Query;
    std::unique_ptr<TKXDBDataSet> Source;
};

} // namespace

// The engine writes the layouts made in code byte for byte as stored.
TEST_F(LayoutFiles, EngineWritesTheStoredLayouts) {
    CheckWritten("page_of", &LayoutFiles::PageOf);
    CheckWritten("header_totals", &LayoutFiles::HeaderTotals);
    CheckWritten("script_stops", &LayoutFiles::ScriptStops);
    CheckWritten("dialog_title", &LayoutFiles::DialogTitle);
    CheckWritten("script_error", &LayoutFiles::ScriptError);
}

TEST_F(LayoutFiles, TwoPassesGivePageNOfM) {
    Load("page_of");
    ASSERT_TRUE(Prepare()) << Report->ErrorText;
    ExpectGolden("layout_page_of");
}

TEST_F(LayoutFiles, HeadersShowTotalsOfTheFirstPass) {
    Load("header_totals");
    FirstPassTexts = {"TotalText", "GroupText"}; // summed by the script in the first pass
    ASSERT_TRUE(Prepare()) << Report->ErrorText;
    ExpectGolden("layout_header_totals");
}

TEST_F(LayoutFiles, ScriptChangesTextAndStops) {
    Load("script_stops");
    const std::vector<uint8_t> before = LayoutBytes(*Report);
    ASSERT_TRUE(Prepare()) << Report->ErrorText;
    ExpectGolden("layout_script_stops");
    EXPECT_EQ(LayoutBytes(*Report), before);
}

TEST_F(LayoutFiles, DialogAnsweredBeforeTheBuild) {
    Load("dialog_title");
    PushModalAnswer(AcceptWith([](QDialog& dialog) {
        auto* edit = dialog.findChild<QLineEdit*>();
        ASSERT_TRUE(edit);
        QTest::keyClicks(edit, "Stock list");
    }));
    // Built once: every build asks the dialog again.
    ASSERT_TRUE(Report->PrepareReport()) << Report->ErrorText;
    EXPECT_EQ(PendingModalAnswers(), 0);
    ExpectGolden("layout_dialog_title");

    PushModalAnswer(CancelDialog());
    EXPECT_TRUE(Report->PrepareReport()) << Report->ErrorText;
    EXPECT_EQ(Report->EndPages().Count(), 0);
    EXPECT_TRUE(Shown.empty());
}

// The error names the script error and its position; the layout is as read and the report
// builds again (to the same error).
TEST_F(LayoutFiles, ScriptErrorStopsTheBuildCleanly) {
    Load("script_error");
    const std::vector<uint8_t> before = LayoutBytes(*Report);
    for (int build = 1; build <= 2; ++build) {
        SCOPED_TRACE(build);
        EXPECT_FALSE(Report->PrepareReport());
        ASSERT_EQ(Shown.size(), size_t(build));
        EXPECT_EQ(Shown.back(), Shown.front());
        EXPECT_EQ(Report->EndPages().Count(), 0);
        EXPECT_FALSE(Report->Building());
        EXPECT_EQ(LayoutBytes(*Report), before);
    }
    ExpectGolden("layout_script_error");
}

// Written by hand: memos that read another object's text and a page's object by path.
TEST_F(LayoutFiles, HandWrittenDottedPaths) {
    Load("dotted_paths");
    ASSERT_TRUE(Prepare()) << Report->ErrorText;
    ExpectGolden("layout_dotted_paths");
}
