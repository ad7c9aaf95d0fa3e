/*
 * Shows, prints, previews and designs the print layouts kept per GroupCode in report_module_kx.
 * FTable holds the key's rows, and the rpttype of its current row makes CurrentReport pick the
 * band or the grid runner. LoadCurrentLayout reads the row into that runner, and
 * WriteDesignedLayout carries a designed layout back. The caller sets GroupCode, connects and
 * binds the datasets before ShowForGroup or PrintByName. Changing layouts waits for Unlock, which
 * checks the password kept in the settings.
 */
#include "frontend/print_dialog.h"

#include "frontend/addin_components.h"
#include "frontend/auto_print_list.h"
#include "frontend/dialog_components.h"
#include "frontend/dialog_parts.h"
#include "frontend/layout_grid.h"

#include "core/base/variables.h"
#include "core/datasource/dataset.h"
#include "designer/contract/load_damage_notice.h"

#include "platform/forms/modal_dialogs.h"
#include "platform/hostlib/host_services.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/message_loop.h"
#include "platform/rtl/password_hash.h"
#include "platform/rtl/settings.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QToolButton>
#include <QVBoxLayout>
#include <tuple>

KX_DEFINE_CLASS(TFrmKXPrintdlg, TComponent)

TFrmKXPrintdlg* FrmKXPrintdlg = nullptr;

namespace {

// The rpttype column holds these two texts, so they are stored data as well as grid choices. With
// another band text, CurrentReport would send existing band rows to the grid runner.
AnsiString BandKind() {
    return KX_ANSI("标准式");
}
AnsiString GridKind() {
    return KX_ANSI("网格式");
}
// The design password is read and written under this key. Under another one the stored value would
// not be found, and KXCheckDesignPassword would refuse every answer.
const char* const SettingsKey = "Software\\YXO SoftWare\\Kalvex Itronia";

// The report datasets with the aliases (UTF-8) their datasets get in a new layout's dictionary.
struct ReportDataSet {
    const char* Name;
    const char* Alias;
};
// FReportDataSets and the hosts array in BindDataSets follow this order: index 0 is the master,
// index 4 takes printInfo. A change to one alone would put data under the wrong name.
constexpr ReportDataSet ReportDataSets[5] = {{"KxdsMaster", "主表"},
                                             {"dsPrnDetail1", "细表"},
                                             {"dsPrnDetail2", "二级细表"},
                                             {"dsPrnDetail3", "三级细表"},
                                             {"KXdsprintinfo", "账套信息表"}};

TZNAdoQuery* NewQuery(TComponent* owner, const char* name) {
    auto* query = new TZNAdoQuery(owner);
    query->SetName(name);
    return query;
}

void SetStatement(TZNAdoQuery& query, const AnsiString& text) {
    query.Close();
    query.SQL().SetText(text);
}

} // namespace

// A missing or empty setting refuses before any comparison, so an empty answer cannot match an
// empty stored value.
bool KXCheckDesignPassword(const AnsiString& answer) {
    TRegIniFile settings(SettingsKey);
    const QString stored = cp936::ToUnicode(settings.ReadString("PrintFormat", "DesignPassword", ""));
    if (stored.isEmpty()) return false;
    if (KXIsPasswordHash(stored)) return KXCheckPassword(cp936::ToUnicode(answer), stored);
    // A value written by hand as typed: it still unlocks, and is replaced by its digest.
    if (cp936::ToUnicode(answer) != stored) return false;
    KXSetDesignPassword(answer);
    return true;
}

void KXSetDesignPassword(const AnsiString& password) {
    TRegIniFile settings(SettingsKey);
    settings.WriteString("PrintFormat", "DesignPassword",
                         cp936::FromUnicode(KXHashPassword(cp936::ToUnicode(password))));
}

// Components come before controls, because the grid is built on FDataSource and the handlers are
// hooked into FTable.
TFrmKXPrintdlg::TFrmKXPrintdlg(QWidget* ownerForm)
    : TComponent(nullptr), FForm(std::make_unique<QDialog>(ownerForm)) {
    SetName("FrmKXPrintdlg");
    AddGlobalForm(this);
    CreateComponents();
    CreateControls();
    // The spreadsheet export's mail step reads the dialog that runs; the reference is cleared
    // with the dialog, so it never points at a freed one.
    KXSetXLSMailSource(this);
}

// The handlers are cleared before FForm goes, because they call into FGrid, a child of the form,
// while the table and the data source live on until the component base is destroyed. FKeys was
// built on the form and goes ahead of it. The two global references are dropped where they still
// point at this dialog, so another dialog's entry survives.
TFrmKXPrintdlg::~TFrmKXPrintdlg() {
    if (FrmKXPrintdlg == this) FrmKXPrintdlg = nullptr;
    if (KXXLSMailSource() == this) KXSetXLSMailSource(nullptr);
    FKeys.reset();
    FDataSource->OnDataChange = nullptr;
    FDataSource->OnStateChange = nullptr;
    FTable->BeforePost = nullptr;
    FForm.reset();
    FBandReport.reset();
    FGridReport.reset();
    RemoveGlobalForm(this);
}

void TFrmKXPrintdlg::CreateComponents() {
    FTable = NewQuery(this, "Table");
    FTable->OnNewRecord = [this](TDataSet* dataSet) { TableNewRecord(dataSet); };
    FDataSource = new TDataSource(this);
    FDataSource->SetName("DataSource");
    FDataSource->SetDataSet(FTable);
    FQryautoprint = NewQuery(this, "Qryautoprint");
    FQrytemp = NewQuery(this, "Qrytemp");
    for (int i = 0; i < 5; ++i) {
        FReportDataSets[i] = new TKXDBDataSet(this);
        FReportDataSets[i]->SetName(ReportDataSets[i].Name);
    }
    KXCreateDialogComponents(*this);
    KXCreateAddInComponents(*this);
    FBandReport = KXCreateLayoutRunner(TKXLayoutKind::Band, this);
    FGridReport = KXCreateLayoutRunner(TKXLayoutKind::Grid, this);
}

void TFrmKXPrintdlg::CreateControls() {
    QDialog& form = *FForm;
    KXSetUpPrintFormatForm(form, "FrmKXPrintdlg", 615, 429);
    QHBoxLayout* buttons = nullptr;
    QWidget* panel = KXMakeButtonPanel(form, buttons);
    const TKXFormatButtons common = KXAddFormatButtons(*buttons);
    std::tie(FNew, FDelete, FUnlock, FSave, FCancel, FDesign, FPreview, FPrint) =
        std::tie(common.New, common.Delete, common.Unlock, common.Save, common.Cancel, common.Design,
                 common.Preview, common.Print);
    FAutoPrint = KXAddPanelButton(*buttons, "btnAutoprint", KX_ANSI("自动打印"), false);
    FAutoPrintList = KXAddPanelButton(*buttons, "BtnAutoPrintList", KX_ANSI("自动打印列表维护"), false);
    FClose = KXAddPanelButton(*buttons, "SpeedButton1", KX_ANSI("退出"), true);
    buttons->addStretch();

    FGrid = new TKXLayoutGrid(*FDataSource,
                              {{"xh", KX_ANSI("序号"), 34},
                               {"report_name", KX_ANSI("报表名称"), 381, true},
                               {"rpttype", KX_ANSI("类型"), 155, false, {BandKind(), GridKind()}}},
                              &form);
    KXPlaceLayoutGrid(form, panel, *FGrid);
    // Moves text still in the cell editor into the row before it is posted; otherwise a save would
    // miss the last cell typed.
    FTable->BeforePost = [this](TDataSet*) { FGrid->CommitEdit(); };

    KXOnClick(FNew, [this] { NewLayout(); });
    KXOnClick(FDelete, [this] { DeleteLayout(); });
    KXOnClick(FUnlock, [this] { Unlock(); });
    KXConnectSaveAndCancel(*FTable, FSave, FCancel);
    KXOnClick(FDesign, [this] { DesignOrPreview(true); });
    KXOnClick(FPreview, [this] { DesignOrPreview(false); });
    KXOnClick(FPrint, [this] { BtnPrintClick(); });
    KXOnClick(FAutoPrint, [this] { AddToAutoPrint(); });
    KXOnClick(FAutoPrintList, [this] { ShowAutoPrintList(); });
    // Leaving with a row that was not saved asks first, by the button, Esc or the close box.
    KXOnClick(FClose, [this] {
        if (FGrid->CloseQuery()) FForm->reject();
    });
    FGrid->AskBeforeClosing(form, [this] { KXPostLayoutRow(*FTable); });
    FKeys = std::make_unique<TKXKeyPreview>(
        form, KXPrintFormatKeys({FClose, FNew, FDelete, FDesign, FCancel, FPreview, FPrint, FUnlock, FSave}));
    // Hooked up after the controls, as DataSourceStateChange uses FSave, FCancel and FGrid.
    FDataSource->OnStateChange = [this](TObject*) { DataSourceStateChange(); };
    FDataSource->OnDataChange = [this](TObject*, TField*) { FGrid->Refresh(); };
}

// The position picks the report dataset, so detail2 goes to dsPrnDetail2. A null host is skipped,
// which leaves an earlier binding at that place as it was.
void TFrmKXPrintdlg::BindDataSets(TDataSet* master, TDataSet* detail1, TDataSet* detail2, TDataSet* detail3,
                                  TDataSet* printInfo) {
    TDataSet* hosts[5] = {master, detail1, detail2, detail3, printInfo};
    for (int i = 0; i < 5; ++i)
        if (hosts[i]) FReportDataSets[i]->SetDataSet(hosts[i]);
}

// GroupCode must be set by now. The layouts and the auto-print list use the system connection,
// FQrytemp the business one.
void TFrmKXPrintdlg::ConnectToHost() {
    KXOpenHostSystemDatabase(GroupCode);
    FTable->SetConnection(GConnect_SYS);
    FQryautoprint->SetConnection(GConnect_SYS);
    FQrytemp->SetConnection(GConnect_data);
}

void TFrmKXPrintdlg::SetShowPrintDialog(bool value) {
    FBandReport->SetShowPrintDialog(value);
    FGridReport->SetShowPrintDialog(value);
}

// A key found in tautoprintlist prints the first layout in xh order and no dialog appears. If such
// a key has no layouts, BtnPrintClick returns without printing.
void TFrmKXPrintdlg::ShowForGroup() {
    SetStatement(*FTable, "SELECT * FROM report_module_kx WHERE group_code = :group_code");
    FTable->Parameters().ParamByName("group_code").Value = Variant(GroupCode);
    FTable->SetSort("xh ASC ");
    FTable->Open();
    SetStatement(*FQryautoprint, "SELECT * FROM tautoprintlist WHERE groupcode = :groupcode");
    FQryautoprint->Parameters().ParamByName("groupcode").Value = Variant(GroupCode);
    FQryautoprint->Open();
    if (!FQryautoprint->IsEmpty()) return BtnPrintClick();
    FGrid->Refresh();
    KXCentreOnHost(*FForm);
    ShowModalDialog(*FForm);
}

// The result tells whether the layout was found, not whether it was printed: when PrintReport
// returns false this still gives true, and Printed stays as it was.
bool TFrmKXPrintdlg::PrintByName(const AnsiString& name, bool preview) {
    SetStatement(
        *FTable,
        "SELECT * FROM report_module_kx WHERE group_code = :group_code AND report_name = :report_name");
    FTable->Parameters().ParamByName("group_code").Value = Variant(GroupCode);
    FTable->Parameters().ParamByName("report_name").Value = Variant(name);
    FTable->SetSort("xh ASC ");
    FTable->Open();
    if (FTable->IsEmpty()) {
        ZNMsginfo(name + KX_ANSI(" 报表模板不存在!"), "", 0);
        return false;
    }
    if (preview)
        DesignOrPreview(false);
    else
        BtnPrintClick();
    return true;
}

// A row being inserted counts even while the table is reported empty. Without a row the field is
// not read and the grid runner is returned, as it is for a type other than the band text.
TKXLayoutRunner& TFrmKXPrintdlg::CurrentReport() {
    const bool hasRow = !FTable->IsEmpty() || FTable->State() == dsInsert;
    return hasRow && FTable->FieldByName("rpttype")->AsString() == BandKind() ? *FBandReport : *FGridReport;
}

TKXLayoutKind TFrmKXPrintdlg::KindOf(const TKXLayoutRunner& report) const {
    return &report == FBandReport.get() ? TKXLayoutKind::Band : TKXLayoutKind::Grid;
}

// A layout is printed only from a row that holds one of its kind: the empty report left by
// reading anything else prints nothing of the row.
void TFrmKXPrintdlg::LoadCurrentLayout(TKXLayoutRunner& report, bool toPrint) {
    const AnsiString name = FTable->FieldByName("report_name")->AsString();
    // The row's data is checked before it replaces what the runner holds; the last check needs the
    // outcome of the load and so follows it. Preview and design skip all three.
    if (toPrint) {
        KXRefuseEmptyForPrint(KXLayoutData(*FTable), name);
        KXRefuseOtherKindForPrint(KXLayoutData(*FTable), KindOf(report), name);
    }
    KXLoadLayoutRow(report, KXLayoutData(*FTable), name);
    report.SetLayoutName(name);
    if (toPrint) KXRefuseUnreadForPrint(report, name);
}

// The cell being edited is committed first, so a type or name just typed decides the runner and
// the name used. Printed is set on success and not reset by a later print that fails.
void TFrmKXPrintdlg::BtnPrintClick() {
    FGrid->CommitEdit();
    if (FTable->IsEmpty()) return;
    TKXLayoutRunner& report = CurrentReport();
    LoadCurrentLayout(report);
    if (!KXGoOnWithDamaged(FForm.get(), report, FTable->FieldByName("report_name")->AsString())) return;
    if (report.PrintReport()) Printed = true;
}

// The layout written back is the one that was designed. A designer window writes it back each
// time the user saves in it, so that closing it without saving leaves the stored layout as it
// was; without a designer it is written back at once. Designing without a row designs a grid
// layout and starts a new row, which is marked as a grid layout to match.
void TFrmKXPrintdlg::DesignOrPreview(bool design) {
    if (design && FDesigning) return;
    const TKXScopedFlag designing(FDesigning, design);
    FGrid->CommitEdit();
    TKXLayoutRunner& report = CurrentReport();
    // A row holding the other kind of layout would open an empty designer whose save replaces it.
    if (design && KXRefuseOtherKindForDesign(FForm.get(), KXLayoutData(*FTable), KindOf(report),
                                             FTable->FieldByName("report_name")->AsString(), true))
        return;
    LoadCurrentLayout(report, false);
    if (!design) {
        if (KXGoOnWithDamaged(FForm.get(), report, FTable->FieldByName("report_name")->AsString()))
            report.ShowReport();
        return;
    }
    // Worked out before store runs, because the Edit call in WriteDesignedLayout starts a row and
    // the table would then no longer count as empty.
    const bool startsRow = FTable->State() != dsInsert && FTable->IsEmpty();
    // Holds references to locals of this call, so the runner must be done with it before this
    // method returns.
    const auto store = [&] {
        WriteDesignedLayout(report, startsRow);
        // A layout begun on a new row was "Untitled" until now: from here on the window, its
        // previews and their files take the row's name.
        const AnsiString row = FTable->FieldByName("report_name")->AsString();
        if (!row.empty()) report.SetLayoutName(row);
    };
    const bool damaged = report.LoadedDamaged();
    report.DesignReport(store);
    // With a designer, the user's own saves have already called store; calling it again would
    // write a design that was closed without saving.
    if (report.HasDesigner()) return;
    // What was read of a damaged layout replaces it only when the user agrees.
    if (damaged && !KXConfirmReplaceDamaged(FForm.get(), FTable->FieldByName("report_name")->AsString()))
        return;
    store();
}

// On an empty table Edit starts a row that TableNewRecord marks as a band layout, so the type is
// corrected when the grid runner was designed. Aliases are added to an inserted row's report
// before it is stored, so that they are in place by then.
void TFrmKXPrintdlg::WriteDesignedLayout(TKXLayoutRunner& report, bool startsRow) {
    FTable->Edit();
    if (startsRow && &report == FGridReport.get()) FTable->FieldByName("rpttype")->SetAsString(GridKind());
    if (FTable->State() == dsInsert) AddFieldAliases(report);
    KXStoreLayout(*FTable, report);
}

void TFrmKXPrintdlg::AddFieldAliases() {
    AddFieldAliases(CurrentReport());
}

// A field is entered under its dataset and quoted name, so xh of the master becomes
// KxdsMaster."xh" with its display label as the value. Unbound datasets and those without fields
// are left out.
void TFrmKXPrintdlg::AddFieldAliases(TKXLayoutRunner& report) {
    TKXVariables* aliases = report.FieldAliases();
    if (!aliases) return;
    for (int i = 0; i < 5; ++i) {
        TDataSet* host = FReportDataSets[i]->DataSet();
        if (!host || host->FieldCount() == 0) continue;
        const AnsiString name = ReportDataSets[i].Name;
        aliases->SetValue(name, Variant(cp936::FromUtf8(ReportDataSets[i].Alias)));
        for (int f = 0; f < host->FieldCount(); ++f) {
            TField* field = host->Fields(f);
            aliases->SetValue(name + ".\"" + field->FieldName() + "\"", Variant(field->DisplayLabel()));
        }
    }
}

// With three rows counted, the new one gets xh 4. The type is set through FindField, so a table
// without that column is accepted.
void TFrmKXPrintdlg::TableNewRecord(TDataSet* dataSet) {
    dataSet->FieldByName("group_code")->SetAsString(GroupCode);
    dataSet->FieldByName("xh")->SetAsVariant(Variant(dataSet->RecordCount() + 1));
    if (TField* kind = dataSet->FindField("rpttype")) kind->SetAsString(BandKind());
}

void TFrmKXPrintdlg::DataSourceStateChange() {
    const bool editing = FTable->State() == dsEdit || FTable->State() == dsInsert;
    FSave->setEnabled(editing);
    FCancel->setEnabled(editing);
    FGrid->Refresh();
}

// Cancelling the question changes nothing and shows no message. A right answer enables the five
// maintenance buttons and makes the grid editable.
void TFrmKXPrintdlg::Unlock() {
    AnsiString answer;
    if (!KXAskPassword(KX_ANSI("请输入设计密码"), answer)) return;
    if (!KXCheckDesignPassword(answer)) {
        KXShowMessage(KX_ANSI("请输入正确的密码!!"));
        return;
    }
    for (QToolButton* button : {FNew, FDelete, FDesign, FAutoPrint, FAutoPrintList})
        button->setEnabled(true);
    FGrid->SetReadOnly(false);
    FUnlock->setEnabled(false);
}

// The new row waits for its name: the cursor is in its name cell.
void TFrmKXPrintdlg::NewLayout() {
    FTable->Append();
    FGrid->EditField("report_name");
}

void TFrmKXPrintdlg::DeleteLayout() {
    if (!FTable->IsEmpty() &&
        !KXConfirmDelete(KX_ANSI("确定要删除") + FTable->FieldByName("report_name")->AsString() +
                         KX_ANSI("该报表模板吗？")))
        return;
    FTable->Delete();
}

// The test and the insert are one statement, so pressing the button again adds no second row for
// the key. The cast gives the selected parameter a type, which no column there supplies.
// ShowForGroup sets its own SELECT on this query again.
void TFrmKXPrintdlg::AddToAutoPrint() {
    SetStatement(*FQryautoprint,
                 "INSERT INTO tautoprintlist (groupcode) SELECT CAST(:k1 AS VARCHAR(100)) WHERE NOT EXISTS "
                 "(SELECT 1 FROM tautoprintlist WHERE groupcode = :k2)");
    FQryautoprint->Parameters().ParamByName("k1").Value = Variant(GroupCode);
    FQryautoprint->Parameters().ParamByName("k2").Value = Variant(GroupCode);
    FQryautoprint->ExecSQL();
}

void TFrmKXPrintdlg::ShowAutoPrintList() {
    TFrmAutoPrintList list(FForm.get());
    list.Show();
}

AnsiString TFrmKXPrintdlg::LayoutName() {
    if (!FTable->Active() || FTable->IsEmpty()) return {};
    return FTable->FieldByName("report_name")->AsString();
}

TDataSet* TFrmKXPrintdlg::MasterDataSet() {
    return KxdsMaster().DataSet();
}

// The statement needs a :code parameter. The dataset handed out belongs to the dialog, and the
// next call closes it to open another result in its place.
TDataSet* TFrmKXPrintdlg::OpenBusinessQuery(const AnsiString& sql, const AnsiString& code) {
    FQrytemp->Close();
    SetStatement(*FQrytemp, sql);
    FQrytemp->Parameters().ParamByName("code").Value = Variant(code);
    FQrytemp->Open();
    return FQrytemp;
}
