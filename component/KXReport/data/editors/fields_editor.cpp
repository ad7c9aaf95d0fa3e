/*
 * Runs three modal dialogs that edit a dataset's persistent fields. The main editor lists the
 * fields and opens the other two: one adds fields for columns that have none yet, the other builds
 * or changes a lookup field. They share one TDataSet by reference and change it directly, so
 * closing the main editor undoes nothing; when a child dialog returns OK, the main list is filled
 * again from the dataset. Names are Unicode in the widgets and code page 936 in the dataset, and
 * the text of a list row is the key by which its field is found again.
 */
#include "data/editors/fields_editor.h"

#include "core/datasource/component_lookup.h"
#include "data/components/data_components.h"
#include "data/editors/editor_support.h"
#include "output/controls/dialog_support.h"
#include "platform/db/dataset.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/rtl_texts.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <array>

KX_DEFINE_CLASS(TKXDFieldsEditorForm, TObject)
KX_DEFINE_CLASS(TKXDFieldsListForm, TObject)
KX_DEFINE_CLASS(TKXDLookupFieldForm, TObject)

namespace {

// The position in this array is also the row in the type box and the offset of its caption from UI
// text 47243: ftFloat at position 5 takes text 47248. Inserting or reordering types shifts the
// captions too.
constexpr std::array LookupTypes = {ftString, ftSmallint, ftInteger, ftWord, ftBoolean,
                                    ftFloat,  ftCurrency, ftDate,    ftTime, ftBlob};

QString Unicode(const AnsiString& text) {
    return cp936::ToUnicode(text);
}

AnsiString Ansi(const QString& text) {
    return cp936::FromUnicode(text);
}

QPushButton* Button(QWidget* parent, const QString& caption, int x, int y, int width = 96) {
    return KXPlaced(new QPushButton(caption, parent), x, y, width, 26);
}

QLabel* Label(QWidget* parent, int number, const char* designed, int x, int y) {
    return KXPlaced(new QLabel(KXDCaption(number, designed), parent), x, y, 110, 20);
}

QComboBox* Combo(QWidget* parent, int x, int y, bool editable) {
    auto* combo = KXPlaced(new QComboBox(parent), x, y, 150, 24);
    combo->setEditable(editable);
    return combo;
}

} // namespace

// An index outside the array, such as -1 for an empty selection or 10, gives ftUnknown.
TFieldType KXDLookupFieldType(int index) {
    return index >= 0 && index < int(LookupTypes.size()) ? LookupTypes[size_t(index)] : ftUnknown;
}

int KXDLookupTypeIndex(TFieldType type) {
    for (size_t i = 0; i < LookupTypes.size(); ++i)
        if (LookupTypes[i] == type) return int(i);
    return -1;
}

// --- fields editor -----------------------------------------------------------------------------

TKXDFieldsEditorForm::TKXDFieldsEditorForm(TDataSet& dataSet, QWidget* parent)
    : QDialog(parent), FDataSet(dataSet) {
    KXSetupDialog(*this, 0, 300, 262);
    setWindowTitle(Unicode(dataSet.Name()) + " " + KXDCaption(47239, "Fields"));
    FFields = KXPlaced(new QListWidget(this), 8, 8, 180, 246);
    FFields->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FAddFields = Button(this, KXDCaption(48040, "&Add fields..."), 196, 8);
    FAddLookup = Button(this, KXDCaption(48041, "Add &lookup..."), 196, 40);
    FSelectAll = Button(this, KXDCaption(48042, "&Select all"), 196, 72);
    FDelete = Button(this, KXDCaption(48043, "&Delete"), 196, 104);
    FModify = Button(this, KXDCaption(48045, "Modify"), 196, 136);
    FExit = Button(this, KXDCaption(48044, "&Exit"), 196, 228);
    connect(FAddFields, &QPushButton::clicked, this, KXGuarded([this] { AddFields(); }));
    connect(FAddLookup, &QPushButton::clicked, this, KXGuarded([this] { AddLookup(); }));
    connect(FSelectAll, &QPushButton::clicked, this, [this] { FFields->selectAll(); });
    connect(FDelete, &QPushButton::clicked, this, KXGuarded([this] { DeleteSelected(); }));
    connect(FModify, &QPushButton::clicked, this, KXGuarded([this] { Modify(); }));
    connect(FExit, &QPushButton::clicked, this, [this] { SetModalResult(*this, mrOk); });
    Refill();
}

bool TKXDFieldsEditorForm::Execute() {
    return ShowModalDialog(*this) == mrOk;
}

// Clearing the list drops the selection as well, so Modify does nothing until a row is selected
// again.
void TKXDFieldsEditorForm::Refill() {
    FFields->clear();
    for (const TPersistentField& field : FDataSet.PersistentFields())
        FFields->addItem(Unicode(field.FieldName));
}

void TKXDFieldsEditorForm::AddFields() {
    FDataSet.FieldDefs().Update();
    TKXDFieldsListForm list(FDataSet, this);
    if (list.Execute()) Refill();
}

void TKXDFieldsEditorForm::AddLookup() {
    TKXDLookupFieldForm lookup(FDataSet, -1, this);
    if (lookup.Execute()) Refill();
}

void TKXDFieldsEditorForm::DeleteSelected() {
    // Removal goes by name because positions shift as fields go. The list is refilled after the
    // loop, since clearing it earlier would delete the items still being visited.
    for (const QListWidgetItem* item : FFields->selectedItems())
        FDataSet.RemovePersistentField(Ansi(item->text()));
    Refill();
}

void TKXDFieldsEditorForm::Modify() {
    // Several rows may be selected, but the current one is what opens.
    if (FFields->selectedItems().isEmpty() || !FFields->currentItem()) return;
    const int index = FDataSet.IndexOfPersistentField(Ansi(FFields->currentItem()->text()));
    // A field that is not found must stop here: the lookup form takes -1 as a request for a new
    // field.
    if (index < 0) return;
    TKXDLookupFieldForm lookup(FDataSet, index, this);
    if (lookup.Execute()) Refill();
}

// --- available fields --------------------------------------------------------------------------

TKXDFieldsListForm::TKXDFieldsListForm(TDataSet& dataSet, QWidget* parent)
    : QDialog(parent), FDataSet(dataSet) {
    KXSetupDialog(*this, 0, 200, 262);
    setWindowTitle(KXDCaption(48060, " Available fields"));
    FFields = KXPlaced(new QListWidget(this), 8, 8, 184, 212);
    FFields->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FOk = Button(this, KXDCaption(47000, "OK"), 16, 228, 80);
    FCancel = Button(this, KXDCaption(47001, "Cancel"), 104, 228, 80);
    FOk->setDefault(true);
    // The fields are added before the result is set, so an exception from AddChosen does not close
    // the dialog with OK.
    connect(FOk, &QPushButton::clicked, this, KXGuarded([this] {
                AddChosen();
                SetModalResult(*this, mrOk);
            }));
    connect(FCancel, &QPushButton::clicked, this, [this] { SetModalResult(*this, mrCancel); });
}

bool TKXDFieldsListForm::Execute() {
    FDataSet.FieldDefs().Update();
    FFields->clear();
    const TFieldDefs& defs = FDataSet.FieldDefs();
    // With columns ID, NAME and QTY, and NAME already persistent, the list offers ID and QTY.
    for (int i = 0; i < defs.Count(); ++i)
        if (FDataSet.IndexOfPersistentField(defs.Items(i).Name) < 0)
            FFields->addItem(Unicode(defs.Items(i).Name));
    FFields->selectAll();
    return ShowModalDialog(*this) == mrOk;
}

void TKXDFieldsListForm::AddChosen() {
    // Walking the rows instead of the selection adds the fields in column order, whatever order
    // they were clicked in.
    for (int i = 0; i < FFields->count(); ++i) {
        if (!FFields->item(i)->isSelected()) continue;
        // The row holds just the name, so type and size come from the definition, found again by
        // that name; a name without a definition is skipped.
        const TFieldDef* def = KXDFindFieldDef(FDataSet, Ansi(FFields->item(i)->text()));
        if (!def) continue;
        FDataSet.AddPersistentField({def->Name, def->DataType, def->Size});
    }
}

// --- lookup field ------------------------------------------------------------------------------

TKXDLookupFieldForm::TKXDLookupFieldForm(TDataSet& dataSet, int fieldIndex, QWidget* parent)
    : QDialog(parent), FDataSet(dataSet), FFieldIndex(fieldIndex) {
    KXSetupDialog(*this, 0, 296, 316);
    setWindowTitle(KXDCaption(48070, "Lookup Field"));
    auto* field = KXPlaced(new QGroupBox(KXDCaption(48071, "Field properties"), this), 8, 8, 280, 112);
    Label(field, 48072, "&Name:", 10, 22);
    FName = KXPlaced(new QLineEdit(field), 120, 20, 150, 24);
    Label(field, 48073, "&Type:", 10, 52);
    FType = Combo(field, 120, 50, false);
    Label(field, 48074, "&Size:", 10, 82);
    FSize = KXPlaced(new QLineEdit(field), 120, 80, 150, 24);
    auto* lookup = KXPlaced(new QGroupBox(KXDCaption(48075, "Lookup definition"), this), 8, 128, 280, 144);
    Label(lookup, 48076, "&Key Fields:", 10, 22);
    FKeyFields = Combo(lookup, 120, 20, true);
    Label(lookup, 48077, "D&ataset:", 10, 52);
    FDataSets = Combo(lookup, 120, 50, true);
    Label(lookup, 48078, "Look&up Keys:", 10, 82);
    FLookupKeys = Combo(lookup, 120, 80, true);
    Label(lookup, 48079, "&Result Field:", 10, 112);
    FResult = Combo(lookup, 120, 110, true);
    FOk = Button(this, KXDCaption(47000, "OK"), 120, 282, 80);
    FCancel = Button(this, KXDCaption(47001, "Cancel"), 208, 282, 80);
    FOk->setDefault(true);

    for (size_t i = 0; i < LookupTypes.size(); ++i)
        FType->addItem(KXDCaption(47243 + int(i), ""));
    FType->setCurrentIndex(0);
    FKeyFields->addItems(KXDFieldNames(dataSet));
    // Adding items to an empty combo box selects the first one; -1 clears that, so no key field is
    // preset.
    FKeyFields->setCurrentIndex(-1);
    TStringList names;
    KXGetComponentNames(dataSet.Owner(), TDataSet::StaticClassInfo(), names, &dataSet);
    FDataSets->addItems(KXDUnicodeList(names));
    FDataSets->setCurrentIndex(-1);
    if (fieldIndex >= 0) ShowField(dataSet.PersistentFields().at(size_t(fieldIndex)));

    // Connected after ShowField, whose change of the dataset box would otherwise run
    // LookupDataSetChanged and put the lookup fields into both lists twice.
    connect(FDataSets, &QComboBox::currentTextChanged, this,
            [this](const QString& name) { CallGuarded([&] { LookupDataSetChanged(name); }); });
    connect(FOk, &QPushButton::clicked, this, KXGuarded([this] { Store(); }));
    connect(FCancel, &QPushButton::clicked, this, [this] { SetModalResult(*this, mrCancel); });
}

bool TKXDLookupFieldForm::Execute() {
    return ShowModalDialog(*this) == mrOk;
}

void TKXDLookupFieldForm::ShowField(const TPersistentField& field) {
    FName->setText(Unicode(field.FieldName));
    // A type outside the list gives -1 and leaves the box without a selection; Store keeps the
    // type of an existing field, so it is not lost.
    FType->setCurrentIndex(KXDLookupTypeIndex(field.DataType));
    FSize->setText(QString::number(field.Size));
    FLookup = field.LookupDataSet;
    FDataSets->setEditText(FLookup ? Unicode(KXDComponentPath(FLookup)) : QString());
    const QStringList lookupFields = FLookup ? KXDFieldNames(*FLookup) : QStringList();
    FLookupKeys->addItems(lookupFields);
    FResult->addItems(lookupFields);
    // The texts are set after the items, because filling an empty combo box would replace them
    // with its first item.
    FKeyFields->setEditText(Unicode(field.KeyFields));
    FLookupKeys->setEditText(Unicode(field.LookupKeyFields));
    FResult->setEditText(Unicode(field.LookupResultField));
}

void TKXDLookupFieldForm::LookupDataSetChanged(const QString& name) {
    // Runs on each change of the text, so while a name is being typed it may match nothing.
    // Resetting first means that an unknown name leaves no earlier dataset or field names behind.
    FLookup = nullptr;
    FLookupKeys->clear();
    FResult->clear();
    TComponent* component = KXFindComponent(FDataSet.Owner(), Ansi(name));
    if (!component) return;
    FLookup = dynamic_cast<TDataSet*>(component);
    // The name belongs to a component that is not a dataset; FLookup is already null and both
    // lists are empty by now.
    if (!FLookup) throw EInvalidCast(KXRtlText(rtltext::InvalidCast));
    const QStringList fields = KXDFieldNames(*FLookup);
    FLookupKeys->addItems(fields);
    FResult->addItems(fields);
    // Blanks the first item that filling the box has just selected, so a key or result field has
    // to be chosen.
    FLookupKeys->setEditText({});
    FResult->setEditText({});
}

void TKXDLookupFieldForm::Store() {
    const bool modifying = FFieldIndex >= 0;
    // A change starts from a copy of the existing field, so members this dialog does not set keep
    // their values, the data type among them.
    TPersistentField field =
        modifying ? FDataSet.PersistentFields().at(size_t(FFieldIndex)) : TPersistentField{};
    // With no type selected, -1 is raised to 0, which is ftString.
    if (!modifying) field.DataType = KXDLookupFieldType(std::max(FType->currentIndex(), 0));
    if (field.DataType == ftString) {
        bool number = false;
        const int size = FSize->text().trimmed().toInt(&number);
        // Sizes apply to strings alone: "20" and "0" pass, while an empty text, "x" or "-1" is
        // refused. The check comes before any change to the dataset, and the dialog stays open for
        // another try.
        if (!number || size < 0) {
            KXMessageBox(this, KXDCaption(47346, "Invalid field size"), KXDCaption(47206, "Error"),
                         QMessageBox::Critical, QMessageBox::Ok);
            FSize->clear();
            FSize->setFocus();
            return;
        }
        field.Size = size;
    }
    field.Lookup = true;
    // Stores the dataset that was found, not the text of the box; a name that matched nothing is
    // stored as null.
    field.LookupDataSet = FLookup;
    field.KeyFields = Ansi(FKeyFields->currentText());
    field.LookupKeyFields = Ansi(FLookupKeys->currentText());
    field.LookupResultField = Ansi(FResult->currentText());
    field.FieldName = Trim(Ansi(FName->text()));
    if (modifying)
        FDataSet.ChangePersistentField(FFieldIndex, field);
    else
        FDataSet.AddPersistentField(field);
    // Reached only when the dataset has taken the field; an exception from the calls above leaves
    // the dialog open with its entries.
    SetModalResult(*this, mrOk);
}
