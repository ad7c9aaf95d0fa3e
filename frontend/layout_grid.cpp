#include "frontend/layout_grid.h"

#include "platform/db/dataset.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/message_loop.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/rtl_texts.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QHeaderView>
#include <QStyledItemDelegate>

namespace {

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
    const bool fits = whole ? TryStrToInt64(trimmed, integer) &&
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

// A column with a pick list edits through a combo box of its entries.
class PickListDelegate : public QStyledItemDelegate {
  public:
    PickListDelegate(std::vector<AnsiString> items, QObject* parent)
        : QStyledItemDelegate(parent), FItems(std::move(items)) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* box = new QComboBox(parent);
        box->setEditable(true);
        for (const AnsiString& item : FItems)
            box->addItem(cp936::ToUnicode(item));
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
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    verticalHeader()->hide();
    const auto& shown = FModel->Columns();
    for (size_t i = 0; i < shown.size(); ++i) {
        setColumnWidth(int(i), shown[i].Width);
        if (!shown[i].PickList.empty())
            setItemDelegateForColumn(int(i), new PickListDelegate(shown[i].PickList, this));
    }
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this, &source](const QModelIndex& index) {
                if (FSyncing || !index.isValid()) return;
                TDataSet& dataSet = *source.DataSet();
                CallGuarded([&] {
                    if (dataSet.Active() && index.row() < dataSet.RecordCount() &&
                        index.row() + 1 != dataSet.RecNo())
                        dataSet.SetRecNo(index.row() + 1);
                });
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
    if (FSyncing) return;
    FSyncing = true;
    const int current = FModel->Reload();
    if (current >= 0) setCurrentIndex(FModel->index(current, 0));
    FSyncing = false;
}
