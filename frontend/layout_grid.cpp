#include "frontend/layout_grid.h"

#include "output/controls/dialog_support.h"

#include "platform/db/dataset.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/message_loop.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/rtl_texts.h"

#include <QAbstractTableModel>
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <algorithm>
#include <utility>

namespace {

constexpr int SaveChangesText = 47306; // "保存变动"
constexpr int ConfirmCaptionText = 47006;

// A number column takes only a number (or nothing): anything else is refused as it is typed,
// naming the column, rather than left in the row for a later command to stumble on.
void RefuseWrongNumber(const TField& field, const AnsiString& columnTitle, const AnsiString& text) {
    const AnsiString trimmed = Trim(text);
    if (trimmed.empty()) return;
    bool whole = false;
    switch (field.DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
        whole = true;
        break;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
        break;
    default:
        return;
    }
    int64_t integer = 0;
    double number = 0;
    const bool fits =
        whole ? TryStrToInt64(trimmed, integer) &&
                    (field.DataType() == ftLargeint || (integer >= INT32_MIN && integer <= INT32_MAX))
              : TryStrToFloat(trimmed, number);
    if (fits) return;
    throw EConvertError(KXRtlText(whole ? rtltext::NotInteger : rtltext::NotFloat, {text}) + "\n" +
                        Format(whole ? KX_ANSI("“%s”一栏只能填写整数，这个值没有填入。")
                                     : KX_ANSI("“%s”一栏只能填写数字，这个值没有填入。"),
                               {columnTitle}));
}

} // namespace

class TKXLayoutGrid::Model : public QAbstractTableModel {
  public:
    Model(TDataSet& dataSet, std::vector<TKXGridColumn> columns)
        : FDataSet(dataSet), FColumns(std::move(columns)) {}

    const std::vector<TKXGridColumn>& Columns() const { return FColumns; }
    TDataSet& DataSet() const { return FDataSet; }
    bool ReadOnly = true;

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : int(FRows.size());
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : int(FColumns.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::TextAlignmentRole && FColumns[size_t(index.column())].Centered)
            return int(Qt::AlignCenter);
        if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
        return cp936::ToUnicode(FRows[size_t(index.row())][size_t(index.column())]);
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
        return cp936::ToUnicode(FColumns[size_t(section)].Title);
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags flags = QAbstractTableModel::flags(index);
        return ReadOnly ? flags : flags | Qt::ItemIsEditable;
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::EditRole || ReadOnly) return false;
        const TKXGridColumn& column = FColumns[size_t(index.column())];
        const AnsiString text = cp936::FromUnicode(value.toString());
        // A cell left as it was (opened and closed again without typing) leaves its row alone.
        if (FDataSet.State() == dsBrowse && text == FRows[size_t(index.row())][size_t(index.column())])
            return true;
        bool done = false;
        CallGuarded([&] {
            TField* field = FDataSet.FieldByName(column.FieldName);
            RefuseWrongNumber(*field, column.Title, text);
            if (FDataSet.State() == dsBrowse) FDataSet.SetRecNo(index.row() + 1);
            FDataSet.Edit();
            field->SetAsString(text);
            done = true;
        });
        return done;
    }

    // The row the dataset stands on, -1 for none.
    int Reload() {
        const TDataSetState state = FDataSet.State();
        if (state == dsInsert || state == dsEdit) return ReloadEditedRow(state);
        beginResetModel();
        FRows.clear();
        FInserting = false;
        int current = -1;
        if (state == dsBrowse) {
            const int recNo = FDataSet.RecNo();
            FDataSet.DisableControls();
            for (FDataSet.First(); !FDataSet.Eof(); FDataSet.Next())
                FRows.push_back(CurrentValues());
            if (recNo > 0) FDataSet.SetRecNo(recNo);
            FDataSet.EnableControls(); // the grid ignores the change it causes itself
            current = recNo - 1;
        }
        endResetModel();
        return current;
    }

  private:
    // Moving would post the row, so only the row being edited is read again; an open cell
    // editor stays open.
    int ReloadEditedRow(TDataSetState state) {
        if (state == dsInsert && !FInserting) {
            beginInsertRows({}, int(FRows.size()), int(FRows.size()));
            FRows.emplace_back(FColumns.size());
            endInsertRows();
        }
        FInserting = state == dsInsert;
        const int current = FInserting ? int(FRows.size()) - 1 : FDataSet.RecNo() - 1;
        if (current < 0) return current;
        FRows[size_t(current)] = CurrentValues();
        emit dataChanged(index(current, 0), index(current, int(FColumns.size()) - 1));
        return current;
    }

    std::vector<AnsiString> CurrentValues() const {
        std::vector<AnsiString> values;
        for (const TKXGridColumn& column : FColumns) {
            TField* field = FDataSet.FindField(column.FieldName);
            values.push_back(field ? field->AsString() : AnsiString());
        }
        return values;
    }

    TDataSet& FDataSet;
    std::vector<TKXGridColumn> FColumns;
    std::vector<std::vector<AnsiString>> FRows;
    bool FInserting = false;
};

namespace {

bool Editing(const TDataSet& dataSet) {
    return dataSet.State() == dsEdit || dataSet.State() == dsInsert;
}

// A cell's editor tells the grid when the user first changes its text.
class RowEditDelegate : public QStyledItemDelegate {
  public:
    explicit RowEditDelegate(TKXLayoutGrid& grid) : QStyledItemDelegate(&grid), FGrid(grid) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor)) WatchTyping(*line, index.row());
        return editor;
    }

  protected:
    void WatchTyping(QLineEdit& line, int row) const {
        TKXLayoutGrid* grid = &FGrid;
        QObject::connect(&line, &QLineEdit::textEdited, &line, [grid, row] { grid->BeginRowEdit(row); });
    }
    TKXLayoutGrid& FGrid;
};

// A column with a pick list edits through a combo box of its entries.
class PickListDelegate : public RowEditDelegate {
  public:
    PickListDelegate(std::vector<AnsiString> items, TKXLayoutGrid& grid)
        : RowEditDelegate(grid), FItems(std::move(items)) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        auto* box = new QComboBox(parent);
        box->setEditable(true);
        for (const AnsiString& item : FItems)
            box->addItem(cp936::ToUnicode(item));
        WatchTyping(*box->lineEdit(), index.row());
        TKXLayoutGrid* grid = &FGrid;
        const int row = index.row();
        QObject::connect(box, &QComboBox::activated, box, [grid, row] { grid->BeginRowEdit(row); });
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        static_cast<QComboBox*>(editor)->setCurrentText(index.data(Qt::EditRole).toString());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
    }

  private:
    std::vector<AnsiString> FItems;
};

} // namespace

TKXLayoutGrid::TKXLayoutGrid(TDataSource& source, std::vector<TKXGridColumn> columns, QWidget* parent)
    : QTableView(parent), FModel(std::make_unique<Model>(*source.DataSet(), std::move(columns))) {
    setModel(FModel.get());
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // A cell is typed into only through an editor the user opened: a click (see
    // mouseReleaseEvent), a double-click or the edit key. Typing with no editor open changes
    // nothing (see keyPressEvent).
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    verticalHeader()->hide();
    setItemDelegate(new RowEditDelegate(*this));
    const auto& shown = FModel->Columns();
    for (size_t i = 0; i < shown.size(); ++i) {
        setColumnWidth(int(i), shown[i].Width);
        if (!shown[i].PickList.empty())
            setItemDelegateForColumn(int(i), new PickListDelegate(shown[i].PickList, *this));
    }
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this, &source](const QModelIndex& index) {
                if (FSyncing || !index.isValid()) return;
                TDataSet& dataSet = *source.DataSet();
                // Moving between stored rows changes none of them: the list shows them as they
                // are, and reading them again would lose the cell the user chose. Leaving a row
                // in its edit posts it, and the list is read again.
                const bool syncing = std::exchange(FSyncing, !Editing(dataSet));
                CallGuarded([&] {
                    if (dataSet.Active() && index.row() < dataSet.RecordCount() &&
                        index.row() + 1 != dataSet.RecNo())
                        dataSet.SetRecNo(index.row() + 1);
                });
                FSyncing = syncing;
            });
}

TKXLayoutGrid::~TKXLayoutGrid() {
    setModel(nullptr);
}

void TKXLayoutGrid::SetReadOnly(bool value) {
    FModel->ReadOnly = value;
}

bool TKXLayoutGrid::ReadOnly() const {
    return FModel->ReadOnly;
}

void TKXLayoutGrid::CommitEdit() {
    if (state() != QAbstractItemView::EditingState) return;
    const QModelIndex cell = currentIndex();
    QWidget* editor = indexWidget(cell);
    if (!editor) return;
    commitData(editor);
    // Writing the row reselects it, which may have closed the editor already.
    if (indexWidget(cell) == editor) closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TKXLayoutGrid::Refresh() {
    if (!Editing(FModel->DataSet())) FTyped = false;
    if (FSyncing) return;
    FSyncing = true;
    // The cell the user is in stays chosen in its column.
    const int column = std::max(currentIndex().column(), 0);
    const int current = FModel->Reload();
    if (current >= 0) setCurrentIndex(FModel->index(current, column));
    FSyncing = false;
}

// The row goes into its edit as a key is typed, so that 保存F10 is there to save it while the
// cell is still open. The row's values stay as they are until the cell's text is written.
void TKXLayoutGrid::BeginRowEdit(int row) {
    TDataSet& dataSet = FModel->DataSet();
    if (FModel->ReadOnly || !dataSet.Active()) return;
    FTyped = true;
    if (Editing(dataSet)) return;
    // Reading the rows again would move the open cell's editor.
    const bool syncing = std::exchange(FSyncing, true);
    CallGuarded([&] {
        if (row < dataSet.RecordCount() && row + 1 != dataSet.RecNo()) dataSet.SetRecNo(row + 1);
        dataSet.Edit();
    });
    FSyncing = syncing;
}

void TKXLayoutGrid::EditField(const AnsiString& fieldName) {
    const auto& columns = FModel->Columns();
    const auto found = std::find_if(columns.begin(), columns.end(), [&](const TKXGridColumn& column) {
        return column.FieldName == fieldName;
    });
    const int row = currentIndex().row();
    if (FModel->ReadOnly || found == columns.end() || row < 0) return;
    const QModelIndex cell = FModel->index(row, int(found - columns.begin()));
    setCurrentIndex(cell);
    edit(cell);
}

void TKXLayoutGrid::AskBeforeClosing(QWidget& dialog, std::function<void()> post) {
    if (FDialog) FDialog->removeEventFilter(this);
    FDialog = &dialog;
    FPost = std::move(post);
    dialog.installEventFilter(this);
}

bool TKXLayoutGrid::CloseQuery() {
    TDataSet& dataSet = FModel->DataSet();
    if (!FTyped || !Editing(dataSet)) return true;
    const TModalResult answer =
        KXMessageBox(window(), KXText(SaveChangesText) + "?", KXText(ConfirmCaptionText),
                     QMessageBox::Question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == mrYes) {
        // The save writes what the open cell holds first.
        if (FPost) FPost();
        return !Editing(dataSet);
    }
    if (answer != mrNo) return false;
    if (state() == QAbstractItemView::EditingState)
        if (QWidget* editor = indexWidget(currentIndex()))
            closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    dataSet.Cancel();
    return true;
}

void TKXLayoutGrid::mousePressEvent(QMouseEvent* event) {
    // Choosing a row may read the rows again, which forgets the cell Qt saw pressed.
    const QModelIndex cell = indexAt(event->position().toPoint());
    FPressedCell = cell.isValid() ? QPoint(cell.column(), cell.row()) : QPoint(-1, -1);
    QTableView::mousePressEvent(event);
}

// A click on a cell of the unlocked list opens that cell's editor, so that what the user types
// next goes into the cell clicked.
void TKXLayoutGrid::mouseReleaseEvent(QMouseEvent* event) {
    QTableView::mouseReleaseEvent(event);
    const QPoint pressed = std::exchange(FPressedCell, QPoint(-1, -1));
    const QModelIndex cell = indexAt(event->position().toPoint());
    if (FModel->ReadOnly || event->button() != Qt::LeftButton || !cell.isValid() ||
        pressed != QPoint(cell.column(), cell.row()) || state() == QAbstractItemView::EditingState)
        return;
    setCurrentIndex(cell);
    edit(cell);
}

// Text typed with no cell editor open goes nowhere: it neither edits a cell nor moves to a row
// that starts with it.
void TKXLayoutGrid::keyPressEvent(QKeyEvent* event) {
    const bool typed = !event->text().isEmpty() && event->text().front().isPrint() &&
                       !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (typed && state() != QAbstractItemView::EditingState) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

bool TKXLayoutGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched != FDialog || event->type() != QEvent::Close) return QTableView::eventFilter(watched, event);
    bool close = false;
    CallGuarded([&] { close = CloseQuery(); });
    if (close) return false;
    event->ignore();
    return true;
}
