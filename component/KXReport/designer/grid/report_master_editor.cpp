/*
 * Shows a modal dialog that edits a report master: its default font, two options, its dataset and
 * its tree of column definitions. Execute copies the master's tree into a tree view whose items
 * are the keys to column records owned by the dialog, and on confirmation rebuilds the master's
 * tree from those records. The definition tab shows one node at a time: ShowNode fills the
 * controls from a record, StoreNode writes them back, and FShown tells which node the controls
 * belong to. Pending edits therefore have to pass through StoreNode before the tree is stored or
 * saved, and FShown has to be cleared before its item is deleted.
 */
#include "designer/grid/report_master_editor.h"

#include "core/base/resource_manager.h"
#include "core/base/ui_helpers.h"
#include "core/datasource/component_lookup.h"
#include "core/datasource/dataset.h"
#include "core/datasource/dictionary.h"
#include "core/export/report_designer.h"
#include "core/report/report.h"
#include "core/storage/unreadable_file.h"
#include "designer/dialogs/display_format_editor.h"
#include "designer/editors/expression_builder.h"
#include "designer/editors/memo_editor.h"
#include "grid/master/report_master.h"
#include "output/controls/dialog_support.h"
#include "output/controls/popup_window.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/string_list.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Doubles as a marker: StoreNode gives it to a node whose title is empty, and FieldOrAlignClick
// treats a title equal to it as not yet chosen and replaces it with the field text.
const char* const UnnamedCaption = "???";
const char* const MasterFileFilter = "ReportMaster File(*.kxm)";

// Report strings are code page 936 bytes and Qt's are Unicode, so text shown in a control goes
// through here and text read from one goes back through A.
QString U(const AnsiString& text) {
    return cp936::ToUnicode(text);
}

AnsiString A(const QString& text) {
    return cp936::FromUnicode(text);
}

QFont ToQFont(const TFont& font) {
    QFont result(U(font.Name()));
    // Qt accepts only point sizes above zero, so for any other size the QFont keeps its default
    // size.
    if (font.Size() > 0) result.setPointSize(font.Size());
    result.setBold(font.Style().Contains(fsBold));
    result.setItalic(font.Style().Contains(fsItalic));
    result.setUnderline(font.Style().Contains(fsUnderline));
    result.setStrikeOut(font.Style().Contains(fsStrikeOut));
    return result;
}

void FromQFont(const QFont& chosen, TFont& font) {
    font.SetName(A(chosen.family()));
    // pointSize() is -1 for a font whose size was given in pixels; the size the font had before is
    // then kept.
    if (chosen.pointSize() > 0) font.SetSize(chosen.pointSize());
    // The style set is built from empty and replaces the old one, so a style switched off in the
    // font dialog is really removed.
    TFontStyles style;
    if (chosen.bold()) style.Include(fsBold);
    if (chosen.italic()) style.Include(fsItalic);
    if (chosen.underline()) style.Include(fsUnderline);
    if (chosen.strikeOut()) style.Include(fsStrikeOut);
    font.SetStyle(style);
}

// A label that shows a font by its name, written in that font, framed like an edit.
QLabel* NewFontSample(QWidget* parent, const char* name) {
    auto* sample = new QLabel(parent);
    sample->setObjectName(name);
    sample->setFrameShape(QFrame::StyledPanel);
    sample->setMinimumHeight(24);
    return sample;
}

void ShowFont(QLabel* sample, const TFont& font) {
    sample->setFont(ToQFont(font));
    sample->setText(U(font.Name()) + QString(" %1").arg(font.Size()));
}

QComboBox* NewAlignBox(QWidget* parent, const char* name, std::initializer_list<int> texts) {
    // The position of an entry is the alignment value itself: ShowNode passes the record's byte to
    // setCurrentIndex and StoreNode stores currentIndex. The order of `texts` must therefore
    // follow the alignment values, not the text numbers.
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    for (int number : texts)
        box->addItem(KXText(number));
    return box;
}

QComboBox* NewHAlignBox(QWidget* parent, const char* name) {
    // The text numbers are deliberately out of sequence: text 45109 is entry 1 and text 45108 is
    // entry 2. Sorting them would change the meaning of the stored alignments.
    return NewAlignBox(parent, name, {45107, 45109, 45108});
}

QComboBox* NewVAlignBox(QWidget* parent, const char* name) {
    return NewAlignBox(parent, name, {45112, 45111, 45113});
}

QToolButton* NewArrowButton(QWidget* parent, const char* name, const QString& text, int hint) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(KXText(hint));
    return button;
}

TKXColorPickerButton* NewColorPicker(QWidget* parent, const char* name) {
    auto* picker = new TKXColorPickerButton(parent);
    picker->setObjectName(name);
    picker->SetColorType(kxptFill);
    picker->setFixedSize(60, 22);
    return picker;
}

QPlainTextEdit* NewMemo(QWidget* parent, const QString& name) {
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName(name);
    return memo;
}

// The field box takes a builder result as it stands when it is one bracketed expression.
AnsiString FieldText(const AnsiString& expression) {
    // The search for a second bracket starts at 1, past the opening one. "[Price]" has none and
    // stays as it is; "[A]+[B]" also begins and ends with brackets but has another '[' at position
    // 4, so it becomes "[[A]+[B]]"; "Price*2" becomes "[Price*2]".
    const bool single = expression.size() >= 2 && expression.front() == '[' && expression.back() == ']' &&
                        expression.find('[', 1) == AnsiString::npos;
    return single ? expression : "[" + expression + "]";
}

} // namespace

TKXFormReportMaster::TKXFormReportMaster(QWidget* parent) : QDialog(parent) {
    setObjectName("KXFormReportMaster");
    setWindowTitle(KXText(45873));
    SetDialogFont(*this, [](int number) { return KXLoadText(number); });
    auto* layout = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName("PageControl");
    // This tab has to be built before the caption tab, because BuildCaptionTab installs the event
    // filter on the header and footer memos created here as well as on its own.
    PageControl->addTab(BuildHeaderFooterTab(), KXText(45867));
    PageControl->addTab(BuildCaptionTab(), KXText(45870));
    PageControl->addTab(BuildDataSetTab(), KXText(45886));
    PageControl->addTab(BuildDefinitionTab(), KXText(45891));
    // Index 2 is the dataset tab, by the order of the addTab calls above; it has to change with
    // that order.
    PageControl->setCurrentIndex(2);
    layout->addWidget(PageControl);
    auto* buttons = new QHBoxLayout;
    btnLoad = new QPushButton(KXText(48388), this);
    btnLoad->setObjectName("btnLoad");
    btnSave = new QPushButton(KXText(48389), this);
    btnSave->setObjectName("btnSave");
    btnOK = new QPushButton(KXText(47000), this);
    btnOK->setObjectName("btnOK");
    btnCancel = new QPushButton(KXText(47001), this);
    btnCancel->setObjectName("btnCancel");
    buttons->addWidget(btnLoad);
    buttons->addWidget(btnSave);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    // The handlers can throw, for example StoreNode on a width that is no number, and exceptions
    // must not escape into Qt's event loop, hence the guarded wrapper around them.
    connect(btnLoad, &QPushButton::clicked, this, KXGuarded([this] { LoadTree(); }));
    connect(btnSave, &QPushButton::clicked, this, KXGuarded([this] { SaveTree(); }));
    connect(btnOK, &QPushButton::clicked, this, KXGuarded([this] { Confirm(); }));
    connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(*this, mrCancel); });
    // Enter in the title box stores the node; it presses no button.
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setAutoDefault(false);
    resize(640, 520);
}

TKXFormReportMaster::~TKXFormReportMaster() = default;

QWidget* TKXFormReportMaster::BuildDataSetTab() {
    auto* page = new QWidget;
    auto* layout = new QGridLayout(page);
    auto* options = new QGroupBox(KXText(45887), page);
    auto* grid = new QGridLayout(options);
    grid->addWidget(new QLabel(KXText(45888), options), 0, 0);
    DefaultFontSample = NewFontSample(options, "DefaultFontSample");
    grid->addWidget(DefaultFontSample, 0, 1);
    chkAutoAppendBlank = new QCheckBox(KXText(45889), options);
    chkAutoAppendBlank->setObjectName("chkAutoAppendBlank");
    chkAutoHCenter = new QCheckBox(KXText(45890), options);
    chkAutoHCenter->setObjectName("chkAutoHCenter");
    grid->addWidget(chkAutoAppendBlank, 1, 0, 1, 2);
    grid->addWidget(chkAutoHCenter, 2, 0, 1, 2);
    DataSetList = new QListWidget(page);
    DataSetList->setObjectName("DataSetList");
    FieldList = new QListWidget(page);
    FieldList->setObjectName("FieldList");
    layout->addWidget(options, 0, 0, 1, 2);
    layout->addWidget(DataSetList, 1, 0);
    layout->addWidget(FieldList, 1, 1);
    connect(DataSetList, &QListWidget::itemClicked, this, KXGuarded([this] { DataSetClick(); }));
    // A QLabel has no clicked signal, so a press on the sample is picked up in eventFilter, which
    // opens the font dialog.
    DefaultFontSample->installEventFilter(this);
    return page;
}

QWidget* TKXFormReportMaster::BuildDefinitionTab() {
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(KXText(45891), page));
    TreeView = new QTreeWidget(page);
    TreeView->setObjectName("TreeView");
    TreeView->setHeaderHidden(true);
    left->addWidget(TreeView);
    auto* commands = new QHBoxLayout;
    btnNewItem = KXNewCaptioned<QPushButton>(page, "btnNewItem", 45892);
    btnDeleteItem = KXNewCaptioned<QPushButton>(page, "btnDeleteItem", 45893);
    btnNewSubItem = KXNewCaptioned<QPushButton>(page, "btnNewSubItem", 45894);
    for (QPushButton* button : {btnNewItem, btnDeleteItem, btnNewSubItem})
        commands->addWidget(button);
    left->addLayout(commands);
    auto* arrows = new QHBoxLayout;
    btnUp = NewArrowButton(page, "btnUp", QString::fromUtf8("↑"), 45909);
    btnDown = NewArrowButton(page, "btnDown", QString::fromUtf8("↓"), 45910);
    btnLeft = NewArrowButton(page, "btnLeft", "<", 45911);
    btnRight = NewArrowButton(page, "btnRight", ">", 45912);
    for (QToolButton* button : {btnUp, btnDown, btnLeft, btnRight})
        arrows->addWidget(button);
    arrows->addStretch();
    left->addLayout(arrows);
    layout->addLayout(left, 1);

    auto* right = new QGridLayout;
    // `row` is advanced by the last widget placed in a row, so a widget inserted into a row must
    // go before the one that carries the `row++`.
    int row = 0;
    edTitle = new QLineEdit(page);
    edTitle->setObjectName("edTitle");
    right->addWidget(new QLabel(KXText(45895), page), row, 0);
    right->addWidget(edTitle, row++, 1, 1, 3);
    edField = new QLineEdit(page);
    edField->setObjectName("edField");
    btnField = new QToolButton(page);
    btnField->setObjectName("btnField");
    btnField->setText("...");
    right->addWidget(new QLabel(KXText(45896), page), row, 0);
    right->addWidget(edField, row, 1, 1, 2);
    right->addWidget(btnField, row++, 3);

    right->addWidget(new QLabel(KXText(45897), page), row++, 0, 1, 4);
    edWidth = new QLineEdit(page);
    edWidth->setObjectName("edWidth");
    right->addWidget(new QLabel(KXText(45898), page), row, 0);
    right->addWidget(edWidth, row++, 1);
    cbDataHAlign = NewHAlignBox(page, "cbDataHAlign");
    cbDataVAlign = NewVAlignBox(page, "cbDataVAlign");
    right->addWidget(new QLabel(KXText(45900), page), row, 0);
    right->addWidget(cbDataHAlign, row, 1);
    right->addWidget(cbDataVAlign, row++, 2);
    DataFontSample = NewFontSample(page, "DataFontSample");
    right->addWidget(new QLabel(KXText(45888), page), row, 0);
    right->addWidget(DataFontSample, row++, 1, 1, 3);
    DataColor = NewColorPicker(page, "DataColor");
    btnDisplayFormat = new QPushButton("...", page);
    btnDisplayFormat->setObjectName("btnDisplayFormat");
    right->addWidget(new QLabel(KXText(45901), page), row, 0);
    right->addWidget(DataColor, row, 1);
    right->addWidget(btnDisplayFormat, row++, 2);

    right->addWidget(new QLabel(KXText(45899), page), row++, 0, 1, 4);
    cbTitleHAlign = NewHAlignBox(page, "cbTitleHAlign");
    cbTitleVAlign = NewVAlignBox(page, "cbTitleVAlign");
    right->addWidget(new QLabel(KXText(45900), page), row, 0);
    right->addWidget(cbTitleHAlign, row, 1);
    right->addWidget(cbTitleVAlign, row++, 2);
    TitleFontSample = NewFontSample(page, "TitleFontSample");
    right->addWidget(new QLabel(KXText(45888), page), row, 0);
    right->addWidget(TitleFontSample, row++, 1, 1, 3);
    TitleColor = NewColorPicker(page, "TitleColor");
    right->addWidget(new QLabel(KXText(45901), page), row, 0);
    right->addWidget(TitleColor, row++, 1);

    // The footer section is kept only while the dialog is open.
    right->addWidget(new QLabel(KXText(45902), page), row++, 0, 1, 4);
    auto* calcType = new QComboBox(page);
    calcType->setObjectName("cbCalcType");
    right->addWidget(new QLabel(KXText(45903), page), row, 0);
    right->addWidget(calcType, row++, 1, 1, 3);
    auto* remark = new QLineEdit(page);
    remark->setObjectName("edRemark");
    right->addWidget(new QLabel(KXText(45904), page), row, 0);
    right->addWidget(remark, row++, 1, 1, 3);
    // Two boxes to a row in columns 1 and 2: i = 0 and 1 land in `row`, i = 2 and 3 in `row + 1`,
    // with the texts 45905 to 45908. `row` itself does not move, which is why the stretch below
    // goes to `row + 2`.
    for (int i = 0; i < 4; ++i)
        right->addWidget(new QCheckBox(KXText(45905 + i), page), row + i / 2, 1 + i % 2);
    right->setRowStretch(row + 2, 1);
    layout->addLayout(right, 1);

    // Fires for changes made by code as well as by the user, so setCurrentItem, deleting a node
    // and taking one out of the tree can all lead to ShowNode, which stores the node shown before.
    connect(TreeView, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { CallGuarded([&] { ShowNode(current); }); });
    connect(btnNewItem, &QPushButton::clicked, this, KXGuarded([this] { NewItem(); }));
    connect(btnNewSubItem, &QPushButton::clicked, this, KXGuarded([this] { NewSubItem(); }));
    connect(btnDeleteItem, &QPushButton::clicked, this, KXGuarded([this] { DeleteItem(); }));
    connect(btnUp, &QToolButton::clicked, this, KXGuarded([this] { MoveUp(); }));
    connect(btnDown, &QToolButton::clicked, this, KXGuarded([this] { MoveDown(); }));
    connect(btnLeft, &QToolButton::clicked, this, KXGuarded([this] { MoveLeft(); }));
    connect(btnRight, &QToolButton::clicked, this, KXGuarded([this] { MoveRight(); }));
    connect(btnField, &QToolButton::clicked, this, KXGuarded([this] { ChooseField(); }));
    connect(btnDisplayFormat, &QPushButton::clicked, this, KXGuarded([this] { EditDisplayFormat(); }));
    connect(edTitle, &QLineEdit::returnPressed, this, KXGuarded([this] { StoreNode(); }));
    // `activated` is sent only when the user picks an entry, not by setCurrentIndex, so filling
    // the boxes in ShowNode does not put the field text into the title.
    for (QComboBox* box : {cbDataHAlign, cbDataVAlign, cbTitleHAlign, cbTitleVAlign})
        connect(box, &QComboBox::activated, this, [this] { FieldOrAlignClick(); });
    for (QWidget* watched :
         std::initializer_list<QWidget*>{TreeView, edField, DataFontSample, TitleFontSample})
        watched->installEventFilter(this);
    return page;
}

QWidget* TKXFormReportMaster::BuildHeaderFooterTab() {
    auto* page = new QWidget;
    auto* layout = new QGridLayout(page);
    const char* sides[] = {"Left", "Center", "Right"};
    for (int i = 0; i < 3; ++i) {
        HeaderMemos[i] = NewMemo(page, QString("Header%1Memo").arg(sides[i]));
        FooterMemos[i] = NewMemo(page, QString("Footer%1Memo").arg(sides[i]));
        layout->addWidget(HeaderMemos[i], 1, i);
        layout->addWidget(FooterMemos[i], 3, i);
    }
    layout->addWidget(new QLabel(KXText(45868), page), 0, 0);
    layout->addWidget(new QLabel(KXText(45869), page), 2, 0);
    return page;
}

QWidget* TKXFormReportMaster::BuildCaptionTab() {
    auto* page = new QWidget;
    auto* layout = new QGridLayout(page);
    layout->addWidget(new QLabel(KXText(45871), page), 0, 0);
    MainCaptionMemo = NewMemo(page, "MainCaptionMemo");
    layout->addWidget(MainCaptionMemo, 1, 0, 1, 3);
    layout->addWidget(new QLabel(KXText(45872), page), 2, 0);
    const char* sides[] = {"Left", "Center", "Right"};
    for (int i = 0; i < 3; ++i) {
        SubCaptionMemos[i] = NewMemo(page, QString("SubCaption%1Memo").arg(sides[i]));
        layout->addWidget(SubCaptionMemos[i], 3, i);
    }
    // Mouse events of a text edit arrive at its viewport, not at the edit itself, so the filter
    // sits there and eventFilter finds the memo as the viewport's parent.
    for (QPlainTextEdit* memo :
         {HeaderMemos[0], HeaderMemos[1], HeaderMemos[2], FooterMemos[0], FooterMemos[1], FooterMemos[2],
          SubCaptionMemos[0], SubCaptionMemos[1], SubCaptionMemos[2], MainCaptionMemo})
        memo->viewport()->installEventFilter(this);
    return page;
}

// --- running -----------------------------------------------------------------------------------

bool TKXFormReportMaster::Execute(TKXCustomReportMaster& master) {
    // Kept as a plain pointer and used by the commands and showEvent, so it has to be set before
    // the dialog is shown, and the master must outlive the dialog's run.
    FMaster = &master;
    // Read before the dialog appears, because showEvent already takes the first listed dataset:
    // the master's dataset can change without a single click, and cancelling has to put this one
    // back.
    FSavedDataSet = master.DataSet();
    // A working copy: the font dialog changes this one, new top-level or sibling nodes start with
    // it, and the master receives it only on confirmation.
    FDefaultFont.Assign(&master.DefaultFont());
    ShowFont(DefaultFontSample, FDefaultFont);
    chkAutoAppendBlank->setChecked(master.AutoAppendBlank);
    chkAutoHCenter->setChecked(master.AutoHCenter);
    FillTreeView();
    const bool confirmed = ShowModalDialog(*this) == mrOk;
    if (confirmed) {
        master.SetDefaultFont(FDefaultFont);
        master.AutoAppendBlank = chkAutoAppendBlank->isChecked();
        master.AutoHCenter = chkAutoHCenter->isChecked();
        // The node in the controls is already in its record here, since Confirm calls StoreNode
        // before it ends the dialog with mrOk.
        StoreTreeView();
    } else {
        master.SetDataSet(FSavedDataSet);
    }
    return confirmed;
}

void TKXFormReportMaster::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The lists are refilled at each showing. A master that has a dataset offers just that one;
    // otherwise the names come from the report's dictionary, and without a report the list stays
    // empty.
    DataSetList->clear();
    FieldList->clear();
    if (!FMaster) return;
    TStringList names;
    if (TKXDataset* dataSet = FMaster->DataSet())
        names.Add(dataSet->Name());
    else if (FMaster->Report())
        FMaster->Report()->Dictionary().GetDataSetList(names);
    for (int i = 0; i < names.Count(); ++i)
        DataSetList->addItem(U(names.Strings(i)));
    // The entry shown as chosen is the one the report is built from, so it is taken at once.
    if (DataSetList->count() > 0) {
        DataSetList->setCurrentRow(0);
        // setCurrentRow does not send itemClicked, so the click handler is called directly to set
        // the dataset and fill the field list.
        CallGuarded([this] { DataSetClick(); });
    }
    TreeView->expandAll();
}

bool TKXFormReportMaster::eventFilter(QObject* watched, QEvent* event) {
    // The font samples and the field box act on the press, the tree view on losing the focus, and
    // the memos on a double-click. Except for the double-click on a memo, events go on to their
    // usual handling.
    const bool press = event->type() == QEvent::MouseButtonPress;
    if (press && watched == DefaultFontSample)
        CallGuarded([this] { ChooseFont(DefaultFontSample, FDefaultFont); });
    if (press && watched == DataFontSample) CallGuarded([this] { ChooseFont(DataFontSample, FDataFont); });
    if (press && watched == TitleFontSample) CallGuarded([this] { ChooseFont(TitleFontSample, FTitleFont); });
    if (press && watched == edField) FieldOrAlignClick();
    // Leaving the tree writes the controls to the shown node's record. StoreNode does nothing when
    // no node is shown.
    if (event->type() == QEvent::FocusOut && watched == TreeView) CallGuarded([this] { StoreNode(); });
    if (event->type() == QEvent::MouseButtonDblClick)
        if (auto* memo = qobject_cast<QPlainTextEdit*>(watched->parent())) {
            CallGuarded([this, memo] { EditMemo(memo); });
            // The event is consumed, so the memo does not also select the word under the mouse.
            return true;
        }
    return QDialog::eventFilter(watched, event);
}

TKXColumnInfo* TKXFormReportMaster::Record(QTreeWidgetItem* item) const {
    // Answers null for an item without a record and also for a null item, as null is never a key.
    // Callers rely on this to test "no node shown" with Record(FShown).
    const auto found = FRecords.find(item);
    return found == FRecords.end() ? nullptr : found->second.get();
}

// --- tree view and master tree -----------------------------------------------------------------

QTreeWidgetItem* TKXFormReportMaster::NewViewNode(QTreeWidgetItem* parent, int index,
                                                  std::unique_ptr<TKXColumnInfo> record) {
    // The one place where view items are made, so each item gets its record here; AddTreeNodes
    // depends on that. A null parent means the top level. The record is moved into FRecords before
    // the item is returned, so callers can make it current and ShowNode will find the record.
    auto* item = new QTreeWidgetItem;
    item->setText(0, U(record->Title));
    if (parent)
        parent->insertChild(index, item);
    else
        TreeView->insertTopLevelItem(index, item);
    FRecords[item] = std::move(record);
    return item;
}

void TKXFormReportMaster::AddViewNodes(QTreeWidgetItem* parent, const TKXTreeNode& node) {
    // The index is the present number of siblings, so nodes are appended in the master's order.
    // The record is a copy of the node's info: edits in the dialog do not touch the master's node.
    const int index = parent ? parent->childCount() : TreeView->topLevelItemCount();
    QTreeWidgetItem* item = NewViewNode(parent, index, std::make_unique<TKXColumnInfo>(node.Info()));
    for (int i = 0; i < node.Count(); ++i)
        AddViewNodes(item, *node.Items(i));
}

void TKXFormReportMaster::FillTreeView() {
    // Cleared before the view is: emptying the view can change the current item, and ShowNode
    // would then store the controls into a node that is going away. Edits not yet stored are
    // dropped by this.
    FShown = nullptr;
    TreeView->clear();
    FRecords.clear();
    for (int i = 0; i < FMaster->Tree().Count(); ++i)
        AddViewNodes(nullptr, *FMaster->Tree().Items(i));
    TreeView->expandAll();
}

namespace {

void AddTreeNodes(TKXTree& tree, TKXTreeNode* parent, QTreeWidgetItem* item,
                  const TKXFormReportMaster& form) {
    // A node is added before its children because they need it as their parent; top-level items
    // pass a null parent. Record is dereferenced without a test, which holds as long as view items
    // are made by NewViewNode alone.
    TKXTreeNode* node = tree.Add(parent);
    node->Info() = *form.Record(item);
    for (int i = 0; i < item->childCount(); ++i)
        AddTreeNodes(tree, node, item->child(i), form);
}

} // namespace

void TKXFormReportMaster::StoreTreeView() {
    // The master's tree is emptied and built anew, since view items keep no link to the nodes they
    // were copied from. Values still in the controls are not seen here, so callers run StoreNode
    // first.
    TKXTree& tree = FMaster->Tree();
    tree.Clear();
    for (int i = 0; i < TreeView->topLevelItemCount(); ++i)
        AddTreeNodes(tree, nullptr, TreeView->topLevelItem(i), *this);
}

void TKXFormReportMaster::ShowNode(QTreeWidgetItem* item) {
    // A width that is no number is reported, but the selection still moves on.
    std::exception_ptr error;
    // The old node is stored only when another one, or none, takes its place. For the same item
    // the controls are simply filled again from its record.
    if (FShown && FShown != item) try {
            StoreNode();
        } catch (...) {
            error = std::current_exception();
        }
    // Moved on even after a failed store; otherwise the controls would show the new node while
    // StoreNode still wrote to the old one.
    FShown = item;
    TKXColumnInfo* record = Record(item);
    // Nothing is selected, for example after the last node was deleted. The controls keep their
    // old contents, but with FShown null StoreNode ignores them.
    if (!record) {
        if (error) std::rethrow_exception(error);
        return;
    }
    edField->setText(U(record->DataField));
    cbDataHAlign->setCurrentIndex(record->DataHAlign);
    cbDataVAlign->setCurrentIndex(record->DataVAlign);
    FDataFont.Assign(&record->DataFont());
    ShowFont(DataFontSample, FDataFont);
    DataColor->SetCurrentColor(record->DataColor);
    edTitle->setText(U(record->Title));
    cbTitleHAlign->setCurrentIndex(record->TitleHAlign);
    cbTitleVAlign->setCurrentIndex(record->TitleVAlign);
    FTitleFont.Assign(&record->TitleFont());
    ShowFont(TitleFontSample, FTitleFont);
    TitleColor->SetCurrentColor(record->TitleColor);
    edWidth->setText(QString::number(record->Width));
    FDisplayFormat = record->DisplayFormat;
    // Raised last, once the new node is fully shown. The node left behind keeps its former width,
    // while its other values were stored.
    if (error) std::rethrow_exception(error);
}

void TKXFormReportMaster::StoreNode() {
    TKXColumnInfo* record = Record(FShown);
    if (!record) return;
    AnsiString caption = A(edTitle->text());
    // The placeholder goes to the tree item and the record; the title box itself stays empty until
    // the node is shown again.
    if (caption.empty()) caption = UnnamedCaption;
    FShown->setText(0, U(caption));
    record->Title = caption;
    // currentIndex is -1 when no entry is chosen, which as a byte would be 255; the lower bound
    // turns it into 0, the first entry.
    record->DataHAlign = uint8_t(std::max(0, cbDataHAlign->currentIndex()));
    record->DataVAlign = uint8_t(std::max(0, cbDataVAlign->currentIndex()));
    record->TitleHAlign = uint8_t(std::max(0, cbTitleHAlign->currentIndex()));
    record->TitleVAlign = uint8_t(std::max(0, cbTitleVAlign->currentIndex()));
    record->DataFont().Assign(&FDataFont);
    record->TitleFont().Assign(&FTitleFont);
    record->DataColor = DataColor->CurrentColor();
    record->TitleColor = TitleColor->CurrentColor();
    record->DataField = A(edField->text());
    record->DisplayFormat = FDisplayFormat;
    // Last on purpose: StrToInt throws on text that is no number, and by then all other values are
    // in the record. An empty box fails the same way, and the record's old width stays.
    record->Width = StrToInt(A(edWidth->text()));
}

void TKXFormReportMaster::ClearNodeControls() {
    edTitle->clear();
    edField->clear();
}

void TKXFormReportMaster::Forget(QTreeWidgetItem* item) {
    // Drops the records of the whole subtree, because deleting an item in Qt deletes its children
    // too, and entries left in FRecords would be keyed by dead pointers.
    for (int i = 0; i < item->childCount(); ++i)
        Forget(item->child(i));
    if (item == FShown) FShown = nullptr;
    FRecords.erase(item);
}

// --- commands ----------------------------------------------------------------------------------

void TKXFormReportMaster::DataSetClick() {
    TKXReport* report = FMaster ? FMaster->Report() : nullptr;
    QListWidgetItem* entry = DataSetList->currentItem();
    if (!report || !entry) return;
    // The listed name is first translated by the dictionary to the component's real name. If no
    // dataset is found under it, the master keeps the dataset it has and the field list below
    // shows that one's fields.
    const AnsiString name = report->Dictionary().GetRealDataSetName(A(entry->text()));
    if (auto* dataSet = dynamic_cast<TKXDataset*>(KXFindComponent(report->Owner(), name)))
        FMaster->SetDataSet(dataSet);
    FieldList->clear();
    TKXDataset* dataSet = FMaster->DataSet();
    if (!dataSet) return;
    const AnsiString owner = dataSet->Owner() ? dataSet->Owner()->Name() : AnsiString();
    TStringList fields;
    // Fields are looked up under the owner's and the dataset's name joined by a dot: owner "Form1"
    // and dataset "Query1" give "Form1.Query1".
    report->Dictionary().GetFieldList(owner + "." + dataSet->Name(), fields);
    for (int i = 0; i < fields.Count(); ++i)
        FieldList->addItem(U(fields.Strings(i)));
}

void TKXFormReportMaster::NewItem() {
    auto record = std::make_unique<TKXColumnInfo>();
    record->TitleFont().Assign(&FDefaultFont);
    record->DataFont().Assign(&FDefaultFont);
    record->Title = UnnamedCaption;
    QTreeWidgetItem* selected = TreeView->currentItem();
    QTreeWidgetItem* parent = selected ? selected->parent() : nullptr;
    // The new node goes to the end of the selected node's siblings, not next to it: with the first
    // of three selected it gets index 3. Without a selection it is appended at the top level.
    const int index = parent ? parent->childCount() : TreeView->topLevelItemCount();
    // Making the node current runs ShowNode, which stores the node edited so far and then fills
    // the controls with the new one.
    TreeView->setCurrentItem(NewViewNode(parent, index, std::move(record)));
}

void TKXFormReportMaster::NewSubItem() {
    QTreeWidgetItem* selected = TreeView->currentItem();
    if (!selected) return;
    auto record = std::make_unique<TKXColumnInfo>();
    record->Title = UnnamedCaption;
    QTreeWidgetItem* item = NewViewNode(selected, selected->childCount(), std::move(record));
    // Expanded so that the new child is visible when it becomes the current node.
    selected->setExpanded(true);
    TreeView->setCurrentItem(item);
}

void TKXFormReportMaster::DeleteItem() {
    QTreeWidgetItem* selected = TreeView->currentItem();
    if (!selected) return;
    // Must come before the delete. Deleting moves the selection, which runs ShowNode; with FShown
    // still set, it would store the controls into the item being destroyed.
    Forget(selected);
    delete selected; // the view selects another node, which is then shown
    // With no node left, nothing refills the controls, so the title and field of the deleted node
    // are cleared here.
    if (TreeView->topLevelItemCount() == 0) ClearNodeControls();
}

namespace {

// Takes the item out of its parent (or the top level) and gives its old position.
int TakeItem(QTreeWidget& tree, QTreeWidgetItem* item) {
    // The item keeps its address and its children, so the records in FRecords stay valid across a
    // move. Until PutItem is called the item belongs to no tree, and the caller has to put it
    // back.
    QTreeWidgetItem* parent = item->parent();
    const int index = parent ? parent->indexOfChild(item) : tree.indexOfTopLevelItem(item);
    if (parent)
        parent->takeChild(index);
    else
        tree.takeTopLevelItem(index);
    return index;
}

void PutItem(QTreeWidget& tree, QTreeWidgetItem* parent, int index, QTreeWidgetItem* item) {
    if (parent)
        parent->insertChild(index, item);
    else
        tree.insertTopLevelItem(index, item);
}

} // namespace

void TKXFormReportMaster::MoveUp() {
    QTreeWidgetItem* selected = TreeView->currentItem();
    if (!selected) return;
    QTreeWidgetItem* parent = selected->parent();
    const int index = parent ? parent->indexOfChild(selected) : TreeView->indexOfTopLevelItem(selected);
    // The first sibling has nowhere to go.
    if (index <= 0) return;
    // Stored before the item is taken out: a bad width throws here, while the tree is still whole,
    // and not while the item is detached.
    StoreNode();
    TakeItem(*TreeView, selected);
    // With A, B, C and C selected, index is 2: taking C leaves A, B, and inserting at 1 gives A,
    // C, B.
    PutItem(*TreeView, parent, index - 1, selected);
    TreeView->expandAll();
    // Taking an item out moves the view's current item elsewhere and loses its expanded state, so
    // both are restored after the move.
    TreeView->setCurrentItem(selected);
}

void TKXFormReportMaster::MoveDown() {
    QTreeWidgetItem* selected = TreeView->currentItem();
    if (!selected) return;
    QTreeWidgetItem* parent = selected->parent();
    const int index = parent ? parent->indexOfChild(selected) : TreeView->indexOfTopLevelItem(selected);
    // child() and topLevelItem() answer null past the end, so the last sibling stays where it is.
    QTreeWidgetItem* next = parent ? parent->child(index + 1) : TreeView->topLevelItem(index + 1);
    if (!next) return;
    // The next sibling is moved above the selected one instead of the selected one below it: with
    // A selected in A, B, taking B and inserting it at 0 gives B, A. The selected node never
    // leaves the tree, so it stays current and needs no StoreNode.
    TakeItem(*TreeView, next);
    PutItem(*TreeView, parent, index, next);
    TreeView->expandAll();
}

void TKXFormReportMaster::MoveLeft() {
    QTreeWidgetItem* selected = TreeView->currentItem();
    QTreeWidgetItem* parent = selected ? selected->parent() : nullptr;
    // A top-level node has no level to move out to.
    if (!parent) return;
    StoreNode();
    TakeItem(*TreeView, selected);
    QTreeWidgetItem* grandParent = parent->parent();
    const int index = grandParent ? grandParent->indexOfChild(parent) : TreeView->indexOfTopLevelItem(parent);
    // The node becomes the sibling right after its former parent: a parent at index 1 puts it at
    // 2. A null grandparent means the top level.
    PutItem(*TreeView, grandParent, index + 1, selected);
    TreeView->expandAll();
    TreeView->setCurrentItem(selected);
}

void TKXFormReportMaster::MoveRight() {
    QTreeWidgetItem* selected = TreeView->currentItem();
    // Only a node without children can move in a level.
    if (!selected || selected->childCount() > 0) return;
    QTreeWidgetItem* parent = selected->parent();
    const int index = parent ? parent->indexOfChild(selected) : TreeView->indexOfTopLevelItem(selected);
    if (index <= 0) return;
    QTreeWidgetItem* previous = parent ? parent->child(index - 1) : TreeView->topLevelItem(index - 1);
    StoreNode();
    TakeItem(*TreeView, selected);
    // The node becomes the last child of the sibling before it, which is why a first sibling was
    // turned away above.
    previous->addChild(selected);
    TreeView->expandAll();
    TreeView->setCurrentItem(selected);
}

void TKXFormReportMaster::ChooseField() {
    AnsiString expression = A(edField->text());
    // The box's text is the starting expression and is overwritten by the builder; when the
    // builder answers false the box is left alone. The result reaches the record with the next
    // StoreNode.
    if (!KXGetDatasetExpression({}, expression, nullptr, FMaster->DataSet(), FMaster->Report(), 0)) return;
    edField->setText(U(FieldText(expression)));
}

void TKXFormReportMaster::FieldOrAlignClick() {
    // Only an unnamed node takes the field text as its title, so a title typed by the user is
    // kept. This changes the box alone; the tree item and the record follow at the next StoreNode.
    if (edTitle->text().isEmpty() || edTitle->text() == UnnamedCaption) edTitle->setText(edField->text());
}

// The format is kept with the shown node and stored into its record with the other values.
void TKXFormReportMaster::EditDisplayFormat() {
    // Without a shown node there is no record the format could be stored in.
    if (!Record(FShown)) return;
    TKXDisplayFormatForm form(this);
    form.SetFormat(FDisplayFormat.Record, FDisplayFormat.DisplayFormat);
    if (form.ShowModal() != mrOk) return;
    FDisplayFormat.Record = form.Format();
    FDisplayFormat.DisplayFormat = form.FormatText();
    StoreNode();
}

void TKXFormReportMaster::LoadTree() {
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(MasterFileFilter);
    if (ShowModalDialog(dialog) != mrOk || dialog.selectedFiles().isEmpty()) return;
    const AnsiString file = A(dialog.selectedFiles().first());
    KXReadingFile(TKXFileKind::ReportMaster, file, [&] { FMaster->LoadFromFile(file); });
    // The master now holds the loaded tree, so the view and its records are rebuilt from it. No
    // node is shown afterwards, hence the title and field boxes are emptied as well.
    FillTreeView();
    ClearNodeControls();
}

void TKXFormReportMaster::SaveTree() {
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(MasterFileFilter);
    if (ShowModalDialog(dialog) != mrOk || dialog.selectedFiles().isEmpty()) return;
    // The file is written from the master, so the controls go to the record first and the records
    // to the master next. A bad width throws here, before the master's tree is replaced or the
    // file is written.
    StoreNode();
    StoreTreeView();
    FMaster->SaveToFile(A(dialog.selectedFiles().first()));
}

void TKXFormReportMaster::Confirm() {
    // If the width is no number this throws and the modal result is not set, so the dialog stays
    // open for the value to be corrected.
    StoreNode();
    SetModalResult(*this, mrOk);
}

void TKXFormReportMaster::ChooseFont(QLabel* sample, TFont& font) {
    QFontDialog dialog(ToQFont(font), this);
    if (ShowModalDialog(dialog) != mrOk) return;
    // `font` is one of the dialog's working fonts. The data and title fonts get into the record
    // through StoreNode, the default font into the master at the end of Execute.
    FromQFont(dialog.currentFont(), font);
    ShowFont(sample, font);
}

// The open designer's memo text editor, or one of the dialog's own while none is open.
void TKXFormReportMaster::EditMemo(QPlainTextEdit* memo) {
    // Owns the editor only when one had to be made here, and frees it on return; the designer's
    // editor is merely borrowed.
    std::unique_ptr<TKXEditorForm> own;
    auto* editor =
        KXCurrentDesigner ? dynamic_cast<TKXEditorForm*>(KXCurrentDesigner->MemoEditorForm()) : nullptr;
    if (!editor) {
        own = std::make_unique<TKXEditorForm>(this);
        editor = own.get();
    }
    editor->SetText(A(memo->toPlainText()));
    // The memo is changed only if the editor was confirmed.
    if (editor->Execute()) memo->setPlainText(U(editor->Text()));
}

void KXRegisterReportMasterEditor() {
    // Installs the dialog as the hook for editing a report master. A fresh dialog is made for each
    // call and lives until Execute returns, so no state carries over from one master to the next.
    KXReportMasterEditor = [](TKXCustomReportMaster& master) { return TKXFormReportMaster().Execute(master); };
}
