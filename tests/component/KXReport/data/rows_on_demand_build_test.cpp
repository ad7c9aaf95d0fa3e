// Reports read their SQL data as the build goes: a one-pass preview shows its first page while
// most rows are still in the database, and rows that stop coming part way stop the build there
// with a message that names the data set and the layout.
#include "component/KXReport/core/engine/build_harness.h"
#include "component/KXReport/core/report/report_stream_support.h"
#include "core/datasource/dataset.h"
#include "core/pages/band_view.h"
#include "core/pages/dialog_page.h"
#include "data/ado/ado_components.h"
#include "data_support.h"
#include "output/preview/preview_form.h"
#include "output/preview/preview_view.h"
#include "output/preview/report_windows.h"
#include "platform/db/ado.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"
#include "support/sqlite_file.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>

namespace {

constexpr int32_t H = 10000;
constexpr int Rows = 3000;

class RowsOnDemandBuildTest : public BuildTest {
  protected:
    static void SetUpTestSuite() {
        StartDataComponents();
        KXInstallReportWindows();
    }
    void SetUp() override {
        BuildTest::SetUp();
        File = Dir.filePath("items.db");
        ASSERT_TRUE(WriteSqliteFile(File, "CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT)",
                                    "INSERT INTO items (name) VALUES (?)", Rows,
                                    [](int i) { return QVariantList{QString("item %1").arg(i + 1)}; }));
        Report->SetName("KXReport1");
        Report->FileName = KX_ANSI("图书清单");
        ClearModalAnswers();
    }

    // The layout's own connection and a query over it, with a list of the query's names.
    void AddItemList(const AnsiString& sql) {
        Dialog = Report->Pages().AddDialogPage();
        auto* database =
            static_cast<TKXDADODatabase*>(Place(*Dialog, std::make_unique<TKXDADODatabase>(), "ADODatabase1", 0));
        database->SetConnectionString("Provider=SQLite;Data Source=" + cp936::FromUnicode(File));
        auto* query = static_cast<TKXDADOQuery*>(Place(*Dialog, std::make_unique<TKXDADOQuery>(), "ADOQuery1", 0));
        query->SetDatabaseName("ADODatabase1");
        query->SetSQL(sql);
        AddBand<TKXBandMasterData>("MasterData1", 0, H)->SetDataSetName("KXDialogForm._ADOQuery1");
        AddMemo("Memo1", 0, 0, 40000, H, "[KXDialogForm._ADOQuery1.\"name\"]");
    }

    QTemporaryDir Dir;
    QString File;
    TKXDialogPage* Dialog = nullptr;
};

// The value fails at row 2,000, long after the first pages were built: the build stops there
// and says why, and the report answers false.
TEST_F(RowsOnDemandBuildTest, RowsThatStopComingStopTheBuildWhereTheyStop) {
    AddItemList("SELECT id, name, CASE WHEN id = 2000 THEN abs(-9223372036854775807 - 1) ELSE id END AS checked "
                "FROM items ORDER BY id");
    Report->ThreadPrepareReport = false;
    int pagesBuilt = 0;
    Report->OnProgress = [&](int page) { pagesBuilt = std::max(pagesBuilt, page); };
    AnsiString shown;
    Report->OnShowError = [&](const AnsiString& text) { shown = text; };
    PushModalAnswer(AcceptWith()); // the dialog page
    EXPECT_FALSE(Report->PrepareReport());
    ClearModalAnswers();
    EXPECT_GT(pagesBuilt, 1) << "the rows were all read before the build began";
    const QString text = cp936::ToUnicode(shown);
    EXPECT_TRUE(text.contains(QString::fromUtf8("数据集“ADOQuery1”的数据没有读完：读出 1999 行之后"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("图书清单"))) << text.toStdString();
    EXPECT_TRUE(text.contains("integer overflow")) << text.toStdString();
}

// A one-pass list in a preview window shows page 1 while most rows are still to be read.
TEST_F(RowsOnDemandBuildTest, APreviewShowsItsFirstPageBeforeTheRowsAreRead) {
    TADOConnection connection;
    connection.SetConnectionString("Provider=SQLite;Data Source=" + cp936::FromUnicode(File));
    TADOQuery items;
    items.SetConnection(&connection);
    items.SQL().SetText("SELECT id, name FROM items ORDER BY id");
    TKXDBDataSet source;
    source.SetName("Items");
    source.SetDataSet(&items);
    Report->Datasets.push_back(&source);
    AddBand<TKXBandMasterData>("MasterData1", 0, H)->SetDataSetName("Items");
    AddMemo("Memo1", 0, 0, 40000, H, "[Items.\"name\"]");
    Report->SetModalPreview(false);
    auto previewWindow = [&]() -> TKXPreviewForm* {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* form = dynamic_cast<TKXPreviewForm*>(window); form && form->Report == Report.get())
                return form;
        return nullptr;
    };
    int readThen = -1;
    Report->OnProgress = [&](int) {
        TKXPreviewForm* form = previewWindow();
        if (readThen >= 0 || !form) return;
        const std::vector<int>& visible = form->Preview()->DrawPanel()->VisiblePages;
        if (std::find(visible.begin(), visible.end(), 0) == visible.end()) return;
        readThen = items.FetchedRecordCount();
        Report->Terminated = true;
    };
    Report->ShowReport();
    QElapsedTimer clock;
    clock.start();
    while ((Report->Building() || readThen < 0) && clock.elapsed() < 30000)
        QCoreApplication::processEvents();
    ASSERT_GE(readThen, 1) << "page 1 was not shown during the build";
    EXPECT_LT(readThen, Rows / 2) << "the rows were read to their end before page 1 showed";
    Report->OnProgress = nullptr;
    if (TKXPreviewForm* form = previewWindow()) form->close();
    QCoreApplication::processEvents();
    Report->Datasets.clear();
}

} // namespace
