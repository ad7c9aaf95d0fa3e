/*
 * Lets the user choose a cross data source for each eligible band of the current page. ShowEditor
 * fills FBands and BandList in step, so a list row is also an index into FBands. ShowBand brings a
 * band's kept name into the source controls, StoreChoice takes changes of them back into the
 * entry, and FShowing keeps the first from setting off the second. The bands themselves are
 * written from FBands after OK.
 */
#include "designer/dialogs/cross_band_editor.h"

#include "core/base/ui_helpers.h"
#include "core/pages/band_view.h"
#include "designer/dialogs/dialog_parts.h"
#include "output/controls/dialog_support.h"

#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

// KXFillSourceList puts none at row 0, the virtual data set at row 1 and the named data sets after
// it.
constexpr int VirtualRow = 1;

// The range test relies on the order of the enum: it takes in whatever lies between kxbtHeader and
// kxbtDetailData.
bool TakesCrossSource(const TKXCustomBandView& band) {
    const int type = band.BandType;
    return (type >= kxbtHeader && type <= kxbtDetailData) || type == kxbtGroupHeader ||
           type == kxbtGroupFooter;
}

} // namespace

TKXVBandEditorForm::TKXVBandEditorForm(QWidget* parent) : TKXObjEditorForm(parent) {
    KXSetupOptionDialog(*this, "Select datasource", 45485, 444, 211);
    auto* bandsBox = KXPlaced(new QGroupBox(KXText(45486), this), 8, 4, 210, 170);
    BandList = KXPlaced(new QListWidget(bandsBox), 8, 16, 194, 146);
    BandList->setObjectName("BandList");
    BandList->setIconSize(QSize(16, 16));
    auto* sourceBox = KXPlaced(new QGroupBox(KXText(45487), this), 226, 4, 210, 170);
    SourceList = KXPlaced(new QListWidget(sourceBox), 8, 16, 194, 118);
    SourceList->setObjectName("SourceList");
    CountLabel = KXMakeLabel(sourceBox, 45488, 8, 143);
    CountLabel->setObjectName("CountLabel");
    CountEdit = KXPlaced(new QLineEdit(sourceBox), 130, 140, 72, 21);
    CountEdit->setObjectName("CountEdit");
    CountEdit->setValidator(new QIntValidator(1, 999999999, CountEdit));
    CountLabel->setBuddy(CountEdit);
    KXAddOkCancel(*this, 281, 180, OkButton, CancelButton);
    connect(BandList, &QListWidget::currentRowChanged, this, [this](int row) { ShowBand(row); });
    connect(SourceList, &QListWidget::currentRowChanged, this, [this](int row) {
        KXEnableControls({CountLabel, CountEdit}, row == VirtualRow);
        StoreChoice();
    });
    // textEdited is sent for typing but not for setText, so filling the box in ShowBand stores
    // nothing.
    connect(CountEdit, &QLineEdit::textEdited, this, [this] { StoreChoice(); });
}

int TKXVBandEditorForm::ShowEditor(TKXView*) {
    // Emptied before the lists, whose row changes then find no band and are ignored.
    FBands.clear();
    BandList->clear();
    // Has to be filled before the loop, where KXSourceRow searches it for each band's row.
    KXFillSourceList(*SourceList);
    for (TKXView* view : KXPageViews()) {
        auto* band = dynamic_cast<TKXCustomBandView*>(view);
        if (!band || !TakesCrossSource(*band)) continue;
        const QString stored = KXUnicode(band->CrossDataSetName());
        FBands.push_back({band, stored, KXSourceRow(*SourceList, stored), stored});
        BandList->addItem(
            new QListWidgetItem(KXBandGlyph(), KXUnicode(band->Name() + ": " + band->BandTypeText())));
    }
    BandList->setCurrentRow(0);
    ShowBand(BandList->currentRow());
    const int result = ShowModal();
    if (result != mrOk) return result;
    StoreChoice();
    KXNotifyBeforeChange();
    for (const BandChoice& choice : FBands)
        choice.Band->SetCrossDataSetName(KXAnsi(choice.Name));
    return result;
}

void TKXVBandEditorForm::ShowBand(int row) {
    if (row < 0 || size_t(row) >= FBands.size()) return;
    FShowing = true;
    const QString& name = FBands[size_t(row)].Name;
    // A name that starts with a digit is a record count: "12" selects the virtual data set with 12
    // in the box, while "Orders" is looked up in the list.
    if (!name.isEmpty() && name.front().isDigit()) {
        CountEdit->setText(name);
        SourceList->setCurrentRow(VirtualRow);
    } else {
        SourceList->setCurrentRow(KXSourceRow(*SourceList, name));
    }
    // Needed besides the row handler, which does not run when the next band has the same source
    // row.
    KXEnableControls({CountLabel, CountEdit}, SourceList->currentRow() == VirtualRow);
    FShowing = false;
}

// Keeping the entry a band showed first keeps the name as stored; another entry stores what the
// list shows.
void TKXVBandEditorForm::StoreChoice() {
    const int band = BandList->currentRow();
    // While ShowBand is at work the controls are half set, and storing them would overwrite the
    // kept name.
    if (FShowing || band < 0 || size_t(band) >= FBands.size()) return;
    const int row = SourceList->currentRow();
    BandChoice& choice = FBands[size_t(band)];
    // If "Table1" was found at row 3 under an alias, choosing row 3 again keeps "Table1" and not
    // the alias shown there.
    if (row == VirtualRow)
        choice.Name = CountEdit->text();
    else if (row > VirtualRow && row == choice.StoredRow)
        choice.Name = choice.Stored;
    else
        choice.Name = row > VirtualRow ? SourceList->item(row)->text() : QString();
}
