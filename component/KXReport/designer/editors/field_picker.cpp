/*
 * Lets the user pick a field or variable from the report's dictionary and turns the choice into
 * text for a memo. With a report set, showing the dialog rebuilds the upper list from the
 * dictionary, and a change of its current row refills the lower one through FillLower. The rows of
 * the two lists share their indexes with FSources.Entries and FItems, so a row number is enough to
 * find the entry behind it. The results are set in done, so callers read them after the dialog has
 * closed with OK.
 */
#include "designer/editors/field_picker.h"

#include "core/base/resource_manager.h"
#include "core/report/report.h"
#include "designer/contract/designer_form.h"
#include "designer/controls/tool_glyphs.h"
#include "output/controls/dialog_support.h"
#include "platform/rtl/codepage.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TKXFieldsForm::TKXFieldsForm(TKXReport* report, QWidget* parent) : QDialog(parent), FReport(report) {
    setObjectName("KXFieldsForm");
    setWindowTitle(KXText(45450));
    SetDialogFont(*this, [](int number) { return KXLoadText(number); });
    resize(260, 380);
    auto* layout = new QVBoxLayout(this);
    DataSetList = new QListWidget(this);
    DataSetList->setObjectName("DataSetList");
    FieldList = new QListWidget(this);
    FieldList->setObjectName("FieldList");
    for (QListWidget* list : {DataSetList, FieldList})
        list->setIconSize(QSize(16, 16));
    chkUseTableName = new QCheckBox(KXText(45722), this);
    chkUseTableName->setObjectName("chkUseTableName");
    layout->addWidget(DataSetList, 2);
    layout->addWidget(FieldList, 3);
    layout->addWidget(chkUseTableName);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = new QPushButton(KXText(47000), this);
    btnOK->setObjectName("btnOK");
    btnCancel = new QPushButton(KXText(47001), this);
    btnCancel->setObjectName("btnCancel");
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, [this] { SetModalResult(*this, mrOk); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(*this, mrCancel); });
    connect(FieldList, &QListWidget::itemDoubleClicked, this, [this] { btnOK->click(); });
    connect(DataSetList, &QListWidget::currentRowChanged, this, KXGuarded([this] { FillLower(); }));
}

void TKXFieldsForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!FReport) return;
    FSources = KXFieldSources(FReport->Dictionary());
    DataSetCount = FSources.DataSetCount;
    // Signals are held back because clear and setCurrentRow could each run FillLower through
    // currentRowChanged; the call at the end fills the lower list once, for the final row.
    DataSetList->blockSignals(true);
    DataSetList->clear();
    for (size_t i = 0; i < FSources.Entries.size(); ++i)
        DataSetList->addItem(new QListWidgetItem(
            QIcon(KXToolPixmap(FSources.IsDataSet(int(i)) ? "KX_FLD1" : "KX_FLD2", "", 16)),
            cp936::ToUnicode(FSources.Entries[i])));
    DataSetList->setCurrentRow(FSources.IndexOf(KXLastDataSet));
    DataSetList->blockSignals(false);
    FillLower();
}

void TKXFieldsForm::FillLower() {
    FieldList->clear();
    const int upper = DataSetList->currentRow();
    if (!FReport) return;
    // FItems has to be refilled together with the list, since done uses the list's row as an index
    // into it.
    FItems = KXFieldItems(FReport->Dictionary(), FSources, upper, true);
    const QIcon glyph(KXToolPixmap(FSources.IsDataSet(upper) ? "KX_FLD3" : "KX_FLD4", "", 16));
    for (const TKXFieldItem& item : FItems)
        FieldList->addItem(new QListWidgetItem(glyph, cp936::ToUnicode(item.Text)));
}

void TKXFieldsForm::done(int result) {
    const int upper = DataSetList->currentRow(), lower = FieldList->currentRow();
    // OK without a current row in both lists still closes the dialog, and the results keep their
    // earlier values.
    if (result == mrOk && upper >= 0 && lower >= 0 && lower < int(FItems.size())) {
        if (FSources.IsDataSet(upper)) {
            DBFieldOnly = true;
            // Remembered so that the next show can select this data set again.
            KXLastDataSet = FSources.Entries[size_t(upper)];
        } else if (FSources.IsSystem(upper)) {
            DBFieldOnly = false;
        }
        FieldName = KXFieldText(FSources, upper, lower, FItems[size_t(lower)], chkUseTableName->isChecked());
    }
    QDialog::done(result);
}
