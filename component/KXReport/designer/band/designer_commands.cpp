// The one place where the band designer's menus, toolbars and keys arrive, their enabling
// rules, the keyboard and the object menu.
#include "core/base/resource_manager.h"
#include "core/base/units.h"
#include "core/objects/memo_view.h"
#include "core/objects/subreport_view.h"
#include "core/pages/dialog_page.h"
#include "core/pages/page.h"
#include "core/printer/printer.h"
#include "core/report/page_list.h"
#include "core/report/report.h"
#include "designer/band/designer_component.h"
#include "designer/band/designer_files.h"
#include "designer/band/designer_window.h"
#include "designer/contract/page_limit.h"
#include "designer/controls/font_combo.h"
#include "designer/controls/frame_style_button.h"
#include "designer/controls/scroll_box.h"
#include "designer/controls/tab_control.h"
#include "designer/dialogs/frame_editor.h"
#include "designer/dialogs/highlight_editor.h"
#include "designer/editors/editor_registration.h"
#include "designer/editors/find_replace.h"
#include "designer/insp/insp_form.h"
#include "designer/script/syn_editor.h"
#include "designer/workarea/insert_fields.h"
#include "designer/workarea/palette.h"
#include "designer/workarea/work_space.h"
#include "output/controls/dialog_support.h"
#include "output/controls/toolbar_controls.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/file_utils.h"
#include "platform/rtl/message_loop.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/string_list.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolButton>

#include <algorithm>
#include <functional>

using Cmd = TKXDesignerCommand;

// Takes every command in three steps: KXDesignerFileCommand gets it first and ends the matter by
// returning true, the switch here handles editing, script and window commands, and the rest falls
// through to PageCommand. Tab 0 holds the script and higher tabs hold pages, so the same Undo or
// Redo acts on the page's buffers or on the script editor. tag carries the detail of commands
// shared by several controls, such as a tool window's number.
void TKXDesignerForm::Command(TKXDesignerCommand command, int tag) {
    if (KXDesignerFileCommand(*this, command, tag)) return;
    const bool onPage = PageTabs->currentIndex() > 0;
    switch (command) {
    case Cmd::Undo:
        if (onPage)
            Undo();
        else
            ScriptEditor->undo();
        RefreshStatus();
        break;
    case Cmd::Redo:
        if (onPage)
            Redo();
        else
            ScriptEditor->redo();
        RefreshStatus();
        break;
    case Cmd::Cut:
    case Cmd::Copy:
    case Cmd::Paste:
    case Cmd::Delete:
    case Cmd::SelectAll:
        ClipboardCommand(command);
        break;
    case Cmd::Edit:
    case Cmd::EditObject:
        // The mask lets through kinds 1, 2 and 4 and stops 8, since 8 & 7 is 0. With nothing
        // selected the kind is 0, so the command does nothing.
        if (onPage && (SelectionKind() & 7)) EditSelectedObject();
        break;
    case Cmd::FileSave:
        Save();
        break;
    case Cmd::Exit:
        // The close question may still keep the window open or end it with Cancel.
        SetModalResult(mrOk);
        break;
    case Cmd::ScriptFind:
        // The three script searches do nothing on a page tab; searching objects is a separate
        // command, FindReplaceObjects, which in turn needs a page tab.
        if (!onPage) FindInScript(false);
        break;
    case Cmd::ScriptReplace:
        if (!onPage) FindInScript(true);
        break;
    case Cmd::ScriptFindNext:
        if (!onPage) FindNextInScript();
        break;
    case Cmd::ShowToolWindow:
        ToggleToolWindow(tag);
        break;
    case Cmd::Zoom:
        ZoomCommand();
        break;
    case Cmd::FontDialog:
        FontDialog();
        break;
    case Cmd::FormatDialog:
    case Cmd::PictureDialog:
    case Cmd::CalcMemoDialog:
    case Cmd::BandDialog:
        ObjectDialog(command);
        break;
    case Cmd::HelpContents:
        break;
    default:
        PageCommand(command, tag);
        break;
    }
}

// The visibility of a toolbar or tool window by its Toolbars menu tag.
QWidget* TKXDesignerForm::ToolWindowOfTag(int tag) const {
    // Tags 9 and 10 have no window here. Like other unknown tags they give nullptr, which
    // ToggleToolWindow takes as nothing to do.
    switch (tag) {
    case 0:
        return ToolbarBorder;
    case 1:
        return ToolbarStandard;
    case 2:
        return ToolbarEdit;
    case 3:
        return ToolbarComponent;
    case 4:
        return ToolbarAlign;
    case 5:
        return InspForm;
    case 6:
        return ToolBarAddinTools;
    case 7:
        return ToolbarSize;
    case 8:
        return InsFieldsForm;
    case 11:
        return ToolbarModifyPrepared;
    default:
        return nullptr;
    }
}

// Flips one tool window and brings its contents up to date as it appears. The inspector (tag 5)
// and the field list (tag 8) are refreshed on showing only, so work is not spent on them when they
// are being hidden. The field list cannot be toggled while a prepared report is edited.
void TKXDesignerForm::ToggleToolWindow(int tag) {
    QWidget* window = ToolWindowOfTag(tag);
    if (!window || (tag == 8 && EditPreparedMode)) return;
    // isHidden tells whether the window itself was hidden, whereas isVisible would also be false
    // when just a parent is not shown.
    const bool show = window->isHidden();
    window->setVisible(show);
    if (show) window->raise();
    if (show && tag == 5) RefreshInspector();
    if (tag == 8) {
        // The button has to follow the window here, because the toggle may also come from
        // somewhere other than the button.
        Button("btnInsertFields")->setChecked(show);
        if (show) InsFieldsForm->RefreshList();
    }
}

// --- saving and closing ------------------------------------------------------------------------

bool TKXDesignerForm::Save() {
    return KXDesignerSave(*this);
}

// Answers whether the window may close, and with which modal result.
bool TKXDesignerForm::FormCloseQuery() {
    return KXDesignerCloseQuery(*this);
}

// --- enabling ----------------------------------------------------------------------------------

namespace {

// These limits serve both the clamping in ZoomCommand and the range named in its error text, so
// the two cannot drift apart.
constexpr int SmallestZoom = 25;
constexpr int LargestZoom = 400;
constexpr int NoZoomText = 47798; // "“%s”不是有效的显示比例，请输入 %d 到 %d 之间的整数。"

// A restriction is a bit number, not a mask: restriction 3 tests the value 8. Passing an already
// shifted value would test the wrong bit.
bool Has(TKXDesignerRestrictions restrictions, int restriction) {
    return restrictions & (1 << restriction);
}

} // namespace

// Recomputes the enabled state of buttons and menu items from the current tab, the selection, the
// editing mode and the restrictions. It must run after a change to any of these, because the
// keyboard handler, FrameDialog and the object menu read the enabled states back as their own
// conditions. A rule changed here therefore also changes what keys do.
void TKXDesignerForm::UpdateControls() {
    const bool onPage = PageTabs->currentIndex() > 0;
    const bool reportPage = onPage && dynamic_cast<TKXReportPage*>(Page);
    const bool prepared = EditPreparedMode;
    const TKXDesignerRestrictions r = GetDesignerRestrictions();
    // On the script tab the kind is forced to 0, so the rules below that test kind alone switch
    // off there without asking for the tab again.
    const int kind = onPage ? SelectionKind() : 0;
    const bool editable = !ScriptEditor->isReadOnly();
    // A name may belong to a button, a menu item or neither; both lookups are tried and a missing
    // one is skipped. That lets one list mix toolbar and menu names.
    const auto enable = [this](std::initializer_list<const char*> names, bool value) {
        for (const char* name : names) {
            if (QToolButton* button = Button(name)) button->setEnabled(value);
            if (QAction* item = MenuItem(name)) item->setEnabled(value);
        }
    };
    enable({"btnFileNew", "padFileNew", "btnFileOpen", "padFileOpen"}, !prepared);
    // Saving needs a modified report, while saving under another name does not.
    enable({"btnFileSave", "padFileSave"}, !prepared && GetModified() && !Has(r, kxdrDontSaveReport));
    enable({"padFileSaveAs"}, !prepared && !Has(r, kxdrDontSaveReport));
    enable({"padVarList", "LoadDictionary1", "MergeDictionary1", "SaveAsDictionary1"},
           !prepared && !Has(r, kxdrDontEditVariables));
    enable({"btnPageSetup", "padPageSetup", "padpopPageSetup"},
           onPage && !prepared && !Has(r, kxdrDontChangeReportOptions));
    const bool preview = !prepared && !DesignFromPreviewMode && !Has(r, kxdrDontPreviewReport);
    enable({"btnPreview", "padPreview"}, preview);
    // Printing needs more than one entry in the printer list; PreviewReport repeats the same limit
    // for calls that do not come through these controls.
    enable({"btnPrint", "padPrint"}, preview && KXPrinterList().GetCount() > 1);
    // Each tab asks its own history: the page's buffer together with UndoEnabled, or the script
    // editor's history, which counts only while the script can be edited.
    enable({"btnUndo", "padUndo"},
           onPage ? !UndoBuffer.Empty() && UndoEnabled() : ScriptEditor->isUndoAvailable() && editable);
    enable({"btnRedo", "padRedo"},
           onPage ? !RedoBuffer.Empty() && UndoEnabled() : ScriptEditor->isRedoAvailable() && editable);
    const bool selection = onPage ? kind != 0 : ScriptEditor->hasSelectedText() && editable;
    enable({"btnCut", "padCut", "padpopCut", "padDelete", "padpopDelete"}, selection);
    // Copying leaves the script as it is, so unlike cutting it is also offered for a read-only
    // script.
    enable({"btnCopy", "padCopy", "padpopCopy"}, onPage ? kind != 0 : ScriptEditor->hasSelectedText());
    enable({"btnPaste", "padPaste", "padpopPaste"},
           onPage ? KXClipboardHoldsObjects() : ScriptEditor->CanPaste() && editable);
    // Kinds 1, 2 and 4 are those with a single kind of editor to open; 8 is left out, as in
    // Command. DesignerKeyDown uses the same test.
    const bool single = kind == 1 || kind == 2 || kind == 4;
    enable({"padEdit", "padpopEdit", "padpopClearContents"}, onPage && single);
    enable({"padEditReplace"}, onPage);
    enable({"padFind", "padReplace", "padFindNext"}, !onPage);
    enable({"btnAddPage", "padAddPage", "padpopAddPage", "btnAddForm", "padAddForm", "padpopAddForm"},
           !prepared && !Has(r, kxdrDontCreatePage));
    enable({"btnDeletePage", "padDeletePage", "padpopDeletePage"},
           onPage && !prepared && !Has(r, kxdrDontDeletePage));
    enable({"btnBringtoFront", "padBringToFront", "btnSendtoBack", "padSendToBack", "btnFitToGrid"},
           kind != 0);
    // On a page exactly one object must be selected on a report page; on the script tab the text
    // goes in at the caret, so no selection is needed.
    enable({"btnInsertDataField", "btnInsertExpression"}, !onPage || (reportPage && SelNum == 1));
    const bool text = kind == 2 || kind == 8;
    enable({"btnBold", "btnItalic", "btnUnderline", "btnHighlight", "btnAlignLeft", "btnAlignCenter",
            "btnAlignRight", "btnAlignJustify", "btnAlignTop", "btnAlignMiddle", "btnAlignBottom"},
           text);
    for (QWidget* control : std::initializer_list<QWidget*>{FontNameCombo, FontSizeCombo, FontColorPicker})
        control->setEnabled(text);
    // Frames need a report page as well as the right kind, so the same kind on a dialog page
    // leaves the frame and fill controls off.
    const bool frames = reportPage && (kind == 2 || kind == 4 || kind == 8);
    enable({"btnFrameLeft", "btnFrameRight", "btnFrameTop", "btnFrameBottom", "btnFrameAll", "btnFrameNone"},
           frames);
    for (QWidget* control : std::initializer_list<QWidget*>{FillColorPicker, FrameColorPicker,
                                                            FrameStyleButton, FrameWidthCombo})
        control->setEnabled(frames);
    // Aligning, spacing and matching sizes compare objects with each other, so they start at two
    // selected.
    const bool several = SelNum > 1;
    enable({"btnAlignLeftEdges", "btnCenterHorz", "btnAlignRightEdges", "btnAlignTopEdges", "btnCenterVert",
            "btnAlignBottomEdges", "btnSpaceHorz", "btnSpaceVert", "btnJoinHorz", "btnJoinVert",
            "btnNarrowest", "btnWidest", "btnShortest", "btnTallest"},
           several);
    if (ToolbarComponent) ToolbarComponent->setEnabled(onPage);
    // The grid buttons show the settings, however these were changed.
    Button("btnGrid")->setChecked(ShowGrid);
    Button("btnGridAlign")->setChecked(GridAlign);
    StatusBar1->update();
    PBox1->update();
}

// Keys on the page tabs; a handled key is set to 0.
void TKXDesignerForm::DesignerKeyDown(QObject*, int& key, Qt::KeyboardModifiers shift) {
    if (PageTabs->currentIndex() <= 0) return;
    // Other modifier bits, such as the keypad's, are dropped so that the !mods test for F11 and
    // the arrow handling see just Shift, Ctrl and Alt.
    const Qt::KeyboardModifiers mods = shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const bool ctrl = mods & Qt::ControlModifier, shiftKey = mods & Qt::ShiftModifier;
    // QAbstractButton::click does nothing on a disabled button, but the key is still marked as
    // handled. Ctrl+F with kind 1 selected thus ends here without drawing a frame.
    const auto click = [&](const char* name) {
        Button(name)->click();
        key = 0;
    };
    const auto enabled = [this](const char* item) { return MenuItem(item)->isEnabled(); };
    const int kind = SelectionKind();
    const bool single = kind == 1 || kind == 2 || kind == 4;
    // The first matching branch wins, so order matters. Enter in the font size box must be tested
    // before Enter with Ctrl, and plain Delete excludes Shift so that Shift+Delete can reach the
    // cut branch further down.
    if (key == Qt::Key_F11 && !mods) {
        ToggleToolWindow(5);
        // While the mouse is down on the work area, this branch is passed over and Escape keeps
        // its key value.
        key = 0;
    } else if (key == Qt::Key_Escape && !Area()->MouseIsDown) {
        if (ToolbarComponent) ToolbarComponent->ClickSelect();
        // The area's state is reset before the selection is cleared, and SelectionChanged comes
        // last so that it sees the empty selection.
        Area()->ResetState();
        UnselectAll();
        Area()->RedrawRegion();
        SelectionChanged(true);
        key = 0;
    } else if ((key == Qt::Key_Return || key == Qt::Key_Enter) && FontSizeCombo->hasFocus()) {
        // Tag 8 is passed on directly, because Enter in the box is consumed here and would
        // otherwise not apply the typed size.
        FormatCommand(8);
        key = 0;
    } else if ((key == Qt::Key_F2 || ((key == Qt::Key_Return || key == Qt::Key_Enter) && ctrl)) && single) {
        // Ctrl decides for both keys: F2 alone opens the object's own editor, while Ctrl+Enter and
        // Ctrl+F2 open the memo editor.
        if (ctrl)
            ShowMemoEditor(nullptr);
        else
            EditSelectedObject();
        key = 0;
    } else if (key == Qt::Key_Delete && !shiftKey && enabled("padDelete")) {
        // Deletion goes straight to the work area rather than through Command, so the controls
        // have to be updated here.
        Area()->DeleteSelected(true);
        UpdateControls();
        key = 0;
    } else if (ctrl && key == Qt::Key_F && enabled("padDelete")) {
        click("btnFrameAll");
    } else if (ctrl && key == Qt::Key_D && enabled("padDelete")) {
        click("btnFrameNone");
    } else if (ctrl && key == Qt::Key_G) {
        Button("btnGrid")->click();
        key = 0;
    } else if (ctrl && (key == Qt::Key_B || key == Qt::Key_I || key == Qt::Key_U) && single) {
        const int tag = key == Qt::Key_B ? 9 : key == Qt::Key_I ? 10 : 11;
        QToolButton* button = Button(tag == 9 ? "btnBold" : tag == 10 ? "btnItalic" : "btnUnderline");
        // setChecked does not emit clicked, so the button is flipped first and the command then
        // called by hand.
        button->setChecked(!button->isChecked());
        FormatCommand(tag);
        key = 0;
    } else if (shiftKey && key == Qt::Key_Delete && enabled("padCut")) {
        click("btnCut");
    } else if (ctrl && key == Qt::Key_Insert && enabled("padCopy")) {
        click("btnCopy");
    } else if (shiftKey && key == Qt::Key_Insert && enabled("padPaste")) {
        click("btnPaste");
    } else if (key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
        QScrollBar* bar = ScrollBox1->verticalScrollBar();
        // The scroll bar keeps the value within its range: at 150, Page Up asks for -50 and stops
        // at the minimum.
        bar->setValue(bar->value() + (key == Qt::Key_PageUp ? -200 : 200));
        key = 0;
    } else if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down) {
        // The key is cleared only when ArrowKey reports that it used it; otherwise it passes on
        // unchanged.
        if (ArrowKey(key, mods)) key = 0;
    }
}

// Must run before a designer is created through KXDesignerClass. The memo style is first reset to
// its defaults and then adjusted, so a second call starts from the same state and drops earlier
// changes to it.
void KXRegisterBandDesigner() {
    KXRegisterDesignerEditors();
    KXDesignerClass = &TKXDesignerForm::StaticClassInfo();
    KXNewMemoStyle = TKXNewMemoStyle();
    KXNewMemoStyle.FontStyle = 0;
    KXNewMemoStyle.FillColor = 0x1FFFFFFF;
    // The width is one screen pixel converted to the report's own units, not the number 1 itself.
    KXNewMemoStyle.FrameWidth = KXFromUnits(kxutScreenPixels, 1);
    // The character set comes from a text resource; if that text is not a number, 1 is used.
    KXNewMemoStyle.FontCharset = StrToIntDef(KXLoadText(47337).c_str(), 1);
}

// --- edit and page commands --------------------------------------------------------------------

void TKXDesignerForm::PageCommand(TKXDesignerCommand command, int tag) {
    const bool onPage = PageTabs->currentIndex() > 0;
    const TKXDesignerRestrictions r = GetDesignerRestrictions();
    switch (command) {
    case Cmd::PageOptions:
        if (onPage && !EditPreparedMode && !Has(r, kxdrDontChangeReportOptions) && !Has(r, kxdrDontEditPage))
            PageSetup();
        break;
    case Cmd::Preview:
    case Cmd::Print:
        PreviewReport(command == Cmd::Print);
        break;
    case Cmd::FindReplaceObjects:
        if (onPage) FindReplaceObjects();
        break;
    case Cmd::AddPage:
        AddPage();
        break;
    case Cmd::AddDialog:
        AddDialog();
        break;
    case Cmd::DeletePage:
        DeletePage();
        break;
    case Cmd::BringToFront:
    case Cmd::SendToBack:
        ChangeZOrder(command == Cmd::BringToFront);
        break;
    case Cmd::LockObjects:
        LockObjects();
        break;
    case Cmd::EditFrame:
        FrameDialog();
        break;
    case Cmd::ClearContents:
        ClearContents();
        break;
    case Cmd::Format:
        // Tags 55 and 56 are designer settings, not object formatting, so they must be caught
        // before FormatCommand. The buttons have already switched when the command arrives, so
        // their checked state is the new setting.
        if (tag == 55)
            SetShowGrid(Button("btnGrid")->isChecked());
        else if (tag == 56)
            SetGridAlign(Button("btnGridAlign")->isChecked());
        else
            FormatCommand(tag);
        break;
    case Cmd::FitToGrid:
        FitToGrid();
        break;
    case Cmd::Highlight:
        HighlightDialog();
        break;
    case Cmd::InsertDataField:
    case Cmd::InsertExpression:
        InsertText(command == Cmd::InsertExpression);
        break;
    case Cmd::AlignTool:
        AlignTool(tag);
        break;
    case Cmd::SizeTool:
        SizeTool(tag);
        break;
    case Cmd::ArrangeBands:
        ArrangeBandRows();
        break;
    case Cmd::PreparedFirst:
    case Cmd::PreparedPrior:
    case Cmd::PreparedNext:
    case Cmd::PreparedLast:
    case Cmd::PreparedPageNumber:
        PreparedPageCommand(command);
        break;
    case Cmd::PreparedAutoSave:
        ModifyPreparedFlag = Button("btnAutoSave")->isChecked() ? 1 : 0;
        break;
    default:
        break;
    }
}

// Handles the five edit commands Command sends here, for the script or for the page. The script
// branch leaves early; changes to the script are guarded by the read-only flag, while copying and
// selecting are not.
void TKXDesignerForm::ClipboardCommand(TKXDesignerCommand command) {
    if (PageTabs->currentIndex() == 0) {
        const bool editable = !ScriptEditor->isReadOnly();
        if (command == Cmd::Cut && editable) ScriptEditor->cut();
        if (command == Cmd::Copy) ScriptEditor->copy();
        if (command == Cmd::Paste && editable && ScriptEditor->CanPaste()) ScriptEditor->PasteFromClipboard();
        if (command == Cmd::Delete && editable) ScriptEditor->removeSelectedText();
        if (command == Cmd::SelectAll) ScriptEditor->selectAll();
        RefreshStatus();
        UpdateControls();
        return;
    }
    const bool selection = SelectionKind() != 0;
    switch (command) {
    case Cmd::Cut:
        if (!selection) return;
        // The copy must come before the deletion, which removes the very objects to be copied.
        Area()->CopyToClipboard();
        Area()->DeleteSelected(true);
        RefreshStatus();
        Area()->RedrawRegion();
        break;
    case Cmd::Copy:
        if (selection) Area()->CopyToClipboard();
        break;
    case Cmd::Paste:
        Area()->Paste();
        break;
    case Cmd::Delete:
        if (selection) Area()->DeleteSelected(true);
        break;
    default:
        // Only SelectAll is left at this point, because Command passes on no other command.
        SelectAllObjects();
        break;
    }
    UpdateControls();
}

// With a band selected, the objects lying within it join the selection; otherwise everything.
void TKXDesignerForm::SelectAllObjects() {
    if (!Page) return;
    std::vector<TKXView*>& objects = Page->ViewObjects();
    TKXView* band = nullptr;
    // FindSelectedBand fills band only when it returns true, so the coordinates are read only in
    // that case.
    const bool inBand = FindSelectedBand(band);
    const int top = inBand ? band->GetZoomedCoord(kxciTop) : 0;
    const int bottom = inBand ? band->GetZoomedCoord(kxciBottom) : 0;
    // The count is rebuilt from the flags, so objects selected earlier, the band included, are
    // counted too.
    SelNum = 0;
    for (TKXView* view : objects) {
        // An object must lie wholly inside, edges included. For a band from 100 to 200, an object
        // from 120 to 180 joins, while one from 180 to 210 is not added.
        if (!inBand || (!view->BandMark && view->GetZoomedCoord(kxciTop) >= top &&
                        view->GetZoomedCoord(kxciBottom) <= bottom))
            view->Selected = true;
        SelNum += view->Selected ? 1 : 0;
    }
    Area()->GetMultipleSelection();
    Area()->RedrawRegion();
    SelectionChanged(true);
}

// Applies the typed zoom. The percent sign is optional and the rest must be a whole number: "500%"
// becomes 500, is clamped to 400, and the box is corrected to "400%". "12.5" does not convert, so
// the old zoom is shown again and an error naming the allowed range is thrown.
void TKXDesignerForm::ZoomCommand() {
    if (!dynamic_cast<TKXReportPage*>(Page)) return;
    QString text = ZoomCombo->currentText().trimmed();
    if (text.endsWith('%')) text.chop(1);
    bool number = false;
    const int percent = text.toInt(&number);
    if (!number) {
        // The zoom stays; the box shows it again.
        ZoomCombo->setCurrentText(QString("%1%").arg(Zoom));
        // The message is built in the program's code page, so the typed Unicode text is converted
        // first.
        throw EConvertError(Format(KXLoadText(NoZoomText), {cp936::FromUnicode(text), SmallestZoom, LargestZoom}));
    }
    // The whole page is drawn at the zoom, so it stays within the list's range.
    const int zoom = std::clamp(percent, SmallestZoom, LargestZoom);
    SetZoom(zoom);
    if (zoom != percent) ZoomCombo->setCurrentText(QString("%1%").arg(zoom));
}

// The new page's options are asked for at once; cancelling them takes the page away again.
void TKXDesignerForm::AddPage() {
    if (!Report || EditPreparedMode || Has(GetDesignerRestrictions(), kxdrDontCreatePage)) return;
    if (!KXRoomForPages(this, Report->Pages())) return;
    // The flag and page number are taken before anything changes, since cancelling has to bring
    // both back.
    const bool modified = GetModified();
    const int previous = CurPage;
    ResetSelection();
    Report->Pages().AddReportPage()->CreateUniqueName(false);
    // The new page is the last in the list, so its index is the count less one: with three pages
    // after adding, it is 2.
    const int added = Report->Pages().Count() - 1;
    SetCurPage(added);
    if (PageSetup()) {
        SetModified(true);
        SetCurPage(added);
        return;
    }
    // SetCurPage made the new page the current one, so the pointer must be dropped before the page
    // is deleted.
    Page = nullptr;
    Report->Pages().Delete(added);
    SetCurPage(std::max(0, previous));
    // Restored last, so that adding and cancelling leaves an unmodified report unmodified.
    SetModified(modified);
}

// Unlike AddPage this asks for no options, so there is nothing to cancel and the report is marked
// modified at once.
void TKXDesignerForm::AddDialog() {
    if (!Report || EditPreparedMode || Has(GetDesignerRestrictions(), kxdrDontCreatePage)) return;
    if (!KXRoomForPages(this, Report->Pages())) return;
    ResetSelection();
    Report->Pages().AddDialogPage()->CreateUniqueName(false);
    SetModified(true);
    SetCurPage(Report->Pages().Count() - 1);
}

namespace {

// Sub-reports of every page that showed page `deleted` go with it; those showing later pages
// follow their page's new index.
void DropSubReportsOf(TKXPages& pages, int deleted) {
    for (int p = 0; p < pages.Count(); ++p) {
        TKXCustomPage* page = pages.Pages(p);
        // Runs backwards because Delete shifts the later objects down; going forwards would skip
        // the one after each deletion.
        for (int i = page->Count() - 1; i >= 0; --i) {
            auto* subReport = dynamic_cast<TKXSubReportView*>(page->Objects(i));
            if (!subReport) continue;
            // SubPage still holds the numbering from before the deletion. With page 2 deleted, a
            // sub-report showing 2 is removed, one showing 3 now shows 2, and one showing 1 stays.
            if (subReport->SubPage == deleted)
                page->Delete(i);
            else if (subReport->SubPage > deleted)
                --subReport->SubPage;
        }
    }
}

} // namespace

void TKXDesignerForm::DeletePage() {
    if (!Report || EditPreparedMode || Has(GetDesignerRestrictions(), kxdrDontDeletePage)) return;
    // The script tab has no page to delete, and the last remaining page cannot be deleted.
    if (PageTabs->currentIndex() <= 0 || Report->Pages().Count() < 2) return;
    if (KXMessageBox(this, KXText(47005), KXText(47006), QMessageBox::Question,
                     QMessageBox::Yes | QMessageBox::No) != mrYes)
        return;
    SetModified(true);
    const int deleted = CurPage;
    // The selection, the drop-down object and Page may all refer to the page about to go, so they
    // are cleared before the deletion.
    UnselectAll();
    Area()->DropDownObject = nullptr;
    Page = nullptr;
    Report->Pages().Delete(deleted);
    // Runs after the page has left the list, so only remaining pages are searched, using the old
    // index kept in deleted.
    DropSubReportsOf(Report->Pages(), deleted);
    SetCurPage(0);
    SetModified(true);
}

// The selected objects move, in list order, to the end (front) or the start (back) of the
// page's list; bands stay before the other objects.
void TKXDesignerForm::ChangeZOrder(bool toFront) {
    if (!Page || SelNum == 0) return;
    // The undo entry must be recorded while the list still has its old order.
    AddUndoAction(kxuaZOrder);
    std::vector<TKXView*>& objects = Page->ViewObjects();
    const auto selected = [](TKXView* view) { return view->Selected; };
    // A stable partition keeps the order within both groups. With A and C selected in A, B, C, D,
    // bringing to front gives B, D, A, C and sending to back gives A, C, B, D.
    if (toFront)
        std::stable_partition(objects.begin(), objects.end(), std::not_fn(selected));
    else
        std::stable_partition(objects.begin(), objects.end(), selected);
    SetModified(true);
    SortObjects();
    Area()->RedrawRegion();
}

void TKXDesignerForm::LockObjects() {
    if (!KXDesignerComponent) return;
    const TKXDesignerRestrictions lock = (1 << kxdrDontSizeObj) | (1 << kxdrDontMoveObj);
    const TKXDesignerRestrictions r = GetDesignerRestrictions();
    // Moving and sizing are switched together. If either one is locked, both are released; only
    // when neither is locked are both set. Other restrictions keep their bits.
    SetDesignerRestrictions((r & lock) ? TKXDesignerRestrictions(r & ~lock)
                                       : TKXDesignerRestrictions(r | lock));
}

void TKXDesignerForm::ClearContents() {
    const int kind = SelectionKind();
    if (PageTabs->currentIndex() <= 0 || kind == 0 || kind == 8) return;
    // BeforeChange and AfterChange enclose the edit, so a new way of changing objects has to go
    // between them.
    BeforeChange();
    for (TKXView* view : Page->ViewObjects())
        if (view->Selected && !view->BandMark) view->ClearContents();
    AfterChange();
}

void TKXDesignerForm::FrameDialog() {
    // The button's state stands in for the frame rule in UpdateControls, so this relies on that
    // method having run since the selection last changed.
    if (!Button("btnFrameTop")->isEnabled()) return;
    TKXFormFrameProp(this).ShowEditor(LastSelected());
    Area()->RedrawRegion();
}

void TKXDesignerForm::HighlightDialog() {
    const int kind = SelectionKind();
    // The same kinds for which UpdateControls enables the highlight button.
    if (kind != 2 && kind != 8) return;
    TKXHilightForm(this).ShowEditor(LastSelected());
    Area()->RedrawRegion();
}

// Created once and shown without blocking; a found object becomes the only one selected.
void TKXDesignerForm::FindReplaceObjects() {
    if (!FFindReplaceForm) {
        auto* form = new TKXFindReplaceForm(this);
        form->OnObjectSelected = [this](TKXView* found) {
            if (!found) return;
            // The Selected flags and SelNum are kept separately, so both are set here before
            // SelectionChanged is told.
            UnselectAll();
            found->Selected = true;
            SelNum = 1;
            Area()->RedrawRegion();
            SelectionChanged(true);
        };
        FFindReplaceForm = form;
    }
    FFindReplaceForm->show();
    FFindReplaceForm->raise();
}

// A field or expression from its dialog: the whole text of the selected objects on a page
// tab, or inserted at the script's caret.
void TKXDesignerForm::InsertText(bool expression) {
    // The dialogs fill this text; if it stays empty, both branches leave everything unchanged.
    AnsiString text;
    if (PageTabs->currentIndex() == 0) {
        if (ScriptEditor->isReadOnly()) return;
        if (!expression)
            InsertDBField(nullptr, text);
        else if (KXDesignerDialogs().BuildExpression)
            KXDesignerDialogs().BuildExpression(text);
        if (!text.empty()) ScriptEditor->insert(cp936::ToUnicode(text));
        return;
    }
    if (!Page) return;
    TKXView* last = SelNum > 0 ? LastSelected() : nullptr;
    if (expression)
        InsertExpression(last, text);
    else
        InsertDBField(last, text);
    // Must come before BeforeChange, so that a dialog without a result starts no change.
    if (text.empty()) return;
    BeforeChange();
    for (TKXView* view : Page->ViewObjects()) {
        // Bands and objects that are not report views are passed over even when selected.
        if (!view->Selected || view->BandMark || !dynamic_cast<TKXReportView*>(view)) continue;
        view->Memo().SetText(text);
        // A memo is marked as holding just a field when the text came from the field dialog, and
        // unmarked for an expression.
        if (auto* memo = dynamic_cast<TKXCustomMemoView*>(view)) memo->SetDBFieldOnly(!expression);
    }
    AfterChange();
}

// Runs the report in the preview (or prints it) and puts the window back as it was, also
// when the run fails.
void TKXDesignerForm::PreviewReport(bool print) {
    const TKXDesignerRestrictions r = GetDesignerRestrictions();
    if (!Report || EditPreparedMode || DesignFromPreviewMode || Has(r, kxdrDontPreviewReport)) return;
    if (print && KXPrinterList().GetCount() < 2) return;
    if (ToolbarComponent) ToolbarComponent->ClickSelect();
    const bool modal = Report->ModalPreview();
    const bool inspector = InspForm && InspForm->isVisible();
    const bool modified = GetModified();
    const int page = CurPage;
    // Waiting events are handled while Page is still set; from the lines below until the restore
    // runs, the window has no current page.
    QCoreApplication::processEvents();
    if (!print) Report->SetModalPreview(true);
    UnselectAll();
    Area()->RedrawRegion();
    Page = nullptr;
    FUpdating = FInspectorSuppressed = true;
    // The destructor runs on normal return and on an exception alike. The object is declared after
    // the values it captures by reference, so they still exist when it runs.
    struct Restore {
        std::function<void()> Run;
        ~Restore() { CallGuarded(Run); }
    } restore{[&] {
        if (!print) Report->SetModalPreview(modal);
        // Both flags must be cleared before the page is chosen again and SelectionChanged runs, so
        // that those calls can update the window normally.
        FUpdating = FInspectorSuppressed = false;
        if (InspForm) InspForm->setVisible(inspector);
        // Undoes any mark made during the preview, including one from storing the script, because
        // the flag was read before both.
        if (!print) SetModified(modified);
        Area()->ResetState();
        SetCurPage(page);
        SelectionChanged(true);
    }};
    // The run needs the text now in the editor, so it is stored first; a read-only script is not
    // written back.
    if (!ScriptEditor->isReadOnly()) StoreScript();
    if (InspForm) InspForm->hide();
    Report->SetPreview(nullptr);
    if (print)
        Report->PrintReport();
    else
        Report->ShowReport();
}

// The object menu: the fixed items, then the object's own, the band-row arrangement and the
// inspector's item.
void TKXDesignerForm::ObjectMenuOpening() {
    // Comes first because the last line reads btnFrameTop, whose state must match the present
    // selection.
    UpdateControls();
    const QList<QAction*> items = Popup1->actions();
    // The first nine actions are the fixed ones; everything after them was added at an earlier
    // opening. The loop walks a copy of the list, so removing actions does not disturb its
    // indexes.
    for (qsizetype i = 9; i < items.size(); ++i) {
        Popup1->removeAction(items[i]);
        // Only actions owned by the menu are deleted; one with another parent is just taken out.
        // Deletion waits for the event loop, in case the action is still in use.
        if (items[i]->parent() == Popup1) items[i]->deleteLater();
    }
    const auto addItem = [this](const char* name, int text) {
        auto* item = new QAction(KXText(text), Popup1);
        item->setObjectName(name);
        Popup1->addAction(item);
        return item;
    };
    const auto arrange = [&] {
        connect(addItem("padpopArrange", 45212), &QAction::triggered, this,
                KXGuarded([this] { Command(Cmd::ArrangeBands); }));
    };
    TKXView* last = SelNum > 0 ? LastSelected() : nullptr;
    if (SelNum == 1 && last) {
        if (last->BandMark) arrange();
        last->DefinePopupMenu(*Popup1);
    } else if (SelNum > 1 && last) {
        const auto& objects = Page->ViewObjects();
        // Classes are compared by the address of their class information, and unselected objects
        // do not count. Two objects of one class get its own items; add one of another class and
        // just the common items remain.
        const bool sameClass = std::all_of(objects.begin(), objects.end(), [last](TKXView* view) {
            return !view->Selected || &view->ClassInfo() == &last->ClassInfo();
        });
        if (sameClass) {
            last->DefinePopupMenu(*Popup1);
            if (last->BandMark) arrange();
        }
    }
    Popup1->addSeparator();
    QAction* inspector = addItem("padpopInspector", 45211);
    inspector->setCheckable(true);
    inspector->setChecked(InspForm && InspForm->isVisible());
    // Goes through Command with tag 5, so the menu item and F11 both end in ToggleToolWindow.
    connect(inspector, &QAction::triggered, this, KXGuarded([this] { Command(Cmd::ShowToolWindow, 5); }));
    MenuItem("padpopFrame")->setEnabled(Button("btnFrameTop")->isEnabled());
}
