/*
 * Searches the memo texts of the designer's current page and replaces matches, either in one run
 * or in the rows the user picks. Search and ReplaceAll both go through Scan, which lists the
 * matching objects and handles waiting messages between them so that a click on Stop can end the
 * run early. A run ends in Stop, whether the user presses it or the last object is reached, and
 * Stop reports collected changes through FinishChanges. Replace works afterwards on the listed
 * rows, which hold an object's name and not its pointer, so ObjectNamed looks the object up again.
 */
#include "designer/editors/find_replace.h"

#include "core/base/bracket_scanner.h"
#include "core/base/resource_manager.h"
#include "core/pages/page.h"
#include "designer/contract/designer_form.h"
#include "output/controls/dialog_support.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/message_loop.h"
#include "platform/rtl/string_list.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// The line list ends its text with a line break that is not part of what the user typed, so one is
// cut off: "abc\r\n" becomes "abc". Searching, comparing and listing all use this form.
AnsiString MemoText(const TKXView& view) {
    AnsiString text = view.Memo().Text();
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
    return text;
}

// The break the prompts put between their lines.
const char* const PromptBreak = "\n\r";

} // namespace

AnsiString KXReplaceAll(const AnsiString& text, const AnsiString& find, const AnsiString& replacement,
                        bool ignoreCase) {
    // An empty search text would be found at the same place again and again, and the loop below
    // would not end.
    if (find.empty()) return text;
    const AnsiString haystack = ignoreCase ? AnsiUpperCase(text) : text;
    const AnsiString needle = ignoreCase ? AnsiUpperCase(find) : find;
    AnsiString result;
    size_t from = 0;
    // Positions are found in the upper-cased copies but cut from the original text, so
    // upper-casing must not change the length. Replacing "x" by "xx" in "aXbx" while ignoring case
    // finds 1 and 3 and gives "axxbxx"; inserted text is not searched again.
    for (size_t at = haystack.find(needle); at != AnsiString::npos; at = haystack.find(needle, from)) {
        result += text.substr(from, at - from) + replacement;
        from = at + find.size();
    }
    return result + text.substr(from);
}

TKXFindReplaceForm::TKXFindReplaceForm(TKXCustomDesignerForm* designer)
    : QDialog(designer), Designer(designer) {
    setObjectName("KXFindReplaceForm");
    setWindowTitle(KXText(45823));
    setModal(false);
    SetDialogFont(*this, [](int number) { return KXLoadText(number); });
    auto* grid = new QGridLayout(this);
    FindBox = new QComboBox(this);
    FindBox->setObjectName("FindBox");
    ReplaceBox = new QComboBox(this);
    ReplaceBox->setObjectName("ReplaceBox");
    for (QComboBox* box : {FindBox, ReplaceBox}) {
        // The boxes take free text; NoInsert keeps Enter from adding it to the list, which is left
        // to RememberHistory.
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
    }
    grid->addWidget(new QLabel(KXText(45821), this), 0, 0);
    grid->addWidget(FindBox, 0, 1);
    grid->addWidget(new QLabel(KXText(45822), this), 1, 0);
    grid->addWidget(ReplaceBox, 1, 1);
    chkCase = new QCheckBox(KXText(45824), this);
    chkCase->setObjectName("chkCase");
    chkMemo = new QCheckBox(KXText(45826), this);
    chkMemo->setObjectName("chkMemo");
    chkCase->setChecked(true);
    chkMemo->setChecked(true);
    grid->addWidget(chkCase, 2, 1);
    grid->addWidget(chkMemo, 3, 1);
    // Each entry pairs the address of a button member with its object name and caption number, so
    // the loop can create the button and store it in the member. They fill rows 0 to 4 of the
    // third column, and the result list spans row 5.
    const std::pair<QPushButton**, std::pair<const char*, int>> buttons[] = {
        {&btnSearch, {"btnSearch", 45827}},
        {&btnStop, {"btnStop", 45829}},
        {&btnReplace, {"btnReplace", 45828}},
        {&btnReplaceAll, {"btnReplaceAll", 45830}},
        {&btnClose, {"btnClose", 45831}}};
    int row = 0;
    for (const auto& [button, named] : buttons) {
        *button = new QPushButton(KXText(named.second), this);
        (*button)->setObjectName(named.first);
        grid->addWidget(*button, row++, 2);
    }
    // Stop has nothing to end before the first run, and Replace needs listed rows; Stop() enables
    // Replace once a run has found some.
    btnStop->setEnabled(false);
    btnReplace->setEnabled(false);
    ResultList = new QTreeWidget(this);
    ResultList->setObjectName("ResultList");
    ResultList->setHeaderLabels({KXText(45832), KXText(45834)});
    ResultList->setColumnWidth(0, 100);
    ResultList->setColumnWidth(1, 300);
    ResultList->setRootIsDecorated(false);
    ResultList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ResultList->setContextMenuPolicy(Qt::CustomContextMenu);
    grid->addWidget(ResultList, 5, 0, 1, 3);
    PopupMenu = new QMenu(this);
    FMenuSearch = PopupMenu->addAction(KXText(45827));
    FMenuStop = PopupMenu->addAction(KXText(45829));
    FMenuReplace = PopupMenu->addAction(KXText(45828));
    FMenuReplaceAll = PopupMenu->addAction(KXText(45830));
    FMenuClear = PopupMenu->addAction(KXText(48373));
    FMenuStop->setEnabled(false);
    resize(480, 360);

    connect(btnSearch, &QPushButton::clicked, this, KXGuarded([this] { Search(); }));
    connect(FMenuSearch, &QAction::triggered, this, KXGuarded([this] { Search(); }));
    connect(btnStop, &QPushButton::clicked, this, KXGuarded([this] { Stop(); }));
    connect(FMenuStop, &QAction::triggered, this, KXGuarded([this] { Stop(); }));
    connect(btnReplace, &QPushButton::clicked, this, KXGuarded([this] { Replace(); }));
    connect(FMenuReplace, &QAction::triggered, this, KXGuarded([this] { Replace(); }));
    connect(btnReplaceAll, &QPushButton::clicked, this, KXGuarded([this] { ReplaceAll(); }));
    connect(FMenuReplaceAll, &QAction::triggered, this, KXGuarded([this] { ReplaceAll(); }));
    connect(FMenuClear, &QAction::triggered, this, [this] { ClearResults(); });
    connect(btnClose, &QPushButton::clicked, this, KXGuarded([this] {
                // A scan may still be under way, because this click can arrive while Scan handles
                // messages. Stopping first ends its loop and reports its changes before the list
                // is cleared.
                if (!Stopped) Stop();
                ClearResults();
                close();
            }));
    connect(ResultList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu->popup(ResultList->viewport()->mapToGlobal(at)); });
    connect(ResultList, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        CallGuarded([&] {
            // The object may have been renamed or removed since the scan; then the name finds
            // nothing and the double click has no effect.
            TKXView* view = item ? ObjectNamed(item->text(0)) : nullptr;
            if (!view) return;
            Designer->SetModified(true);
            Designer->ShowMemoEditor(view);
        });
    });
    connect(ResultList, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        CallGuarded([&] {
            // Clearing the list also changes the current item, to null, so the item is tested
            // before its name is read.
            TKXView* view = item && !item->text(0).isEmpty() ? ObjectNamed(item->text(0)) : nullptr;
            if (view && OnObjectSelected) OnObjectSelected(view);
        });
    });
}

bool TKXFindReplaceForm::Matches(const TKXView& view) const {
    // A ticked chkCase means that case is ignored, here and in ReplaceIn: "abc" then finds "ABC".
    // With chkMemo off or an empty search text nothing matches.
    const AnsiString find = cp936::FromUnicode(FindBox->currentText());
    if (!chkMemo->isChecked() || find.empty()) return false;
    const AnsiString text = MemoText(view);
    if (!chkCase->isChecked()) return text.find(find) != AnsiString::npos;
    return AnsiUpperCase(text).find(AnsiUpperCase(find)) != AnsiString::npos;
}

bool TKXFindReplaceForm::ReplaceIn(TKXView& view) {
    if (!chkMemo->isChecked()) return false;
    const AnsiString before = MemoText(view);
    const AnsiString after =
        KXReplaceAll(before, cp936::FromUnicode(FindBox->currentText()),
                     cp936::FromUnicode(ReplaceBox->currentText()), chkCase->isChecked());
    if (after == before) return false;
    // The flag lets BeforeChange through once per run, ahead of the first altered memo, so the
    // designer is told while the old text is still in place. FinishChanges resets it with the
    // matching AfterChange.
    if (!std::exchange(FBeforeChangeSent, true)) Designer->BeforeChange();
    view.Memo().SetText(after);
    ChangedInRun = true;
    return true;
}

// The trimmed texts go to the top of their boxes' lists unless they are there.
void TKXFindReplaceForm::RememberHistory() {
    for (QComboBox* box : {FindBox, ReplaceBox}) {
        const QString text = box->currentText().trimmed();
        // The lookup covers the whole list, so a text already there is neither added twice nor
        // moved up. Only the history is trimmed; the search uses the text as typed.
        if (text.isEmpty() || box->findText(text) >= 0) continue;
        box->insertItem(0, text);
        box->setCurrentText(box->currentText());
    }
}

void TKXFindReplaceForm::SetSearching(bool searching) {
    btnSearch->setEnabled(!searching);
    FMenuSearch->setEnabled(!searching);
    btnStop->setEnabled(searching);
    FMenuStop->setEnabled(searching);
}

void TKXFindReplaceForm::Scan(bool replacing) {
    Stopped = false;
    SetSearching(true);
    ClearResults();
    std::vector<TKXView*>* objects = Designer->PageObjects();
    // The list is fetched again after each round of messages, since handling them can change the
    // page or its objects. A null list or a set Stopped ends the loop.
    for (size_t i = 0; objects && i < objects->size() && !Stopped; ++i) {
        TKXView* view = (*objects)[i];
        if (Matches(*view)) {
            // Replacing comes before the row is made, so the row shows the new text.
            if (replacing) ReplaceIn(*view);
            new QTreeWidgetItem(ResultList,
                                {cp936::ToUnicode(view->Name()), cp936::ToUnicode(MemoText(*view))});
        }
        ProcessMessages();
        objects = Designer->PageObjects();
    }
    // If the user pressed Stop, it has already run and reported the changes, so it is not called a
    // second time.
    if (!Stopped) Stop();
}

void TKXFindReplaceForm::Search() {
    RememberHistory();
    Scan(false);
}

void TKXFindReplaceForm::Stop() {
    Stopped = true;
    SetSearching(false);
    const bool results = ResultList->topLevelItemCount() > 0;
    btnReplace->setEnabled(results);
    FMenuReplace->setEnabled(results);
    FMenuClear->setEnabled(results);
    // Clearing the flag while testing it means a run's changes are reported once, even if Stop is
    // called again.
    if (std::exchange(ChangedInRun, false)) FinishChanges();
}

// The designer hears of a run's changes once: modified, the work area redrawn, AfterChange.
void TKXFindReplaceForm::FinishChanges() {
    Designer->SetModified(true);
    Designer->RedrawWorkSpace();
    if (std::exchange(FBeforeChangeSent, false)) Designer->AfterChange();
}

// The question's format takes the line breaks, the search and the replacement text; without
// its UI text the question still names both.
AnsiString TKXFindReplaceForm::Prompt(int text) const {
    QString format = KXText(text);
    if (format.isEmpty()) format = "Replace%s\"%s\"%s%swith \"%s\"?";
    const QString args[] = {PromptBreak, FindBox->currentText(), PromptBreak, PromptBreak,
                            ReplaceBox->currentText()};
    // Each argument takes the first "%s" left, in order. Searching "a" with replacement "b", the
    // built-in format gives: Replace, break, "a", two breaks, with "b"? A format with fewer places
    // ends the loop early.
    for (const QString& arg : args) {
        const int at = int(format.indexOf("%s"));
        if (at < 0) break;
        format.replace(at, 2, arg);
    }
    return cp936::FromUnicode(format);
}

void TKXFindReplaceForm::ReplaceAll() {
    RememberHistory();
    if (KXMessageBox(this, cp936::ToUnicode(Prompt(45837)), KXText(47006), QMessageBox::Question,
                     QMessageBox::Yes | QMessageBox::No) != mrYes)
        return;
    Scan(true);
}

void TKXFindReplaceForm::Replace() {
    RememberHistory();
    const QList<QTreeWidgetItem*> rows = ResultList->selectedItems();
    if (rows.isEmpty()) {
        KXMessageBox(this, KXText(45836), windowTitle(), QMessageBox::Information, QMessageBox::Ok);
        return;
    }
    bool all = false, changed = false;
    for (int i = 0; i < ResultList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = ResultList->topLevelItem(i);
        if (!row->isSelected()) continue;
        TKXView* view = ObjectNamed(row->text(0));
        if (!view) continue;
        // Yes changes this row and asks again at the next one, No skips the row, Yes to all stops
        // the asking, and Cancel leaves the loop with earlier replacements kept.
        if (!all) {
            const TModalResult answer = KXMessageBox(
                this, cp936::ToUnicode(Prompt(45838)), KXText(47006), QMessageBox::Question,
                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel | QMessageBox::YesToAll);
            if (answer == mrCancel) break;
            if (answer == mrNo) continue;
            all = answer == mrAll;
        }
        if (ReplaceIn(*view)) {
            changed = true;
            row->setText(1, cp936::ToUnicode(MemoText(*view)));
        }
    }
    if (changed) FinishChanges();
    // ReplaceIn set this flag, but the changes were reported just above; left set, the next Stop
    // would report them again.
    ChangedInRun = false;
}

void TKXFindReplaceForm::ClearResults() {
    ResultList->clear();
}

TKXView* TKXFindReplaceForm::ObjectNamed(const QString& name) const {
    std::vector<TKXView*>* objects = Designer->PageObjects();
    const AnsiString wanted = cp936::FromUnicode(name);
    // The comparison is KXSameText on names, and the first object that fits is taken; a page
    // without objects gives null.
    for (size_t i = 0; objects && i < objects->size(); ++i)
        if (KXSameText((*objects)[i]->Name(), wanted)) return (*objects)[i];
    return nullptr;
}
