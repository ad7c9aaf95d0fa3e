/*
 * Builds the visual query dialog, with table boxes and links above and pages for fields,
 * calculated fields, grouping, sorting and SQL below, all working on one Model. Callbacks and page
 * widgets change Model, then ModelChanged or ShowFieldLists redraws from it, so list rows double
 * as indexes into the Model vectors. SQL text is generated from Model into the editor on entering
 * the SQL page, and ApplyToQuery copies editor text and design to the query. SetQuery must run
 * before Execute, which puts the query's old state back unless the dialog ends with OK.
 */
#include "data/query/query_designer.h"

#include "core/base/resource_manager.h"
#include "data/components/data_components.h"
#include "data/query/query_area.h"
#include "data/query/query_link_dialog.h"
#include "data/query/query_sql.h"
#include "designer/script/syn_editor.h"
#include "output/controls/dialog_support.h"
#include "platform/db/dataset.h"
#include "platform/forms/common_dialogs.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/number_format.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <Qsci/qscilexer.h>

// The form that TKXSQL::GenerateSQL reads from and writes to; null while no designer exists.
TKXDQueryDesignerForm* KXQueryDesigner = nullptr;
// Both hooks may stay empty. The matching button on the SQL page then just applies the dialog's
// state to the query.
std::function<void(TKXDQuery&)> KXQueryFieldsEditorHook;
std::function<void(TKXDQuery&)> KXQueryParamsEditorHook;

namespace {

// Widgets hold Unicode while the model and the query hold code page 936 bytes, so text is
// converted here on its way to the screen and by A on its way back.
QString U(const AnsiString& text) {
    return cp936::ToUnicode(text);
}

AnsiString A(const QString& text) {
    return cp936::FromUnicode(text);
}

// The 18 x 16 glyph of the table list: a small grid with a blue title row.
QIcon TableGlyph() {
    QPixmap pixmap(18, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.fillRect(2, 2, 15, 12, Qt::white);
    painter.fillRect(2, 2, 15, 4, QColor(0, 0, 160));
    // With a one pixel pen drawRect covers one pixel more than its size, so 14 x 11 from (2, 2)
    // outlines exactly the 15 x 12 area filled above.
    painter.setPen(Qt::gray);
    painter.drawRect(2, 2, 14, 11);
    painter.drawLine(2, 9, 16, 9);
    painter.drawLine(9, 6, 9, 13);
    return QIcon(pixmap);
}

QPushButton* SmallButton(const QString& text, QWidget* parent, std::function<void()> action) {
    auto* button = new QPushButton(text, parent);
    button->setFixedWidth(48);
    // The parent is the context of the connection, so the action is no longer called once the
    // parent is gone.
    QObject::connect(button, &QPushButton::clicked, parent, KXGuarded(std::move(action)));
    return button;
}

// The widget at the global point inside `window`, or one of its parents, that is a T.
template <class T> T* DropTarget(QWidget& window, QPoint global) {
    // childAt gives the innermost visible child, often a viewport, hence the walk up through the
    // parents. Outside the window it gives null and the loop does not run.
    for (QWidget* widget = window.childAt(window.mapFromGlobal(global)); widget;
         widget = widget->parentWidget())
        if (auto* found = dynamic_cast<T*>(widget)) return found;
    return nullptr;
}

// Tells whether the point lies on the target or on one of its descendants. A list on a tab page
// that is not showing is never hit, because childAt skips hidden widgets.
bool Within(QWidget& window, QPoint global, QWidget* target) {
    for (QWidget* widget = window.childAt(window.mapFromGlobal(global)); widget;
         widget = widget->parentWidget())
        if (widget == target) return true;
    return false;
}

} // namespace

// --- construction ------------------------------------------------------------------------------

TKXDQueryDesignerForm::TKXDQueryDesignerForm(QWidget* parent)
    : QDialog(parent), FOldDesign(std::make_unique<TStringList>()) {
    // Set before the parts are built. With several forms alive, the one built last is the one
    // GenerateSQL uses.
    KXQueryDesigner = this;
    setObjectName("KXDQueryDesignerForm");
    setWindowTitle(KXText(48344));
    SetDialogFont(*this, KXLoadText);
    // The window opens maximized; this size applies once it is restored.
    resize(600, 460);
    setWindowState(Qt::WindowMaximized);
    // Must exist before BuildTop, which adds its strip through layout().
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    BuildTop();
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(BuildDesignPart());
    FPages = new QTabWidget(splitter);
    splitter->addWidget(FPages);
    splitter->setSizes({246, 214});
    layout->addWidget(splitter, 1);
    BuildPages();
    // Needs FArea, which BuildDesignPart has created by now.
    HookArea();
    FPages->setCurrentIndex(qbpFields);
}

TKXDQueryDesignerForm::~TKXDQueryDesignerForm() {
    // A form built later may have taken over the pointer, and it must keep it.
    if (KXQueryDesigner == this) KXQueryDesigner = nullptr;
}

// Finds a button of the top strip by the object name given in BuildTop; null when there is no such
// name.
QToolButton* TKXDQueryDesignerForm::Button(const char* name) const {
    return findChild<QToolButton*>(name);
}

void TKXDQueryDesignerForm::BuildTop() {
    auto* strip = new QWidget(this);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(2, 2, 2, 2);
    auto add = [&](const char* name, const QString& text, std::function<void()> action) {
        auto* button = new QToolButton(strip);
        button->setObjectName(name);
        button->setText(text);
        button->setToolTip(text);
        connect(button, &QToolButton::clicked, this, KXGuarded(std::move(action)));
        row->addWidget(button);
    };
    add("OkButton", KXText(47000), [this] { Confirm(); });
    add("CancelButton", KXText(47001), [this] { SetModalResult(*this, mrCancel); });
    add("NewButton", KXText(48087), [this] { NewQuery(); });
    add("LoadButton", KXText(48088), [this] { LoadFromFile(); });
    add("SaveButton", KXText(48089), [this] { SaveToFile(); });
    row->addStretch();
    // Added ahead of the splitter, which puts the strip at the top of the window.
    layout()->addWidget(strip);
}

QWidget* TKXDQueryDesignerForm::BuildDesignPart() {
    auto* part = new QWidget(this);
    auto* row = new QHBoxLayout(part);
    row->setContentsMargins(0, 0, 0, 0);
    FArea = new TKXQBArea(part);
    row->addWidget(FArea, 1);
    auto* side = new QWidget(part);
    side->setFixedWidth(185);
    auto* column = new QVBoxLayout(side);
    column->setContentsMargins(0, 0, 0, 0);
    FConnections = new QComboBox(side);
    FConnections->setObjectName("Connections");
    column->addWidget(FConnections);
    FTableList = new QListWidget(side);
    FTableList->setObjectName("TableList");
    FTableList->setIconSize(QSize(18, 16));
    FTableList->setUniformItemSizes(true);
    column->addWidget(FTableList, 1);
    row->addWidget(side);
    // A double click places the box at the top left corner, while dragging the row places it where
    // it is dropped.
    connect(FTableList, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        CallGuarded([&] { AddTable(A(item->text()), {0, 0}); });
    });
    new TKXQBDragTracker(*FTableList, [this](int row, QPoint global) { TableDropped(row, global); });
    return part;
}

// The order of the tabs must match the qbp constants, because tab indexes are compared with them
// and used to show or hide pages.
void TKXDQueryDesignerForm::BuildPages() {
    FPages->addTab(BuildFieldsPage(), KXText(48080));
    FPages->addTab(BuildCalcPage(), KXText(48081));
    FPages->addTab(BuildGroupPage(), KXText(48082));
    FPages->addTab(BuildSortPage(), KXText(48083));
    FPages->addTab(BuildSqlPage(), "SQL");
    // Connected after the tabs are added, since adding the first tab already changes the current
    // page and would call PageEntered during construction.
    connect(FPages, &QTabWidget::currentChanged, this,
            [this](int page) { CallGuarded([&] { PageEntered(page); }); });
}

QWidget* TKXDQueryDesignerForm::BuildFieldsPage() {
    FFieldList = new QTreeWidget(this);
    FFieldList->setObjectName("FieldList");
    FFieldList->setRootIsDecorated(false);
    FFieldList->setHeaderLabels({KXText(48345), KXText(48346)});
    FFieldList->setColumnWidth(0, 100);
    FFieldList->setColumnWidth(1, 180);
    // Double click is left out of the triggers because it removes the field instead of editing it.
    FFieldList->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    connect(FFieldList, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
        const int index = FFieldList->indexOfTopLevelItem(item);
        // ShowFieldLists sets FFilling while it rebuilds the rows; changes it makes itself must
        // not be written back to the model.
        if (FFilling || index < 0) return;
        Model.Fields[index].Alias = A(item->text(0));
    });
    connect(FFieldList, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        Model.Fields.erase(Model.Fields.begin() + FFieldList->indexOfTopLevelItem(item));
        ShowFieldLists();
    });
    return FFieldList;
}

QWidget* TKXDQueryDesignerForm::BuildCalcPage() {
    FCalcList = new QTreeWidget(this);
    FCalcList->setObjectName("CalcList");
    FCalcList->setRootIsDecorated(false);
    FCalcList->setHeaderLabels({KXText(48345), KXText(48346), KXText(48347), KXText(48348), KXText(48349)});
    const int widths[] = {100, 180, 100, 100, 120};
    for (int i = 0; i < 5; ++i)
        FCalcList->setColumnWidth(i, widths[i]);
    FCalcList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One combo box and one line edit serve all rows. They are children of the viewport, and
    // PlaceCalcEditors lays them over columns 3 and 4 of the current row.
    FFunction = new QComboBox(FCalcList->viewport());
    for (const char* function : KXQBFunctions)
        FFunction->addItem(function);
    FFunction->hide();
    FExpression = new QLineEdit(FCalcList->viewport());
    FExpression->hide();
    connect(FCalcList, &QTreeWidget::currentItemChanged, this, [this] { PlaceCalcEditors(); });
    connect(FCalcList->header(), &QHeaderView::sectionResized, this, [this] { PlaceCalcEditors(); });
    // The editors do not scroll with the rows, so they are hidden on scrolling and return when the
    // current row changes or a column is resized.
    auto hide = [this] { FFunction->hide(), FExpression->hide(); };
    connect(FCalcList->verticalScrollBar(), &QScrollBar::valueChanged, this, hide);
    connect(FCalcList->horizontalScrollBar(), &QScrollBar::valueChanged, this, hide);
    // textActivated reports choices of the user and not setCurrentText, so moving the combo box to
    // another row writes nothing to the model.
    connect(FFunction, &QComboBox::textActivated, this, [this](const QString& text) {
        const int index = FCalcList->indexOfTopLevelItem(FCalcList->currentItem());
        if (index < 0) return;
        Model.CalcFields[index].Function = A(text);
        FCalcList->currentItem()->setText(3, text);
        // The expression text can be edited just for the function named "Expression";
        // PlaceCalcEditors applies the same rule when the row changes.
        FExpression->setEnabled(text == "Expression");
    });
    // Fires on Enter or when the line edit loses focus, so the model does not follow each
    // keystroke.
    connect(FExpression, &QLineEdit::editingFinished, this, [this] {
        const int index = FCalcList->indexOfTopLevelItem(FCalcList->currentItem());
        if (index < 0) return;
        Model.CalcFields[index].Expression = A(FExpression->text());
        FCalcList->currentItem()->setText(4, FExpression->text());
    });
    connect(FCalcList, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        Model.CalcFields.erase(Model.CalcFields.begin() + FCalcList->indexOfTopLevelItem(item));
        ShowFieldLists();
    });
    return FCalcList;
}

namespace {

// Two lists side by side with a column of buttons between them.
QWidget* TwoLists(QWidget* parent, QWidget* left, QWidget* right, const std::vector<QPushButton*>& buttons) {
    auto* page = new QWidget(parent);
    auto* row = new QHBoxLayout(page);
    row->addWidget(left, 1);
    auto* column = new QVBoxLayout;
    for (QPushButton* button : buttons)
        column->addWidget(button);
    column->addStretch();
    row->addLayout(column);
    row->addWidget(right, 1);
    return page;
}

} // namespace

QWidget* TKXDQueryDesignerForm::BuildGroupPage() {
    FGroupSource = new QListWidget(this);
    FGroupSource->setObjectName("GroupSource");
    FGroupList = new QListWidget(this);
    FGroupList->setObjectName("GroupList");
    // Moves the current name from the source list to the end of Model.Groups and of the list that
    // mirrors it. Without a current item nothing happens.
    auto add = [this] {
        if (!FGroupSource->currentItem()) return;
        Model.Groups.push_back(A(FGroupSource->takeItem(FGroupSource->currentRow())->text()));
        FGroupList->addItem(U(Model.Groups.back()));
    };
    auto remove = [this] {
        const int row = FGroupList->currentRow();
        if (row < 0) return;
        // The name has to be read before the erase below removes it from the model.
        FGroupSource->addItem(U(Model.Groups[row]));
        Model.Groups.erase(Model.Groups.begin() + row);
        delete FGroupList->takeItem(row);
    };
    connect(FGroupSource, &QListWidget::itemDoubleClicked, this, add);
    connect(FGroupList, &QListWidget::itemDoubleClicked, this, remove);
    return TwoLists(this, FGroupSource, FGroupList,
                    {SmallButton(">>", this, add), SmallButton("<<", this, remove),
                     SmallButton(KXText(48352), this, [this] { MoveGroup(-1); }),
                     SmallButton(KXText(48353), this, [this] { MoveGroup(1); })});
}

QWidget* TKXDQueryDesignerForm::BuildSortPage() {
    FSortSource = new QListWidget(this);
    FSortSource->setObjectName("SortSource");
    FSortList = new QTreeWidget(this);
    FSortList->setObjectName("SortList");
    FSortList->setRootIsDecorated(false);
    FSortList->setHeaderLabels({KXText(48350), KXText(48351)});
    connect(FSortSource, &QListWidget::itemDoubleClicked, this, [this] { AddSort(); });
    connect(FSortList, &QTreeWidget::itemDoubleClicked, this, [this] { RemoveSort(); });
    return TwoLists(this, FSortSource, FSortList,
                    {SmallButton(">>", this, [this] { AddSort(); }),
                     SmallButton("<<", this, [this] { RemoveSort(); }),
                     SmallButton("A..Z", this, [this] { SetSortOrder({}); }),
                     SmallButton("Z..A", this, [this] { SetSortOrder(KXQBDescending); }),
                     SmallButton(KXText(48352), this, [this] { MoveSort(-1); }),
                     SmallButton(KXText(48353), this, [this] { MoveSort(1); })});
}

QWidget* TKXDQueryDesignerForm::BuildSqlPage() {
    auto* page = new QWidget(this);
    auto* row = new QHBoxLayout(page);
    FEditor = new TKXSynEditor(page);
    FEditor->setObjectName("SqlEditor");
    FEditor->setFont(QFont("Courier New", 10));
    FEditor->SetHighlighter(TKXSynHighlighter::Sql);
    FEditor->SetGutterWidth(20);
    FEditor->SetGroupUndo(true);
    FEditor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FEditor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    row->addWidget(FEditor, 1);
    auto* column = new QVBoxLayout;
    // Turns the builder off, which makes the editor writable and hides the other pages. The
    // generated text stays as the starting point.
    auto modify = [this] {
        SetBuilderMode(false);
        FEditor->setFocus();
    };
    auto* modifyButton = new QPushButton(KXText(48093), page);
    modifyButton->setObjectName("ModifyButton");
    connect(modifyButton, &QPushButton::clicked, this, modify);
    auto* fields = new QPushButton(KXText(48354), page);
    connect(fields, &QPushButton::clicked, this, KXGuarded([this] {
                // Applied first so that the hook works on the text now in the editor rather than
                // on the query's earlier text. The same holds for the parameters below.
                ApplyToQuery();
                if (KXQueryFieldsEditorHook) KXQueryFieldsEditorHook(*FQuery);
            }));
    auto* params = new QPushButton(KXText(48355), page);
    connect(params, &QPushButton::clicked, this, KXGuarded([this] {
                ApplyToQuery();
                // The parameters are counted after the new SQL has been set; with none there is
                // nothing to edit and the hook is not called.
                if (FQuery->GetParamCount() > 0 && KXQueryParamsEditorHook) KXQueryParamsEditorHook(*FQuery);
            }));
    for (QPushButton* button : {modifyButton, fields, params})
        column->addWidget(button);
    column->addStretch();
    row->addLayout(column);
    auto* menu = new QMenu(FEditor);
    menu->addAction(KXText(48093), this, modify);
    // Qt sends this signal under the CustomContextMenu policy, which SetBuilderMode selects while
    // the builder is on. With the builder off, the editor shows its default menu.
    connect(FEditor, &QWidget::customContextMenuRequested, this,
            [this, menu](QPoint at) { menu->popup(FEditor->mapToGlobal(at)); });
    return page;
}

// Ties the user's actions in the area to the model. Changes to the set of boxes or links redraw
// everything through ModelChanged, while moves and alias changes update just what they touch.
void TKXDQueryDesignerForm::HookArea() {
    FArea->MarkClicked = [this](const AnsiString& table, int row, bool marked) {
        MarkClicked(table, row, marked);
    };
    FArea->FieldDropped = [this](const AnsiString& table, int row, QPoint global) {
        CallGuarded([&] { FieldDropped(table, row, global); });
    };
    FArea->BroughtToFront = [this](const AnsiString& table) { Model.BringToFront(table); };
    FArea->Moved = [this](const AnsiString& table, QPoint at) {
        // The box is already at its new place on the screen, so storing the position is enough and
        // no redraw follows.
        if (TKXQBTableBox* box = Model.FindTable(table)) box->Left = at.x(), box->Top = at.y();
    };
    FArea->AliasChanged = [this](const AnsiString& table, const AnsiString& alias) {
        Model.RenameAlias(table, alias);
        FArea->FindTable(table)->SetAlias(alias);
        // The calculated fields list shows the table alias, so the lists are rebuilt after the
        // rename.
        ShowFieldLists();
    };
    FArea->UnlinkTable = [this](const AnsiString& table) {
        Model.RemoveLinksOf(table);
        ModelChanged();
    };
    FArea->RemoveTable = [this](const AnsiString& table) {
        Model.RemoveTable(table);
        ModelChanged();
    };
    FArea->LinkOptions = [this](TKXQBLink& link) { EditLinkOptions(link); };
    FArea->Unlink = [this](TKXQBLink& link) {
        // The drawn link is matched to the model by its item. When no match is found nothing is
        // removed, but the area is still redrawn.
        if (const int index = Model.IndexOfLink(link.Item()); index >= 0) Model.RemoveLink(index);
        ModelChanged();
    };
}

// --- the query ---------------------------------------------------------------------------------

void TKXDQueryDesignerForm::SetQuery(TKXDQuery& query) {
    FQuery = &query;
    FOldSql = query.GetSQL();
    FOldDatabase = query.GetDatabaseName();
    FOldUseBuilder = query.UseSqlBuilder;
    FOldDesign->Assign(&query.BuilderDesign());
    FConnections->setEnabled(false);
    // SQL without a stored design was not made by the builder. Leaving the builder on would let
    // text generated from an empty model replace it.
    if (!Trim(query.GetSQL()).empty() && query.BuilderDesign().Count() == 0) query.UseSqlBuilder = false;
    TStringList names;
    query.GetDatabaseNames(names);
    for (int i = 0; i < names.Count(); ++i)
        FConnections->addItem(U(names.Strings(i)));
    // findText gives -1 for a database name that is not in the list, and the first entry is then
    // selected.
    FConnections->setCurrentIndex(std::max(0, FConnections->findText(U(query.GetDatabaseName()))));
    FillTables();
    SetBuilderMode(query.UseSqlBuilder);
    TStringList lines;
    lines.SetText(query.GetSQL());
    FEditor->SetLines(lines);
    if (query.UseSqlBuilder) CallGuarded([&] { LoadQueryDesign(); });
}

// Needs SetQuery to have run. The restore on cancel is needed because ApplyToQuery may already
// have changed the query, through the field and parameter buttons or through a Confirm that
// failed.
bool TKXDQueryDesignerForm::Execute() {
    if (ShowModalDialog(*this) == mrOk) return true;
    FQuery->SetSQL(FOldSql);
    FQuery->SetDatabaseName(FOldDatabase);
    FQuery->BuilderDesign().Assign(FOldDesign.get());
    FQuery->UseSqlBuilder = FOldUseBuilder;
    return false;
}

AnsiString TKXDQueryDesignerForm::Connection() const {
    return A(FConnections->currentText());
}

// Boxes belong to tables of the selected connection, so the model is emptied and redrawn before
// the new table names are listed.
void TKXDQueryDesignerForm::FillTables() {
    Model.Clear();
    ModelChanged();
    FTableList->clear();
    TStringList names;
    FQuery->GetTableNames(Connection(), names);
    for (int i = 0; i < names.Count(); ++i) {
        auto* item = new QListWidgetItem(TableGlyph(), U(names.Strings(i)), FTableList);
        item->setSizeHint(QSize(0, 16));
    }
}

std::vector<AnsiString> TKXDQueryDesignerForm::TableFields(const AnsiString& table) const {
    TStringList names;
    try {
        FQuery->GetTableFieldNames(Connection(), table, names);
    } catch (const Exception&) {
        // A table whose fields cannot be read counts as one without fields, so its box can still
        // be added.
        return {};
    }
    std::vector<AnsiString> fields;
    for (int i = 0; i < names.Count(); ++i)
        fields.push_back(names.Strings(i));
    return fields;
}

// With the builder off the stored design ends up empty, which is how SetQuery later recognizes SQL
// written by hand.
void TKXDQueryDesignerForm::SaveQueryDesign() {
    FQuery->BuilderDesign().Clear();
    if (FQuery->UseSqlBuilder) KXWriteQueryDesign(Model, FQuery->BuilderDesign());
}

// Parses a stored design into a new model, asking TableFields for the columns of its tables. The
// last callback shows the same text as a link refused by AddLink.
TKXQBModel TKXDQueryDesignerForm::ReadDesign(const TStrings& lines) {
    return KXReadQueryDesign(
        lines, [this](const AnsiString& table) { return TableFields(table); },
        [this] { ShowError(KXLoadText(48323)); });
}

void TKXDQueryDesignerForm::LoadQueryDesign() {
    try {
        // When reading throws, the assignment does not happen and Model keeps its former content.
        // The query's name is put in front of the message before the error goes on.
        Model = ReadDesign(FQuery->BuilderDesign());
    } catch (Exception& error) {
        error.SetMessage(Format(KXLoadText(48387), {FQuery->Name()}) + "\n" + error.Message());
        throw;
    }
    ModelChanged();
}

void TKXDQueryDesignerForm::ModelChanged() {
    FArea->Show(Model);
    ShowFieldLists();
}

// Copies the editor text as it stands and generates nothing. Confirm therefore generates first
// where needed, and the other callers are buttons on the SQL page, whose entry generates the text.
void TKXDQueryDesignerForm::ApplyToQuery() {
    FQuery->SetDatabaseName(Connection());
    FQuery->SetSQL(FEditor->AnsiText());
    SaveQueryDesign();
}

void TKXDQueryDesignerForm::Confirm() {
    // On the other pages the editor may still hold text from before the last model changes. With
    // the builder off the text is the user's own and must not be overwritten.
    if (BuilderMode() && FPages->currentIndex() != qbpSql) TKXSQL::GenerateSQL();
    ApplyToQuery();
    try {
        // Updating the field definitions tests the new SQL against the database. On an error the
        // message is shown and the dialog stays open, so the user can correct the query or cancel.
        FQuery->DataSet()->FieldDefs().Update();
    } catch (const Exception& error) {
        ShowError(error.Message());
        return;
    }
    SetModalResult(*this, mrOk);
}

void TKXDQueryDesignerForm::ShowError(const AnsiString& message) {
    KXMessageBox(this, U(message), KXText(47206), QMessageBox::Critical, QMessageBox::Ok);
}

void TKXDQueryDesignerForm::SetBuilderMode(bool builder) {
    // Set before the tabs change. Hiding tabs can make the SQL page current and so call
    // PageEntered, which would overwrite the editor text if it still saw the builder on.
    FQuery->UseSqlBuilder = builder;
    for (int page : {qbpFields, qbpCalcFields, qbpGroup, qbpSort})
        FPages->setTabVisible(page, builder);
    if (!builder) FPages->setCurrentIndex(qbpSql);
    FEditor->setReadOnly(builder);
    const QColor paper = palette().color(builder ? QPalette::Button : QPalette::Base);
    // A lexer brings its own background colour, so setting the editor's paper alone would not show
    // the read-only state.
    if (FEditor->lexer()) FEditor->lexer()->setPaper(paper);
    FEditor->setPaper(paper);
    FEditor->setContextMenuPolicy(builder ? Qt::CustomContextMenu : Qt::DefaultContextMenu);
}

bool TKXDQueryDesignerForm::BuilderMode() const {
    // False as well before SetQuery has supplied a query.
    return FQuery && FQuery->UseSqlBuilder;
}

// Regenerates the SQL from the open designer's model and replaces the whole editor text; does
// nothing when no designer exists.
void TKXSQL::GenerateSQL() {
    if (!KXQueryDesigner) return;
    TStringList lines;
    TKXSQL(KXQueryDesigner->Model).Generate(lines);
    KXQueryDesigner->SqlEditor()->SetLines(lines);
}

// --- boxes and links ---------------------------------------------------------------------------

void TKXDQueryDesignerForm::AddTable(const AnsiString& name, QPoint at) {
    if (Model.FindTable(name)) {
        KXMessageBox(this, KXText(48324), windowTitle(), QMessageBox::Information,
                     QMessageBox::Ok);
        return;
    }
    Model.AddTable(name, std::max(0, at.x()), std::max(0, at.y()), TableFields(name));
    ModelChanged();
}

void TKXDQueryDesignerForm::AddLink(const TKXQBLinkItem& link) {
    // The model decides whether the link is acceptable. A refused link leaves it as it was, so
    // there is just the message and no redraw.
    if (!Model.AddLink(link)) {
        KXMessageBox(this, KXText(48323), windowTitle(), QMessageBox::Information,
                     QMessageBox::Ok);
        return;
    }
    ModelChanged();
}

void TKXDQueryDesignerForm::TableDropped(int row, QPoint global) {
    if (!Within(*this, global, FArea)) return;
    const QPoint at = FArea->Canvas()->mapFromGlobal(global);
    CallGuarded([&] { AddTable(A(FTableList->item(row)->text()), at); });
}

// The drop place decides the result: another table's field list makes a link, the fields page
// chooses the field, and the calculated fields page adds a calculated field. Other places do
// nothing.
void TKXDQueryDesignerForm::FieldDropped(const AnsiString& table, int row, QPoint global) {
    const TKXQBTableBox* box = Model.FindTable(table);
    if (!box) return;
    if (auto* list = DropTarget<TKXQBLbx>(*this, global)) {
        // Relies on a TKXQBLbx always being a direct child of its TKXQBTable.
        auto* target = static_cast<TKXQBTable*>(list->parentWidget());
        if (target->TableName() == table) return;
        const int dropRow = list->viewport()->mapFromGlobal(global).y() / TKXQBLbx::ItemHeight;
        TKXQBLinkItem link;
        link.Table1 = table;
        link.Field1 = row;
        link.Table2 = target->TableName();
        // A drop below the last field counts as one on the last field. In a list of 5 fields, a
        // drop 6 row heights down gives row 6, which becomes 4.
        link.Field2 = std::clamp(dropRow, 0, list->count() - 1);
        AddLink(link);
    } else if (Within(*this, global, FFieldList)) {
        Model.ChooseField(*box, row);
        ShowFieldLists();
    } else if (Within(*this, global, FCalcList)) {
        Model.AddCalcField(*box, row);
        ShowFieldLists();
    }
}

void TKXDQueryDesignerForm::MarkClicked(const AnsiString& table, int row, bool marked) {
    TKXQBTableBox* box = Model.FindTable(table);
    if (!box) return;
    box->Marks[row] = marked;
    // Ticking a field chooses it for the result just while the fields page is showing; on other
    // pages the mark alone is stored. Clearing the mark drops the field on whichever page is open.
    if (marked && FPages->currentIndex() == qbpFields) Model.ChooseField(*box, row);
    if (!marked) Model.UnchooseField(*box, row);
    ShowFieldLists();
}

void TKXDQueryDesignerForm::EditLinkOptions(TKXQBLink& link) {
    const int index = Model.IndexOfLink(link.Item());
    if (index < 0) return;
    // A reference into the model, so the item handed to the dialog is the model's own and not a
    // copy.
    TKXQBLinkItem& item = Model.Links[index];
    TKXDFormQBLink dialog(this);
    const TKXQBTableBox* box1 = Model.FindTable(item.Table1);
    const TKXQBTableBox* box2 = Model.FindTable(item.Table2);
    // The drawn link gets the same item, because later lookups through IndexOfLink compare
    // link.Item() with the model.
    if (dialog.Execute(item, box1->Fields[item.Field1], box2->Fields[item.Field2])) link.SetItem(item);
}

// --- lists and pages ---------------------------------------------------------------------------

void TKXDQueryDesignerForm::ShowFieldLists() {
    FFilling = true;
    FFieldList->clear();
    for (const TKXQBSelectedField& field : Model.Fields) {
        auto* item = new QTreeWidgetItem(FFieldList, {U(field.Alias), U(field.SqlName)});
        // Setting flags on an item already in the tree raises itemChanged, one reason for the
        // FFilling guard.
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    FCalcList->clear();
    for (const TKXQBCalcField& field : Model.CalcFields)
        new QTreeWidgetItem(FCalcList, {U(field.Alias), U(field.SqlName), U(field.TableAlias),
                                        U(field.Function), U(field.Expression)});
    FGroupList->clear();
    for (const AnsiString& group : Model.Groups)
        FGroupList->addItem(U(group));
    FSortList->clear();
    for (const TKXQBSortItem& sort : Model.Sorts)
        new QTreeWidgetItem(FSortList, {U(sort.Name), U(sort.Order)});
    FFilling = false;
    // After the rebuild there is no current calculated field, so this hides editors that would
    // otherwise float over the wrong row.
    PlaceCalcEditors();
}

void TKXDQueryDesignerForm::PlaceCalcEditors() {
    QTreeWidgetItem* item = FCalcList->currentItem();
    const int index = FCalcList->indexOfTopLevelItem(item);
    FFunction->hide();
    FExpression->hide();
    if (index < 0) return;
    const QRect rect = FCalcList->visualItemRect(item);
    auto place = [&](QWidget* editor, int column) {
        const int left = FCalcList->header()->sectionViewportPosition(column) + 1;
        // The editor is cut off at the right edge of the viewport. With the initial widths and no
        // scrolling, the function column starts at 380, so left is 381; a viewport 400 wide gives
        // min(100, 19) - 2 = 17. At 390 wide it gives 7, too narrow to show.
        const int width =
            std::min(FCalcList->header()->sectionSize(column), FCalcList->viewport()->width() - left) - 2;
        editor->setGeometry(left, rect.top(), width, std::max(rect.height(), 20));
        editor->setVisible(width > 11);
    };
    place(FFunction, 3);
    place(FExpression, 4);
    const TKXQBCalcField& field = Model.CalcFields[index];
    FFunction->setCurrentText(U(field.Function));
    FExpression->setText(U(field.Expression));
    FExpression->setEnabled(field.Function == "Expression");
}

// The source lists and the SQL depend on choices made on other pages, so they are refreshed on
// entry. Hand-written SQL is left alone.
void TKXDQueryDesignerForm::PageEntered(int page) {
    if (page == qbpGroup || page == qbpSort) FillSources();
    if (page == qbpSql && BuilderMode()) TKXSQL::GenerateSQL();
}

void TKXDQueryDesignerForm::FillSources() {
    FGroupSource->clear();
    FSortSource->clear();
    for (const AnsiString& name : Model.GroupableNames()) {
        FGroupSource->addItem(U(name));
        FSortSource->addItem(U(name));
    }
}

void TKXDQueryDesignerForm::MoveGroup(int delta) {
    const int row = FGroupList->currentRow();
    const int to = row + delta;
    // With no current row, row is -1 and a move down would give to = 0, so row needs its own test.
    // With 3 groups, moving row 2 down gives 3 and is ignored.
    if (row < 0 || to < 0 || to >= int(Model.Groups.size())) return;
    std::swap(Model.Groups[row], Model.Groups[to]);
    ShowFieldLists();
    // The rebuild dropped the selection; restoring it lets the user press the button again to move
    // the same entry further.
    FGroupList->setCurrentRow(to);
}

void TKXDQueryDesignerForm::AddSort() {
    QListWidgetItem* item = FSortSource->currentItem();
    if (!item) return;
    Model.Sorts.push_back({A(item->text()), {}});
    // takeItem hands the item over to the caller, which must delete it. Its text is already in the
    // model by then.
    delete FSortSource->takeItem(FSortSource->row(item));
    ShowFieldLists();
}

void TKXDQueryDesignerForm::RemoveSort() {
    const int row = FSortList->indexOfTopLevelItem(FSortList->currentItem());
    if (row < 0) return;
    // The name returns to the end of the source list, and it is read before the entry is erased.
    FSortSource->addItem(U(Model.Sorts[row].Name));
    Model.Sorts.erase(Model.Sorts.begin() + row);
    ShowFieldLists();
}

void TKXDQueryDesignerForm::SetSortOrder(const AnsiString& order) {
    const int row = FSortList->indexOfTopLevelItem(FSortList->currentItem());
    if (row < 0) return;
    Model.Sorts[row].Order = order;
    ShowFieldLists();
    // Selects the rebuilt row again so that the order can be switched back at once.
    FSortList->setCurrentItem(FSortList->topLevelItem(row));
}

void TKXDQueryDesignerForm::MoveSort(int delta) {
    const int row = FSortList->indexOfTopLevelItem(FSortList->currentItem());
    const int to = row + delta;
    if (row < 0 || to < 0 || to >= int(Model.Sorts.size())) return;
    std::swap(Model.Sorts[row], Model.Sorts[to]);
    ShowFieldLists();
    FSortList->setCurrentItem(FSortList->topLevelItem(to));
    FSortList->scrollToItem(FSortList->currentItem());
}

// --- commands ----------------------------------------------------------------------------------

void TKXDQueryDesignerForm::NewQuery() {
    if (!AskYesNo(KXLoadText(47006), KXLoadText(48094))) return;
    Model.Clear();
    ModelChanged();
    FEditor->SetLines(TStringList());
}

// Filter 1 loads plain SQL and turns the builder off; other filters load a saved design and turn
// it on.
void TKXDQueryDesignerForm::LoadFile(const AnsiString& fileName, int filter) {
    TStringList lines;
    lines.LoadFromFile(fileName);
    if (filter == 1) {
        SetBuilderMode(false);
        FEditor->SetLines(lines);
        return;
    }
    // Read into a local model first, so a file that cannot be read as a design leaves the current
    // model, mode and query design unchanged.
    TKXQBModel model;
    try {
        model = ReadDesign(lines);
    } catch (Exception& error) {
        error.SetMessage(Format(KXLoadText(48330), {fileName}) + "\n" + error.Message());
        throw;
    }
    SetBuilderMode(true);
    FQuery->BuilderDesign().Assign(&lines);
    Model = std::move(model);
    ModelChanged();
}

void TKXDQueryDesignerForm::SaveFile(const AnsiString& fileName, int filter) {
    if (filter == 1) {
        // As in Confirm, the text is brought up to date before it is written, unless the SQL page
        // is showing or the builder is off.
        if (BuilderMode() && FPages->currentIndex() != qbpSql) TKXSQL::GenerateSQL();
        TStringList lines;
        FEditor->GetLines(lines);
        lines.SaveToFile(fileName);
        return;
    }
    SaveQueryDesign();
    FQuery->BuilderDesign().SaveToFile(fileName);
}

namespace {

// Runs the file dialog; the chosen name and the 1-based filter, or false when cancelled.
bool AskFile(QWidget* parent, QFileDialog::AcceptMode mode, AnsiString& fileName, int& filter) {
    const QStringList parts = KXText(48092).split('|');
    QStringList filters;
    // The text holds pairs of label and pattern, and just the labels are used. "A|x|B|y" gives A
    // and B; a last part without a partner is skipped.
    for (int i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i];
    QFileDialog dialog(parent);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    if (ShowModalDialog(dialog) != mrOk || dialog.selectedFiles().isEmpty()) return false;
    fileName = cp936::FromUnicode(dialog.selectedFiles().first());
    // The filter number is the label's position plus one, so the second label gives 2. A filter
    // not found in the list has index -1 and counts as the first.
    filter = std::max<int>(0, filters.indexOf(dialog.selectedNameFilter())) + 1;
    return true;
}

} // namespace

void TKXDQueryDesignerForm::LoadFromFile() {
    AnsiString fileName;
    int filter = 1;
    if (!AskFile(this, QFileDialog::AcceptOpen, fileName, filter)) return;
    try {
        LoadFile(fileName, filter);
    } catch (const Exception& error) {
        ShowError(error.Message());
    }
}

void TKXDQueryDesignerForm::SaveToFile() {
    AnsiString fileName;
    int filter = 1;
    if (AskFile(this, QFileDialog::AcceptSave, fileName, filter)) SaveFile(fileName, filter);
}
