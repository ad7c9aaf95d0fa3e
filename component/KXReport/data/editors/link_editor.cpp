/*
 * Pairs detail fields with master fields by moving names between three lists: a bound pair leaves
 * the detail and master lists and becomes one text in the joined list. Those joined texts are the
 * only store of the pairs while the form is open. The constructor builds the controls and then
 * runs Start, which reads the table's current link into FLink and binds what it can. OK runs
 * Finish, which splits the texts back into FLink; the table itself is only read here, so the
 * caller applies the result.
 */
#include "data/editors/link_editor.h"

#include "data/components/data_components.h"
#include "data/editors/editor_support.h"
#include "output/controls/dialog_support.h"
#include "platform/db/ado.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/string_list.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

KX_DEFINE_CLASS(TKXDFieldsLinkForm, TObject)

namespace {

// KXDBindingText puts one space on each side of the arrow, and both parsing functions skip exactly
// that space, so the three must change together.
const QString Arrow = QStringLiteral("->");

// Names are trimmed and blank entries dropped: "A; B;;" gives A and B.
QStringList SplitNames(const AnsiString& names) {
    QStringList list;
    for (const QString& name : cp936::ToUnicode(names).split(';'))
        if (!name.trimmed().isEmpty()) list << name.trimmed();
    return list;
}

// The fields of the table's index of that name; empty when the table has no such index.
AnsiString IndexFields(TKXDTable& table, const AnsiString& indexName) {
    if (indexName.empty()) return {};
    TStringList names;
    table.GetIndexNames(names);
    // The index fields come from an ADO table only; with another kind of dataset the answer is
    // empty even if the name is listed.
    auto* ado = dynamic_cast<TADOTable*>(table.DataSet());
    return names.IndexOf(indexName) >= 0 && ado ? ado->IndexFields(indexName) : AnsiString();
}

// Values that can equal each other: numbers, texts, dates and times, and the rest by type.
int ValueKind(TFieldType type) {
    // The type returned is just a label for the whole group, to be compared with another ValueKind
    // result and not used as the field's real type.
    if (IsNumberFieldType(type)) return ftInteger;
    switch (type) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftMemo:
    case ftFmtMemo:
    case ftGuid:
        return ftString;
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
        return ftDateTime;
    default:
        // Any other type matches only itself. This includes ftUnknown, so two fields without
        // definitions count as the same kind.
        return type;
    }
}

TFieldType DefType(TDataSet& dataSet, const QString& name) {
    const TFieldDef* def = KXDFindFieldDef(dataSet, cp936::FromUnicode(name));
    return def ? def->DataType : ftUnknown;
}

void RefreshDefs(TDataSet& dataSet) {
    // A failed update is ignored so that the form still opens when a dataset cannot describe its
    // fields.
    try {
        dataSet.FieldDefs().Update();
    } catch (const std::exception&) {
    }
}

// Puts the list's names into the order given; names not in it come first.
void Reorder(QListWidget& list, const QStringList& order) {
    // The texts are copied out first because clear() deletes the items. With the order A, B, C, a
    // list holding C, A becomes A, C.
    QStringList names;
    for (int i = 0; i < list.count(); ++i)
        names << list.item(i)->text();
    std::stable_sort(names.begin(), names.end(),
                     [&](const QString& a, const QString& b) { return order.indexOf(a) < order.indexOf(b); });
    list.clear();
    list.addItems(names);
}

bool TakeName(QListWidget& list, const QString& name) {
    const auto items = list.findItems(name, Qt::MatchExactly);
    if (items.isEmpty()) return false;
    // takeItem() hands the item over to the caller, so it has to be deleted here.
    delete list.takeItem(list.row(items.front()));
    return true;
}

} // namespace

// "CustNo" and "Id" give "CustNo -> Id"; the arrow is at 7, so the detail part is the first 6
// characters and the master part starts at 7 + 2 + 1 = 10.
QString KXDBindingText(const QString& detail, const QString& master) {
    return detail + " " + Arrow + " " + master;
}

QString KXDBindingDetail(const QString& binding) {
    const qsizetype arrow = binding.lastIndexOf(Arrow);
    // A text without an arrow is all detail. The lower bound of 0 matters when the arrow comes
    // first, because left() with a negative count returns the whole string.
    return arrow < 0 ? binding : binding.left(std::max<qsizetype>(arrow - 1, 0));
}

QString KXDBindingMaster(const QString& binding) {
    const qsizetype arrow = binding.lastIndexOf(Arrow);
    return arrow < 0 ? QString() : binding.mid(arrow + Arrow.size() + 1);
}

TKXDFieldsLinkForm::TKXDFieldsLinkForm(TDataSet& master, TKXDTable& table, QWidget* parent)
    : QDialog(parent), FMasterSet(master) {
    FLink.Table = &table;
    KXSetupDialog(*this, 0, 352, 265);
    setWindowTitle(KXDCaption(48135, "Field Link Designer"));
    KXPlaced(new QLabel(KXDCaption(48130, "D&etail Fields"), this), 8, 4, 130, 18);
    KXPlaced(new QLabel(KXDCaption(48131, "&Master Fields"), this), 214, 4, 130, 18);
    FDetail = KXPlaced(new QListWidget(this), 8, 22, 130, 90);
    FMaster = KXPlaced(new QListWidget(this), 214, 22, 130, 90);
    FAdd = KXPlaced(new QPushButton(KXDCaption(48133, "&Add"), this), 146, 52, 60, 26);
    KXPlaced(new QLabel(KXDCaption(48132, "&Joined Fields"), this), 8, 118, 200, 18);
    FJoined = KXPlaced(new QListWidget(this), 8, 136, 250, 90);
    FJoined->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FDelete = KXPlaced(new QPushButton(KXDCaption(48043, "&Delete"), this), 266, 136, 78, 26);
    FClear = KXPlaced(new QPushButton(KXDCaption(48134, "&Clear"), this), 266, 168, 78, 26);
    FOk = KXPlaced(new QPushButton(KXDCaption(47000, "OK"), this), 180, 233, 78, 26);
    FCancel = KXPlaced(new QPushButton(KXDCaption(47001, "Cancel"), this), 266, 233, 78, 26);
    FOk->setDefault(true);
    connect(FDetail, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(FMaster, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(FJoined, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(FAdd, &QPushButton::clicked, this, KXGuarded([this] { AddBinding(); }));
    connect(FDelete, &QPushButton::clicked, this, [this] { DeleteBindings(); });
    connect(FClear, &QPushButton::clicked, this, [this] { ClearBindings(); });
    connect(FOk, &QPushButton::clicked, this, [this] {
        // FLink has to be filled before the modal result ends the dialog, as the caller reads
        // Link() once Execute answers true. Cancel skips this and leaves FLink as Start read it.
        Finish();
        SetModalResult(*this, mrOk);
    });
    connect(FCancel, &QPushButton::clicked, this, [this] { SetModalResult(*this, mrCancel); });
    Start();
}

bool TKXDFieldsLinkForm::Execute() {
    return ShowModalDialog(*this) == mrOk;
}

void TKXDFieldsLinkForm::Start() {
    TKXDTable& table = *FLink.Table;
    FLink.IndexName = table.GetIndexName();
    FLink.DetailFields = table.GetIndexFieldNames();
    FLink.MasterFields = table.GetMasterFields();
    RefreshDefs(*table.DataSet());
    RefreshDefs(FMasterSet);
    // A table linked through a named index may give no field names of its own; the fields of that
    // index then stand in as the detail side.
    if (FLink.DetailFields.empty()) FLink.DetailFields = IndexFields(table, FLink.IndexName);
    FDetailOrder = KXDFieldNames(*table.DataSet());
    FMasterOrder = KXDFieldNames(FMasterSet);
    // Both lists must be full before BindStored, which skips names it cannot find in them.
    FDetail->addItems(FDetailOrder);
    FMaster->addItems(FMasterOrder);
    BindStored();
    UpdateButtons();
}

// Walks the stored master and detail fields side by side; pairs naming fields of the lists bind.
void TKXDFieldsLinkForm::BindStored() {
    const QStringList masters = SplitNames(FLink.MasterFields);
    const QStringList details = SplitNames(FLink.DetailFields);
    for (qsizetype i = 0; i < std::min(masters.size(), details.size()); ++i) {
        // A bound name has already left its list, so a repeated one is skipped too: details "A;A"
        // with masters "X;Y" bind only A to X. Surplus names on the longer side are ignored.
        if (FMaster->findItems(masters[i], Qt::MatchExactly).isEmpty() ||
            FDetail->findItems(details[i], Qt::MatchExactly).isEmpty())
            continue;
        Bind(details[i], masters[i]);
    }
}

// Inserts the binding before the first one whose detail field comes later in the detail order.
void TKXDFieldsLinkForm::Bind(const QString& detail, const QString& master) {
    // With the detail order A, B, C and bindings for A and C, a new one for B has place 1; C has
    // 2, so B goes in at row 1.
    const qsizetype place = FDetailOrder.indexOf(detail);
    int row = FJoined->count();
    for (int i = 0; i < FJoined->count(); ++i)
        if (FDetailOrder.indexOf(KXDBindingDetail(FJoined->item(i)->text())) > place) {
            row = i;
            break;
        }
    FJoined->insertItem(row, KXDBindingText(detail, master));
    TakeName(*FDetail, detail);
    TakeName(*FMaster, master);
}

void TKXDFieldsLinkForm::AddBinding() {
    if (!FDetail->currentItem() || !FMaster->currentItem()) return;
    const QString detail = FDetail->currentItem()->text();
    const QString master = FMaster->currentItem()->text();
    // Kinds are compared, not exact types: a string field binds to a memo field, but a date field
    // does not bind to a string field.
    if (ValueKind(DefType(*FLink.Table->DataSet(), detail)) != ValueKind(DefType(FMasterSet, master))) {
        KXMessageBox(this,
                     KXDCaption(48379, "")
                         .arg(detail, master),
                     KXDCaption(47206, "Error"), QMessageBox::Critical, QMessageBox::Ok);
        return;
    }
    Bind(detail, master);
    UpdateButtons();
}

void TKXDFieldsLinkForm::DeleteBindings() {
    for (QListWidgetItem* item : FJoined->selectedItems()) {
        // Both names are read from the text before the item is deleted. They are appended at the
        // end of their lists, and Reorder below puts them back in field order.
        FDetail->addItem(KXDBindingDetail(item->text()));
        FMaster->addItem(KXDBindingMaster(item->text()));
        delete FJoined->takeItem(FJoined->row(item));
    }
    if (FJoined->count() > 0) FJoined->setCurrentRow(0);
    Reorder(*FDetail, FDetailOrder);
    Reorder(*FMaster, FMasterOrder);
    UpdateButtons();
}

void TKXDFieldsLinkForm::ClearBindings() {
    FJoined->selectAll();
    DeleteBindings();
    // The master list is refilled from FMasterOrder, so it ends up holding exactly the dataset's
    // names in their own order.
    FMaster->clear();
    FMaster->addItems(FMasterOrder);
}

void TKXDFieldsLinkForm::Finish() {
    // Both strings are built in row order, so equal positions form a pair: "A -> X" and "B -> Y"
    // give "A;B" and "X;Y". Without bindings both become empty; IndexName is left alone.
    QStringList details, masters;
    for (int i = 0; i < FJoined->count(); ++i) {
        details << KXDBindingDetail(FJoined->item(i)->text());
        masters << KXDBindingMaster(FJoined->item(i)->text());
    }
    FLink.DetailFields = cp936::FromUnicode(details.join(';'));
    FLink.MasterFields = cp936::FromUnicode(masters.join(';'));
}

void TKXDFieldsLinkForm::UpdateButtons() {
    FAdd->setEnabled(!FDetail->selectedItems().isEmpty() && !FMaster->selectedItems().isEmpty());
    FDelete->setEnabled(!FJoined->selectedItems().isEmpty());
    FClear->setEnabled(FJoined->count() > 0);
}
