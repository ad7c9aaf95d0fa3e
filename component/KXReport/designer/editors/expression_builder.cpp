#include "designer/editors/expression_builder.h"

#include "core/base/bracket_scanner.h"
#include "core/base/function_library.h"
#include "core/base/registries.h"
#include "core/base/resource_manager.h"
#include "core/datasource/dataset.h"
#include "core/datasource/dictionary.h"
#include "core/pages/band_view.h"
#include "core/pages/page.h"
#include "core/report/report.h"
#include "designer/contract/designer_form.h"
#include "designer/controls/tool_glyphs.h"
#include "output/controls/dialog_support.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/string_list.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <set>

AnsiString KXLastVarFolder;

namespace {

const char* const Operators[] = {"+", "-", "*", "/", "=", "<", ">", "<>", "<=", ">=", "Not", "And", "Or"};

QPushButton* NewButton(QWidget* parent, const char* name, int text, const QString& fallback = {}) {
    auto* button = new QPushButton(text ? KXText(text) : fallback, parent);
    button->setObjectName(name);
    return button;
}

// The text of argument type `letter`, formatted with the argument's number.
QString ArgumentCaption(char letter, int number) {
    int text = 45720;
    switch (letter) {
    case 'B':
        text = 45718;
        break;
    case 'C':
    case 'S':
        text = 45717;
        break;
    case 'D':
        text = 45716;
        break;
    case 'E':
        text = 45714;
        break;
    case 'N':
        text = 45719;
        break;
    case 'T':
        text = 45715;
        break;
    default:
        break;
    }
    QString caption = KXText(text);
    return caption.contains("%d") ? caption.replace("%d", QString::number(number)) : caption;
}

std::vector<const TKXFunctionDesc*> AllFunctions() {
    std::vector<const TKXFunctionDesc*> all;
    for (int i = 0; i < KXFunctionLibraryCount(); ++i)
        if (TKXCustomFunctionLibrary* library = KXGetFunctionLibrary(i))
            for (int f = 0; f < library->FunctionDescCount(); ++f)
                all.push_back(&library->FunctionDesc(f));
    return all;
}

} // namespace

TKXFormExpressionBuilder::TKXFormExpressionBuilder(TKXReport* report, TKXDataset* dataSet, int mode,
                                                   QWidget* parent)
    : QDialog(parent), Mode(mode), FReport(report              ? report
                                           : KXCurrentDesigner ? KXCurrentDesigner->Report
                                                               : nullptr),
      FDataSet(dataSet) {
    setObjectName("KXFormExpressionBuilder");
    setWindowTitle(KXText(45700));
    SetDialogFont(*this, [](int number) { return KXLoadText(number); });
    auto* layout = new QVBoxLayout(this);
    Pages = new QStackedWidget(this);
    Pages->addWidget(BuildExprPage());
    Pages->addWidget(BuildDatabasePage());
    Pages->addWidget(BuildVariablePage());
    Pages->addWidget(BuildFunctionPage());
    Pages->addWidget(BuildParamPage());
    layout->addWidget(Pages);
    resize(440, 330);
}

void TKXFormExpressionBuilder::AddPageButtons(QWidget* page, Tab tab, QPushButton* ok) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    FPageOK[tab] = ok;
    FPageCancel[tab] = NewButton(page, "btnCancel", 47001);
    row->addWidget(ok);
    row->addWidget(FPageCancel[tab]);
    static_cast<QVBoxLayout*>(page->layout())->addLayout(row);
    if (tab != TabSheetExpr)
        connect(FPageCancel[tab], &QPushButton::clicked, this, [this] { BackToExpression(); });
}

QWidget* TKXFormExpressionBuilder::BuildExprPage() {
    auto* page = new QWidget(this);
    page->setObjectName("TabSheetExpr");
    auto* layout = new QVBoxLayout(page);
    Heading = new QLabel(KXText(45701), page);
    Heading->setObjectName("Heading");
    Edit = new QPlainTextEdit(page);
    Edit->setObjectName("Edit");
    Edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Edit->setMinimumSize(397, 136);
    layout->addWidget(Heading);
    layout->addWidget(Edit);
    auto* group = new QGroupBox(KXText(45702), page);
    auto* grid = new QGridLayout(group);
    btnDBField = NewButton(group, "btnDBField", 45703);
    btnVariable = NewButton(group, "btnVariable", 45704);
    btnFunction = NewButton(group, "btnFunction", 45705);
    grid->addWidget(btnDBField, 0, 0, 1, 3);
    grid->addWidget(btnVariable, 0, 3, 1, 3);
    grid->addWidget(btnFunction, 0, 6, 1, 3);
    int column = 0;
    for (const char* op : Operators) {
        auto* button = NewButton(group, op, 0, op);
        button->setObjectName(QString("btnOp") + op);
        button->setFixedWidth(36);
        grid->addWidget(button, 1 + column / 9, column % 9);
        ++column;
        connect(button, &QPushButton::clicked, this, [this, op] { InsertText(AnsiString(" ") + op + " "); });
    }
    layout->addWidget(group);
    btnClear = NewButton(page, "btnClear", 45721);
    btnValidate = NewButton(page, "btnValidate", 45712);
    auto* row = new QHBoxLayout;
    row->addWidget(btnClear);
    row->addWidget(btnValidate);
    layout->addLayout(row);
    btnOK = NewButton(page, "btnOK", 47000);
    AddPageButtons(page, TabSheetExpr, btnOK);
    btnCancel = FPageCancel[TabSheetExpr];
    connect(btnOK, &QPushButton::clicked, this, [this] { SetModalResult(*this, mrOk); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(*this, mrCancel); });
    connect(btnClear, &QPushButton::clicked, Edit, &QPlainTextEdit::clear);
    connect(btnDBField, &QPushButton::clicked, this, [this] { Pages->setCurrentIndex(TabSheetDatabase); });
    connect(btnVariable, &QPushButton::clicked, this, [this] { Pages->setCurrentIndex(TabSheetVal); });
    connect(btnFunction, &QPushButton::clicked, this, [this] { Pages->setCurrentIndex(TabSheetFunc); });
    return page;
}

QWidget* TKXFormExpressionBuilder::BuildDatabasePage() {
    auto* page = new QWidget(this);
    page->setObjectName("TabSheetDatabase");
    auto* layout = new QVBoxLayout(page);
    auto* group = new QGroupBox(KXText(45713), page);
    auto* grid = new QGridLayout(group);
    DataSetList = new QListWidget(group);
    DataSetList->setObjectName("DataSetList");
    FieldList = new QListWidget(group);
    FieldList->setObjectName("FieldList");
    grid->addWidget(new QLabel(KXText(45706), group), 0, 0);
    grid->addWidget(new QLabel(KXText(45707), group), 0, 1);
    grid->addWidget(DataSetList, 1, 0);
    grid->addWidget(FieldList, 1, 1);
    layout->addWidget(group);
    chkUseTableName = new QCheckBox(KXText(45722), page);
    chkUseTableName->setObjectName("chkUseTableName");
    layout->addWidget(chkUseTableName);
    AddPageButtons(page, TabSheetDatabase, NewButton(page, "btnOK", 47000));
    connect(DataSetList, &QListWidget::currentRowChanged, this, KXGuarded([this] { FillFields(); }));
    connect(FPageOK[TabSheetDatabase], &QPushButton::clicked, this, KXGuarded([this] { DatabaseOK(); }));
    connect(FieldList, &QListWidget::itemDoubleClicked, this, KXGuarded([this] { DatabaseOK(); }));
    return page;
}

QWidget* TKXFormExpressionBuilder::BuildVariablePage() {
    auto* page = new QWidget(this);
    page->setObjectName("TabSheetVal");
    auto* layout = new QVBoxLayout(page);
    auto* group = new QGroupBox(KXText(45708), page);
    auto* row = new QHBoxLayout(group);
    FolderList = new QListWidget(group);
    FolderList->setObjectName("FolderList");
    VarList = new QListWidget(group);
    VarList->setObjectName("VarList");
    row->addWidget(FolderList);
    row->addWidget(VarList);
    layout->addWidget(group);
    AddPageButtons(page, TabSheetVal, NewButton(page, "btnOK", 47000));
    connect(FolderList, &QListWidget::currentRowChanged, this, KXGuarded([this] { FillVariables(); }));
    connect(FPageOK[TabSheetVal], &QPushButton::clicked, this, KXGuarded([this] { VariableOK(); }));
    connect(VarList, &QListWidget::itemDoubleClicked, this, KXGuarded([this] { VariableOK(); }));
    return page;
}

QWidget* TKXFormExpressionBuilder::BuildFunctionPage() {
    auto* page = new QWidget(this);
    page->setObjectName("TabSheetFunc");
    auto* layout = new QVBoxLayout(page);
    auto* group = new QGroupBox(KXText(45710), page);
    auto* grid = new QGridLayout(group);
    FuncTree = new QTreeWidget(group);
    FuncTree->setObjectName("FuncTree");
    FuncTree->setHeaderHidden(true);
    FuncList = new QListWidget(group);
    FuncList->setObjectName("FuncList");
    FuncName = new QLabel(group);
    FuncName->setObjectName("FuncName");
    FuncDescription = new QLabel(group);
    FuncDescription->setObjectName("FuncDescription");
    FuncDescription->setWordWrap(true);
    grid->addWidget(FuncTree, 0, 0);
    grid->addWidget(FuncList, 0, 1);
    grid->addWidget(FuncName, 1, 0, 1, 2);
    grid->addWidget(FuncDescription, 2, 0, 1, 2);
    layout->addWidget(group);
    btnContinue = NewButton(page, "btnContinue", 45709);
    AddPageButtons(page, TabSheetFunc, btnContinue);
    connect(FuncTree, &QTreeWidget::currentItemChanged, this, KXGuarded([this] { FillFunctions(); }));
    connect(FuncList, &QListWidget::currentRowChanged, this, KXGuarded([this] { ShowFunction(); }));
    connect(btnContinue, &QPushButton::clicked, this, KXGuarded([this] { FunctionContinue(); }));
    connect(FuncList, &QListWidget::itemDoubleClicked, this, KXGuarded([this] { FunctionContinue(); }));
    return page;
}

QWidget* TKXFormExpressionBuilder::BuildParamPage() {
    auto* page = new QWidget(this);
    page->setObjectName("TabSheetFuncParam");
    auto* layout = new QVBoxLayout(page);
    ParamFuncName = new QLabel(page);
    ParamFuncDescription = new QLabel(page);
    ParamFuncDescription->setWordWrap(true);
    auto* group = new QGroupBox(KXText(45711), page);
    auto* inner = new QVBoxLayout(group);
    ParamBox = new QScrollArea(group);
    ParamBox->setObjectName("ParamBox");
    ParamBox->setWidgetResizable(false);
    ParamBox->verticalScrollBar()->setSingleStep(40);
    inner->addWidget(ParamBox);
    layout->addWidget(ParamFuncName);
    layout->addWidget(ParamFuncDescription);
    layout->addWidget(group, 1);
    AddPageButtons(page, TabSheetFuncParam, NewButton(page, "btnOK", 47000));
    connect(FPageOK[TabSheetFuncParam], &QPushButton::clicked, this, KXGuarded([this] { ParamOK(); }));
    connect(FPageCancel[TabSheetFuncParam], &QPushButton::clicked, this, [this] { FreeArguments(); });
    return page;
}

QPushButton* TKXFormExpressionBuilder::PageOK(Tab tab) const {
    return FPageOK[tab];
}
QPushButton* TKXFormExpressionBuilder::PageCancel(Tab tab) const {
    return FPageCancel[tab];
}

void TKXFormExpressionBuilder::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    DataSetList->blockSignals(true);
    DataSetList->clear();
    FSources = FReport ? KXFieldSources(FReport->Dictionary()) : TKXFieldSources{{KXLoadText(47075)}, 0};
    if (FDataSet) {
        AnsiString name = FDataSet->Name();
        if (FDataSet->Owner()) name = FDataSet->Owner()->Name() + "." + name;
        FSources.Entries.erase(FSources.Entries.begin(), FSources.Entries.begin() + FSources.DataSetCount);
        FSources.Entries.insert(FSources.Entries.begin(), name);
        FSources.DataSetCount = 1;
    }
    for (int i = 0; i < FSources.DataSetCount; ++i)
        DataSetList->addItem(new QListWidgetItem(QIcon(KXToolPixmap("KX_FLD1", "", 16)),
                                                 cp936::ToUnicode(FSources.Entries[size_t(i)])));
    DataSetList->setCurrentRow(
        std::max(0, std::min(FSources.IndexOf(KXLastDataSet), FSources.DataSetCount - 1)));
    DataSetList->blockSignals(false);
    FillFields();
    FolderList->blockSignals(true);
    FolderList->clear();
    for (size_t i = size_t(FSources.DataSetCount); i < FSources.Entries.size(); ++i)
        FolderList->addItem(cp936::ToUnicode(FSources.Entries[i]));
    const auto folder = FolderList->findItems(cp936::ToUnicode(KXLastVarFolder), Qt::MatchExactly);
    FolderList->setCurrentRow(folder.isEmpty() ? 0 : FolderList->row(folder.front()));
    FolderList->blockSignals(false);
    FillVariables();
    FuncTree->clear();
    auto* root = new QTreeWidgetItem(FuncTree, {KXText(47348)});
    root->setIcon(0, QIcon(KXToolPixmap("KX_BMPFUNCTION", "", 16)));
    std::set<QString> categories;
    for (const TKXFunctionDesc* function : AllFunctions())
        categories.insert(cp936::ToUnicode(function->Category));
    for (const QString& category : categories)
        new QTreeWidgetItem(root, {category});
    FuncTree->expandAll();
    FuncTree->setCurrentItem(root);
    Edit->setFocus();
}

void TKXFormExpressionBuilder::FillFields() {
    FieldList->clear();
    const int upper = DataSetList->currentRow();
    if (!FReport || upper < 0) return;
    TStringList fields;
    FReport->Dictionary().GetFieldList(FSources.Entries[size_t(upper)], fields);
    FFields.clear();
    for (int i = 0; i < fields.Count(); ++i) {
        FFields.push_back({fields.Strings(i)});
        FieldList->addItem(
            new QListWidgetItem(QIcon(KXToolPixmap("KX_FLD2", "", 16)), cp936::ToUnicode(fields.Strings(i))));
    }
}

void TKXFormExpressionBuilder::FillVariables() {
    VarList->clear();
    FVariables.clear();
    const int row = FolderList->currentRow();
    if (row < 0) return;
    if (FReport)
        FVariables = KXFieldItems(FReport->Dictionary(), FSources, FSources.DataSetCount + row, true);
    for (const TKXFieldItem& item : FVariables)
        VarList->addItem(
            new QListWidgetItem(QIcon(KXToolPixmap("KX_FLD4", "", 16)), cp936::ToUnicode(item.Text)));
}

void TKXFormExpressionBuilder::FillFunctions() {
    FuncList->clear();
    FFunctions.clear();
    QTreeWidgetItem* node = FuncTree->currentItem();
    if (!node) return;
    const bool all = node->parent() == nullptr;
    const AnsiString category = cp936::FromUnicode(node->text(0));
    for (const TKXFunctionDesc* function : AllFunctions())
        if (all || KXSameText(function->Category, category)) FFunctions.push_back(function);
    std::stable_sort(FFunctions.begin(), FFunctions.end(), [](const TKXFunctionDesc* a, const TKXFunctionDesc* b) {
        return AnsiCompareText(a->Name, b->Name) < 0;
    });
    for (const TKXFunctionDesc* function : FFunctions)
        FuncList->addItem(cp936::ToUnicode(function->Name));
    FuncList->setCurrentRow(FFunctions.empty() ? -1 : 0);
    ShowFunction();
}

void TKXFormExpressionBuilder::ShowFunction() {
    const int row = FuncList->currentRow();
    FChosen = row >= 0 && row < int(FFunctions.size()) ? FFunctions[size_t(row)] : nullptr;
    const AnsiString description = FChosen ? FChosen->Description : AnsiString();
    const size_t bar = description.find('|');
    FuncName->setText(cp936::ToUnicode(description.substr(0, bar)));
    FuncDescription->setText(bar == AnsiString::npos ? QString()
                                                     : cp936::ToUnicode(description.substr(bar + 1)));
}

void TKXFormExpressionBuilder::BackToExpression() {
    Pages->setCurrentIndex(TabSheetExpr);
    Edit->setFocus();
}

AnsiString TKXFormExpressionBuilder::Expression() const {
    return cp936::FromUnicode(Edit->toPlainText().remove('\n').remove('\r'));
}

void TKXFormExpressionBuilder::InsertText(const AnsiString& text) {
    Edit->insertPlainText(cp936::ToUnicode(text));
}

AnsiString TKXFormExpressionBuilder::Bracketed(const AnsiString& text) const {
    if (Mode != 0) return text;
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
               c == '_';
    });
    return plain ? text : "[" + text + "]";
}

void TKXFormExpressionBuilder::DatabaseOK() {
    const int upper = DataSetList->currentRow(), lower = FieldList->currentRow();
    if (upper < 0) return;
    KXLastDataSet = FSources.Entries[size_t(upper)];
    AnsiString text;
    if (lower >= 0) {
        const AnsiString quoted = "\"" + FFields[size_t(lower)].Text + "\"";
        text = chkUseTableName->isChecked() ? KXLastDataSet + "." + quoted : quoted;
    }
    if (Mode != 0 && !text.empty()) text = "GetValue('" + text + "')";
    if (!text.empty()) InsertText(Mode == 0 ? Bracketed(text) : text);
    BackToExpression();
}

void TKXFormExpressionBuilder::VariableOK() {
    const int folder = FolderList->currentRow(), row = VarList->currentRow();
    if (row < 0 || row >= int(FVariables.size())) return;
    const bool system = folder == FolderList->count() - 1;
    const AnsiString name =
        system && row < 10 ? AnsiString(KXSystemVariables[row].Name) : FVariables[size_t(row)].Text;
    KXLastVarFolder = cp936::FromUnicode(FolderList->item(folder)->text());
    InsertText(Bracketed(name));
    BackToExpression();
}

void TKXFormExpressionBuilder::FunctionContinue() {
    if (!FChosen) return;
    if (FChosen->ArgumentKinds.empty()) {
        InsertText(Bracketed(FChosen->Name));
        return BackToExpression();
    }
    ParamFuncName->setText(FuncName->text());
    ParamFuncDescription->setText(FuncDescription->text());
    Pages->setCurrentIndex(TabSheetFuncParam);
    Pages->currentWidget()->layout()->activate();
    BuildArguments();
}

// One row per argument, 40 pixels apart: its type's caption and, 15 pixels lower, a list of
// the page's data bands for a band argument or an edit with a builder button otherwise.
void TKXFormExpressionBuilder::BuildArguments() {
    FreeArguments();
    const AnsiString& kinds = FChosen->ArgumentKinds;
    auto* box = new QWidget;
    const int width = std::max(200, ParamBox->viewport()->width());
    box->resize(width, int(kinds.size()) * 40 + 5);
    for (size_t i = 0; i < kinds.size(); ++i) {
        const int y = int(i) * 40;
        auto* caption = new QLabel(ArgumentCaption(kinds[i], int(i) + 1), box);
        caption->move(10, y);
        if (kinds[i] == 'C') {
            auto* bands = new QComboBox(box);
            bands->setObjectName(QString("Argument%1").arg(i + 1));
            bands->addItem(KXText(47076));
            std::vector<TKXView*>* objects = KXCurrentDesigner ? KXCurrentDesigner->PageObjects() : nullptr;
            for (size_t v = 0; objects && v < objects->size(); ++v) {
                auto* band = dynamic_cast<TKXCustomBandView*>((*objects)[v]);
                if (!band || !band->IsDataBand()) continue;
                bands->addItem(cp936::ToUnicode(band->Name()) +
                               (band->BandType == kxbtMasterData ? KXText(48374) : KXText(48375)));
            }
            bands->setGeometry(10, y + 15, width - 60, 21);
            FArguments.push_back(bands);
            continue;
        }
        auto* edit = new QLineEdit(box);
        edit->setObjectName(QString("Argument%1").arg(i + 1));
        edit->setGeometry(10, y + 15, width - 60, 21);
        auto* more = new QPushButton("...", box);
        more->setObjectName(QString("ArgumentBuilder%1").arg(i + 1));
        more->setGeometry(width - 40, y + 15, 20, 20);
        const AnsiString heading = KXLoadText(45728);
        connect(more, &QPushButton::clicked, this, KXGuarded([this, edit, heading, i] {
                    QString title = cp936::ToUnicode(heading);
                    title.replace("%d", QString::number(i + 1)).replace("%s", cp936::ToUnicode(FChosen->Name));
                    AnsiString text = cp936::FromUnicode(edit->text());
                    if (ArgumentExpression(cp936::FromUnicode(title), text)) edit->setText(cp936::ToUnicode(text));
                }));
        FArguments.push_back(edit);
    }
    ParamBox->setWidget(box);
}

void TKXFormExpressionBuilder::ParamOK() {
    AnsiString call = FChosen->Name + "(";
    for (size_t i = 0; i < FArguments.size(); ++i) {
        if (i) call += ",";
        if (auto* bands = qobject_cast<QComboBox*>(FArguments[i])) {
            const QString text = bands->currentIndex() > 0 ? bands->currentText() : QString();
            call += cp936::FromUnicode(text.left(int(text.indexOf(" ("))));
        } else {
            call += cp936::FromUnicode(static_cast<QLineEdit*>(FArguments[i])->text());
        }
    }
    InsertText(call + ")");
    FreeArguments();
    BackToExpression();
}

void TKXFormExpressionBuilder::FreeArguments() {
    FArguments.clear();
    delete ParamBox->takeWidget();
}

namespace {

// Calls `ended` when the watched widget is hidden by the program (closed, or hidden with its
// parent), not when its window is minimised.
class THideWatch : public QObject {
  public:
    THideWatch(QWidget* watched, std::function<void()> ended) : FEnded(std::move(ended)) {
        watched->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Hide && !event->spontaneous()) FEnded();
        return false;
    }

  private:
    std::function<void()> FEnded;
};

// Runs a builder made with new and frees it. With a parent it is embedded there and waits for
// OK or Cancel in a message loop of its own; otherwise it is a modal window. Anything else that
// ends it (hidden with its parent, closed, freed with its owner) counts as Cancel.
bool RunBuilder(TKXFormExpressionBuilder* builder, const AnsiString& heading, AnsiString& expression,
                QWidget* parent, const std::function<void(TKXFormExpressionBuilder&)>& done = {}) {
    QPointer<TKXFormExpressionBuilder> alive(builder);
    struct Free {
        QPointer<TKXFormExpressionBuilder>& Builder;
        const std::function<void(TKXFormExpressionBuilder&)>& Done;
        ~Free() {
            if (!Builder) return;
            if (Done) Done(*Builder);
            delete Builder.data();
        }
    } release{alive, done};
    if (!heading.empty()) builder->Heading->setText(cp936::ToUnicode(heading));
    builder->Edit->setPlainText(cp936::ToUnicode(expression));
    builder->Edit->selectAll();
    int result = mrCancel;
    if (parent) {
        builder->setParent(parent, Qt::Widget);
        builder->move(0, 0);
        builder->resize(parent->size());
        QEventLoop loop;
        QObject::connect(builder, &QDialog::finished, &loop, [&](int code) {
            result = code;
            loop.quit();
        });
        QObject::connect(builder, &QObject::destroyed, &loop, &QEventLoop::quit);
        THideWatch hidden(builder, [&loop] { loop.quit(); });
        builder->show();
        builder->raise();
        loop.exec();
    } else {
        result = ShowModalDialog(*builder);
    }
    const bool ok = alive && result == mrOk;
    expression = ok ? builder->Expression() : AnsiString();
    return ok;
}

} // namespace

// The nested builder of an argument is a window of its own over this one, on the same report
// and data set; it ends as Cancel when this builder closes first.
bool TKXFormExpressionBuilder::ArgumentExpression(const AnsiString& heading, AnsiString& expression) {
    auto* nested = new TKXFormExpressionBuilder(FReport, FDataSet, Mode, this);
    nested->setObjectName("KXFormExpressionBuilderNested");
    nested->chkUseTableName->setChecked(chkUseTableName->isChecked());
    QPointer<TKXFormExpressionBuilder> target(nested);
    THideWatch closed(this, [target] {
        if (target) target->reject();
    });
    return RunBuilder(nested, heading, expression, nullptr, [this](TKXFormExpressionBuilder& done) {
        chkUseTableName->setChecked(done.chkUseTableName->isChecked());
    });
}

bool KXGetExpression(const AnsiString& heading, AnsiString& expression, QWidget* parent, int mode) {
    auto* builder = new TKXFormExpressionBuilder(nullptr, nullptr, mode);
    builder->chkUseTableName->setChecked(KXCurrentDesigner && KXCurrentDesigner->UseTableName);
    return RunBuilder(builder, heading, expression, parent, [](TKXFormExpressionBuilder& done) {
        if (KXCurrentDesigner) KXCurrentDesigner->UseTableName = done.chkUseTableName->isChecked();
    });
}

bool KXGetDatasetExpression(const AnsiString& heading, AnsiString& expression, QWidget* parent,
                            TKXDataset* dataSet, TKXReport* report, int mode) {
    return RunBuilder(new TKXFormExpressionBuilder(report, dataSet, mode), heading, expression, parent);
}
