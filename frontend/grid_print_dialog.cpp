#include "frontend/grid_print_dialog.h"

#include "frontend/dialog_components.h"
#include "frontend/dialog_parts.h"
#include "frontend/layout_grid.h"

#include "core/base/resource_manager.h"
#include "core/base/variables.h"
#include "core/datasource/dataset.h"
#include "designer/contract/load_damage_notice.h"

#include "platform/forms/modal_dialogs.h"
#include "platform/hostlib/host_services.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/message_loop.h"
#include "platform/rtl/number_format.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QToolButton>
#include <QVBoxLayout>
#include <tuple>

KX_DEFINE_CLASS(TFrmKXPrintdlgForGrid, TComponent)

namespace {

constexpr int EditNotStoredText = 47701;
constexpr int NoGridText = 47832;

} // namespace

AnsiString KXGridFooterRow() {
    return KX_ANSI("制单人：[当前操作员]   打印时间：[_KX_DateTime]");
}

AnsiString KXConditionVariable() {
    return KX_ANSI("查询条件");
}

AnsiString KXOperatorVariable() {
    return KX_ANSI("当前操作员");
}

TFrmKXPrintdlgForGrid::TFrmKXPrintdlgForGrid(QWidget* ownerForm)
    : TComponent(nullptr), FForm(std::make_unique<QDialog>(ownerForm)) {
    SetName("FrmKXPrintdlgForGrid");
    AddGlobalForm(this);
    FTable = new TZNAdoQuery(this);
    FTable->SetName("Table");
    FTable->OnNewRecord = [this](TDataSet* dataSet) {
        dataSet->FieldByName("group_code")->SetAsString(GroupCode);
        dataSet->FieldByName("xh")->SetAsVariant(Variant(dataSet->RecordCount() + 1));
    };
    // The key's rows are picked on this side, so the key never becomes part of a statement.
    FTable->OnFilterRecord = [this](TDataSet* dataSet, bool& accept) {
        accept = dataSet->FieldByName("group_code")->AsString() == GroupCode;
    };
    FDataSource = new TDataSource(this);
    FDataSource->SetName("DataSource");
    FDataSource->SetDataSet(FTable);
    FMaster = new TKXDBDataSet(this);
    FMaster->SetName("KxdsMaster");
    FPrintInfo = new TKXDBDataSet(this);
    FPrintInfo->SetName("KXdsprintinfo");
    KXCreateDialogComponents(*this);
    FPrinter = KXCreateGridPrinter(this);
    CreateControls();
}

TFrmKXPrintdlgForGrid::~TFrmKXPrintdlgForGrid() {
    FKeys.reset();
    FDataSource->OnDataChange = nullptr;
    FDataSource->OnStateChange = nullptr;
    FTable->BeforePost = nullptr;
    FForm.reset();
    FPrinter.reset();
    RemoveGlobalForm(this);
}

void TFrmKXPrintdlgForGrid::CreateControls() {
    QDialog& form = *FForm;
    KXSetUpPrintFormatForm(form, "FrmKXPrintdlgForGrid", 541, 423);
    QHBoxLayout* buttons = nullptr;
    QWidget* panel = KXMakeButtonPanel(form, buttons);
    const TKXFormatButtons common = KXAddFormatButtons(*buttons);
    std::tie(FNew, FDelete, FUnlock, FSave, FCancel, FDesign, FPreview, FPrint) =
        std::tie(common.New, common.Delete, common.Unlock, common.Save, common.Cancel, common.Design,
                 common.Preview, common.Print);
    FDefaultPrint = KXAddPanelButton(*buttons, "BtnDefaultPrint", KX_ANSI("原网格打印F10"), true);
    FClose = KXAddPanelButton(*buttons, "SpeedButton1", KX_ANSI("退出"), true);
    buttons->addStretch();
    FGrid = new TKXLayoutGrid(
        *FDataSource, {{"xh", KX_ANSI("序号"), 34}, {"report_name", KX_ANSI("报表名称"), 455, true}}, &form);
    KXPlaceLayoutGrid(form, panel, *FGrid);
    FTable->BeforePost = [this](TDataSet*) { FGrid->CommitEdit(); };

    // The new row waits for its name: the cursor is in its name cell.
    KXOnClick(FNew, [this] {
        FTable->Append();
        FGrid->EditField("report_name");
    });
    KXOnClick(FDelete, [this] { DeleteLayout(); });
    KXOnClick(FUnlock, [this] { SpeedButton7Click(); });
    KXConnectSaveAndCancel(*FTable, FSave, FCancel);
    KXOnClick(FDesign, [this] { DesignOrPreview(true); });
    KXOnClick(FPreview, [this] { DesignOrPreview(false); });
    KXOnClick(FPrint, [this] { BtnPrintClick(); });
    KXOnClick(FDefaultPrint, [this] { BtnDefaultPrintClick(); });
    // Leaving with a row that was not saved asks first, by the button, Esc or the close box.
    KXOnClick(FClose, [this] {
        if (FGrid->CloseQuery()) FForm->reject();
    });
    FGrid->AskBeforeClosing(form, [this] { KXPostLayoutRow(*FTable); });
    // F10 saves: "原网格打印F10" has no key of its own.
    FKeys = std::make_unique<TKXKeyPreview>(
        form, KXPrintFormatKeys({FClose, FNew, FDelete, FDesign, FCancel, FPreview, FPrint, FUnlock, FSave}));
    FDataSource->OnStateChange = [this](TObject*) { DataSourceStateChange(); };
    FDataSource->OnDataChange = [this](TObject*, TField*) { FGrid->Refresh(); };
}

void TFrmKXPrintdlgForGrid::SetGrid(TDBGrid* grid, const AnsiString& condition,
                                    const AnsiString& operatorName) {
    FPrinter->SetDBGrid(grid);
    FPrinter->SetFooterRow(KXGridFooterRow());
    TKXVariables& variables = FPrinter->PlusZnKXVar();
    variables.AddCategory(KX_ANSI("业务变量"));
    variables.SetStringValue(KXConditionVariable(), condition);
    variables.SetStringValue(KXOperatorVariable(), operatorName);
}

void TFrmKXPrintdlgForGrid::BindDataSets(TDataSet* printInfo) {
    if (TDataSet* data = FPrinter->GridDataSet()) FMaster->SetDataSet(data);
    if (printInfo) FPrintInfo->SetDataSet(printInfo);
}

void TFrmKXPrintdlgForGrid::Run(bool directGridPrint) {
    KXOpenHostSystemDatabase(GroupCode);
    FTable->SetConnection(GConnect_SYS);
    FTable->SQL().SetText("SELECT * FROM report_print_kx");
    FTable->SetFiltered(true);
    FTable->SetSort("xh ASC ");
    FTable->Open();
    if (directGridPrint && FTable->IsEmpty()) {
        if (!FPrinter->HasGrid()) {
            ZNMsginfo(Format(KXLoadText(NoGridText), {GroupCode}), {}, 1);
            return;
        }
        const AnsiString caption = FPrinter->GridFormCaption();
        if (!caption.empty()) FPrinter->SetTitleRow(caption);
        return FPrinter->ShowReport();
    }
    FGrid->Refresh();
    KXCentreOnHost(*FForm);
    ShowModalDialog(*FForm);
}

// A layout is printed only from a row that holds a grid layout: the empty report left by reading
// anything else prints nothing of the row.
void TFrmKXPrintdlgForGrid::LoadCurrentLayout(bool toPrint) {
    const AnsiString name = FTable->FieldByName("report_name")->AsString();
    if (toPrint) {
        KXRefuseEmptyForPrint(KXLayoutData(*FTable), name);
        KXRefuseOtherKindForPrint(KXLayoutData(*FTable), TKXLayoutKind::Grid, name);
    }
    KXLoadLayoutRow(FPrinter->EngineReport(), KXLayoutData(*FTable), name);
    FPrinter->EngineReport().SetLayoutName(name);
    if (toPrint) KXRefuseUnreadForPrint(FPrinter->EngineReport(), name);
    CopyHostVariables();
}

void TFrmKXPrintdlgForGrid::CopyHostVariables() {
    TKXVariables* target = FPrinter->EngineVariables();
    if (!target) return;
    for (const AnsiString& name : {KXConditionVariable(), KXOperatorVariable()})
        target->SetValue(name, FPrinter->PlusZnKXVar().GetValue(name));
}

// A designer window stores the layout each time the user saves in it; closing it without
// saving leaves the stored layout as it was. Without a designer window the layout is stored at
// once, and so is a new row's layout built from the grid when the window stored nothing.
void TFrmKXPrintdlgForGrid::DesignOrPreview(bool design) {
    if (design && FDesigning) return;
    const TKXScopedFlag designing(FDesigning, design);
    FGrid->CommitEdit();
    // A row holding a band layout would open an empty grid designer whose save replaces it.
    if (design && KXRefuseOtherKindForDesign(FForm.get(), KXLayoutData(*FTable), TKXLayoutKind::Grid,
                                             FTable->FieldByName("report_name")->AsString(), false))
        return;
    if (design) FPrinter->SetTitleRow(FTable->FieldByName("report_name")->AsString());
    LoadCurrentLayout(false);
    TKXLayoutRunner& report = FPrinter->EngineReport();
    if (!design) {
        if (KXGoOnWithDamaged(FForm.get(), report, FTable->FieldByName("report_name")->AsString()) &&
            report.ShowReport())
            KeepEditFromPreview();
        return;
    }
    const bool damaged = report.LoadedDamaged();
    bool stored = false;
    const TKXLayoutStore store = [&] {
        StoreLayout();
        stored = true;
    };
    const bool newRow = FTable->State() == dsInsert;
    if (newRow)
        FPrinter->DesignReport(store);
    else
        report.DesignReport(store);
    if (report.HasDesigner() && !(newRow && !stored)) return;
    // What was read of a damaged layout replaces it only when the user agrees.
    if (damaged && !KXConfirmReplaceDamaged(FForm.get(), FTable->FieldByName("report_name")->AsString()))
        return;
    store();
}

void TFrmKXPrintdlgForGrid::StoreLayout() {
    FTable->Edit();
    KXStoreLayout(*FTable, FPrinter->EngineReport());
}

// An edit kept in the designer the preview opened goes to the row it came from; a locked dialog
// stores nothing and says so.
void TFrmKXPrintdlgForGrid::KeepEditFromPreview() {
    const bool hasRow = !FTable->IsEmpty() || FTable->State() == dsInsert;
    if (FDesign->isEnabled() && hasRow) return StoreLayout();
    KXShowMessage(Format(KXLoadText(EditNotStoredText), {FTable->FieldByName("report_name")->AsString()}));
}

void TFrmKXPrintdlgForGrid::BtnPrintClick() {
    FGrid->CommitEdit();
    if (FTable->IsEmpty()) return;
    LoadCurrentLayout();
    TKXLayoutRunner& report = FPrinter->EngineReport();
    if (!KXGoOnWithDamaged(FForm.get(), report, FTable->FieldByName("report_name")->AsString())) return;
    if (report.PrintReport()) Printed = true;
}

void TFrmKXPrintdlgForGrid::BtnDefaultPrintClick() {
    FPrinter->ShowReport();
}

void TFrmKXPrintdlgForGrid::SpeedButton7Click() {
    for (QToolButton* button : {FNew, FDelete, FDesign})
        button->setEnabled(true);
    FGrid->SetReadOnly(false);
    FUnlock->setEnabled(false);
}

void TFrmKXPrintdlgForGrid::DataSourceStateChange() {
    const bool editing = FTable->State() == dsEdit || FTable->State() == dsInsert;
    FSave->setEnabled(editing);
    FCancel->setEnabled(editing);
    FGrid->Refresh();
}

void TFrmKXPrintdlgForGrid::DeleteLayout() {
    if (!FTable->IsEmpty() &&
        !KXConfirmDelete(KX_ANSI("确定要删除") + FTable->FieldByName("report_name")->AsString() +
                         KX_ANSI("该报表模板吗？")))
        return;
    FTable->Delete();
}
