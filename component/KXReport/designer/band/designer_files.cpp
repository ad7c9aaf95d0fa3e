/*
 * Carries out the band designer's file, dictionary, report-information and about commands on the
 * window's report. KXDesignerFileCommand builds a short-lived TKXDesignerFiles around the form and
 * calls one method on it; the state that outlasts a command lives in the form, the report and the
 * designer component. Commands that replace the report first settle unsaved changes or try the new
 * file on a scratch report, then replace the pages, and only then reset the page view, script and
 * undo buffers. Saving goes to one of three places: the caller, the component's event or a file.
 * CurrentFileName, FileNamed and LoadedDamaged decide which place, and what is asked first.
 */
#include "designer/band/designer_files.h"

#include "core/base/file_names.h"

#include "core/base/resource_manager.h"
#include "core/datasource/dictionary.h"
#include "core/pages/page.h"
#include "core/report/report.h"
#include "core/storage/unreadable_file.h"
#include "designer/band/designer_component.h"
#include "designer/band/designer_options.h"
#include "designer/contract/changed_file_question.h"
#include "designer/band/designer_window.h"
#include "designer/contract/load_damage_notice.h"
#include "designer/contract/page_limit.h"
#include "designer/contract/scratch_report.h"
#include "designer/controls/recent_names.h"
#include "designer/dialogs/dictionary_editor.h"
#include "designer/dialogs/report_property.h"
#include "designer/editors/new_report_dialog.h"
#include "designer/editors/wizards.h"
#include "designer/script/syn_editor.h"
#include "designer/workarea/insert_fields.h"
#include "designer/workarea/palette.h"
#include "designer/workarea/work_space.h"
#include "output/controls/dialog_support.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/file_utils.h"
#include "platform/rtl/message_loop.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/rtl_texts.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>

#include <cstdio>

using Cmd = TKXDesignerCommand;

namespace {

// Caps the stored list as well as the menu, whose items are looked up by the numbers 1 to 9.
constexpr int RecentFileLimit = 9;
constexpr int RecentNameWidth = 400;
// Shorter files hold no report header; the report reader would take them as an empty report.
constexpr int64_t ShortestReportFile = 10;
constexpr int ErrorCaptionText = 47206;
constexpr int CannotOpenText = 47780;     // "无法打开文件“%s”。"

QString ReportFilter() {
    return KXText(47213) + " (*.kxf)";
}
QString TemplateFilter() {
    return KXText(47214) + " (*.kxt)";
}
QString DictionaryFilter() {
    return KXText(47215) + " (*.kxd)";
}

// Serves as a marker as well as a caption: Save compares CurrentFileName with this text to tell
// that the report has no file yet.
AnsiString Untitled() {
    return KXLoadText(47209);
}

// `restriction` is a bit number, not a mask: 11 tests 1 << 11, which is 2048.
bool Restricted(const TKXDesignerForm& form, int restriction) {
    return form.GetDesignerRestrictions() & (1 << restriction);
}

// The report component sits in the development environment's designer.
bool InDesignState(const TKXReport& report) {
    return report.ComponentState() & (1u << csDesigning);
}

// A file dialog of the window's own kind, which tests answer through the modal-dialog hook.
// Empty when cancelled; `filterIndex` receives the chosen filter from 1.
AnsiString AskFileName(TKXDesignerForm& form, bool save, const QStringList& filters, const AnsiString& folder,
                       const AnsiString& proposed, int* filterIndex = nullptr) {
    QFileDialog dialog(&form);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters(filters);
    // File names are held in code page 936 while Qt works in Unicode, so they are converted on the
    // way into the dialog and back on the way out.
    if (!folder.empty()) dialog.setDirectory(cp936::ToUnicode(folder));
    if (!proposed.empty()) dialog.selectFile(cp936::ToUnicode(proposed));
    if (ShowModalDialog(dialog) != mrOk) return {};
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.front().isEmpty()) return {};
    // A filter that is not found gives index -1, which is raised to 0 and reported as 1, the first
    // filter. The second of two filters has index 1 and is reported as 2.
    if (filterIndex) *filterIndex = std::max(0, int(filters.indexOf(dialog.selectedNameFilter()))) + 1;
    return cp936::FromUnicode(files.front());
}

} // namespace

// The commands' bodies; a friend of the window for its undo buffers and inspector refresh.
class TKXDesignerFiles {
  public:
    // Binds a reference to the form's report, so form.Report must not be null; the functions that
    // build this object check that first.
    explicit TKXDesignerFiles(TKXDesignerForm& form) : F(form), R(*form.Report) {}

    bool Readable(const AnsiString& file);
    bool AskToSave();
    void NewBlank();
    void NewFromTemplate();
    void Open(AnsiString name);
    void OpenRecent(int position);
    bool Save();
    bool SaveAs();
    bool CloseQuery();
    void EditDictionary();
    void ImportDictionary(bool merge);
    void ExportDictionary();
    void EditReportInfo();
    void About();

  private:
    TKXDesignerForm& F;
    TKXReport& R;

    void LoadDefaultDictionary();
    void PressSelectTool();
    void RefreshFieldsWindow();
    void ShowFirstPage();
    void StoreScriptUnlessReadOnly();
    bool ReadReport(const AnsiString& name);
    bool SaveAsTemplate(AnsiString name);
    bool ReplaceDamagedOriginal();
    bool ToCaller() const;
    bool TemplateReadable(const AnsiString& file);
    void ReplaceReport(const std::function<void()>& load);
    void Remember(const AnsiString& name);
};

// True means the caller may go on and replace the report. Yes passes on the result of Save, so a
// save that is refused or cancelled also stops the caller, as Cancel does.
bool TKXDesignerFiles::AskToSave() {
    if (!F.GetModified()) return true;
    const QString question = KXText(47306) + " " + KXText(47336) + " " +
                             cp936::ToUnicode(ExtractFileName(F.CurrentFileName)) + "?";
    switch (KXMessageBox(&F, question, KXText(47006), QMessageBox::Question,
                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case mrYes:
        return Save();
    case mrNo:
        return true;
    default:
        return false;
    }
}

void TKXDesignerFiles::LoadDefaultDictionary() {
    const AnsiString file = KXDesignerComponent ? KXDesignerComponent->DefaultDictionaryFile : AnsiString();
    // A dictionary file that is not there is passed over without a message, and the report keeps
    // the dictionary it has.
    if (!file.empty() && FileExists(file))
        KXReadingFile(TKXFileKind::Dictionary, file, [&] { R.Dictionary().LoadFromFile(file); });
}

void TKXDesignerFiles::PressSelectTool() {
    if (F.ToolbarComponent) F.ToolbarComponent->ClickSelect();
}

void TKXDesignerFiles::RefreshFieldsWindow() {
    if (F.InsFieldsForm && F.InsFieldsForm->isVisible()) F.InsFieldsForm->RefreshList();
}

void TKXDesignerFiles::ShowFirstPage() {
    // Dropping the old index first means SetCurPage does not find 0 already current when page 0
    // has been replaced by another page.
    F.CurPage = -1;
    F.SetCurPage(0);
}

void TKXDesignerFiles::StoreScriptUnlessReadOnly() {
    // A read-only editor's text is left out, so the report keeps the script it already holds.
    if (!F.ScriptEditor->isReadOnly()) F.StoreScript();
}

void TKXDesignerFiles::Remember(const AnsiString& name) {
    // The list has to change before the menus, because they are rebuilt from it.
    KXAddRecentFile(*F.RecentFiles, name);
    KXRebuildRecentMenus(F);
}

void TKXDesignerFiles::NewBlank() {
    // The restriction is tested first, so a user who may not create reports is not asked about
    // saving.
    if (Restricted(F, kxdrDontCreateReport) || !AskToSave()) return;
    PressSelectTool();
    R.NewReport();
    LoadDefaultDictionary();
    // ShowFirstPage below selects page 0, so a page has to exist by then.
    R.Pages().AddReportPage()->CreateUniqueName(false);
    LoadDefaultDictionary();
    ShowFirstPage();
    F.CurrentFileName = Untitled();
    // With no file named, ToCaller can hold again, and the next Save goes to the component's
    // SaveToCaller if that is set.
    F.FileNamed = false;
    F.LoadedDamaged = false;
    F.SetCaption();
    F.Area()->ResetState();
    F.SetModified(false);
    R.DesignChanged = true;
    F.LoadScript();
    F.RenumberObjects();
    // The undo buffers belong to the report that was just replaced; applying one here would bring
    // its content back.
    F.ClearUndo();
    RefreshFieldsWindow();
}

// The dialog previews templates in a report of its own, so that however it ends the window's
// report and the page the work area draws stay as they were until a template is taken.
void TKXDesignerFiles::NewFromTemplate() {
    if (KXDesignerComponent) {
        if (Restricted(F, kxdrDontCreateReport)) return;
        KXTemplateDir = KXDesignerComponent->TemplateDir;
    }
    // Declared before the dialog so that it is destroyed after it; the dialog holds a pointer to
    // this report.
    const TKXScratchReport preview(R);
    TKXTemplForm dialog(&F);
    dialog.Report = &preview.Report();
    dialog.TemplateMask = "*.kxt";
    if (ShowModalDialog(dialog) != mrOk) return;
    // Result kind 1 stands for a template and 2 for a wizard. Kind 1 without a file name means a
    // blank report, which NewBlank makes with its own restriction test and save question.
    if (dialog.ResultKind == 1 && dialog.TemplateFile.empty()) return NewBlank();
    // Tried before the undo buffers are cleared, so an unreadable template costs the user nothing.
    if (dialog.ResultKind == 1 && !TemplateReadable(dialog.TemplateFile)) return;
    PressSelectTool();
    F.ClearUndo();
    if (dialog.ResultKind == 2 && dialog.WizardClass) {
        std::unique_ptr<TKXCustomReportWizard> wizard = dialog.WizardClass->Create();
        if (wizard && wizard->Execute()) {
            TMemoryStream made;
            wizard->SaveToStream(made);
            // Writing leaves the position at the end of the stream; without going back to 0 the
            // load would find nothing to read.
            made.SetPosition(0);
            ReplaceReport([&] { R.LoadFromStream(made); });
        }
        F.RenumberObjects();
    } else if (dialog.ResultKind == 1) {
        // This is the second read of the same template, this time into the window's report;
        // TemplateReadable has already read it into a scratch report.
        ReplaceReport([&] { R.LoadTemplate(dialog.TemplateFile, nullptr, nullptr); });
        F.CurrentFileName = Untitled();
        // What a damaged template lost is told as for any layout; the new layout replaces no
        // file, so saving it asks nothing more.
        KXShowLoadDamageNotice(&F, R);
        F.FileNamed = false;
        F.LoadedDamaged = false;
        F.SetCaption();
        F.RenumberObjects();
    }
}

// A template is tried on a report of its own first: one that cannot be read shows why (once)
// and leaves the window's report as it was.
bool TKXDesignerFiles::TemplateReadable(const AnsiString& file) {
    TKXScratchReport trial(R);
    AnsiString error;
    // The handler collects the message instead of showing it. An empty text after the load means
    // the template was read; otherwise the text is shown below, through the report's own handler
    // if it has one.
    trial.Report().OnShowError = [&error](const AnsiString& text) { error = text; };
    KXReadingFile(TKXFileKind::Template, file, [&] { trial.Report().LoadTemplate(file, nullptr, nullptr); });
    if (error.empty()) return true;
    if (R.OnShowError)
        R.OnShowError(error);
    else
        KXMessageBox(&F, cp936::ToUnicode(error), KXText(ErrorCaptionText), QMessageBox::Critical, QMessageBox::Ok);
    return false;
}

// The work area lets go of the page before the report's pages are replaced, and shows the
// first page afterwards, also when replacing fails half-way.
void TKXDesignerFiles::ReplaceReport(const std::function<void()>& load) {
    F.Page = nullptr;
    F.CurPage = -1;
    // The work sits in a destructor so that it also runs when `load` raises. CallGuarded is needed
    // there because an exception that leaves a destructor during unwinding ends the program.
    struct ShowAfter {
        TKXDesignerFiles& Files;
        ~ShowAfter() {
            CallGuarded([this] {
                // A load that failed or brought no pages leaves nothing to show, so one page is
                // added before page 0 is selected.
                if (Files.R.Pages().Count() == 0) Files.R.Pages().AddReportPage()->CreateUniqueName(false);
                Files.ShowFirstPage();
            });
        }
    } showAfter{*this};
    load();
}

// Reads the report from `name`, or from a file the open dialog asks for when it is empty. The
// file is read into a scratch report first: one that cannot be read shows why and leaves the
// window's report untouched; false then.
bool TKXDesignerFiles::ReadReport(const AnsiString& name) {
    AnsiString file = name;
    if (file.empty()) {
        const AnsiString folder = KXDesignerComponent ? KXDesignerComponent->OpenDir : AnsiString();
        file = AskFileName(F, false, {ReportFilter()}, folder, {});
        if (file.empty()) return false;
    }
    if (!Readable(file)) return false;
    // Readable has tried the file on a scratch report, so this second read is the one that changes
    // the window's report. A load that returns false is raised as an error, not returned.
    if (!KXReadingFile(TKXFileKind::Report, file, [&] { return R.LoadFromFile(file); }))
        throw EFOpenError(Format(KXLoadText(CannotOpenText), {file}));
    F.CurrentFileName = R.FileName;
    return true;
}

// Raises for a file that is missing or too short: 9 bytes are refused here, 10 go on to the trial
// read.
bool TKXDesignerFiles::Readable(const AnsiString& file) {
    if (!FileExists(file)) throw EFOpenError(Format(KXLoadText(CannotOpenText), {file}));
    if (const int64_t size = QFileInfo(cp936::ToUnicode(file)).size(); size < ShortestReportFile)
        throw EReadError(KXNotAReportFileMessage(file, size));
    TKXScratchReport probe(R);
    KXReadingFile(TKXFileKind::Report, file, [&] { probe.Report().LoadFromFile(file); });
    // A file with errors still counts as readable when the report marks it as damaged, meaning
    // that part of it was read. An error without that mark gives false.
    return !probe.Report().ErrorFlag || probe.Report().LoadDamaged;
}

void TKXDesignerFiles::Open(AnsiString name) {
    if (Restricted(F, kxdrDontLoadReport) || !AskToSave()) return;
    bool opened = false;
    {
        // The earlier value is kept and put back by Resume, so a suppression that was already on
        // stays on afterwards.
        const bool suppressed = std::exchange(F.FInspectorSuppressed, true);
        F.Area()->setUpdatesEnabled(false);
        // Turns painting and the inspector back on however the block is left, including when the
        // handler or the reader raises.
        struct Resume {
            TKXDesignerForm& Form;
            bool Suppressed;
            ~Resume() {
                Form.Area()->setUpdatesEnabled(true);
                Form.FInspectorSuppressed = Suppressed;
            }
        } resume{F, suppressed};
        if (!InDesignState(R) && KXDesignerComponent && KXDesignerComponent->OnLoadReport) {
            // The handler gets the requested name, which is empty for the Open command. If it
            // leaves `opened` false, the ordinary reading below takes over, with its file dialog
            // when the name is empty.
            KXDesignerComponent->OnLoadReport(&R, name, opened);
            if (opened) F.CurrentFileName = name;
        }
        if (!opened) {
            opened = ReadReport(name);
            // Only a file read by the window itself sets this flag; a layout loaded by the handler
            // leaves it as it was. A failed read does not clear it.
            F.FileNamed = F.FileNamed || opened;
        }
    }
    if (!opened) return;
    // Cleared here and set again by KXShowLoadDamage at the end if the new report lost something,
    // so the flag of the previous report does not carry over.
    F.LoadedDamaged = false;
    if (R.Pages().Count() == 0) {
        R.Pages().AddReportPage()->CreateUniqueName(false);
        LoadDefaultDictionary();
    }
    PressSelectTool();
    F.SetCaption();
    F.SetModified(false);
    R.DesignChanged = true;
    ShowFirstPage();
    Remember(F.CurrentFileName);
    F.RenumberObjects();
    F.LoadScript();
    F.ClearUndo();
    RefreshFieldsWindow();
    KXShowLoadDamage(F);
}

void TKXDesignerFiles::OpenRecent(int position) {
    // Positions count from 1, as the menu items do: position 1 is list entry 0. A position outside
    // the list does nothing.
    if (position < 1 || position > F.RecentFiles->Count()) return;
    const AnsiString name = F.RecentFiles->Strings(position - 1);
    // A file gone since it was listed says so before anything is asked or changed.
    if (!FileExists(name)) throw EFOpenError(Format(KXLoadText(CannotOpenText), {name}));
    Open(name);
}

// Save stores the layout with its caller until the window names a file of its own.
bool TKXDesignerFiles::ToCaller() const {
    return !InDesignState(R) && KXDesignerComponent && KXDesignerComponent->SaveToCaller && !F.FileNamed;
}

// A layout read with damage holds only what could be read, so saving over the file or row it
// came from first asks the user. Once the user agrees, the flag is cleared and later saves of
// this layout ask nothing.
bool TKXDesignerFiles::ReplaceDamagedOriginal() {
    if (!F.LoadedDamaged) return true;
    // An untitled layout has no file to name in the question, so the report's own name is used.
    const AnsiString name = SameText(F.CurrentFileName, Untitled()) ? R.Name() : ExtractFileName(F.CurrentFileName);
    if (!KXConfirmReplaceDamaged(&F, name)) return false;
    F.LoadedDamaged = false;
    return true;
}

// Returns true only when the layout was stored, which AskToSave and CloseQuery rely on. Exactly
// one destination is chosen: the caller, a file, or the component's OnSaveReport.
bool TKXDesignerFiles::Save() {
    if (Restricted(F, kxdrDontSaveReport)) return false;
    KXCheckPagesToSave(R.Pages());
    const bool toCaller = ToCaller();
    // With SaveToCaller set and a file already named, toCaller is false and this is true, so the
    // file is written and OnSaveReport is passed over. OnSaveReport is used only outside the
    // design state and when SaveToCaller is empty.
    const bool toFile = !toCaller && (InDesignState(R) || !KXDesignerComponent ||
                                      KXDesignerComponent->SaveToCaller || !KXDesignerComponent->OnSaveReport);
    // An untitled report saved to a file is saved as a new file.
    if ((!toFile || !SameText(F.CurrentFileName, Untitled())) && !ReplaceDamagedOriginal()) return false;
    // Comes after the damage question, so a refusal leaves the report's script alone, and before
    // any writing, so that the stored layout holds the edited script.
    StoreScriptUnlessReadOnly();
    bool saved = false;
    if (toCaller) {
        // If the caller raises to refuse the layout, the lines below are skipped and the report
        // stays marked as modified.
        KXDesignerComponent->SaveToCaller(R);
        F.SetModified(false);
        // The window takes the name the caller's layout goes by now.
        if (!R.FileName.empty()) F.CurrentFileName = R.FileName;
        F.SetCaption();
        saved = true;
    } else if (toFile) {
        // SaveAs clears the modified mark and the undo buffers itself, so its result is returned
        // directly.
        if (SameText(F.CurrentFileName, Untitled())) return SaveAs();
        AnsiString name = F.CurrentFileName;
        if (ExtractFileExt(name).empty()) name += ".kxf";
        if (!KXConfirmReplaceChangedFile(&F, R.FileStamp, name)) return false;
        KXWriteFileSafely(name, [this](const AnsiString& temporary) { R.SaveToFile(temporary); });
        // Takes the stamp of the file just written, so that the next save compares against this
        // version and not the one read earlier.
        R.FileStamp.Note(name);
        F.SetModified(false);
        Remember(F.CurrentFileName);
        saved = true;
    } else {
        AnsiString name = F.CurrentFileName;
        // Starts as true, so a handler that does not touch it counts as having saved. This is the
        // reverse of `opened` in Open, which a handler has to set.
        saved = true;
        KXDesignerComponent->OnSaveReport(&R, name, false, saved);
        if (saved) {
            F.SetModified(false);
            F.CurrentFileName = name;
            F.SetCaption();
        }
    }
    if (saved) F.ClearUndo();
    return saved;
}

bool TKXDesignerFiles::SaveAs() {
    KXCheckPagesToSave(R.Pages());
    StoreScriptUnlessReadOnly();
    // A caller that keeps the layout takes Save; Save as writes a file of it.
    if (!InDesignState(R) && KXDesignerComponent && !KXDesignerComponent->SaveToCaller &&
        KXDesignerComponent->OnSaveReport) {
        if (!ReplaceDamagedOriginal()) return false;
        AnsiString name = F.CurrentFileName;
        bool saved = true;
        // The third argument is true here and false in Save, which lets one handler tell the two
        // commands apart.
        KXDesignerComponent->OnSaveReport(&R, name, true, saved);
        if (saved) {
            F.SetModified(false);
            F.CurrentFileName = name;
            F.SetCaption();
            F.ClearUndo();
        }
        return false;
    }
    int filter = 1;
    AnsiString name =
        AskFileName(F, true, {ReportFilter(), TemplateFilter()}, {}, F.CurrentFileName, &filter);
    if (name.empty()) return false;
    // Filter 1 is the report format and 2 the template format, in the order of the list given to
    // AskFileName.
    if (filter != 1) {
        if (!SaveAsTemplate(ChangeFileExt(name, ".kxt"))) return false;
    } else {
        name = ChangeFileExt(name, ".kxf");
        // The damage question matters only when the chosen file is the original. Both names are
        // given the .kxf extension and a full path first, so a relative and an absolute spelling
        // of one file match.
        if (SameText(ExpandFileName(name), ExpandFileName(ChangeFileExt(F.CurrentFileName, ".kxf"))) &&
            !ReplaceDamagedOriginal())
            return false;
        if (!KXConfirmReplaceChangedFile(&F, R.FileStamp, name)) return false;
        F.LoadedDamaged = false; // the damaged original stays as it was
        KXWriteFileSafely(name, [this](const AnsiString& temporary) { R.SaveToFile(temporary); });
        R.FileStamp.Note(name);
        F.CurrentFileName = name;
        // Makes ToCaller false, so later saves write this file even when SaveToCaller is set.
        F.FileNamed = true;
        F.SetCaption();
        Remember(name);
    }
    F.SetModified(false);
    F.ClearUndo();
    return true;
}

// A template goes into the template folder when there is one; the window keeps its own file name.
bool TKXDesignerFiles::SaveAsTemplate(AnsiString name) {
    if (KXDesignerComponent) KXTemplateDir = KXDesignerComponent->TemplateDir;
    // Only the file name chosen in the dialog is kept: with a template folder T, a choice of a.kxt
    // in another folder is written as a.kxt in T. With no template folder the chosen path stands.
    if (!KXTemplateDir.empty()) name = IncludeTrailingPathDelimiter(KXTemplateDir) + ExtractFileName(name);
    TKXTemplNewForm dialog(&F);
    if (ShowModalDialog(dialog) != mrOk) return false;
    TStringList description;
    description.SetText(cp936::FromUnicode(dialog.CommentMemo->toPlainText()));
    // No picture is passed as null. Otherwise the pointer refers to the dialog's own bitmap, so
    // the dialog must live until the template is written.
    const TBitmap* picture = dialog.Picture().Empty() ? nullptr : &dialog.Picture();
    KXWriteFileSafely(name,
                      [&](const AnsiString& temporary) { R.SaveTemplate(temporary, description, picture); });
    return true;
}

// True lets the window close. The modal result tells the opener how it ended: mrOk when the
// changes were accepted, mrCancel when they were dropped. Any other answer returns false and sets
// no result.
bool TKXDesignerFiles::CloseQuery() {
    if (InDesignState(R) && R.StoreInDFM) return true;
    if (!F.GetModified()) return true;
    StoreScriptUnlessReadOnly();
    const bool fromPreview = F.EditPreparedMode || F.DesignFromPreviewMode;
    QToolButton* autoSave = F.Button("btnAutoSave");
    TModalResult answer = mrNone;
    // When editing from the preview, a checked auto-save button stands for Yes and no question is
    // shown.
    if (fromPreview && autoSave && autoSave->isChecked()) {
        answer = mrYes;
    } else if (fromPreview) {
        answer = KXMessageBox(&F, KXText(47306) + "?", KXText(47006), QMessageBox::Question,
                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    } else {
        const QString question = KXText(47306) + " " + KXText(47336) + " " +
                                 cp936::ToUnicode(ExtractFileName(F.CurrentFileName)) + "?";
        answer = KXMessageBox(&F, question, KXText(47006), QMessageBox::Question,
                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    }
    if (answer == mrNo) {
        F.SetModalResult(mrCancel);
        return true;
    }
    if (answer != mrYes) return false;
    // Changes made from the preview are not written anywhere here; they stay in the report, whose
    // Modified flag is set in place of the window's.
    if (fromPreview) {
        F.SetModified(false);
        R.Modified = true;
    } else {
        // A save that is refused or cancelled keeps the window open, so the changes are not lost.
        if (!Save()) return false;
        F.SetModified(true);
    }
    F.SetModalResult(mrOk);
    return true;
}

void TKXDesignerFiles::EditDictionary() {
    if (KXDesignerComponent && Restricted(F, kxdrDontEditVariables)) return;
    TKXDictionaryForm editor(&R, &F);
    // The modified mark, AfterChange and the refresh of the fields window depend on OK; any other
    // result skips them.
    if (editor.ShowModal() != mrOk) return;
    F.SetModified(true);
    F.AfterChange();
    RefreshFieldsWindow();
}

void TKXDesignerFiles::ImportDictionary(bool merge) {
    const AnsiString folder = KXDesignerComponent ? KXDesignerComponent->OpenDir : AnsiString();
    const AnsiString name = AskFileName(F, false, {DictionaryFilter()}, folder, {});
    if (name.empty()) return;
    KXReadingFile(TKXFileKind::Dictionary, name, [&] {
        // Merging and loading share the file dialog; `merge` alone decides which dictionary call
        // reads the chosen file.
        if (merge)
            R.Dictionary().MergeFromFile(name);
        else
            R.Dictionary().LoadFromFile(name);
    });
}

void TKXDesignerFiles::ExportDictionary() {
    const AnsiString folder = KXDesignerComponent ? KXDesignerComponent->SaveDir : AnsiString();
    const AnsiString name =
        AskFileName(F, true, {DictionaryFilter()}, folder, ExtractFileName(F.CurrentFileName));
    if (name.empty()) return;
    // The extension is forced here because the proposed name is the report's: accepting Sales.kxf
    // writes Sales.kxd and does not touch the report file.
    KXWriteFileSafely(ChangeFileExt(name, ".kxd"),
                      [this](const AnsiString& temporary) { R.Dictionary().SaveToFile(temporary); });
}

void TKXDesignerFiles::EditReportInfo() {
    TKXReportProperty dialog(&F);
    // The dialog edits a copy, so cancelling leaves the report's information unchanged.
    TKXReportInfo info = R.ReportInfo;
    if (!dialog.Execute(info)) return;
    R.ReportInfo = info;
    F.SetModified(true);
}

void TKXDesignerFiles::About() {
    // A handler on the component replaces the built-in about box entirely.
    if (KXDesignerComponent && KXDesignerComponent->OnShowAboutForm) {
        KXDesignerComponent->OnShowAboutForm(nullptr);
        return;
    }
    KXShowDesignerAbout();
}

void KXShowLoadDamage(TKXDesignerForm& form) {
    // Only ever sets the flag, so a caller that loads a new report has to clear it beforehand, as
    // Open does.
    if (form.Report && KXShowLoadDamageNotice(&form, *form.Report)) form.LoadedDamaged = true;
}

// Loads the newest entry of the recent list into the report after the same trial read as Open. It
// asks nothing and does not set the window's file name, script or page view. Errors are handled by
// CallGuarded and do not reach the caller.
void KXOpenLastFile(TKXDesignerForm& form) {
    if (!form.Report || form.RecentFiles->Count() == 0) return;
    const AnsiString name = form.RecentFiles->Strings(0);
    CallGuarded([&] {
        if (TKXDesignerFiles(form).Readable(name))
            KXReadingFile(TKXFileKind::Report, name, [&] { form.Report->LoadFromFile(name); });
    });
}

// True means the command is one of these, not that it succeeded: a cancelled or restricted save
// also gives true. `tag` matters only for RecentFile, where it is the position from 1.
bool KXDesignerFileCommand(TKXDesignerForm& form, TKXDesignerCommand command, int tag) {
    if (!form.Report) return false;
    TKXDesignerFiles files(form);
    switch (command) {
    case Cmd::FileNew:
        files.NewBlank();
        return true;
    case Cmd::FileNewFrom:
        files.NewFromTemplate();
        return true;
    case Cmd::FileOpen:
        files.Open({});
        return true;
    case Cmd::RecentFile:
        files.OpenRecent(tag);
        return true;
    case Cmd::FileSave:
        files.Save();
        return true;
    case Cmd::FileSaveAs:
        files.SaveAs();
        return true;
    case Cmd::Dictionary:
        files.EditDictionary();
        return true;
    case Cmd::ImportDictionary:
    case Cmd::MergeDictionary:
        files.ImportDictionary(command == Cmd::MergeDictionary);
        return true;
    case Cmd::ExportDictionary:
        files.ExportDictionary();
        return true;
    case Cmd::ReportProperty:
        files.EditReportInfo();
        return true;
    case Cmd::Options:
        KXDesignerOptions(form);
        return true;
    case Cmd::About:
        files.About();
        return true;
    default:
        return false;
    }
}

bool KXDesignerSave(TKXDesignerForm& form) {
    return form.Report && TKXDesignerFiles(form).Save();
}

bool KXDesignerCloseQuery(TKXDesignerForm& form) {
    // Without a report there is nothing to save, so closing is allowed, whereas KXDesignerSave
    // gives false in the same case.
    return !form.Report || TKXDesignerFiles(form).CloseQuery();
}

void KXAddRecentFile(TStringList& list, const AnsiString& name) {
    if (name.empty()) return;
    const int index = list.IndexOf(name);
    // Removing the old entry first keeps a name from being listed twice: adding C to A, B, C gives
    // C, A, B. Entries beyond the ninth drop off the end.
    if (index >= 0) list.Delete(index);
    list.Insert(0, name);
    while (list.Count() > RecentFileLimit)
        list.Delete(list.Count() - 1);
}

void KXRebuildRecentMenus(TKXDesignerForm& form) {
    form.PopupMenu1->clear();
    int shown = form.RecentFiles->Count();
    // The smallest of three numbers counts: with 7 names stored and OpenFileCount 4, four are
    // shown, and with OpenFileCount 0 none are.
    if (KXDesignerComponent) shown = std::min(shown, KXDesignerComponent->OpenFileCount());
    shown = std::min(shown, RecentFileLimit);
    // A bitmap of one pixel is enough, because its canvas only measures text in the window's font
    // for KXMinimizeName.
    TBitmap measure;
    measure.SetWidth(1);
    measure.SetHeight(1);
    TCanvas& canvas = *measure.Canvas();
    canvas.Font().SetName(cp936::FromUnicode(form.font().family()));
    // Qt reports a point size of -1 for a font sized in pixels, so the value is raised to at least
    // 1.
    canvas.Font().SetSize(std::max(1, form.font().pointSize()));
    for (int i = 1; i <= RecentFileLimit; ++i) {
        QAction* item = form.MenuItem(QString("itmFileFile%1").arg(i));
        if (!item) continue;
        item->setVisible(i <= shown);
        if (i > shown) continue;
        AnsiString shortName;
        KXMinimizeName(form.RecentFiles->Strings(i - 1), canvas, RecentNameWidth, shortName);
        // The ampersand makes the digit the item's shortcut key. The full name stays in the list
        // and is looked up by position when the item is chosen.
        item->setText(QString("&%1 ").arg(i) + cp936::ToUnicode(shortName));
        QAction* copy = form.PopupMenu1->addAction(item->text());
        copy->setProperty("tag", i);
        // The number is captured by value because the loop variable is gone when the item is
        // clicked. Using the form as context ends the connection when the form is destroyed.
        QObject::connect(copy, &QAction::triggered, &form,
                         [&form, i] { CallGuarded([&] { form.Command(Cmd::RecentFile, i); }); });
    }
    if (QAction* separator = form.MenuItem("N17")) separator->setVisible(shown > 0);
    QToolButton* open = form.Button("btnFileOpen");
    // With no names to show, the button loses its menu and arrow and acts as a plain Open button.
    open->setMenu(shown > 0 ? form.PopupMenu1 : nullptr);
    open->setPopupMode(shown > 0 ? QToolButton::MenuButtonPopup : QToolButton::DelayedPopup);
}

// `write` has to write to the name it is handed, which may be a temporary one, and not to
// `fileName`.
void KXWriteFileSafely(const AnsiString& fileName, const std::function<void(const AnsiString&)>& write) {
    KXWriteWholeFile(fileName, write);
}
