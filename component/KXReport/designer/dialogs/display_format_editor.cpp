/*
 * Presents a display format as a category list, an entry list and the edits that belong to them.
 * showEvent loads the stored record into the lists through FillEntries, UpdateControls refills the
 * edits from that record after each change of selection, and ReadControls stores the choices when
 * the dialog finishes with OK. SetFormat or SetFormatWord therefore has to run before the form is
 * shown, and the result is read after it closes. FFilling silences the list signals while the
 * lists are being rebuilt.
 */
#include "designer/dialogs/display_format_editor.h"

#include "core/base/ui_helpers.h"
#include "core/objects/memo_view.h"
#include "designer/dialogs/dialog_parts.h"
#include "output/controls/dialog_support.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

constexpr int CategoryCount = 5;
// The UI texts of each category's entries: first and count.
constexpr int FirstEntry[CategoryCount] = {47150, 47151, 47156, 47164, 47169};
// A category's texts run from its FirstEntry value for EntryCount numbers, so category 2 uses
// 47156 to 47163. UpdateControls takes the last entry of a category as the custom format, so a new
// preset must go before it.
constexpr int EntryCount[CategoryCount] = {1, 5, 8, 5, 5};

// Entering the separator edit selects its text.
class SelectOnFocus : public QObject {
  public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) {
            auto* edit = static_cast<QLineEdit*>(watched);
            // The call is queued because a mouse press that gives the focus places the cursor
            // afterwards, which would clear a selection made right here.
            QMetaObject::invokeMethod(edit, &QLineEdit::selectAll, Qt::QueuedConnection);
        }
        // The event is only observed; the edit still has to handle its own focus change.
        return false;
    }
};

} // namespace

TKXDisplayFormatForm::TKXDisplayFormatForm(QWidget* parent) : TKXObjEditorForm(parent) {
    KXSetupOptionDialog(*this, "Variable formatting", 45420, 309, 186);
    CategoryList = KXPlaced(new QListWidget(this), 8, 8, 89, 113);
    CategoryList->setObjectName("CategoryList");
    for (int i = 0; i < CategoryCount; ++i)
        CategoryList->addItem(KXText(47130 + i));
    EntryList = KXPlaced(new QListWidget(this), 104, 8, 197, 113);
    EntryList->setObjectName("EntryList");
    DecimalsLabel = KXMakeLabel(this, 45422, 8, 132);
    DecimalsEdit = KXPlaced(new QLineEdit(this), 104, 128, 41, 21);
    DecimalsEdit->setObjectName("DecimalsEdit");
    DecimalsLabel->setBuddy(DecimalsEdit);
    SeparatorLabel = KXMakeLabel(this, 45423, 152, 132);
    SeparatorEdit = KXPlaced(new QLineEdit(this), 276, 128, 25, 21);
    SeparatorEdit->setObjectName("SeparatorEdit");
    SeparatorEdit->setMaxLength(1);
    // The filter is a child of the edit, so both are destroyed together.
    SeparatorEdit->installEventFilter(new SelectOnFocus(SeparatorEdit));
    SeparatorLabel->setBuddy(SeparatorEdit);
    FormatLabel = KXMakeLabel(this, 45424, 8, 158);
    FormatEdit = KXPlaced(new QLineEdit(this), 104, 154, 197, 21);
    FormatEdit->setObjectName("FormatEdit");
    FormatLabel->setBuddy(FormatEdit);
    // The buttons sit below the format edit.
    KXAddOkCancel(*this, 146, 186, OkButton, CancelButton);
    setFixedSize(309, 218);
    connect(CategoryList, &QListWidget::currentRowChanged, this, [this](int row) {
        // A category picked by the user starts at its first entry. FillEntries sets the category
        // row itself, and the flag keeps that from calling it again.
        if (!FFilling) FillEntries(row, 0);
    });
    connect(EntryList, &QListWidget::currentRowChanged, this, [this] {
        if (!FFilling) UpdateControls();
    });
    connect(EntryList, &QListWidget::itemDoubleClicked, this, [this] { OkButton->click(); });
    // The controls are read while the dialog finishes, so FFormat and FFormatText are current once
    // ShowModal returns. With any other result they keep the values they were given.
    connect(this, &QDialog::finished, this, [this](int result) {
        if (result == mrOk) ReadControls();
    });
}

int TKXDisplayFormatForm::ShowEditor(TKXView* view) {
    auto* memo = dynamic_cast<TKXCustomMemoView*>(view);
    if (!memo) return mrCancel;
    SetFormat(memo->FormatRecord, memo->DisplayFormat);
    const int result = ShowModal();
    if (result != mrOk) return result;
    KXNotifyBeforeChange();
    // The shown memo only supplies the starting values; the whole format replaces that of each
    // selected memo, even where it differed before.
    for (TKXCustomMemoView* selected : KXSelectedOf<TKXCustomMemoView>()) {
        selected->FormatRecord = FFormat;
        selected->DisplayFormat = FFormatText;
    }
    KXNotifyAfterChange();
    return result;
}

void TKXDisplayFormatForm::SetFormat(const TKXDisplayFormat& record, const AnsiString& text) {
    FFormat = record;
    FFormatText = text;
}

void TKXDisplayFormatForm::SetFormatWord(uint32_t word, const AnsiString& text) {
    TKXDisplayFormat record;
    // The casts keep one byte each: 0x2C020301 gives kind 1, preset 3, 2 decimals and the
    // separator ',' (0x2C).
    record.Kind = uint8_t(word);
    record.Preset = uint8_t(word >> 8);
    record.Decimals = uint8_t(word >> 16);
    record.DecimalSeparator = char(word >> 24);
    SetFormat(record, text);
}

uint32_t TKXDisplayFormatForm::FormatWord() const {
    // Inverse of SetFormatWord: kind 1, preset 3, 2 decimals and ',' give 0x2C020301 again.
    return uint32_t(FFormat.Kind) | uint32_t(FFormat.Preset) << 8 | uint32_t(FFormat.Decimals) << 16 |
           uint32_t(uint8_t(FFormat.DecimalSeparator)) << 24;
}

void TKXDisplayFormatForm::showEvent(QShowEvent* event) {
    TKXObjEditorForm::showEvent(event);
    // A kind without a category shows category 0. The preset needs no check here because
    // FillEntries limits it.
    const int category = FFormat.Kind < CategoryCount ? FFormat.Kind : 0;
    FillEntries(category, FFormat.Preset);
}

// Lists the category's entries and selects `entry` (the first when out of range).
void TKXDisplayFormatForm::FillEntries(int category, int entry) {
    if (category < 0 || category >= CategoryCount) return;
    // Clearing the list and setting rows emit currentRowChanged, which would refill the entries
    // with entry 0 or update the edits from a half-built list. UpdateControls runs once at the end
    // instead.
    FFilling = true;
    CategoryList->setCurrentRow(category);
    EntryList->clear();
    for (int i = 0; i < EntryCount[category]; ++i)
        EntryList->addItem(KXText(FirstEntry[category] + i));
    // Category 1 has entries 0 to 4, so a stored preset of 5 selects entry 0.
    EntryList->setCurrentRow(entry < EntryCount[category] ? entry : 0);
    FFilling = false;
    UpdateControls();
}

void TKXDisplayFormatForm::UpdateControls() {
    // The category row is also the value stored as Kind, which is why it can be compared with
    // kxfkNumber.
    const bool number = CategoryList->currentRow() == kxfkNumber;
    KXEnableControls({DecimalsLabel, DecimalsEdit, SeparatorLabel, SeparatorEdit}, number);
    DecimalsEdit->setText(number ? QString::number(FFormat.Decimals) : QString());
    SeparatorEdit->setText(number ? QString(QChar::fromLatin1(FFormat.DecimalSeparator)) : QString());
    const bool custom = EntryList->currentRow() == EntryList->count() - 1;
    KXEnableControls({FormatLabel, FormatEdit}, custom);
    FormatEdit->setText(custom ? KXUnicode(FFormatText) : QString());
}

void TKXDisplayFormatForm::ReadControls() {
    FFormat.Kind = uint8_t(CategoryList->currentRow());
    FFormat.Preset = uint8_t(EntryList->currentRow());
    // Text that is not a number stores 0 decimals. This includes the empty text that
    // UpdateControls sets for the other categories, and an empty separator becomes '.' below.
    bool isNumber = false;
    const int decimals = DecimalsEdit->text().toInt(&isNumber);
    FFormat.Decimals = isNumber ? uint8_t(decimals) : 0;
    const QString separator = SeparatorEdit->text();
    FFormat.DecimalSeparator = separator.isEmpty() ? '.' : KXAnsi(separator.left(1)).front();
    // The edit is enabled only for the last entry of a category. Under the other entries it is
    // empty, and the earlier custom text is kept instead of being overwritten.
    if (FormatEdit->isEnabled()) FFormatText = KXAnsi(FormatEdit->text());
}
