/*
 * Edits a report's variables, field aliases and text styles on three tab pages, using working
 * copies. showEvent loads the copies from the report, the handlers change them, and ShowModal has
 * WriteBack copy them back after mrOk. Text typed into ExpressionEdit or AliasEdit is pending
 * until a StorePending method runs, which OK, a change of node and the end of editing bring about.
 * FEditedNode and FEditedAlias name the node that such text belongs to. FUpdating silences the
 * item-change handlers while code changes the trees.
 */
#include "designer/dialogs/dictionary_editor.h"

#include "core/base/ui_helpers.h"
#include "core/datasource/component_lookup.h"
#include "core/datasource/dictionary.h"
#include "core/objects/memo_view.h"
#include "core/pages/page.h"
#include "core/report/page_list.h"
#include "core/report/report.h"
#include "designer/dialogs/dialog_parts.h"
#include "designer/dialogs/display_format_editor.h"
#include "designer/editors/expression_builder.h"
#include "output/controls/dialog_support.h"
#include "output/controls/popup_window.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/rtl/string_list.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <map>

namespace {

// For a category the role holds the text without the leading blank, which VariableKey adds. In the
// style tree it holds the style's index in WorkStyles instead.
constexpr int KeyRole = Qt::UserRole;             // a variable node's name as WorkVariables holds it
constexpr int PlaceholderRole = Qt::UserRole + 2; // the empty tree's or a data set's placeholder

// A tree that tells whether one of its labels is being edited.
class TLabelTree : public QTreeWidget {
  public:
    using QTreeWidget::QTreeWidget;
    // state() is protected in the Qt class, hence this subclass. TreeKey casts VariableTree to it,
    // so that tree has to be created as a TLabelTree.
    bool Editing() const { return state() == EditingState; }
};

QIcon LoadImageIcon(int image) {
    QStyle* style = QApplication::style();
    switch (image) {
    case TKXDictionaryForm::imgCategory:
        return style->standardIcon(QStyle::SP_DirIcon);
    case TKXDictionaryForm::imgVariable:
        return style->standardIcon(QStyle::SP_FileIcon);
    case TKXDictionaryForm::imgDataSet:
        return KXDataSetGlyph();
    case TKXDictionaryForm::imgField:
        return style->standardIcon(QStyle::SP_FileDialogDetailedView);
    case TKXDictionaryForm::imgExcluded:
        return style->standardIcon(QStyle::SP_DialogCancelButton);
    default:
        return {};
    }
}

// The tree's images, made once per style and shared by every node: a large dictionary has
// tens of thousands of nodes, and each icon the style makes decodes its pictures anew.
const QIcon& ImageIcon(int image) {
    static QStyle* madeFor = nullptr;
    // Never destroyed: an icon must not be freed after the application object is gone.
    static auto& icons = *new std::map<int, QIcon>;
    // Icons come from the application style, so a change of style empties the cache. A reference
    // returned earlier is no longer valid then; callers use it at once.
    if (madeFor != QApplication::style()) {
        icons.clear();
        madeFor = QApplication::style();
    }
    auto found = icons.find(image);
    if (found == icons.end()) found = icons.emplace(image, LoadImageIcon(image)).first;
    return found->second;
}

QTreeWidgetItem* NewNode(const QString& text, int image) {
    auto* node = new QTreeWidgetItem(QStringList{text});
    // Keeps the text a second time: after the user edits a label, this is where RenameNode finds
    // the old name. The node has no owner until the caller adds it to a tree or to another node.
    node->setData(0, KeyRole, text);
    node->setData(0, TKXDictionaryForm::ImageRole, image);
    node->setIcon(0, ImageIcon(image));
    return node;
}

int ImageOf(const QTreeWidgetItem* node) {
    // Null gives -1, so RemoveDataSet can test the current item without a null check. A node
    // without the role, such as the root of the alias tree, gives 0.
    return node ? node->data(0, TKXDictionaryForm::ImageRole).toInt() : -1;
}

void SetImage(QTreeWidgetItem* node, int image) {
    node->setData(0, TKXDictionaryForm::ImageRole, image);
    node->setIcon(0, ImageIcon(image));
}

bool IsPlaceholder(const QTreeWidgetItem* node) {
    return node && node->data(0, PlaceholderRole).toBool();
}

// The name of an alias-tree node: its text before " {".
QString NodeName(const QTreeWidgetItem* node) {
    const QString text = node->text(0);
    const int brace = text.indexOf(" {");
    return brace < 0 ? text : text.left(brace);
}

// The alias a node shows between "{" and "}".
QString NodeAlias(const QTreeWidgetItem* node) {
    const QString text = node->text(0);
    // In "Table1 {Orders}" the braces are at 7 and 14, so six characters from 8 on are taken:
    // "Orders". The last closing brace counts, so an alias may hold braces itself.
    const int open = text.indexOf('{'), close = text.lastIndexOf('}');
    return open < 0 || close < open ? QString() : text.mid(open + 1, close - open - 1);
}

QString WithAlias(const QString& name, const QString& alias) {
    // NodeName and NodeAlias take this format apart again, so the three have to change together.
    // Without an alias the bare name is shown, and NodeAlias then gives an empty string.
    return alias.isEmpty() ? name : name + " {" + alias + "}";
}

AnsiString FieldKey(const QString& dataSet, const QString& field) {
    // Field Name of Table1 gets the key Table1."Name". The quote is also what tells a field's key
    // from a data set's in RemoveAllDataSets.
    return KXAnsi(dataSet + ".\"" + field + "\"");
}

AnsiString ValueText(const TKXVariables& list, int index) {
    return VarToStr(list.ValueAt(index));
}

QString Unquoted(QString text) {
    // The length test keeps a lone quote, which both starts and ends the text, from being cut.
    if (text.size() >= 2 && text.startsWith('"') && text.endsWith('"')) return text.mid(1, text.size() - 2);
    return text;
}

QToolButton* ToolButton(QWidget* parent, const char* name, QStyle::StandardPixmap glyph, int hint, int x) {
    auto* button = KXPlaced(new QToolButton(parent), x, 4, 25, 25);
    button->setObjectName(name);
    button->setIcon(QApplication::style()->standardIcon(glyph));
    if (hint) button->setToolTip(KXText(hint));
    return button;
}

QPushButton* PushButton(QWidget* parent, const char* name, const QString& text, int x, int y, int w = 33) {
    auto* button = KXPlaced(new QPushButton(text, parent), x, y, w, 25);
    button->setObjectName(name);
    return button;
}

QFont ToQFont(const TFont& font) {
    QFont result(KXUnicode(font.Name()));
    // Qt takes only sizes above zero here; otherwise the default size stays.
    if (font.Size() > 0) result.setPointSize(font.Size());
    result.setBold(font.Style().Contains(fsBold));
    result.setItalic(font.Style().Contains(fsItalic));
    result.setUnderline(font.Style().Contains(fsUnderline));
    result.setStrikeOut(font.Style().Contains(fsStrikeOut));
    return result;
}

void AssignQFont(TFont& font, const QFont& chosen) {
    font.SetName(KXAnsi(chosen.family()));
    // pointSize() is -1 for a font sized in pixels, and the style then keeps the size it had.
    if (chosen.pointSize() > 0) font.SetSize(chosen.pointSize());
    // Starts from an empty set, so a style switched off in the font dialog is really removed.
    TFontStyles style;
    if (chosen.bold()) style.Include(fsBold);
    if (chosen.italic()) style.Include(fsItalic);
    if (chosen.underline()) style.Include(fsUnderline);
    if (chosen.strikeOut()) style.Include(fsStrikeOut);
    font.SetStyle(style);
}

// The text of a control whose UI text the string table lacks: its own.
QString OwnText(int number, const char* own) {
    const QString text = KXText(number);
    return text.isEmpty() ? QString::fromUtf8(own) : text;
}

} // namespace

TKXDictionaryForm::TKXDictionaryForm(TKXReport* report, QWidget* parent)
    : QDialog(parent), Report(report), WorkStyles(report) {
    KXSetupOptionDialog(*this, "TKXDictionaryForm", 45340, 470, 372);
    Pages = KXPlaced(new QTabWidget(this), 6, 6, 458, 326);
    Pages->setObjectName("Pages");
    // The tabs are numbered in the order of these calls, and the tab handler below takes 0 for the
    // variables.
    BuildVariablesTab();
    BuildAliasTab();
    BuildStylesTab();
    KXAddOkCancel(*this, 306, 340, OkButton, CancelButton);
    // Pending edits are stored before the dialog closes with OK.
    disconnect(OkButton, &QPushButton::clicked, nullptr, nullptr);
    // The handler from KXAddOkCancel is removed first because handlers run in the order they were
    // connected: it would set mrOk before the pending text was stored.
    connect(OkButton, &QPushButton::clicked, this, [this] {
        StorePendingExpression();
        StorePendingAlias();
        SetModalResult(*this, mrOk);
    });
    connect(Pages, &QTabWidget::currentChanged, this, [this](int tab) {
        // Changes on the alias tab alter the names offered here, so coming back to the variables
        // fills the box again and looks up the current variable's value anew.
        if (tab != 0) return;
        FillDataSetBox();
        ShowValue(VariableTree->currentItem());
    });
}

TKXDictionaryForm::~TKXDictionaryForm() = default;

int TKXDictionaryForm::ShowModal() {
    const int result = ShowModalDialog(*this);
    if (result == mrOk) WriteBack();
    return result;
}

void TKXDictionaryForm::WriteBack() {
    TKXDictionary& dictionary = Report->Dictionary();
    dictionary.Variables().Assign(WorkVariables);
    dictionary.FieldAliases().Assign(WorkAliases);
    // The new styles have to be in the report before the memos take their styles again below.
    Report->TextStyles().Assign(&WorkStyles);
    // Every memo takes its style again; one whose style is gone keeps none.
    for (int i = 0; i < Report->Pages().Count(); ++i)
        for (TKXView* view : Report->Pages().Pages(i)->ViewObjects())
            if (auto* memo = dynamic_cast<TKXCustomMemoView*>(view)) {
                const AnsiString name = memo->StyleName();
                memo->SetStyleName(name);
            }
}

void TKXDictionaryForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The copies are taken anew from the report when the dialog is shown, so changes left over
    // from a cancelled run do not return.
    WorkStyles.Assign(&Report->TextStyles());
    FillStyleTree(0);
    FillVariableTree();
    // Has to come before FillDataSetBox and FillAliasTree, which both read WorkAliases.
    WorkAliases.Assign(Report->Dictionary().FieldAliases());
    FillDataSetBox();
    FillAliasTree();
    Pages->setCurrentIndex(0);
    // FillVariableTree has already chosen a node, but the data set box was not yet filled from the
    // new aliases, so the value is looked up once more.
    ShowValue(VariableTree->currentItem());
    VariableTree->setFocus();
}

// --- variables -------------------------------------------------------------------------------

void TKXDictionaryForm::BuildVariablesTab() {
    auto* tab = new QWidget;
    Pages->addTab(tab, KXText(45341));
    NewCategoryButton = ToolButton(tab, "NewCategoryButton", QStyle::SP_FileDialogNewFolder, 45347, 4);
    NewVariableButton = ToolButton(tab, "NewVariableButton", QStyle::SP_FileIcon, 45348, 30);
    EditButton = ToolButton(tab, "EditButton", QStyle::SP_FileDialogContentsView, 45349, 56);
    DeleteButton = ToolButton(tab, "DeleteButton", QStyle::SP_TrashIcon, 45350, 82);
    auto* treeLabel = KXMakeLabel(tab, 45344, 4, 34);
    VariableTree = KXPlaced(new TLabelTree(tab), 4, 50, 210, 242);
    VariableTree->setObjectName("VariableTree");
    VariableTree->setHeaderHidden(true);
    // Every row is one line of text beside a 16-pixel image.
    VariableTree->setUniformRowHeights(true);
    // Labels open only through editItem, called from EditNode and after a new node is made, so a
    // click just selects.
    VariableTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    VariableTree->setContextMenuPolicy(Qt::CustomContextMenu);
    // Brings the tree's key presses to TreeKey before the tree handles them itself.
    VariableTree->installEventFilter(this);
    treeLabel->setBuddy(VariableTree);
    auto* valueLabel = KXMakeLabel(tab, 45345, 222, 34);
    DataSetBox = KXPlaced(new QComboBox(tab), 222, 50, 226, 21);
    DataSetBox->setObjectName("DataSetBox");
    FieldList = KXPlaced(new QListWidget(tab), 222, 76, 226, 186);
    FieldList->setObjectName("FieldList");
    valueLabel->setBuddy(DataSetBox);
    ExpressionEdit = KXPlaced(new QLineEdit(tab), 222, 270, 198, 21);
    ExpressionEdit->setObjectName("ExpressionEdit");
    BuilderButton = KXExpressionButton(tab, "BuilderButton", 45061, 424, 269);
    connect(NewCategoryButton, &QToolButton::clicked, this, [this] { NewCategory(); });
    connect(NewVariableButton, &QToolButton::clicked, this, [this] { NewVariable(); });
    connect(EditButton, &QToolButton::clicked, this, [this] { EditNode(); });
    connect(DeleteButton, &QToolButton::clicked, this, [this] { DeleteNode(); });
    connect(VariableTree, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        // The menu has no logic of its own: each action clicks its tool button and copies the
        // button's enabled state, so UpdateVariableButtons governs both.
        const std::pair<int, QToolButton*> items[] = {{45347, NewCategoryButton},
                                                      {45348, NewVariableButton},
                                                      {45349, EditButton},
                                                      {45350, DeleteButton}};
        for (const auto& [text, button] : items)
            menu.addAction(KXText(text), button, &QToolButton::click)->setEnabled(button->isEnabled());
        menu.exec(VariableTree->viewport()->mapToGlobal(at));
    });
    connect(
        VariableTree, &QTreeWidget::currentItemChanged, this,
        [this](QTreeWidgetItem* current, QTreeWidgetItem* previous) { VariableChosen(current, previous); });
    connect(VariableTree, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* node) { RenameNode(node); });
    // activated is sent for a choice by the user and not for setCurrentIndex, which is why
    // ShowValue fills the field list itself.
    connect(DataSetBox, &QComboBox::activated, this, [this] {
        FillFieldList();
        FieldList->setCurrentRow(0);
    });
    // Tied to the click and not to the row change, so that ShowValue can move the row without
    // storing a value.
    connect(FieldList, &QListWidget::itemClicked, this, [this] { FieldChosen(); });
    connect(ExpressionEdit, &QLineEdit::editingFinished, this, [this] { StorePendingExpression(); });
    connect(ExpressionEdit, &QLineEdit::returnPressed, this, [this] { VariableTree->setFocus(); });
    connect(BuilderButton, &QToolButton::clicked, this, [this] { BuildExpression(); });
}

void TKXDictionaryForm::FillVariableTree() {
    FUpdating = true;
    WorkVariables.Assign(Report->Dictionary().Variables());
    // The list is flat: a name with a leading blank is a category, and the variables after it
    // belong to it up to the next such name. Variables before the first category would have no
    // node to hang under, so a category is put in front of them.
    if (WorkVariables.Count() > 0 && !WorkVariables.NameAt(0).starts_with(' ')) {
        WorkVariables.Insert(0, " Category1");
        WorkVariables.SetValueAt(0, Variant(AnsiString()));
    }
    VariableTree->clear();
    VariableTree->setRootIsDecorated(true);
    // The nodes are made outside the tree and handed to it at once, with their flags set, so
    // that the tree's model announces one insertion instead of one per node.
    QList<QTreeWidgetItem*> categories;
    QList<QTreeWidgetItem*> children;
    // Hands the variables gathered so far to the latest category. It runs at each new heading and
    // once after the loop for the last category; at the first heading there is nothing to close
    // yet.
    auto closeCategory = [&] {
        if (categories.isEmpty()) return;
        categories.back()->addChildren(children);
        children.clear();
    };
    for (int i = 0; i < WorkVariables.Count(); ++i) {
        const AnsiString name = WorkVariables.NameAt(i);
        const bool heading = name.starts_with(' ');
        // The entry " Sales" becomes the category node "Sales"; a variable's name is shown
        // unchanged.
        QTreeWidgetItem* node = NewNode(KXUnicode(heading ? name.substr(1) : name), heading ? imgCategory : imgVariable);
        node->setFlags(node->flags() | Qt::ItemIsEditable);
        if (heading) {
            closeCategory();
            categories.append(node);
        } else {
            children.append(node);
        }
    }
    closeCategory();
    VariableTree->addTopLevelItems(categories);
    // Cleared before ShowPlaceholder, which sets and clears the flag for its own work; a plain
    // bool does not nest.
    FUpdating = false;
    if (VariableTree->topLevelItemCount() == 0) ShowPlaceholder();
    VariableTree->expandAll();
    VariableTree->setCurrentItem(VariableTree->topLevelItem(0));
    UpdateVariableButtons();
}

void TKXDictionaryForm::ShowPlaceholder() {
    FUpdating = true;
    auto* node = new QTreeWidgetItem(QStringList{KXText(47076)});
    // This flag marks the node, not its text, so a category that happens to have the same text is
    // not mistaken for it. EditNode, DeleteNode and RenameNode leave a node with this flag alone.
    node->setData(0, PlaceholderRole, true);
    node->setData(0, ImageRole, -1);
    VariableTree->addTopLevelItem(node);
    VariableTree->setRootIsDecorated(false);
    VariableTree->setCurrentItem(node);
    FUpdating = false;
    UpdateVariableButtons();
}

bool TKXDictionaryForm::HasPlaceholder() const {
    return VariableTree->topLevelItemCount() == 1 && IsPlaceholder(VariableTree->topLevelItem(0));
}

void TKXDictionaryForm::UpdateVariableButtons() {
    // With only the placeholder there is no category to put a variable in and nothing to edit or
    // delete. NewCategoryButton is left out because adding a category is the way out of that
    // state.
    const bool usable = !HasPlaceholder() && VariableTree->currentItem();
    NewVariableButton->setEnabled(usable);
    EditButton->setEnabled(usable);
    DeleteButton->setEnabled(usable);
}

void TKXDictionaryForm::NewCategory() {
    if (HasPlaceholder()) {
        FUpdating = true;
        // The placeholder has to go before a real node comes in: HasPlaceholder recognises it only
        // as the sole top-level node. takeTopLevelItem gives up ownership, so it is deleted here.
        delete VariableTree->takeTopLevelItem(0);
        VariableTree->setRootIsDecorated(true);
        FUpdating = false;
    }
    // Takes the first free number: with Category1 and Category3 in the list the new one is
    // Category2. The search ends at 10000 at the latest.
    int n = 1;
    while (n < 10000 && WorkVariables.IndexOf(" Category" + std::to_string(n)) >= 0)
        ++n;
    const AnsiString name = "Category" + std::to_string(n);
    // The bare name is passed here, unlike the calls of IndexOf and Insert, which use the key with
    // its leading blank.
    WorkVariables.AddCategory(name);
    FUpdating = true;
    QTreeWidgetItem* node = NewNode(KXUnicode(name), imgCategory);
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    VariableTree->addTopLevelItem(node);
    FUpdating = false;
    VariableTree->setCurrentItem(node);
    UpdateVariableButtons();
    // The name is already in WorkVariables, so closing the label editor without a change keeps it;
    // a change goes through RenameNode.
    VariableTree->editItem(node);
}

void TKXDictionaryForm::NewVariable() {
    QTreeWidgetItem* current = VariableTree->currentItem();
    if (!current || HasPlaceholder()) return;
    // A variable node stands for its category, so the new variable becomes a sibling; a category
    // node takes it as a child.
    QTreeWidgetItem* category = current->parent() ? current->parent() : current;
    int n = 1;
    while (n < 10000 && WorkVariables.IndexOf("Variable" + std::to_string(n)) >= 0)
        ++n;
    const AnsiString name = "Variable" + std::to_string(n);
    const int heading = WorkVariables.IndexOf(" " + KXAnsi(category->text(0)));
    // Looks for the end of the category. In " A", "x", " B" the category A is at 0 and the search
    // stops at 2, so the variable goes in before " B". For B it reaches Count(), and SetValue adds
    // the name instead. Either way the list order matches the node, which is added as the last
    // child.
    int next = heading + 1;
    while (next < WorkVariables.Count() && !WorkVariables.NameAt(next).starts_with(' '))
        ++next;
    if (next < WorkVariables.Count())
        WorkVariables.Insert(next, name);
    else
        WorkVariables.SetValue(name, Variant(AnsiString()));
    FUpdating = true;
    QTreeWidgetItem* node = NewNode(KXUnicode(name), imgVariable);
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    category->addChild(node);
    category->setExpanded(true);
    FUpdating = false;
    VariableTree->setCurrentItem(node);
    VariableTree->editItem(node);
}

void TKXDictionaryForm::EditNode() {
    QTreeWidgetItem* node = VariableTree->currentItem();
    if (node && !IsPlaceholder(node)) VariableTree->editItem(node);
}

// The key of a node as WorkVariables names it: the text, with a blank before a category's.
static AnsiString VariableKey(const QTreeWidgetItem* node, const QString& text) {
    // A node without a parent is a category, so the category "Sales" has the key " Sales" and the
    // variable "Sales" the key "Sales"; the two can exist side by side.
    return (node->parent() ? AnsiString() : AnsiString(" ")) + KXAnsi(text);
}

void TKXDictionaryForm::RenameNode(QTreeWidgetItem* node) {
    // Qt sends itemChanged for icons and data as well as for text, and for changes made by code.
    // The flag and the comparison of the texts below leave only real renames.
    if (FUpdating || IsPlaceholder(node)) return;
    const QString oldText = node->data(0, KeyRole).toString();
    const QString newText = node->text(0);
    if (oldText == newText) return;
    const AnsiString newKey = VariableKey(node, newText);
    const int index = WorkVariables.IndexOf(VariableKey(node, oldText));
    FUpdating = true;
    // The old text is put back when the entry is not found, the new name is empty or another entry
    // has it. For a change of case only, the duplicate test is skipped, since the entry found
    // could be this very one.
    if (index < 0 || newText.isEmpty() ||
        (newText.compare(oldText, Qt::CaseInsensitive) != 0 && WorkVariables.IndexOf(newKey) >= 0))
        node->setText(0, oldText);
    else {
        WorkVariables.SetNameAt(index, newKey);
        // Without this the next rename would look for a name the list no longer has.
        node->setData(0, KeyRole, newText);
    }
    FUpdating = false;
}

void TKXDictionaryForm::DeleteNode() {
    QTreeWidgetItem* node = VariableTree->currentItem();
    if (!node || IsPlaceholder(node)) return;
    // Forgotten before the node is deleted: the deletion moves the current item, and
    // VariableChosen must not store pending text for the node that is going away.
    FEditedNode = nullptr;
    int index = WorkVariables.IndexOf(VariableKey(node, node->text(0)));
    if (!node->parent()) {
        WorkVariables.Delete(index);
        // Each deletion moves the rest up, so the index stays put. With " A", "x", "y", " B",
        // deleting A removes index 0 three times and stops at " B".
        while (index >= 0 && index < WorkVariables.Count() && !WorkVariables.NameAt(index).starts_with(' '))
            WorkVariables.Delete(index);
    } else {
        WorkVariables.Delete(index);
    }
    // A category's child nodes go with it, matching the entries removed above.
    delete node;
    if (VariableTree->topLevelItemCount() == 0) ShowPlaceholder();
    UpdateVariableButtons();
}

// Returns whether the key was used; eventFilter then stops it. Enter thus opens the label instead
// of pressing the dialog's default button, OK.
bool TKXDictionaryForm::TreeKey(int key, Qt::KeyboardModifiers modifiers) {
    // Keys the label editor passes on (Enter, Esc) belong to it.
    if (static_cast<TLabelTree*>(VariableTree)->Editing()) return false;
    // Ctrl+Insert makes a category. Insert alone makes a variable, or a category while there is no
    // node to put a variable under.
    if (key == Qt::Key_Insert && modifiers == Qt::ControlModifier)
        NewCategory();
    else if (key == Qt::Key_Insert && modifiers == Qt::NoModifier)
        VariableTree->currentItem() && !HasPlaceholder() ? NewVariable() : NewCategory();
    else if ((key == Qt::Key_Return || key == Qt::Key_Enter) && modifiers == Qt::NoModifier)
        EditNode();
    else if (key == Qt::Key_Delete && modifiers == Qt::NoModifier)
        DeleteNode();
    else if (key == Qt::Key_Escape)
        SetModalResult(*this, mrCancel);
    else
        return false;
    return true;
}

bool TKXDictionaryForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == VariableTree && TreeKey(key->key(), key->modifiers())) return true;
        // Enter is used up here after storing the alias; passed on, it would press the default
        // button and close the dialog.
        if (watched == AliasEdit && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            StorePendingAlias();
            AliasTree->setFocus();
            return true;
        }
    }
    // The preview is a plain widget without a paint method of its own, so it is drawn from this
    // filter, and true ends the event's handling.
    if (watched == Preview && event->type() == QEvent::Paint) {
        PaintPreview();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TKXDictionaryForm::VariableChosen(QTreeWidgetItem* current, QTreeWidgetItem* previous) {
    // Has to come first: the typed text belongs to the previous node, and the steps below move
    // FEditedNode on and clear the edit.
    if (previous && FEditedNode == previous) StorePendingExpression();
    // Variables are the nodes with a parent; for a category or the placeholder the expression
    // controls are disabled.
    const bool variable = current && current->parent();
    FEditedNode = variable ? current : nullptr;
    ExpressionEdit->setEnabled(variable);
    BuilderButton->setEnabled(variable);
    ShowValue(current);
    UpdateVariableButtons();
}

void TKXDictionaryForm::StorePendingExpression() {
    // setText clears the modified flag and typing sets it, so a value that was merely shown is not
    // written back.
    if (!FEditedNode || !ExpressionEdit->isModified()) return;
    // Cleared before storing, so a second call for the same text does nothing, as when leaving the
    // edit and pressing OK both ask for it.
    ExpressionEdit->setModified(false);
    const int index = WorkVariables.IndexOf(KXAnsi(FEditedNode->text(0)));
    if (index >= 0) WorkVariables.SetValueAt(index, Variant(KXAnsi(ExpressionEdit->text())));
}

void TKXDictionaryForm::FillDataSetBox() {
    // The choice is kept by its text, since positions may shift. If that text is gone, the first
    // entry is taken; an empty box stays at index -1.
    const QString current = DataSetBox->currentText();
    TStringList names;
    Report->Dictionary().GetDataSetListByAliases(names, WorkAliases);
    DataSetBox->clear();
    for (int i = 0; i < names.Count(); ++i)
        DataSetBox->addItem(KXUnicode(names.Strings(i)));
    const int index = DataSetBox->findText(current);
    DataSetBox->setCurrentIndex(index < 0 ? 0 : index);
    FillFieldList();
}

void TKXDictionaryForm::FillFieldList() {
    FieldList->clear();
    // Row 0 means no field: FieldChosen stores an empty value for it, and ShowValue searches from
    // row 1. It is there even when no data set can be chosen.
    FieldList->addItem(KXText(47076));
    if (DataSetBox->currentIndex() < 0) return;
    TStringList fields;
    Report->Dictionary().GetFieldListByAliases(KXAnsi(DataSetBox->currentText()), fields, WorkAliases);
    for (int i = 0; i < fields.Count(); ++i)
        FieldList->addItem(KXUnicode(fields.Strings(i)));
}

// A data set or field entry matches a name when it is the name, or an alias of WorkAliases
// whose entry is the name.
static bool EntryNames(const TKXVariables& aliases, const QString& entry, const QString& name,
                       const QString& keyPrefix) {
    if (entry.compare(name, Qt::CaseInsensitive) == 0) return true;
    // With Table1 = Orders in the aliases, the entry "Orders" matches the name "Table1" and an
    // empty prefix. For a field the prefix is "Table1." and the name is quoted, which gives the
    // key Table1."Name" as FieldKey makes it.
    for (int i = 0; i < aliases.Count(); ++i) {
        if (KXUnicode(ValueText(aliases, i)).compare(entry, Qt::CaseInsensitive) != 0) continue;
        const QString key = KXUnicode(aliases.NameAt(i));
        if (key.compare(keyPrefix + (keyPrefix.isEmpty() ? name : "\"" + name + "\""), Qt::CaseInsensitive) ==
            0)
            return true;
    }
    return false;
}

void TKXDictionaryForm::ShowValue(QTreeWidgetItem* node) {
    ExpressionEdit->clear();
    ExpressionEdit->setModified(false);
    // Categories and the placeholder have no value, so the edit just stays empty.
    if (!node || !node->parent()) return;
    const QString value = KXUnicode(VarToStr(WorkVariables.GetValue(KXAnsi(node->text(0)))));
    // Split at the last dot: Table1."Name" gives the data set Table1 and the field Name, and a
    // data set name may hold dots itself. A text such as 1 + 2.5 is split too, but unless a listed
    // data set and field match, it is shown as an expression.
    const int dot = value.lastIndexOf('.');
    if (dot >= 0) {
        const QString dataSet = value.left(dot), field = Unquoted(value.mid(dot + 1));
        int found = -1;
        for (int i = 0; i < DataSetBox->count() && found < 0; ++i)
            if (EntryNames(WorkAliases, DataSetBox->itemText(i), dataSet, {})) found = i;
        if (found >= 0) {
            DataSetBox->setCurrentIndex(found);
            FillFieldList();
            // The prefix is built from the name in the value, not from the box's entry, which may
            // be an alias: alias keys start with the data set's own name. A value written with
            // aliases matches the entries directly.
            const QString prefix = dataSet + ".";
            for (int i = 1; i < FieldList->count(); ++i) {
                if (!EntryNames(WorkAliases, FieldList->item(i)->text(), field, prefix)) continue;
                FieldList->setCurrentRow(i);
                // A field found is shown by the two lists alone, and the edit stays empty.
                return;
            }
        }
    }
    // No field matched, so the lists show none and the edit takes the value as text. Moving the
    // row here stores nothing.
    FieldList->setCurrentRow(0);
    ExpressionEdit->setText(value);
    ExpressionEdit->setModified(false);
}

void TKXDictionaryForm::FieldChosen() {
    if (!FEditedNode) return;
    // The value is made from the texts shown, aliases included: Name under Orders is stored as
    // Orders."Name". Row 0 or no row stores an empty value.
    const int row = FieldList->currentRow();
    const QString value =
        row <= 0 ? QString() : DataSetBox->currentText() + ".\"" + FieldList->item(row)->text() + "\"";
    const int index = WorkVariables.IndexOf(KXAnsi(FEditedNode->text(0)));
    if (index >= 0) WorkVariables.SetValueAt(index, Variant(KXAnsi(value)));
    // The field replaces whatever was typed; with the flag cleared, the old text cannot be stored
    // over it later.
    ExpressionEdit->clear();
    ExpressionEdit->setModified(false);
}

void TKXDictionaryForm::BuildExpression() {
    AnsiString expression = KXAnsi(ExpressionEdit->text());
    if (!KXGetExpression({}, expression, nullptr, 0)) return;
    ExpressionEdit->setText(KXUnicode(expression));
    // setText has just cleared the flag, and StorePendingExpression passes over an unmodified
    // edit.
    ExpressionEdit->setModified(true);
    StorePendingExpression();
}

// --- field aliases -----------------------------------------------------------------------------

void TKXDictionaryForm::BuildAliasTab() {
    auto* tab = new QWidget;
    Pages->addTab(tab, KXText(45342));
    AliasTree = KXPlaced(new QTreeWidget(tab), 4, 4, 206, 214);
    AliasTree->setObjectName("AliasTree");
    AliasTree->setHeaderHidden(true);
    AddButton = PushButton(tab, "AddButton", ">", 214, 40);
    AddAllButton = PushButton(tab, "AddAllButton", ">>", 214, 70);
    RemoveButton = PushButton(tab, "RemoveButton", "<", 214, 110);
    RemoveAllButton = PushButton(tab, "RemoveAllButton", "<<", 214, 140);
    KXMakeLabel(tab, 45358, 252, 4);
    SourceList = KXPlaced(new QListWidget(tab), 252, 20, 196, 198);
    SourceList->setObjectName("SourceList");
    SourceList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Keeps the order when RemoveDataSet and RemoveAllDataSets put names back.
    SourceList->setSortingEnabled(true);
    auto* look = KXPlaced(new QGroupBox(KXText(45354), tab), 4, 222, 444, 72);
    auto* aliasLabel = KXMakeLabel(look, 45355, 8, 20);
    AliasEdit = KXPlaced(new QLineEdit(look), 60, 16, 200, 21);
    AliasEdit->setObjectName("AliasEdit");
    AliasEdit->installEventFilter(this);
    aliasLabel->setBuddy(AliasEdit);
    ExcludeBox = KXPlaced(new QCheckBox(KXText(45356), look), 8, 44, 250, 17);
    ExcludeBox->setObjectName("ExcludeBox");
    PackButton = PushButton(look, "PackButton", KXText(45360), 300, 16, 130);
    connect(AddButton, &QPushButton::clicked, this, [this] { AddSources(false); });
    connect(SourceList, &QListWidget::itemDoubleClicked, this, [this] { AddSources(false); });
    connect(AddAllButton, &QPushButton::clicked, this, [this] { AddSources(true); });
    connect(RemoveButton, &QPushButton::clicked, this, [this] { RemoveDataSet(); });
    connect(RemoveAllButton, &QPushButton::clicked, this, [this] { RemoveAllDataSets(); });
    // clicked is sent for the user's click but not for setChecked, so AliasNodeChosen can show the
    // state without changing the aliases.
    connect(ExcludeBox, &QCheckBox::clicked, this, [this](bool checked) { ToggleExclude(checked); });
    connect(AliasEdit, &QLineEdit::editingFinished, this, [this] { StorePendingAlias(); });
    connect(PackButton, &QPushButton::clicked, this, [this] { PackAliases(); });
    // The fields of a data set are read when its node is first opened; a lone placeholder child
    // marks a node not read yet.
    connect(AliasTree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* node) {
        if (node->childCount() == 1 && IsPlaceholder(node->child(0))) LoadFields(node);
    });
    connect(
        AliasTree, &QTreeWidget::currentItemChanged, this,
        [this](QTreeWidgetItem* current, QTreeWidgetItem* previous) { AliasNodeChosen(current, previous); });
}

void TKXDictionaryForm::FillAliasTree() {
    // Cleared before the nodes are freed, so that no pending alias is stored into one of them.
    // Text not stored by then is lost, which is why PackAliases stores it first.
    FEditedAlias = nullptr;
    FUpdating = true;
    AliasTree->clear();
    SourceList->clear();
    QTreeWidgetItem* root = new QTreeWidgetItem(QStringList{KXText(45352)});
    AliasTree->addTopLevelItem(root);
    TStringList names;
    KXGetComponentNames(Report->Owner(), TKXDataset::StaticClassInfo(), names, nullptr);
    names.Sort();
    for (int i = 0; i < names.Count(); ++i) {
        const AnsiString name = names.Strings(i);
        // An entry in WorkAliases, even one with an empty alias, puts a data set into the tree;
        // the others are offered in SourceList.
        const int index = WorkAliases.IndexOf(name);
        if (index < 0)
            SourceList->addItem(KXUnicode(name));
        else
            AddDataSetNode(name, ValueText(WorkAliases, index));
    }
    FUpdating = false;
    SourceList->setCurrentRow(0);
    root->setExpanded(true);
    AliasTree->setCurrentItem(root);
    AliasNodeChosen(root, nullptr);
}

void TKXDictionaryForm::AddDataSetNode(const AnsiString& name, const AnsiString& alias) {
    QTreeWidgetItem* node = NewNode(WithAlias(KXUnicode(name), KXUnicode(alias)), imgDataSet);
    // The child gives the node its expander before the fields are known; LoadFields replaces it.
    QTreeWidgetItem* placeholder = NewNode(QString(), imgPlaceholder);
    placeholder->setData(0, PlaceholderRole, true);
    node->addChild(placeholder);
    AliasTree->topLevelItem(0)->addChild(node);
}

void TKXDictionaryForm::LoadFields(QTreeWidgetItem* node) {
    // Child 0 is the placeholder; both callers check for it before they call.
    delete node->takeChild(0);
    const QString dataSetName = NodeName(node);
    AnsiString shown;
    TKXDataset* dataSet = Report->Dictionary().FindDataSet(KXAnsi(dataSetName), Report->Owner(), shown);
    TStringList fields;
    try {
        if (dataSet) dataSet->GetFieldsList(fields);
    } catch (const std::exception&) {
        // A data set that cannot list its fields shows none.
    }
    for (int i = 0; i < fields.Count(); ++i) {
        const QString field = KXUnicode(fields.Strings(i));
        const int index = WorkAliases.IndexOf(FieldKey(dataSetName, field));
        const QString alias = index < 0 ? QString() : KXUnicode(ValueText(WorkAliases, index));
        // A field without an entry is a plain one, an entry with an alias renames it, and an entry
        // with an empty alias excludes it.
        const bool excluded = index >= 0 && alias.isEmpty();
        node->addChild(NewNode(WithAlias(field, alias), excluded ? imgExcluded : imgField));
    }
}

void TKXDictionaryForm::AddSources(bool all) {
    QTreeWidgetItem* root = AliasTree->topLevelItem(0);
    // Goes from the end to the start, because deleting an item moves up the rows after it.
    for (int row = SourceList->count() - 1; row >= 0; --row) {
        QListWidgetItem* item = SourceList->item(row);
        if (!all && !item->isSelected()) continue;
        const AnsiString name = KXAnsi(item->text());
        // For a data set an empty alias just means that it is listed without one; it does not
        // exclude it as it would a field.
        WorkAliases.SetValue(name, Variant(AnsiString()));
        AddDataSetNode(name, {});
        delete item;
    }
    // The tree lists the data sets in name order.
    root->sortChildren(0, Qt::AscendingOrder);
    root->setExpanded(true);
    FillDataSetBox();
    // The current node is the same as before, but RemoveAllButton depends on whether the root has
    // children and has to be set again.
    AliasNodeChosen(AliasTree->currentItem(), nullptr);
}

void TKXDictionaryForm::RemoveDataSet() {
    QTreeWidgetItem* node = AliasTree->currentItem();
    // A data set node is a direct child of the root: it has a parent but no grandparent.
    if (ImageOf(node) != imgDataSet || !node->parent() || node->parent()->parent()) return;
    // A node that was never opened may still have field entries in WorkAliases; its fields are
    // read now so that the loop can name their keys.
    if (node->childCount() == 1 && IsPlaceholder(node->child(0))) LoadFields(node);
    const QString name = NodeName(node);
    for (int i = 0; i < node->childCount(); ++i)
        WorkAliases.Delete(WorkAliases.IndexOf(FieldKey(name, NodeName(node->child(i)))));
    WorkAliases.Delete(WorkAliases.IndexOf(KXAnsi(name)));
    SourceList->addItem(name);
    // Forgotten before the node is deleted; alias text still pending for it is dropped along with
    // it.
    FEditedAlias = nullptr;
    delete node;
    FillDataSetBox();
    AliasNodeChosen(AliasTree->currentItem(), nullptr);
}

void TKXDictionaryForm::RemoveAllDataSets() {
    // Keys with a quote belong to fields and are passed over, so each data set goes back to
    // SourceList once. This has to happen before the aliases are cleared.
    for (int i = 0; i < WorkAliases.Count(); ++i) {
        const AnsiString name = WorkAliases.NameAt(i);
        if (name.find('"') == AnsiString::npos) SourceList->addItem(KXUnicode(name));
    }
    WorkAliases.Clear();
    FEditedAlias = nullptr;
    // takeChildren only detaches the nodes, so they are deleted here. The root stays, since the
    // other methods reach the data sets through topLevelItem(0).
    qDeleteAll(AliasTree->topLevelItem(0)->takeChildren());
    AliasTree->setCurrentItem(AliasTree->topLevelItem(0));
    FillDataSetBox();
    AliasNodeChosen(AliasTree->currentItem(), nullptr);
}

void TKXDictionaryForm::ToggleExclude(bool excluded) {
    QTreeWidgetItem* node = AliasTree->currentItem();
    // Fields are two levels below the root, so a node without a grandparent is left alone.
    if (!node || !node->parent() || !node->parent()->parent()) return;
    const AnsiString key = FieldKey(NodeName(node->parent()), NodeName(node));
    // Excluding overwrites the entry with an empty alias and including removes it, so an alias the
    // field had is lost either way. The node's text and the edit are brought in line below.
    if (excluded)
        WorkAliases.SetValue(key, Variant(AnsiString()));
    else
        WorkAliases.Delete(WorkAliases.IndexOf(key));
    SetImage(node, excluded ? imgExcluded : imgField);
    node->setText(0, NodeName(node));
    AliasEdit->clear();
    AliasEdit->setModified(false);
}

void TKXDictionaryForm::AliasNodeChosen(QTreeWidgetItem* current, QTreeWidgetItem* previous) {
    // Comes first, while FEditedAlias and the edit still belong to the previous node. Callers that
    // only want the controls refreshed pass null for it.
    if (previous && previous == FEditedAlias) StorePendingAlias();
    const bool dataSetNode = current && current->parent() && !current->parent()->parent();
    const bool fieldNode =
        current && current->parent() && current->parent()->parent() && !IsPlaceholder(current);
    // The root has no alias, so no node is remembered for it; StorePendingAlias can therefore rely
    // on the node having a parent.
    FEditedAlias = current && current->parent() && !IsPlaceholder(current) ? current : nullptr;
    RemoveButton->setEnabled(dataSetNode);
    RemoveAllButton->setEnabled(AliasTree->topLevelItem(0) && AliasTree->topLevelItem(0)->childCount() > 0);
    ExcludeBox->setEnabled(fieldNode);
    ExcludeBox->setChecked(fieldNode && ImageOf(current) == imgExcluded);
    AliasEdit->setEnabled(current && !IsPlaceholder(current));
    AliasEdit->setText(FEditedAlias ? NodeAlias(FEditedAlias) : QString());
    AliasEdit->setModified(false);
}

void TKXDictionaryForm::StorePendingAlias() {
    QTreeWidgetItem* node = FEditedAlias;
    if (!node || !AliasEdit->isModified()) return;
    AliasEdit->setModified(false);
    const QString alias = AliasEdit->text();
    const QString name = NodeName(node);
    const bool fieldNode = node->parent()->parent() != nullptr;
    const AnsiString key = fieldNode ? FieldKey(NodeName(node->parent()), name) : KXAnsi(name);
    node->setText(0, WithAlias(name, alias));
    const bool excluded = ImageOf(node) == imgExcluded;
    // An emptied alias keeps the entry of a data set, which would otherwise leave the dictionary,
    // and of a field already excluded. For any other field the entry is removed, because an empty
    // one would exclude it.
    if (!alias.isEmpty() || excluded || !fieldNode)
        WorkAliases.SetValue(key, Variant(KXAnsi(alias)));
    else
        WorkAliases.Delete(WorkAliases.IndexOf(key));
    // A field given an alias is offered again.
    if (fieldNode && !alias.isEmpty()) SetImage(node, imgField);
    if (AliasTree->currentItem() == node) ExcludeBox->setChecked(ImageOf(node) == imgExcluded);
}

void TKXDictionaryForm::PackAliases() {
    StorePendingAlias();
    // Pack is given the working copy, so the tree and the data set box are built again from what
    // it leaves there.
    Report->Dictionary().Pack(WorkAliases);
    FillAliasTree();
    FillDataSetBox();
}

// --- text styles -------------------------------------------------------------------------------

void TKXDictionaryForm::BuildStylesTab() {
    auto* tab = new QWidget;
    Pages->addTab(tab, OwnText(45270, "Styles"));
    AddStyleButton = ToolButton(tab, "AddStyleButton", QStyle::SP_FileIcon, 45271, 4);
    DeleteStyleButton = ToolButton(tab, "DeleteStyleButton", QStyle::SP_TrashIcon, 45272, 30);
    EditStyleButton = ToolButton(tab, "EditStyleButton", QStyle::SP_FileDialogContentsView, 45273, 56);
    StyleTree = KXPlaced(new QTreeWidget(tab), 4, 34, 180, 258);
    StyleTree->setObjectName("StyleTree");
    StyleTree->setHeaderHidden(true);
    StyleTree->setRootIsDecorated(false);
    StyleTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* alignBox = KXPlaced(new QGroupBox(KXText(45680), tab), 192, 4, 256, 76);
    KXMakeLabel(alignBox, 45678, 8, 20);
    HAlignBox = KXPlaced(new QComboBox(alignBox), 96, 16, 150, 21);
    HAlignBox->setObjectName("HAlignBox");
    // The order of the entries has to follow TKXHAlign, and below it TKXVAlign: the handlers cast
    // the index to the enum, and StyleChosen uses the enum value as the index.
    for (int text : {45107, 45109, 45108, 45114})
        HAlignBox->addItem(KXText(text));
    KXMakeLabel(alignBox, 45679, 8, 46);
    VAlignBox = KXPlaced(new QComboBox(alignBox), 96, 42, 150, 21);
    VAlignBox->setObjectName("VAlignBox");
    for (int text : {45112, 45111, 45113})
        VAlignBox->addItem(KXText(text));
    auto* otherBox = KXPlaced(new QGroupBox(KXText(47800), tab), 192, 84, 256, 88);
    FontButton = PushButton(otherBox, "FontButton", KXText(47801), 8, 18, 116);
    FormatButton = PushButton(otherBox, "FormatButton", KXText(47802), 132, 18, 116);
    FillColorButton = KXPlaced(new TKXColorPickerButton(otherBox), 8, 52, 116, 25);
    FillColorButton->setObjectName("FillColorButton");
    FillColorButton->SetColorType(kxptFill);
    FillColorButton->setText(KXText(45209));
    FillColorButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    Preview = KXPlaced(new QWidget(tab), 192, 180, 256, 112);
    Preview->setObjectName("Preview");
    Preview->installEventFilter(this);
    connect(AddStyleButton, &QToolButton::clicked, this, [this] { AddStyle(); });
    connect(DeleteStyleButton, &QToolButton::clicked, this, [this] { DeleteStyle(); });
    connect(EditStyleButton, &QToolButton::clicked, this, [this] {
        if (StyleTree->currentItem()) StyleTree->editItem(StyleTree->currentItem());
    });
    connect(StyleTree, &QTreeWidget::currentItemChanged, this, [this] { StyleChosen(); });
    connect(StyleTree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* node) {
        if (FUpdating) return;
        // Styles are found by index, so a rename needs no lookup by name. The name is stored as
        // typed.
        const int index = node->data(0, KeyRole).toInt();
        if (index >= 0 && index < WorkStyles.Count())
            WorkStyles.GetItem(index)->StyleName = KXAnsi(node->text(0));
    });
    connect(HAlignBox, &QComboBox::activated, this, [this](int index) {
        if (TKXTextStyle* style = CurrentStyle()) style->HAlign = TKXHAlign(index);
        Preview->update();
    });
    connect(VAlignBox, &QComboBox::activated, this, [this](int index) {
        if (TKXTextStyle* style = CurrentStyle()) style->VAlign = TKXVAlign(index);
        Preview->update();
    });
    connect(FontButton, &QPushButton::clicked, this, [this] { ChooseFont(); });
    connect(FormatButton, &QPushButton::clicked, this, [this] { ChooseFormat(); });
    FillColorButton->OnColorChange = [this](QObject*) {
        if (TKXTextStyle* style = CurrentStyle()) style->FillColor = FillColorButton->CurrentColor();
        Preview->update();
    };
}

void TKXDictionaryForm::FillStyleTree(int select) {
    FUpdating = true;
    StyleTree->clear();
    for (int i = 0; i < WorkStyles.Count(); ++i) {
        QTreeWidgetItem* node = NewNode(KXUnicode(WorkStyles.GetItem(i)->StyleName), imgVariable);
        // Replaces the name NewNode stored there. The index is right only until a style is added
        // or removed, so AddStyle and DeleteStyle fill the tree again.
        node->setData(0, KeyRole, i);
        node->setFlags(node->flags() | Qt::ItemIsEditable);
        StyleTree->addTopLevelItem(node);
    }
    FUpdating = false;
    // After the last of three styles is deleted, `select` is 2 and comes down to 1. Without styles
    // the index is -1, which gives no item, and nothing is current.
    StyleTree->setCurrentItem(StyleTree->topLevelItem(std::min(select, WorkStyles.Count() - 1)));
    // Called directly as well, because an empty tree has no change of item to report and the
    // controls still have to be disabled.
    StyleChosen();
}

TKXTextStyle* TKXDictionaryForm::CurrentStyle() const {
    QTreeWidgetItem* node = StyleTree->currentItem();
    const int index = node ? node->data(0, KeyRole).toInt() : -1;
    // Null when no style is chosen; callers have to check for it.
    return index >= 0 && index < WorkStyles.Count() ? WorkStyles.GetItem(index) : nullptr;
}

void TKXDictionaryForm::AddStyle() {
    TKXTextStyle* style = WorkStyles.Add();
    style->SetUniqueName();
    FillStyleTree(WorkStyles.Count() - 1);
    StyleTree->editItem(StyleTree->currentItem());
}

void TKXDictionaryForm::DeleteStyle() {
    TKXTextStyle* style = CurrentStyle();
    if (!style) return;
    const int removed = StyleTree->currentItem()->data(0, KeyRole).toInt();
    // Removes a style by copying the others to a temporary list and assigning that back. The
    // pointer in `style` must not be used after the assignment.
    TKXTextStyles rest(WorkStyles.Owner());
    for (int i = 0; i < WorkStyles.Count(); ++i)
        if (i != removed) rest.Add()->Assign(WorkStyles.GetItem(i));
    WorkStyles.Assign(&rest);
    FillStyleTree(removed);
}

void TKXDictionaryForm::StyleChosen() {
    TKXTextStyle* style = CurrentStyle();
    for (QWidget* control :
         std::initializer_list<QWidget*>{HAlignBox, VAlignBox, FontButton, FormatButton, FillColorButton,
                                         DeleteStyleButton, EditStyleButton})
        control->setEnabled(style != nullptr);
    if (style) {
        // An alignment beyond the last entry is shown as the first one; the style keeps its value
        // until the user picks another.
        HAlignBox->setCurrentIndex(style->HAlign <= kxhEuqal ? style->HAlign : 0);
        VAlignBox->setCurrentIndex(style->VAlign <= kxvBottom ? style->VAlign : 0);
        FillColorButton->SetCurrentColor(style->FillColor);
    }
    Preview->update();
}

void TKXDictionaryForm::ChooseFont() {
    TKXTextStyle* style = CurrentStyle();
    if (!style) return;
    QFontDialog dialog(ToQFont(*style->Font()), this);
    if (ShowModalDialog(dialog) != mrOk) return;
    // The font is that of the working copy, so the report sees it only after the whole dialog ends
    // with OK.
    AssignQFont(*style->Font(), dialog.currentFont());
    Preview->update();
}

void TKXDictionaryForm::ChooseFormat() {
    TKXTextStyle* style = CurrentStyle();
    if (!style) return;
    TKXDisplayFormatForm form(this);
    // The form gets the format to start from, and its own is read back only after mrOk, so a
    // cancel leaves the style alone.
    form.SetFormat(style->DisplayFormat, {});
    if (form.ShowModal() != mrOk) return;
    style->DisplayFormat = form.Format();
    Preview->update();
}

// A box in the window colour with a grey frame; inside it a memo of the report with the
// chosen style and the sample text.
void TKXDictionaryForm::PaintPreview() {
    // Qt allows painting on a widget only during its paint event, so this may be called from
    // eventFilter alone; other code asks for it with update().
    QPainter painter(Preview);
    painter.fillRect(Preview->rect(), ColorToQColor(clWindow));
    painter.setPen(Qt::gray);
    // An outline drawn with a one-pixel pen reaches one pixel past the rectangle's size, so
    // without the adjustment its right and bottom edges would be cut off.
    painter.drawRect(Preview->rect().adjusted(0, 0, -1, -1));
    TKXTextStyle* style = CurrentStyle();
    if (!style) return;
    // Leaves one pixel for the frame on each side: 256 x 112 gives an image of 254 x 110, drawn at
    // (1, 1).
    const QSize inner = Preview->size() - QSize(2, 2);
    QImage image(inner, QImage::Format_RGB32);
    image.fill(ColorToQColor(clWindow));
    {
        // The block ends the canvas and the memo before the image is used, so nothing is still
        // painting on it when it is drawn.
        TKXMemoView memo;
        memo.SetParentReport(Report->ViewReport());
        memo.CornerMarks = false;
        memo.SetspBounds(0, 0, inner.width() - 1, inner.height() - 1);
        memo.ApplyStyle(*style);
        memo.Memo().Add(KXAnsi(OwnText(45278, "AaBbYyZz")));
        TCanvas canvas(&image);
        memo.Draw(canvas);
    }
    painter.drawImage(1, 1, image);
}
