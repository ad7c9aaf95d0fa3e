/*
 * Runs the designer window: a script tab, and page tabs with their objects. The base class owns
 * the script editor, its search dialogs and the tab control; the form class derived from it adds
 * page objects, paper settings and sub-report links. LoadScript brings the report's script into
 * the editor and StoreScript takes it back, while CompileScript compiles the editor's text without
 * storing it as the report's script. Tab events go through eventFilter, which can hold the user on
 * the script tab and turns a tab drag into a page move. Tab 0 is the script, so page N has tab N +
 * 1.
 */
#include "designer/contract/designer_form.h"

#include "core/objects/subreport_view.h"
#include "core/pages/band_view.h"
#include "core/pages/dialog_page.h"
#include "core/pages/page.h"
#include "core/report/report.h"
#include "designer/contract/dialog_design_form.h"
#include "designer/controls/tab_control.h"
#include "designer/script/script_scanner.h"
#include "designer/script/script_search.h"
#include "designer/script/syn_editor.h"
#include "output/controls/dialog_support.h"
#include "output/print/page_setup.h"
#include "platform/graphics/bitmap.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/string_list.h"
#include "platform/script/program.h"
#include "platform/script/script_error.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

AnsiString KXLastDataSet;
AnsiString KXTemplateDir;

// The one shared set of dialog callbacks, built at the first call. A callback may be unset, so the
// methods below test each one before they call it.
TKXDesignerDialogs& KXDesignerDialogs() {
    static TKXDesignerDialogs dialogs;
    return dialogs;
}

namespace {

TKXCustomBandView* AsBand(TKXView* view) {
    return view && view->BandMark ? dynamic_cast<TKXCustomBandView*>(view) : nullptr;
}

// "[a]" is one bracketed expression; "[a] + [b]" is not.
bool OneBracketedExpression(const AnsiString& text) {
    // The size test comes first because front() and back() need a non-empty string. Any inner '['
    // fails the test, so "[a[1]]" does not count as one expression either.
    return text.size() >= 2 && text.front() == '[' && text.back() == ']' &&
           text.substr(1, text.size() - 2).find('[') == AnsiString::npos;
}

} // namespace

// --- TKXVirtualReportDesigner -------------------------------------------------------------------

KX_DEFINE_CLASS(TKXVirtualReportDesigner, TKXReportDesigner)

TKXVirtualReportDesigner::TKXVirtualReportDesigner(QWidget* parent) : TKXReportDesigner(parent) {
    PageTabs = new TKXTabControl(this);
    PageTabs->setObjectName("PageTabs");
    // With the filter in place, eventFilter sees a click, key or wheel turn before the tab control
    // acts on it, and can still stop the tab change.
    PageTabs->installEventFilter(this);
    FindDialog = new TKXScriptSearchDialog(this, false);
    FindDialog->OnFind = [this] {
        FindDialog->hide();
        SearchScript();
    };
    ReplaceDialog = new TKXScriptSearchDialog(this, true);
    // FReplaceFound means that the current selection is a match waiting to be replaced. A search
    // without a result closes the dialog.
    ReplaceDialog->OnFind = [this] {
        FReplaceFound = SearchScript();
        if (!FReplaceFound) ReplaceDialog->hide();
    };
    ReplaceDialog->OnReplace = [this] { ReplaceInScript(); };
    ReplaceDialog->OnReplaceAll = [this] { ReplaceAllInScript(); };
    // A match left from an earlier use may no longer be selected, so the first replacement after
    // showing the dialog has to search again.
    ReplaceDialog->OnShow = [this] { FReplaceFound = false; };
    ScriptEditor = new TKXSynEditor(this);
    ScriptEditor->setObjectName("ScriptEditor");
    ScriptEditor->hide();
    ScriptEditor->setFont(QFont("Courier New", 10));
    ScriptEditor->SetHighlighter(TKXSynHighlighter::Pascal);
    ScriptEditor->SetGutterWidth(48);
    ScriptEditor->SetGroupUndo(true);
    ScriptEditor->SetReservedWordColor(QColor(0, 0, 0xFF));
    ScriptEditor->SetCommentColor(QColor(0, 0x80, 0));
    ScriptEditor->Templates = KXPascalTemplates();
    ScriptEditor->CanDropField = [this] { return !ScriptEditor->isReadOnly(); };
    ScriptEditor->FieldDropped = [this](const AnsiString& field) {
        CallGuarded([&] { DropFieldInScript(field); });
    };
    // Filling the editor changes its text too; FLoadingScript keeps that from marking the report
    // as modified.
    connect(ScriptEditor, &QsciScintilla::textChanged, this, KXGuarded([this] {
                if (!FLoadingScript) ScriptChange();
            }));
    connect(ScriptEditor, &TKXSynEditor::StatusChanged, this, KXGuarded([this] { ScriptChangeStatus(); }));
}

TKXVirtualReportDesigner::~TKXVirtualReportDesigner() = default;

void TKXVirtualReportDesigner::ScriptChange() {
    SetModified(true);
    UpdateControls();
}

void TKXVirtualReportDesigner::ScriptPaintGutter(QObject*, TCanvas&) {}

void TKXVirtualReportDesigner::ScriptChangeStatus() {
    RefreshStatus();
    UpdateControls();
}

bool TKXVirtualReportDesigner::eventFilter(QObject* watched, QEvent* event) {
    if (watched == PageTabs) {
        // Returning true swallows the event, so the tab control never gets it and the script tab
        // stays current. TabMouse then does not see it either, and no drag is armed.
        if (!TabEvent(event)) return true;
        TabMouse(event);
    }
    return TKXReportDesigner::eventFilter(watched, event);
}

// Leaving the script tab by a click, a key or the wheel compiles the script first.
bool TKXVirtualReportDesigner::TabEvent(QEvent* event) {
    if (PageTabs->currentIndex() != 0) return true;
    bool leaves = false;
    if (event->type() == QEvent::MouseButtonPress) {
        const int tab = PageTabs->tabAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        // A press on the script tab itself gives 0 and one beside the tabs gives -1; neither
        // leaves the script.
        leaves = tab > 0;
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        leaves = key == Qt::Key_Right || key == Qt::Key_Down || key == Qt::Key_End || key == Qt::Key_PageDown;
    } else if (event->type() == QEvent::Wheel) {
        leaves = true;
    }
    if (!leaves) return true;
    // Starts as false so that only a CompileScript that returns true lets the event through; one
    // that ends in an exception does not.
    bool compiled = false;
    CallGuarded([&] { compiled = CompileScript(); });
    return compiled;
}

// --- the script page ---

void TKXVirtualReportDesigner::LoadScript() {
    if (!Report) return;
    // Restore puts the former flag value back on every way out, exceptions included, so a load
    // nested in another load does not switch the change handler on too early.
    const bool loading = std::exchange(FLoadingScript, true);
    struct Restore {
        bool& Flag;
        bool Value;
        ~Restore() { Flag = Value; }
    } restore{FLoadingScript, loading};
    // An empty script shows the default text in the editor only; the report itself gets it when
    // StoreScript runs.
    if (Report->Script().Count() == 0) {
        TStringList lines;
        for (const AnsiString& line : KXDefaultScript())
            lines.Add(line);
        ScriptEditor->SetLines(lines);
    } else {
        ScriptEditor->SetLines(Report->Script());
    }
    // Without this, undo could step back past the load into the text that stood in the editor
    // before.
    ScriptEditor->ClearUndo();
    ScriptEditor->setReadOnly(GetDesignerRestrictions() & (1 << kxdtDontEditScript));
}

void TKXVirtualReportDesigner::StoreScript() {
    if (!Report) return;
    // Runs before the lines are read, so whatever it changes in the editor is stored as well.
    BeforeStoreScript();
    TStringList lines;
    ScriptEditor->GetLines(lines);
    Report->SetScript(lines);
}

// Hands the editor's present text to the report's program. Without a report there is nothing to
// compile, and the true result lets the user leave the script tab.
bool TKXVirtualReportDesigner::CompileScript() {
    if (!Report) return true;
    TStringList lines;
    ScriptEditor->GetLines(lines);
    std::vector<AnsiString> source;
    for (int i = 0; i < lines.Count(); ++i)
        source.push_back(lines.Strings(i));
    try {
        Report->Program().SetSource(source);
        // Only script errors are shown here and turned into false; other exceptions go on to the
        // caller, which in TabEvent is CallGuarded.
        Report->Program().Compile();
    } catch (const script::EScriptError& error) {
        ShowScriptError(error.Code(), error.Message(), error.Position());
        return false;
    }
    return true;
}

// The error box of the script page; the caret goes to the error's place.
void TKXVirtualReportDesigner::ShowScriptError(int code, const AnsiString& message, int position) {
    // A negative position means that the error has no place in the text, and the caret stays where
    // it is.
    if (position >= 0) {
        ScriptEditor->SetCaretOffset(position);
        ScriptEditor->ensureCursorVisible();
    }
    const AnsiString text = script::ScriptErrorText(script::EScriptError(code, message, position));
    KXMessageBox(this, cp936::ToUnicode(text), KXText(47206), QMessageBox::Critical, QMessageBox::Ok);
}

void TKXVirtualReportDesigner::DropFieldInScript(const AnsiString& fieldText) {
    if (fieldText.empty()) return;
    // A field dropped as Name is inserted as GetValue('Name') and takes the place of the selected
    // text, if there is some.
    ScriptEditor->replaceSelectedText(cp936::ToUnicode("GetValue('" + fieldText + "')"));
    const int caret = ScriptEditor->CaretOffset();
    // Both ends at the caret leave nothing selected, so typing goes on after the inserted call.
    ScriptEditor->SelectOffsets(caret, caret);
}

// Appends the names to `list` without clearing it. ScanError is reset first and set by the
// callback, which lets a caller tell a failed scan from a script without matching procedures.
void TKXVirtualReportDesigner::GetScriptProcedures(TStrings& list, const TKXParamRec* params, int count) {
    ScanError = false;
    const auto names = KXScriptProcedures(ScriptEditor->AnsiText(), params, count,
                                          [this](const AnsiString& message, int code, int position) {
                                              ScanError = true;
                                              ShowScriptError(code, message, position);
                                          });
    for (const AnsiString& name : names)
        list.Add(name);
}

void TKXVirtualReportDesigner::AddScriptProcedure(const AnsiString& name, const TKXParamRec* params,
                                                  int count) {
    // The script tab has to be in front before the editor can take the focus and show the caret at
    // the handler.
    if (PageTabs->currentIndex() != 0) PageTabs->setCurrentIndex(0);
    ScriptEditor->setUpdatesEnabled(false);
    // Painting is switched on again on every way out, even if the scan or the edit throws;
    // otherwise the editor would stay frozen.
    struct Unlock {
        QWidget* Editor;
        ~Unlock() { Editor->setUpdatesEnabled(true); }
    } unlock{ScriptEditor};
    ScriptEditor->setFocus();
    ScanError = false;
    TStringList current;
    ScriptEditor->GetLines(current);
    std::vector<AnsiString> lines;
    for (int i = 0; i < current.Count(); ++i)
        lines.push_back(current.Strings(i));
    const TKXHandlerPlace place =
        KXPlaceHandler(lines, name, params, count, [this](const AnsiString& message, int code, int position) {
            ScanError = true;
            ShowScriptError(code, message, position);
        });
    // KXPlaceHandler works on a copy of the lines, so the editor is rewritten only when that copy
    // changed. If not, just the caret moves.
    if (place.Changed) {
        TStringList changed;
        for (const AnsiString& line : place.Lines)
            changed.Add(line);
        ScriptEditor->selectAll();
        // Text() also ends the last line with a two-character line break; cutting it off keeps the
        // script from growing by an empty line with each handler.
        ScriptEditor->replaceSelectedText(cp936::ToUnicode(changed.Text()).chopped(2));
    }
    int offset = 0;
    // Each line before the caret's counts its bytes plus two for the line break. With lines of 10
    // and 5 bytes, CaretLine 2 and CaretColumn 4, the offset is 12 + 7 + 4 = 23.
    for (int i = 0; i < place.CaretLine && i < int(place.Lines.size()); ++i)
        offset += int(place.Lines[size_t(i)].size()) + 2;
    ScriptEditor->SetCaretOffset(offset + place.CaretColumn);
}

void TKXVirtualReportDesigner::FindInScript(bool replace) {
    if (replace) {
        ReplaceDialog->show();
        ReplaceDialog->raise();
        return;
    }
    int line = 0, index = 0;
    ScriptEditor->getCursorPosition(&line, &index);
    // The search text starts as the word under the caret; the replace dialog above opens without
    // this.
    FindDialog->SetFindText(cp936::FromUnicode(ScriptEditor->wordAtLineIndex(line, index)));
    FindDialog->show();
    FindDialog->raise();
}

void TKXVirtualReportDesigner::FindNextInScript() {
    SearchScript();
}

// Forward from the caret; a match is selected with the caret at its end.
bool TKXVirtualReportDesigner::SearchScript() {
    // Find and replace share this search, and the visible replace dialog decides whose text and
    // case setting apply. FindDialog can therefore be hidden before its search runs, and Find Next
    // can use it while it is closed.
    TKXScriptSearchDialog* dialog = ReplaceDialog->isVisible() ? ReplaceDialog : FindDialog;
    const AnsiString find = dialog->FindText();
    const int at =
        KXFindInText(ScriptEditor->AnsiText(), find, ScriptEditor->CaretOffset(), dialog->MatchCase());
    if (at < 0) return false;
    // The length is counted in bytes of the AnsiString, the same measure as the offset that
    // KXFindInText returns for AnsiText().
    ScriptEditor->SelectOffsets(at, at + int(find.size()));
    return true;
}

// Replaces the selected match and moves on to the next one. If no match is waiting, it searches
// first, so one call can both find and replace; when nothing is found the text stays as it is.
void TKXVirtualReportDesigner::ReplaceInScript() {
    if (!FReplaceFound) FReplaceFound = SearchScript();
    if (!FReplaceFound) return;
    ScriptEditor->replaceSelectedText(cp936::ToUnicode(ReplaceDialog->ReplaceText()));
    FReplaceFound = SearchScript();
}

void TKXVirtualReportDesigner::ReplaceAllInScript() {
    if (!FReplaceFound) FReplaceFound = SearchScript();
    // Each pass replaces one match and leaves the result of the next search in FReplaceFound,
    // which ends the loop when no match remains.
    while (FReplaceFound)
        ReplaceInScript();
}

// A left press arms a drag of the current page tab; moving past the drag distance starts it
// while a page tab (not the script tab) is current; releasing over a page tab left of the
// current one drops the page there.
void TKXVirtualReportDesigner::TabMouse(QEvent* event) {
    const auto* mouse = dynamic_cast<QMouseEvent*>(event);
    // The filter passes on all events of the tab control, so paint, key and other events drop out
    // here.
    if (!mouse) return;
    const QPoint at = mouse->position().toPoint();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        FTabDragArmed = mouse->button() == Qt::LeftButton;
        FTabPressAt = at;
        break;
    case QEvent::MouseMove:
        if (FTabDragArmed && !FTabDragging && PageTabs->currentIndex() > 0 &&
            (at - FTabPressAt).manhattanLength() >= QApplication::startDragDistance())
            FTabDragging = true;
        break;
    case QEvent::MouseButtonRelease: {
        const bool dropped = FTabDragging;
        // Both flags are cleared at every release, whether or not the page is dropped, so the next
        // move cannot continue an old drag.
        FTabDragArmed = FTabDragging = false;
        const int tab = PageTabs->tabAt(at);
        // With tab 4 current, a release over tab 2 moves the page there. Tab 5, the script tab 0
        // and -1 for a place beside the tabs all do nothing.
        if (dropped && tab >= 1 && tab < PageTabs->currentIndex()) DropPageTab(tab);
        break;
    }
    default:
        break;
    }
}

// --- TKXCustomDesignerForm ----------------------------------------------------------------------

KX_DEFINE_CLASS(TKXCustomDesignerForm, TKXVirtualReportDesigner)

TKXCustomDesignerForm::TKXCustomDesignerForm(QWidget* parent)
    : TKXVirtualReportDesigner(parent), GridBitmap(std::make_unique<TBitmap>()) {
    GridBitmap->SetWidth(8);
    GridBitmap->SetHeight(8);
}

TKXCustomDesignerForm::~TKXCustomDesignerForm() {
    // Both forms are created on demand and may be null here, in which case delete does nothing.
    delete FDialogForm;
    delete FMemoEditorForm.data();
}

// Updates KXLastDataSet only for a report view inside a master data band that names a data set
// instead of a count. In other cases the earlier value stays.
void TKXCustomDesignerForm::RememberDataSet(TKXView* view) {
    if (!dynamic_cast<TKXReportView*>(view)) return;
    const TKXCustomBandView* band = AsBand(FindBandOfView(view));
    if (band && band->BandType == kxbtMasterData && !band->DataSetIsCount)
        KXLastDataSet = band->DataSetName();
}

void TKXCustomDesignerForm::InsertDBField(TKXView* view, AnsiString& text) {
    // Cleared before anything can return, so an empty text tells the caller that nothing was
    // chosen.
    text.clear();
    RememberDataSet(view);
    const auto& choose = KXDesignerDialogs().ChooseField;
    if (!choose) return;
    bool useTableName = UseTableName;
    AnsiString field;
    bool dbFieldOnly = false;
    if (!choose(useTableName, field, dbFieldOnly)) return;
    // The table name choice is kept once the dialog is accepted, even without a field; DBFieldOnly
    // changes only along with a chosen field.
    UseTableName = useTableName;
    if (field.empty()) return;
    DBFieldOnly = dbFieldOnly;
    text = "[" + field + "]";
}

void TKXCustomDesignerForm::InsertExpression(TKXView* view, AnsiString& text) {
    text.clear();
    RememberDataSet(view);
    const auto& build = KXDesignerDialogs().BuildExpression;
    AnsiString expression;
    if (!build || !build(expression) || expression.empty()) return;
    // "[a]" is taken over as it is and leaves DBFieldOnly alone. "a + 1" becomes "[a + 1]", and
    // "[a] + [b]" becomes "[[a] + [b]]", because it is more than one bracketed expression.
    if (OneBracketedExpression(expression)) {
        text = expression;
        return;
    }
    DBFieldOnly = false;
    text = "[" + expression + "]";
}

QWidget* TKXCustomDesignerForm::MemoEditorForm() {
    // Created at the first request and again whenever the pointer has become null. The result is
    // null while no creator is set.
    if (!FMemoEditorForm && KXDesignerDialogs().CreateMemoEditor)
        FMemoEditorForm = KXDesignerDialogs().CreateMemoEditor();
    return FMemoEditorForm;
}

// Gives the first band in list order that spans the view's full height; left and right edges play
// no part. A band from 100 to 200 holds a view from 100 to 200, but not one from 190 to 210.
TKXView* TKXCustomDesignerForm::FindBandOfView(TKXView* view) {
    std::vector<TKXView*>* objects = PageObjects();
    if (!objects || !view) return nullptr;
    const int top = view->GetZoomedCoord(kxciTop), bottom = view->GetZoomedCoord(kxciBottom);
    for (TKXView* band : *objects)
        if (band->BandMark && band->GetZoomedCoord(kxciTop) <= top &&
            band->GetZoomedCoord(kxciBottom) >= bottom)
            return band;
    return nullptr;
}

// Searches from the end, so the highest selected index wins. A result of 0 can also mean that
// nothing is selected or that there is no list, so the caller must check for an empty list before
// using it.
int TKXCustomDesignerForm::LastSelectedIndex() {
    std::vector<TKXView*>* objects = PageObjects();
    if (!objects) return 0;
    for (int i = int(objects->size()) - 1; i >= 0; --i)
        if ((*objects)[size_t(i)]->Selected) return i;
    return 0;
}

void TKXCustomDesignerForm::EditSelectedObject() {
    std::vector<TKXView*>* objects = PageObjects();
    if (!objects || objects->empty()) return;
    TKXView* view = (*objects)[size_t(LastSelectedIndex())];
    // A restriction on the object or one on the whole designer is enough to keep the editor
    // closed.
    if ((view->Restrictions & (1 << kxrtDontModify)) || (GetDesignerRestrictions() & (1 << kxdrDontEditObj)))
        return;
    view->ShowEditor();
    RedrawWorkSpace();
    RefreshStatus();
    ShowSelectionInfo();
}

namespace {

// The page setting the dialog starts from: the report's switches and the page's paper.
TKXPageSetting SettingOf(const TKXReport& report, const TKXReportPage& page, bool largeHeight) {
    TKXPageSetting setting;
    setting.PrinterName = report.PrinterName;
    setting.Title = report.ReportInfo.Title;
    setting.DoublePass = report.DoublePass;
    setting.Taoda = report.Taoda;
    setting.ColorPrint = report.ColorPrint;
    setting.AutoPageLength = report.GetOption(0);
    setting.PrintToPrevPage = page.PrintToPrevPage;
    setting.UnlimitedHeight = largeHeight;
    const int32_t margins[5] = {page.MarginLeft, page.MarginTop, page.MarginRight, page.MarginBottom,
                                page.ColumnGap};
    // The page holds thousandths and the dialog whole units: a margin of 5000 is shown as 5.0.
    // Index 4 is the column gap.
    for (int i = 0; i < 5; ++i)
        setting.SetMargin(i, margins[i] / 1000.0);
    setting.Orientation = page.PageOrientation;
    setting.PageWidth = page.PageWidth;
    setting.PageHeight = page.PageHeight;
    setting.Bin = page.PageBin;
    setting.PaperSize = page.PageSize;
    setting.SetColumnCount(page.ColumnCount());
    setting.ConvertNulls = report.ConvertNulls;
    return setting;
}

// Writes the accepted dialog values back to the report and page. The printer and the unlimited
// height are not handled here; PageSetup carries them over itself.
void ApplySetting(TKXReport& report, TKXReportPage& page, const TKXPageSetting& setting) {
    const std::array<int32_t, 4> margins = setting.MarginsInThousandths();
    page.MarginLeft = margins[0];
    page.MarginTop = margins[1];
    page.MarginRight = margins[2];
    page.MarginBottom = margins[3];
    // Rounds to the nearest thousandth, since a plain cast would cut a product just below a whole
    // number down by one.
    page.ColumnGap = int32_t(std::lround(setting.ColumnGap * 1000));
    page.SetColumnCount(setting.ColumnCount);
    report.ReportInfo.Title = setting.Title;
    report.DoublePass = setting.DoublePass;
    report.Taoda = setting.Taoda;
    report.ColorPrint = setting.ColorPrint;
    report.SetOption(0, setting.AutoPageLength);
    page.PrintToPrevPage = setting.PrintToPrevPage;
    report.ConvertNulls = setting.ConvertNulls;
    page.ChangePaper(setting.PaperSize, setting.PageWidth, setting.PageHeight, setting.Bin,
                     setting.Orientation);
}

} // namespace

bool TKXCustomDesignerForm::PageSetup() {
    auto* page = dynamic_cast<TKXReportPage*>(Page);
    // A page shown by a sub-report has no setup of its own here, because the loop below gives it
    // the paper and margins of the page that holds the sub-report.
    if (!Report || !page || FindSubReportOfPage(CurPage)) return false;
    const int oldPrinter = Report->ReportPrinter().PrinterIndex;
    TKXPageSetting setting = SettingOf(*Report, *page, LargeHeight);
    int newPrinter = oldPrinter;
    bool pageMode = Report->PageMode == kxPagePerPage;
    // The dialog works on copies, so cancelling leaves report, page and printer untouched.
    if (!KXExecutePageSetup(setting, newPrinter, pageMode)) return false;
    if (newPrinter != oldPrinter) Report->ChangePrinter(oldPrinter, newPrinter);
    LargeHeight = setting.UnlimitedHeight;
    Report->PageMode = pageMode ? kxPagePerPage : kxReportPerReport;
    ApplySetting(*Report, *page, setting);
    SetCurPage(CurPage);
    for (TKXView* view : page->ViewObjects()) {
        auto* subReport = dynamic_cast<TKXSubReportView*>(view);
        auto* target =
            subReport ? dynamic_cast<TKXReportPage*>(Report->Pages().Pages(subReport->SubPage)) : nullptr;
        // Skips views that are not sub-reports and targets that are not report pages. Only
        // sub-reports placed directly on this page are followed, and their pages keep their own
        // columns.
        if (!target) continue;
        target->ChangePaper(page->PageSize, page->PageWidth, page->PageHeight, page->PageBin,
                            page->PageOrientation);
        target->MarginLeft = page->MarginLeft;
        target->MarginTop = page->MarginTop;
        target->MarginRight = page->MarginRight;
        target->MarginBottom = page->MarginBottom;
    }
    SetModified(true);
    return true;
}

void TKXCustomDesignerForm::RedrawWorkSpace() {
    if (PageTabs->currentIndex() != 0 && WorkSpace) WorkSpace->update();
}

bool TKXCustomDesignerForm::HasBandOfType(int bandType) {
    std::vector<TKXView*>* objects = PageObjects();
    if (!objects) return false;
    return std::any_of(objects->begin(), objects->end(), [&](TKXView* view) {
        const TKXCustomBandView* band = AsBand(view);
        return band && band->BandType == bandType;
    });
}

// Looks through every page of the report for a sub-report that shows `pageIndex`. Null means that
// the page stands on its own, which PageSetup relies on.
TKXView* TKXCustomDesignerForm::FindSubReportOfPage(int pageIndex) {
    if (!Report) return nullptr;
    for (int p = 0; p < Report->Pages().Count(); ++p)
        for (TKXView* view : Report->Pages().Pages(p)->ViewObjects()) {
            auto* subReport = dynamic_cast<TKXSubReportView*>(view);
            if (subReport && subReport->SubPage == pageIndex) return view;
        }
    return nullptr;
}

void TKXCustomDesignerForm::NewObjectSize(int& width, int& height) {
    // A grid of 18 gets a width of 108, six grid steps; other grids get 96. With the band tool
    // down, the width of the work space replaces either value.
    width = GridSize == 18 ? 108 : 96;
    height = 24;
    if (BandToolDown && WorkSpace) width = WorkSpace->width();
}

// Orders the page's list as overlay band, other bands, cross bands, then the remaining objects,
// keeping the former order within each group. Memo M, cross band C, band A and overlay O go from M
// C A O to C A O M, then O C A M, and end as O A C M.
void TKXCustomDesignerForm::SortObjects() {
    std::vector<TKXView*>* objects = PageObjects();
    if (!objects) return;
    std::stable_partition(objects->begin(), objects->end(), [](TKXView* view) { return view->BandMark; });
    // Valid only after the partition above has put the bands in front. The later steps reorder
    // inside this range, so the boundary still holds.
    auto bandsEnd =
        std::find_if(objects->begin(), objects->end(), [](TKXView* view) { return !view->BandMark; });
    auto overlay = std::find_if(objects->begin(), bandsEnd, [](TKXView* view) {
        const TKXCustomBandView* band = AsBand(view);
        return band && band->BandType == kxbtOverlay;
    });
    if (overlay != bandsEnd) std::rotate(objects->begin(), overlay, overlay + 1);
    std::stable_partition(objects->begin(), bandsEnd, [](TKXView* view) {
        const TKXCustomBandView* band = AsBand(view);
        return !band || !band->IsCrossBand();
    });
}

// The identity travels in the object's design record as its 16-bit reserved word.
void TKXCustomDesignerForm::AssignObjectId(TKXView* view) {
    view->ReservedWord = uint16_t(NextObjectId++);
}

bool TKXCustomDesignerForm::FindSelectedBand(TKXView*& band) {
    std::vector<TKXView*>* objects = PageObjects();
    band = nullptr;
    if (!objects) return false;
    auto found = std::find_if(objects->begin(), objects->end(),
                              [](TKXView* view) { return view->Selected && view->BandMark; });
    if (found != objects->end()) band = *found;
    return band != nullptr;
}

void TKXCustomDesignerForm::SetShowGrid(bool value) {
    // exchange stores the new value and returns the old one, so setting the same value again
    // causes no redraw.
    if (std::exchange(ShowGrid, value) != value) RedrawWorkSpace();
}

void TKXCustomDesignerForm::SetGridSize(int value) {
    if (std::exchange(GridSize, value) != value) RedrawWorkSpace();
}

void TKXCustomDesignerForm::PlacePage(int index) {
    CurPage = index;
    Page = Report ? Report->Pages().Pages(index) : nullptr;
    auto* dialogPage = dynamic_cast<TKXDialogPage*>(Page);
    // Entering a dialog page from another kind of page: the zoom is saved, 100 applies while the
    // dialog form exists, and the work space moves into that form.
    if (dialogPage && !FDialogForm) {
        FZoomBeforeDialog = Zoom;
        Zoom = 100;
        FDialogForm = new TKXDialogDesignForm(this);
        if (WorkSpace) WorkSpace->setParent(FDialogForm);
    }
    if (!dialogPage && FDialogForm) {
        // The work space must leave the form before the form is deleted below, as Qt destroys a
        // widget's children with it.
        if (WorkSpace && PagePanel) WorkSpace->setParent(PagePanel);
        // Qt hides a widget when its parent changes, so it has to be shown again.
        if (WorkSpace) WorkSpace->show();
        Zoom = FZoomBeforeDialog;
        delete std::exchange(FDialogForm, nullptr);
    }
    // Going from one dialog page to another reuses the form, so it is bound to the new page on
    // every call.
    if (FDialogForm) {
        FDialogForm->Bind();
        if (WorkSpace) WorkSpace->show();
        FDialogForm->show();
    }
}

// The current page moves to the place of the page of `tab`; sub-reports keep pointing at the
// pages they showed.
void TKXCustomDesignerForm::DropPageTab(int tab) {
    // Tabs run one ahead of pages because of the script tab: tab 3 is page 2.
    const int from = PageTabs->currentIndex() - 1, to = tab - 1;
    if (!Report || from == to || to < 0) return;
    std::vector<TKXCustomPage*> order;
    for (int i = 0; i < Report->Pages().Count(); ++i)
        order.push_back(Report->Pages().Pages(i));
    std::vector<TKXSubReportView*> subReports;
    // SubPage is only an index, which the move makes stale, so the page behind each one is
    // remembered by pointer beforehand.
    std::vector<TKXCustomPage*> targets;
    for (TKXCustomPage* page : order)
        for (TKXView* view : page->ViewObjects())
            if (auto* subReport = dynamic_cast<TKXSubReportView*>(view)) {
                subReports.push_back(subReport);
                targets.push_back(Report->Pages().Pages(subReport->SubPage));
            }
    Report->Pages().Move(from, to);
    // Finds each remembered page at its new index. Moving page 3 to 1 turns A B C D into A D B C,
    // so a sub-report showing B goes from SubPage 1 to 2. One without a target keeps its number.
    for (size_t i = 0; i < subReports.size(); ++i)
        for (int p = 0; targets[i] && p < Report->Pages().Count(); ++p)
            if (Report->Pages().Pages(p) == targets[i]) subReports[i]->SubPage = p;
    SetCurPage(to);
    UpdatePageTabs();
    SetModified(true);
}
