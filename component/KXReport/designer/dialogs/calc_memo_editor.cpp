/*
 * Edits the aggregate settings of calculated memos in one modal dialog. The constructor builds the
 * controls and wires them; ShowEditor then fills the two lists from the page being designed, loads
 * the options of the memo it was given and runs the dialog. Nothing is written unless the result
 * is mrOk: Write then copies the state of the controls into each selected calculated memo. FMemo
 * has to be set before the dialog runs, because the expression buttons hand it to the designer's
 * builder.
 */
#include "designer/dialogs/calc_memo_editor.h"

#include "core/base/ui_helpers.h"
#include "core/objects/calc_memo_view.h"
#include "core/pages/band_view.h"
#include "designer/dialogs/dialog_parts.h"
#include "output/controls/dialog_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace {

// The index doubles as the TKXDBCalcType value: button i is checked for type i and written back as
// type i, so this order has to follow the enum.
constexpr int TypeTexts[6] = {45772, 45773, 45774, 45775, 45776, 45768};

// The entry text up to its first blank: the band's name.
QString LeadingName(const QString& text) {
    // A text without a blank comes back whole.
    return text.section(' ', 0, 0);
}

} // namespace

TKXCalcMemoEditorForm::TKXCalcMemoEditorForm(QWidget* parent) : TKXObjEditorForm(parent) {
    KXSetupOptionDialog(*this, "CalcMemo editor", 45770, 380, 334);
    TypeGroup = KXPlaced(new QGroupBox(KXText(45771), this), 8, 4, 364, 62);
    for (int i = 0; i < 6; ++i) {
        // Three buttons to a row: i = 4 is column 1 of row 1, so x = 8 + 118 = 126 and y = 16 + 22
        // = 38.
        TypeButtons[i] = KXPlaced(new QRadioButton(KXText(TypeTexts[i]), TypeGroup), 8 + 118 * (i % 3),
                                  16 + 22 * (i / 3), 114, 17);
        TypeButtons[i]->setObjectName(QString("TypeButton%1").arg(i));
    }
    KXMakeLabel(this, 45777, 8, 72);
    BandList = KXPlaced(new QListWidget(this), 8, 88, 364, 82);
    BandList->setObjectName("BandList");
    KXMakeLabel(this, 45764, 8, 178);
    ResetGroupBox = KXPlaced(new QComboBox(this), 96, 174, 276, 21);
    ResetGroupBox->setObjectName("ResetGroupBox");
    KXMakeLabel(this, 45778, 8, 204);
    FilterEdit = KXPlaced(new QLineEdit(this), 96, 200, 250, 21);
    FilterEdit->setObjectName("FilterEdit");
    FilterButton = KXExpressionButton(this, "FilterButton", 45656, 350, 199);
    ResetAfterPrintBox = KXPlaced(new QCheckBox(KXText(45779), this), 8, 226, 170, 17);
    ResetAfterPrintBox->setObjectName("ResetAfterPrintBox");
    CalcNoVisibleBox = KXPlaced(new QCheckBox(KXText(45769), this), 188, 226, 184, 17);
    CalcNoVisibleBox->setObjectName("CalcNoVisibleBox");
    UserBox = KXPlaced(new QGroupBox(KXText(45765), this), 8, 246, 364, 54);
    KXMakeLabel(UserBox, 45767, 8, 22);
    InitialEdit = KXPlaced(new QLineEdit(UserBox), 64, 18, 90, 21);
    InitialEdit->setObjectName("InitialEdit");
    InitialButton = KXExpressionButton(UserBox, "InitialButton", 45656, 156, 17);
    KXMakeLabel(UserBox, 45766, 186, 22);
    AggregateEdit = KXPlaced(new QLineEdit(UserBox), 242, 18, 90, 21);
    AggregateEdit->setObjectName("AggregateEdit");
    AggregateButton = KXExpressionButton(UserBox, "AggregateButton", 45656, 334, 17);
    KXAddOkCancel(*this, 217, 306, OkButton, CancelButton);
    // The controls in UserBox are usable only while the user-defined kind is checked. The signal
    // comes on a change only, so ShowEditor also sets their state itself.
    connect(TypeButtons[kxdcUser], &QRadioButton::toggled, this,
            [this](bool user) { KXEnableChildControls(UserBox, user); });
    // Makes a click handler for one edit. An empty expression leaves the edit's text as it was.
    // FMemo is read when the button is clicked, so the handler follows the memo of the latest
    // ShowEditor call.
    const auto ask = [this](QLineEdit* edit) {
        return [this, edit] {
            const QString expression = KXAskExpression(FMemo);
            if (!expression.isEmpty()) edit->setText(expression);
        };
    };
    connect(FilterButton, &QToolButton::clicked, this, ask(FilterEdit));
    connect(InitialButton, &QToolButton::clicked, this, ask(InitialEdit));
    connect(AggregateButton, &QToolButton::clicked, this, ask(AggregateEdit));
}

void TKXCalcMemoEditorForm::FillLists() {
    BandList->clear();
    ResetGroupBox->clear();
    // Row 0 of both lists means no band, and Write stores an empty name for it. Group headers are
    // listed by their bare name, data bands with a suffix that LeadingName cuts off again.
    BandList->addItem(KXText(47076));
    ResetGroupBox->addItem(KXText(47076));
    for (TKXView* view : KXPageViews()) {
        auto* band = dynamic_cast<TKXCustomBandView*>(view);
        if (!band) continue;
        const QString name = KXUnicode(band->Name());
        if (band->BandType == kxbtMasterData) BandList->addItem(name + KXText(48374));
        if (band->BandType == kxbtDetailData) BandList->addItem(name + KXText(48375));
        if (band->BandType == kxbtGroupHeader) ResetGroupBox->addItem(name);
    }
}

int TKXCalcMemoEditorForm::ShowEditor(TKXView* view) {
    auto* memo = dynamic_cast<TKXCalcMemoView*>(view);
    // A null view or one of another class ends as a cancel before any control is touched.
    if (!memo) return mrCancel;
    FMemo = memo;
    FillLists();
    const TKXCalcOptions& options = memo->CalcOptions();
    // A stored type beyond kxdcUser has no button of its own and is shown as kxdcSum.
    TypeButtons[options.CalcType <= kxdcUser ? options.CalcType : kxdcSum]->setChecked(true);
    KXEnableChildControls(UserBox, options.CalcType == kxdcUser);
    const QString bandName = KXUnicode(options.AggrBandName);
    // Row 0 stands unless an entry matches, so a band that is not listed shows as none, and OK
    // then stores an empty name.
    BandList->setCurrentRow(0);
    for (int i = 1; i < BandList->count(); ++i)
        if (LeadingName(BandList->item(i)->text()).compare(bandName, Qt::CaseInsensitive) == 0)
            BandList->setCurrentRow(i);
    // The whole text is compared, ignoring case; -1 for no match becomes entry 0.
    const int group = ResetGroupBox->findText(KXUnicode(options.ResetGroupName), Qt::MatchFixedString);
    ResetGroupBox->setCurrentIndex(options.ResetGroupName.empty() || group < 0 ? 0 : group);
    ResetAfterPrintBox->setChecked(options.ResetAfterPrint);
    CalcNoVisibleBox->setChecked(memo->GetCalcNoVisible());
    FilterEdit->setText(KXUnicode(options.Filter));
    InitialEdit->setText(KXUnicode(options.IntalizeValue));
    AggregateEdit->setText(KXUnicode(options.AggregateValue));
    const int result = ShowModal();
    if (result != mrOk) return result;
    KXNotifyBeforeChange();
    // The view passed in only supplies the starting values; the memos written are the selected
    // ones, all between the two notifications.
    for (TKXCalcMemoView* selected : KXSelectedOf<TKXCalcMemoView>())
        Write(*selected);
    KXNotifyAfterChange();
    return result;
}

void TKXCalcMemoEditorForm::Write(TKXCalcMemoView& memo) const {
    TKXCalcOptions& options = memo.CalcOptions();
    // The buttons share one parent and so exclude each other; if none is checked, the old type
    // stays.
    for (int i = 0; i < 6; ++i)
        if (TypeButtons[i]->isChecked()) options.CalcType = TKXDBCalcType(i);
    const int band = BandList->currentRow();
    options.AggrBandName = band > 0 ? KXAnsi(LeadingName(BandList->item(band)->text())) : AnsiString();
    options.ResetGroupName =
        ResetGroupBox->currentIndex() > 0 ? KXAnsi(ResetGroupBox->currentText()) : AnsiString();
    options.ResetAfterPrint = ResetAfterPrintBox->isChecked();
    // A filter of blanks only is stored as empty, while the two user expressions are stored as
    // typed.
    options.Filter = KXAnsi(FilterEdit->text().trimmed());
    memo.SetCalcNoVisible(CalcNoVisibleBox->isChecked());
    options.IntalizeValue = KXAnsi(InitialEdit->text());
    options.AggregateValue = KXAnsi(AggregateEdit->text());
}
