/*
 * Shows a dataset's rows in a Qt table view and carries cell edits and cursor moves back to the
 * dataset. Column objects say which field is shown and how; the model caches the visible ones and
 * a row count, and reads cell values from the dataset when the view asks. Changes to columns end
 * in LayoutChanged, which resets that cache, applies the widths and selects the dataset's row
 * again. Dataset notices arrive through Link and reset the model too. FFollowing and FLayingOut
 * stop the grid from answering changes it makes itself.
 */
#include "platform/db/db_grid.h"

#include "platform/db/fields.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/graphics/measure.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/message_loop.h"
#include "platform/rtl/rtl_texts.h"

#include <QComboBox>
#include <QHeaderView>
#include <QStyledItemDelegate>

KX_DEFINE_CLASS(TColumnTitle, TPersistent)
KX_DEFINE_CLASS(TColumn, TPersistent)

namespace {

// Finds the field by its address among its dataset's fields. A null field, or one without a
// dataset, gives -1, which the model uses to leave a cell blank.
int FieldIndex(const TField* field) {
    TDataSet* data = field ? field->DataSet() : nullptr;
    if (!data) return -1;
    for (int i = 0; i < data->FieldCount(); ++i)
        if (data->Fields(i) == field) return i;
    return -1;
}

QFont ToQFont(const TFont& font) {
    QFont result(cp936::ToUnicode(font.Name()));
    // Heights may be negative, so the sign is dropped: -13 gives 13 pixels. Qt takes only sizes
    // above zero, so a height of 0 becomes 1.
    result.setPixelSize(std::max(std::abs(font.Height()), 1));
    result.setBold(font.Style().Contains(fsBold));
    result.setItalic(font.Style().Contains(fsItalic));
    result.setUnderline(font.Style().Contains(fsUnderline));
    result.setStrikeOut(font.Style().Contains(fsStrikeOut));
    return result;
}

Qt::Alignment ToQtAlignment(TAlignment alignment) {
    switch (alignment) {
    case taRightJustify:
        return Qt::AlignRight | Qt::AlignVCenter;
    case taCenter:
        return Qt::AlignCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

} // namespace

// --- columns -----------------------------------------------------------------------------------

TColumnTitle::TColumnTitle(TColumn& column) : FColumn(column), FFont(std::make_unique<TFont>()) {}

// The first of three sources wins: a caption set here, the field's display label, or the bare
// field name when no field is found. Setting an empty caption therefore returns to the derived
// one.
AnsiString TColumnTitle::Caption() const {
    if (!FCaption.empty()) return FCaption;
    if (TField* field = FColumn.Field()) return field->DisplayLabel();
    return FColumn.FieldName();
}

void TColumnTitle::SetCaption(const AnsiString& value) {
    FCaption = value;
    FColumn.Grid().LayoutChanged();
}

// The column starts with the grid's fonts. The title keeps a reference to this column, so a column
// must stay at its address; the list holds it by unique_ptr and moves only the pointer.
TColumn::TColumn(TDBGrid& grid)
    : FGrid(grid), FFont(std::make_unique<TFont>()), FPickList(std::make_unique<TStringList>()),
      FTitle(std::make_unique<TColumnTitle>(*this)) {
    FFont->Assign(&grid.Font());
    FTitle->Font().Assign(&grid.TitleFont());
}

TColumn::~TColumn() = default;

void TColumn::SetFieldName(const AnsiString& value) {
    FFieldName = value;
    FGrid.LayoutChanged();
}

// Looked up by name on each call and not stored, because the dataset drops its fields when it
// closes. Null without a dataset, a field name or a matching field.
TField* TColumn::Field() const {
    TDataSet* data = FGrid.DataSet();
    return data && !FFieldName.empty() ? data->FindField(FFieldName) : nullptr;
}

void TColumn::SetVisible(bool value) {
    FVisible = value;
    FGrid.LayoutChanged();
}

// A width of 0 or more was set or dragged and is used as it is; a negative one means the width is
// derived, with 64 when there is no field. With a "0" 7 pixels wide, a display width of 10 gives 7
// * 10 + 4 = 74; a caption 90 pixels wide gives 94, so the column gets 94.
int TColumn::Width() const {
    if (FWidth >= 0) return FWidth;
    TField* field = Field();
    if (!field) return 64;
    TCanvas& canvas = ScreenMeasureCanvas();
    // The measuring canvas is shared, so its font is set before each measurement: the cell font
    // for the digits, then the title font for the caption.
    canvas.Font().Assign(FFont.get());
    const int characters = canvas.TextWidth("0") * field->DisplayWidth() + 4;
    canvas.Font().Assign(&FTitle->Font());
    return std::max(characters, canvas.TextWidth(FTitle->Caption()) + 4);
}

void TColumn::SetWidth(int value) {
    FWidth = value;
    FGrid.LayoutChanged();
}

TAlignment TColumn::Alignment() const {
    if (FAlignmentSet) return FAlignment;
    TField* field = Field();
    return field ? field->Alignment() : taLeftJustify;
}

void TColumn::SetAlignment(TAlignment value) {
    FAlignment = value;
    // Every alignment is a valid choice, so a separate flag records that one was set; from then on
    // the field's alignment no longer counts.
    FAlignmentSet = true;
    FGrid.LayoutChanged();
}

int TColumn::Index() const {
    const auto& items = FGrid.Columns().FItems;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].get() == this) return int(i);
    return -1;
}

TColumn* TDBGridColumns::Items(int index) const {
    if (index < 0 || index >= Count())
        throw EListError(KXRtlText(rtltext::ListIndex, {index}));
    return FItems[size_t(index)].get();
}

// The first column added to a default set replaces the columns made from the fields, and pointers
// to those die. Once customized, the set is no longer rebuilt when the dataset changes state.
TColumn* TDBGridColumns::Add() {
    if (FState == csDefault) FItems.clear();
    FState = csCustomized;
    FItems.push_back(std::make_unique<TColumn>(FGrid));
    // The model holds plain pointers to the columns, so it must be reset after the list changes
    // and before the view asks for data again.
    FGrid.LayoutChanged();
    return FItems.back().get();
}

// Leaves a customized set without columns, so the grid stays empty when a dataset opens, until
// columns are added or RebuildColumns is called.
void TDBGridColumns::Clear() {
    FItems.clear();
    FState = csCustomized;
    FGrid.LayoutChanged();
}

// Drops the present columns with their settings and makes one per field, in field order. A closed
// or absent dataset leaves none, but the state is still default, so a later opening fills the set.
void TDBGridColumns::RebuildColumns() {
    FItems.clear();
    FState = csDefault;
    if (TDataSet* data = FGrid.DataSet(); data && data->Active())
        for (int i = 0; i < data->FieldCount(); ++i) {
            FItems.push_back(std::make_unique<TColumn>(FGrid));
            // Written directly because SetFieldName would lay out the whole grid for each field:
            // 20 fields would mean 20 model resets.
            FItems.back()->FFieldName = data->Fields(i)->FieldName();
        }
    FGrid.LayoutChanged();
}

// --- the model ---------------------------------------------------------------------------------

class TDBGrid::Model : public QAbstractTableModel {
  public:
    explicit Model(TDBGrid& grid) : FGrid(grid) {}

    // Takes a new snapshot of the visible columns and the row count between Qt's begin and end
    // calls, so the view never sees new columns with an old count. Must run whenever a column is
    // added, removed, hidden or moved.
    void Reset() {
        beginResetModel();
        FColumns = FGrid.VisibleColumns();
        FRowCount = CountRows();
        endResetModel();
    }
    TColumn* Column(int index) const {
        return index >= 0 && index < int(FColumns.size()) ? FColumns[size_t(index)] : nullptr;
    }
    int rowCount(const QModelIndex& parent) const override {
        // A table's cells have no children, so a valid parent has no rows; the view asks with an
        // invalid one.
        return parent.isValid() ? 0 : FRowCount;
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : int(FColumns.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        TColumn* column = Column(index.column());
        if (!column) return {};
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole: {
            const TField* field = column->Field();
            if (FieldIndex(field) < 0) return {};
            // Model rows count from 0 and dataset records from 1, so row 0 reads record 1.
            // RowFieldValue leaves the cursor where it is, so painting does not scroll the
            // dataset.
            return cp936::ToUnicode(VarToStr(FGrid.DataSet()->RowFieldValue(index.row() + 1, *field)));
        }
        case Qt::TextAlignmentRole:
            return int(ToQtAlignment(column->Alignment()));
        case Qt::FontRole:
            return ToQFont(column->Font());
        case Qt::ForegroundRole:
            return ColorToQColor(column->Font().Color());
        case Qt::BackgroundRole:
            return ColorToQColor(column->Color);
        default:
            return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        TColumn* column = orientation == Qt::Horizontal ? Column(section) : nullptr;
        // Row headers, and sections without a column, fall back to Qt's default, which numbers
        // them from 1.
        if (!column) return QAbstractTableModel::headerData(section, orientation, role);
        switch (role) {
        case Qt::DisplayRole:
            return cp936::ToUnicode(column->Title().Caption());
        case Qt::FontRole:
            return ToQFont(column->Title().Font());
        case Qt::TextAlignmentRole:
            return int(ToQtAlignment(column->Title().Alignment));
        default:
            return {};
        }
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags result = QAbstractTableModel::flags(index);
        TColumn* column = Column(index.column());
        if (column && column->Field() && !FGrid.FReadOnly && (FGrid.FOptions & dgEditing))
            result |= Qt::ItemIsEditable;
        return result;
    }
    // Writes one cell as a complete edit: move to its record, edit, set the text, post. An error
    // in any step is handled by CallGuarded, and the answer is then false.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        TColumn* column = Column(index.column());
        TField* field = column ? column->Field() : nullptr;
        if (role != Qt::EditRole || !field || FGrid.FReadOnly) return false;
        TDataSet* data = FGrid.DataSet();
        bool posted = false;
        CallGuarded([&] {
            // The cursor moves first, since Edit works on the current record and the cell may lie
            // in another row.
            data->SetRecNo(index.row() + 1);
            // Entering the edit state can reach Link::StateChanged, which rebuilds a default
            // column set and destroys `column`. Only `field`, which belongs to the dataset, may be
            // used from here on.
            data->Edit();
            field->SetAsString(cp936::FromUnicode(value.toString()));
            data->Post();
            posted = true;
        });
        // A failure after Edit leaves the dataset in the edit state, so the started change is
        // dropped.
        if (!posted && data->State() != dsBrowse) data->Cancel();
        return posted;
    }

  private:
    TDBGrid& FGrid;
    std::vector<TColumn*> FColumns;
    int FRowCount = 0;

    // Counted when the data changes, not while the view paints: rows that stop coming are told
    // once, by the count that met them, and the grid shows the rows that came.
    int CountRows() const {
        TDataSet* data = FGrid.DataSet();
        if (!data || !data->Active()) return 0;
        if (data->FetchFailed()) return data->FetchedRecordCount();
        // -1 marks a count that raised, since 0 is a valid count for an empty dataset. The fetched
        // rows are shown in that case, and later counts return early through FetchFailed.
        int count = -1;
        CallGuarded([&] { count = data->RecordCount(); });
        return count >= 0 ? count : data->FetchedRecordCount();
    }
};

namespace {

// Columns with a pick list edit through a drop-down list of its entries.
class PickListDelegate : public QStyledItemDelegate {
  public:
    // Parented to the grid, which thereby owns it; setItemDelegate does not take ownership.
    PickListDelegate(TDBGrid& grid) : QStyledItemDelegate(&grid), FGrid(grid) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        const std::vector<TColumn*> columns = FGrid.VisibleColumns();
        // The model's column numbers count visible columns only, so the index is looked up in that
        // list and not among all columns.
        if (index.column() >= int(columns.size()) || columns[size_t(index.column())]->PickList().Count() == 0)
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto* box = new QComboBox(parent);
        // Editable, so that the cell's present text shows, and other text can be typed, even when
        // the list does not contain it.
        box->setEditable(true);
        const TStringList& list = columns[size_t(index.column())]->PickList();
        for (int i = 0; i < list.Count(); ++i)
            box->addItem(cp936::ToUnicode(list.Strings(i)));
        return box;
    }

  private:
    TDBGrid& FGrid;
};

} // namespace

// --- the grid ----------------------------------------------------------------------------------

TDBGrid::TDBGrid(QWidget* parent)
    : QTableView(parent), FModel(std::make_unique<Model>(*this)), FFont(std::make_unique<TFont>()),
      FTitleFont(std::make_unique<TFont>()) {
    setModel(FModel.get());
    setItemDelegate(new PickListDelegate(*this));
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    SetOptions(FOptions);
    SetDefaultRowHeight(FDefaultRowHeight);
    // Also performs the first layout, which needs the model already set on the view to have
    // sections to size.
    FontChanged();
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int section, int, int size) { SectionResized(section, size); });
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this,
            [this](int, int from, int to) { CallGuarded([&] { SectionMoved(from, to); }); });
}

// Turns a header drag into a new order of the column objects. Dragging A to the end of A, B, C
// gives from 0, to 2 and the order B, C, A.
void TDBGrid::SectionMoved(int from, int to) {
    std::vector<TColumn*> order = VisibleColumns();
    if (from < 0 || to < 0 || from >= int(order.size()) || to >= int(order.size())) return;
    // The view shows the columns in their order again, now with the moved one at its place.
    {
        // Undoing the drag keeps header positions equal to model column numbers, which the next
        // drag relies on. Signals are blocked because this move would otherwise call SectionMoved
        // again.
        const QSignalBlocker blocker(horizontalHeader());
        horizontalHeader()->moveSection(to, from);
    }
    TColumn* moved = order[size_t(from)];
    order.erase(order.begin() + from);
    // `to` is the final position, so it needs no correction after the erase, whichever way the
    // column moved.
    order.insert(order.begin() + to, moved);
    // Hidden columns keep their places; the visible ones fill theirs in the new order.
    std::vector<std::unique_ptr<TColumn>*> visibleSlots;
    for (auto& item : FColumns.FItems)
        if (item->Visible()) visibleSlots.push_back(&item);
    // All visible columns are taken out before any is put back; assigning straight into a slot
    // would destroy a column still waiting there. With H hidden, A, H, B, C becomes B, H, C, A.
    std::vector<std::unique_ptr<TColumn>> taken;
    for (auto* slot : visibleSlots)
        taken.push_back(std::move(*slot));
    for (size_t i = 0; i < visibleSlots.size(); ++i)
        for (auto& column : taken)
            if (column.get() == order[i]) *visibleSlots[i] = std::move(column);
    // Marked customized so that the next state change does not rebuild the columns in field order.
    FColumns.FState = csCustomized;
    LayoutChanged();
}

void TDBGrid::SectionResized(int section, int size) {
    // The grid's own setColumnWidth calls also arrive here; storing them would turn derived widths
    // into fixed ones.
    if (FLayingOut) return;
    const std::vector<TColumn*> columns = VisibleColumns();
    if (section >= 0 && section < int(columns.size())) columns[size_t(section)]->FWidth = size;
}

TDBGrid::~TDBGrid() {
    // Unlinked first, so no dataset notice reaches the grid while its members go. The view then
    // lets go of the model, which is destroyed before the QTableView base.
    FLink.SetDataSource(nullptr);
    setModel(nullptr);
}

TDataSet* TDBGrid::DataSet() const {
    return DataSource() ? DataSource()->DataSet() : nullptr;
}

void TDBGrid::SetOptions(TDBGridOptions value) {
    FOptions = value;
    horizontalHeader()->setVisible(value & dgTitles);
    verticalHeader()->setVisible(value & dgIndicator);
    // Qt has one switch for both directions, so either line option shows the whole grid.
    setShowGrid(value & (dgColLines | dgRowLines));
    horizontalHeader()->setSectionResizeMode(value & dgColumnResize ? QHeaderView::Interactive
                                                                    : QHeaderView::Fixed);
    horizontalHeader()->setSectionsMovable(value & dgColumnResize);
    setSelectionBehavior(value & dgRowSelect ? QAbstractItemView::SelectRows
                                             : QAbstractItemView::SelectItems);
    setSelectionMode(value & dgMultiSelect ? QAbstractItemView::ExtendedSelection
                                           : QAbstractItemView::SingleSelection);
    setTabKeyNavigation(value & dgTabs);
    setEditTriggers(value & dgEditing && !FReadOnly
                        ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed
                        : QAbstractItemView::NoEditTriggers);
}

void TDBGrid::SetDefaultRowHeight(int value) {
    FDefaultRowHeight = value;
    // Lowered first, so that the header's own minimum does not hold a small row height up.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(value);
}

void TDBGrid::FontChanged() {
    setFont(ToQFont(*FFont));
    LayoutChanged();
}

void TDBGrid::SetReadOnly(bool value) {
    FReadOnly = value;
    // The edit triggers depend on FReadOnly as well as on the options, so they are worked out
    // again.
    SetOptions(FOptions);
}

std::vector<TColumn*> TDBGrid::VisibleColumns() const {
    std::vector<TColumn*> result;
    for (const auto& column : FColumns.FItems)
        if (column->Visible()) result.push_back(column.get());
    return result;
}

// The order matters: the reset makes section numbers match the visible columns, then the widths
// are applied to those sections, and last the current cell is restored, which the reset has
// cleared.
void TDBGrid::LayoutChanged() {
    if (!FModel) return;
    FModel->Reset();
    const std::vector<TColumn*> columns = VisibleColumns();
    FLayingOut = true;
    for (size_t i = 0; i < columns.size(); ++i)
        setColumnWidth(int(i), columns[i]->Width());
    FLayingOut = false;
    FollowDataSet();
}

// Selects the dataset's current record in the view: record 5 is row 4. Without a current cell the
// column is -1, which becomes 0. FFollowing keeps currentChanged from sending the move back to the
// dataset.
void TDBGrid::FollowDataSet() {
    TDataSet* data = DataSet();
    if (!data || !data->Active() || data->RecNo() < 1 || FFollowing) return;
    FFollowing = true;
    const int column = std::max(currentIndex().column(), 0);
    setCurrentIndex(FModel->index(data->RecNo() - 1, column));
    FFollowing = false;
}

// Moves the dataset to the row the user chose. A step to another column of the same record leaves
// the dataset alone.
void TDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    TDataSet* data = DataSet();
    if (FFollowing || !data || !data->Active() || !current.isValid() || current.row() + 1 == data->RecNo())
        return;
    // While this is set, Link::DataChanged ignores the notice this move causes, so the model is
    // not reset while the view is still changing its current cell.
    FFollowing = true;
    CallGuarded([&] { data->SetRecNo(current.row() + 1); });
    FFollowing = false;
}

void TDBGrid::Link::DataChanged() {
    if (FGrid.FFollowing) return;
    FGrid.FModel->Reset();
    FGrid.FollowDataSet();
}

// Fields come and go as the dataset opens and closes, so a default column set is made anew. A
// customized one is kept and only laid out again, since its captions and derived widths may now
// differ.
void TDBGrid::Link::StateChanged() {
    if (FGrid.FColumns.State() == csDefault)
        FGrid.FColumns.RebuildColumns();
    else
        FGrid.LayoutChanged();
}
