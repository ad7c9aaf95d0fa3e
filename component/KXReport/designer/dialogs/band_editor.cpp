/*
 * Lets the user choose what feeds a band: nothing, a plain row count or a named data set.
 * ShowEditor loads the band's present choice into the list, runs the dialog and writes back only
 * after mrOk.
 */
#include "designer/dialogs/band_editor.h"

#include "core/base/ui_helpers.h"
#include "core/export/report_designer.h"
#include "core/pages/band_view.h"
#include "core/report/report.h"
#include "designer/contract/designer_form.h"
#include "designer/dialogs/dialog_parts.h"
#include "output/controls/dialog_support.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

namespace {
// These two rows must come first in the filled list; data sets start at row 2, which is why later
// tests use row > VirtualRow.
constexpr int NoneRow = 0, VirtualRow = 1;
} // namespace

TKXBandEditorForm::TKXBandEditorForm(QWidget* parent) : TKXObjEditorForm(parent) {
    KXSetupOptionDialog(*this, "Select datasource", 45480, 329, 245);
    SourceList = KXPlaced(new QListWidget(this), 8, 15, 316, 162);
    SourceList->setObjectName("SourceList");
    CountLabel = KXMakeLabel(this, 45482, 160, 185);
    CountLabel->setObjectName("CountLabel");
    CountEdit = KXPlaced(new QSpinBox(this), 252, 182, 72, 21);
    CountEdit->setObjectName("CountEdit");
    CountEdit->setRange(1, 999999999);
    CountEdit->setValue(1);
    CountLabel->setBuddy(CountEdit);
    KXAddOkCancel(*this, 168, 212, OkButton, CancelButton);
    connect(SourceList, &QListWidget::currentRowChanged, this, [this](int row) {
        KXEnableControls({CountLabel, CountEdit}, row == VirtualRow);
    });
    connect(SourceList, &QListWidget::itemDoubleClicked, this, [this] { OkButton->click(); });
}

int TKXBandEditorForm::ShowEditor(TKXView* view) {
    auto* band = dynamic_cast<TKXCustomBandView*>(view);
    if (!band) return mrCancel;
    KXFillSourceList(*SourceList);
    const QString name = KXUnicode(band->DataSetName());
    int shownRow = NoneRow;
    if (band->DataSetIsCount) {
        // The count is kept as text in the data set name. Text that is no number converts to 0,
        // which the spin box raises to its minimum of 1.
        CountEdit->setValue(name.toInt());
        SourceList->setCurrentRow(VirtualRow);
    } else {
        shownRow = KXSourceRow(*SourceList, name);
        SourceList->setCurrentRow(shownRow);
    }
    // Set explicitly because currentRowChanged stays silent when the row does not change.
    KXEnableControls({CountLabel, CountEdit}, SourceList->currentRow() == VirtualRow);
    const int result = ShowModal();
    if (result != mrOk) return result;
    KXNotifyBeforeChange();
    const int row = SourceList->currentRow();
    // Stays empty for the first row and for no selection (-1); the count row with 25 entered gives
    // "25".
    AnsiString chosen;
    if (row == VirtualRow)
        chosen = KXAnsi(CountEdit->text());
    else if (row > VirtualRow && row == shownRow)
        chosen = band->DataSetName(); // an unchanged choice keeps the name as stored
    else if (row > VirtualRow)
        chosen = KXAnsi(SourceList->item(row)->text());
    band->SetDataSetName(chosen);
    if (row > VirtualRow) KXLastDataSet = band->DataSetName();
    return result;
}
