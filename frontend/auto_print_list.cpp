/*
 * Shows the rows of tautoprintlist in a modal dialog and deletes the selected one on request. The
 * constructor chains query, data source and grid, so a change in the data reaches the grid through
 * the data source's events. Show then binds the connection, opens the query and runs the dialog.
 */
#include "frontend/auto_print_list.h"

#include "frontend/dialog_parts.h"
#include "frontend/layout_grid.h"

#include "platform/forms/modal_dialogs.h"
#include "platform/hostlib/host_services.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/message_loop.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

KX_DEFINE_CLASS(TFrmAutoPrintList, TComponent)

TFrmAutoPrintList::TFrmAutoPrintList(QWidget* ownerForm) : FForm(std::make_unique<QDialog>(ownerForm)) {
    SetName("FrmAutoPrintList");
    FTable = new TZNAdoQuery(this);
    FTable->SetName("Table");
    FDataSource = new TDataSource(this);
    FDataSource->SetDataSet(FTable);

    QDialog& form = *FForm;
    form.setObjectName("FrmAutoPrintList");
    form.setWindowTitle(QString::fromUtf8(("自动打印列表维护")));
    form.resize(417, 318);
    KXSetDialogFont(form, 9);
    FGrid = new TKXLayoutGrid(*FDataSource, {{"groupcode", KX_ANSI("模块关键字名称"), 366, true}}, &form);
    FGrid->setObjectName("DBGrid1");
    auto* remove = new QPushButton(QString::fromUtf8(("选定行去除自动打印")));
    remove->setObjectName("BtnRemove");
    auto* close = new QPushButton(QString::fromUtf8(("退出")));
    close->setObjectName("BtnClose");
    // Enter in the list presses neither button.
    for (QPushButton* button : {remove, close})
        button->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(remove);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(&form);
    layout->addWidget(FGrid);
    layout->addLayout(buttons);
    QObject::connect(remove, &QPushButton::clicked, &form,
                     [this] { CallGuarded([this] { RemoveSelected(); }); });
    QObject::connect(close, &QPushButton::clicked, &form, [this] {
        FTable->Close();
        FForm->reject();
    });
    // Set last, once FGrid exists, because both handlers use it without a null check.
    FDataSource->OnDataChange = [this](TObject*, TField*) { FGrid->Refresh(); };
    FDataSource->OnStateChange = [this](TObject*) { FGrid->Refresh(); };
}

// The order matters: the grid is a child of the form and goes with it, while the data source is
// still there afterwards. Clearing the handlers first keeps a late data event from refreshing a
// deleted grid.
TFrmAutoPrintList::~TFrmAutoPrintList() {
    FDataSource->OnDataChange = nullptr;
    FDataSource->OnStateChange = nullptr;
    FForm.reset();
}

void TFrmAutoPrintList::Show() {
    FTable->SetConnection(GConnect_SYS);
    FTable->SQL().SetText("SELECT * FROM tautoprintlist");
    FTable->Open();
    // Needed on each showing, as the rows have just been read anew.
    FGrid->Refresh();
    KXCentreOnHost(*FForm);
    ShowModalDialog(*FForm);
}

// Works on the query's current row: the prompt quotes its groupcode, and declining returns before
// Delete, leaving the row in place.
void TFrmAutoPrintList::RemoveSelected() {
    if (!FTable->IsEmpty() &&
        !KXConfirmDelete(KX_ANSI("确定要去除") + FTable->FieldByName("groupcode")->AsString() +
                         KX_ANSI("该报表模板自动打印吗？")))
        return;
    FTable->Delete();
}
