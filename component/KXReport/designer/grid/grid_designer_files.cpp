// The grid designer's files: new reports from blank, a template or a wizard, opening and saving
// grid layouts, the recent-file list, the close question, the options dialog and the about box.
#include "designer/grid/grid_designer_files.h"

#include "core/base/file_names.h"
#include "designer/grid/grid_designer_settings.h"

#include "core/base/application.h"
#include "core/base/resource_manager.h"
#include "core/datasource/dictionary.h"
#include "core/storage/unreadable_file.h"
#include "designer/contract/changed_file_question.h"
#include "designer/contract/load_damage_notice.h"
#include "designer/contract/page_limit.h"
#include "designer/contract/scratch_report.h"
#include "designer/controls/recent_names.h"
#include "designer/dialogs/about_form.h"
#include "designer/dialogs/des_options_form.h"
#include "designer/editors/new_report_dialog.h"
#include "designer/editors/wizards.h"
#include "designer/script/syn_editor.h"
#include "grid/grid.h"
#include "grid/grid_report.h"
#include "output/controls/dialog_support.h"
#include "output/controls/toolbar_controls.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/graphics/canvas.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/file_utils.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/rtl_texts.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QImage>
#include <QMenu>
#include <QRadioButton>
#include <QToolButton>

namespace {

constexpr int UntitledText = 47209;
constexpr size_t MaxRecentFiles = 9;
// A report stream shorter than its header's first fields is no report.
constexpr int64_t ShortestReport = 10;

QString Text(int number) {
    return cp936::ToUnicode(KXLoadText(number));
}

bool Restricted(TKXDesignerRestrictions restrictions, int bit) {
    return restrictions & (1 << bit);
}

QString FileFilter() {
    return Text(47213) + " (*.rls)";
}

// A file dialog over the grid layouts, in the given folder, proposing `name`.
AnsiString ChooseFile(QWidget* parent, bool save, const AnsiString& folder, const AnsiString& name) {
    QFileDialog dialog(parent);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilter(FileFilter());
    if (!folder.empty()) dialog.setDirectory(cp936::ToUnicode(folder));
    if (!name.empty()) dialog.selectFile(cp936::ToUnicode(name));
    if (ShowModalDialog(dialog) != mrOk || dialog.selectedFiles().isEmpty()) return {};
    return cp936::FromUnicode(dialog.selectedFiles().front());
}

AnsiString WithExtension(const AnsiString& fileName, const AnsiString& extension) {
    const AnsiString ext = ExtractFileExt(fileName);
    return fileName.substr(0, fileName.size() - ext.size()) + extension;
}

// The whole file; the error of a file that can't be read reaches the caller.
std::unique_ptr<TMemoryStream> ReadWholeFile(const AnsiString& name) {
    auto bytes = std::make_unique<TMemoryStream>();
    TFileStream file(name, fmOpenRead);
    if (file.Size() > 0) bytes->CopyFrom(file, 0);
    bytes->SetPosition(0);
    return bytes;
}

// Writes next to the file and renames over it, so that a failed write leaves the old file whole;
// the error names the file in the product's words.
void WriteReportFile(TKXReport& report, const AnsiString& name) {
    KXWriteWholeFile(name, [&report](const AnsiString& temporary) { report.SaveToFile(temporary); });
    report.FileStamp.Note(name);
}

} // namespace

// --- the question before a report is replaced ---

bool TKXGridReportDesignerForm::SaveChangesBeforeReplacing() {
    if (!GetModified()) return true;
    const QString text =
        Text(47306) + " " + Text(47336) + " " + cp936::ToUnicode(ExtractFileName(FileName)) + "?";
    const TModalResult answer = KXMessageBox(this, text, Text(47006), QMessageBox::Question,
                                             QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == mrYes) return SaveReport();
    return answer == mrNo;
}

// The report in the window is no longer the one it was opened on or last saved. For a caller
// that keeps the layout (a database row) a new report counts as modified, so that closing asks
// before it is stored over that layout; an opened file becomes where saves go, and stays what
// it was until it is changed.
void TKXGridReportDesignerForm::RefreshAfterNewReport(const AnsiString& name) {
    auto* report = static_cast<TKXReport*>(Report);
    LoadedDamaged = false;
    SetFileName(name);
    SetModified(false);
    report->DesignChanged = true;
    CurPage = -1;
    SetCurPage(0);
    SetScriptText();
    FillBandCombo();
    GridClick();
    RefreshFieldsWindow();
    RefreshRowBandTitles();
    AssignObjectIds();
    ClearUndo();
    ClearRedo();
    if (name.empty() && KXGridReportDesignerComponent && KXGridReportDesignerComponent->SaveToCaller)
        SetModified(true);
    // The commands follow the new report's page (Cut and Copy need its grid).
    UpdateControls();
    if (OnGridPage() && FGrid) FGrid->setFocus();
}

void TKXGridReportDesignerForm::AddFirstGridPage() {
    auto* report = static_cast<TKXReport*>(Report);
    std::unique_ptr<TKXPersistent> created = report->CreatePageByClassName("TKXGridReportPage");
    if (auto* page = dynamic_cast<TKXCustomPage*>(created.get())) {
        created.release();
        report->Pages().Append(std::unique_ptr<TKXCustomPage>(page));
        report->Pages().Pages(0)->CreateUniqueName(false);
    }
    const TKXGridReportDesigner* component = KXGridReportDesignerComponent;
    if (component && !component->DefaultDictionaryFile.empty() &&
        FileExists(component->DefaultDictionaryFile))
        KXReadingFile(TKXFileKind::Dictionary, component->DefaultDictionaryFile,
                      [&] { report->Dictionary().LoadFromFile(component->DefaultDictionaryFile); });
}

// --- new reports ---

void TKXGridReportDesignerForm::NewBlankReport() {
    if (Restricted(GetDesignerRestrictions(), kxdrDontCreateReport)) return;
    if (!SaveChangesBeforeReplacing()) return;
    UnbindGrid();
    Page = nullptr;
    static_cast<TKXReport*>(Report)->NewReport();
    AddFirstGridPage();
    RefreshAfterNewReport({});
}

void TKXGridReportDesignerForm::NewReportFromDialog() {
    TKXGridReportDesigner* component = KXGridReportDesignerComponent;
    if (component && Restricted(component->DesignerRestrictions, kxdrDontCreateReport)) return;
    // The new-report dialog lists the folder the application gave its component.
    if (component) KXTemplateDir = component->TemplateDir;
    auto* report = static_cast<TKXReport*>(Report);
    // The dialog previews templates in a report of its own, so that cancelling it leaves this
    // one as it was; the grid stays shown behind it until a new report replaces this one.
    const TKXScratchReport preview(*report, KXNewReportOfKind<TKXGridReport>);
    TKXTemplForm dialog(this);
    dialog.Report = &preview.Report();
    dialog.TemplateMask = "*.rlt";
    dialog.ReportKind = 2;
    const bool accepted = ShowModalDialog(dialog) == mrOk;
    bool replaced = false;
    if (accepted && dialog.ResultKind == 1 && dialog.TemplateFile.empty()) return NewBlankReport();
    if (accepted && dialog.ResultKind == 1) {
        UnbindGrid();
        Page = nullptr;
        KXReadingFile(TKXFileKind::GridTemplate, dialog.TemplateFile,
                      [&] { report->LoadTemplate(dialog.TemplateFile, nullptr, nullptr); });
        replaced = true;
    } else if (accepted && dialog.ResultKind == 2 && dialog.WizardClass && dialog.WizardClass->Create) {
        std::unique_ptr<TKXCustomReportWizard> wizard = dialog.WizardClass->Create();
        if (wizard && wizard->Execute()) {
            TMemoryStream made;
            wizard->SaveToStream(made);
            made.SetPosition(0);
            UnbindGrid();
            Page = nullptr;
            report->LoadFromStream(made);
            replaced = true;
        }
    }
    if (!replaced) return;
    if (report->Pages().Count() == 0) AddFirstGridPage();
    CurPage = -1;
    SetCurPage(0);
    RefreshAfterNewReport({});
    // What a damaged template lost is told as for any layout; the new layout replaces no file.
    KXShowLoadDamageNotice(this, *report);
}

// --- opening ---

// The file is read whole and tried on a report of its own first: a damaged or foreign file
// shows its error and leaves the open report as it was.
bool TKXGridReportDesignerForm::ReadReportFile(const AnsiString& name) {
    auto* report = static_cast<TKXReport*>(Report);
    TKXFileStamp stamp;
    stamp.Note(name);
    std::unique_ptr<TMemoryStream> bytes =
        KXReadingFile(TKXFileKind::GridReport, name, [&] { return ReadWholeFile(name); });
    if (bytes->Size() < ShortestReport) {
        KXMessageBox(this, cp936::ToUnicode(KXNotAReportFileMessage(name, bytes->Size())), Text(47206),
                     QMessageBox::Critical, QMessageBox::Ok);
        return false;
    }
    {
        const TKXScratchReport trial(*report, KXNewReportOfKind<TKXGridReport>);
        KXReadingFile(TKXFileKind::GridReport, name, [&] { trial.Report().LoadFromFileBytes(*bytes, name); });
        if (trial.Report().ErrorFlag && !trial.Report().LoadDamaged) return false;
    }
    UnbindGrid();
    Page = nullptr;
    bytes->SetPosition(0);
    report->LoadFromStream(*bytes);
    report->FileName = name;
    report->FileStamp = stamp;
    return true;
}

void TKXGridReportDesignerForm::OpenReport(const AnsiString& fileName) {
    if (Restricted(GetDesignerRestrictions(), kxdrDontLoadReport)) return;
    if (!SaveChangesBeforeReplacing()) return;
    auto* report = static_cast<TKXReport*>(Report);
    TKXGridReportDesigner* component = KXGridReportDesignerComponent;
    AnsiString name = fileName;
    bool opened = false;
    InspectorLocked = true;
    struct Unlock {
        bool& Flag;
        ~Unlock() { Flag = false; }
    } unlock{InspectorLocked};
    if (component && component->OnLoadReport) {
        UnbindGrid();
        Page = nullptr;
        component->OnLoadReport(report, name, opened);
    }
    if (!opened) {
        if (name.empty()) name = ChooseFile(this, false, component ? component->OpenDir : AnsiString(), {});
        opened = !name.empty() && ReadReportFile(name);
    }
    InspectorLocked = false;
    if (!opened) {
        if (!Page) CurPage = -1;
        SetCurPage(std::max(CurPage, 0));
        RefreshRowBandTitles();
        return;
    }
    if (report->Pages().Count() == 0) AddFirstGridPage();
    UpdateRecentFiles(name);
    RefreshAfterNewReport(name);
    NoticeLoadDamage();
}

void TKXGridReportDesignerForm::NoticeLoadDamage() {
    if (auto* report = static_cast<TKXReport*>(Report); report && KXShowLoadDamageNotice(this, *report))
        LoadedDamaged = true;
}

// A layout read with damage holds only what could be read, so saving over the file or row it
// came from first asks the user. Once the user agrees, the flag is cleared and later saves of
// this layout ask nothing.
bool TKXGridReportDesignerForm::ReplaceDamagedOriginal() {
    if (!LoadedDamaged) return true;
    // A layout from a row has no file: the row's name is its title.
    const auto* report = static_cast<TKXReport*>(Report);
    const bool fromRow = SameText(FileName, KXLoadText(UntitledText)) && report && !report->ReportInfo.Title.empty();
    if (!KXConfirmReplaceDamaged(this, fromRow ? report->ReportInfo.Title : ExtractFileName(FileName))) return false;
    LoadedDamaged = false;
    return true;
}

// --- saving ---

bool TKXGridReportDesignerForm::SaveReport() {
    if (Restricted(GetDesignerRestrictions(), kxdrDontSaveReport)) return false;
    CloseCellEditor();
    if (!ScriptEditor->isReadOnly()) StoreScript();
    NameCellsApart();
    auto* report = static_cast<TKXReport*>(Report);
    KXCheckPagesToSave(report->Pages());
    TKXGridReportDesigner* component = KXGridReportDesignerComponent;
    bool saved = false;
    const bool untitled = SameText(FileName, KXLoadText(UntitledText));
    // The caller keeps the layout until the window names a file (Save as, Open): from then on
    // the title and the close question name that file, and saving writes it.
    const bool toCaller = component && component->SaveToCaller && untitled;
    const bool toOriginal = toCaller || (component && component->OnSaveReport) || !untitled;
    if (toOriginal && !ReplaceDamagedOriginal()) return false;
    if (toCaller) {
        component->SaveToCaller(*report);
        SetModified(false);
        saved = true;
    } else if (component && !component->SaveToCaller && component->OnSaveReport) {
        AnsiString name = FileName;
        saved = true;
        component->OnSaveReport(report, name, false, saved);
        if (saved) {
            SetModified(false);
            SetFileName(name);
        }
    } else if (!untitled) {
        if (!KXConfirmReplaceChangedFile(this, report->FileStamp, FileName)) return false;
        WriteReportFile(*report, FileName);
        SetModified(false);
        UpdateRecentFiles(FileName);
        saved = true;
    } else {
        saved = SaveReportAs();
    }
    if (saved) {
        ClearUndo();
        ClearRedo();
        FOpenedLayout = report->SaveLayout();
    }
    return saved;
}

bool TKXGridReportDesignerForm::SaveReportAs() {
    CloseCellEditor();
    if (!ScriptEditor->isReadOnly()) StoreScript();
    NameCellsApart();
    auto* report = static_cast<TKXReport*>(Report);
    KXCheckPagesToSave(report->Pages());
    TKXGridReportDesigner* component = KXGridReportDesignerComponent;
    // A caller that keeps the layout takes Save; Save as writes a file of it.
    if (component && !component->SaveToCaller && component->OnSaveReport) {
        if (!ReplaceDamagedOriginal()) return false;
        AnsiString name = FileName;
        bool saved = true;
        component->OnSaveReport(report, name, true, saved);
        if (saved) {
            SetModified(false);
            SetFileName(name);
        }
        return false;
    }
    const AnsiString chosen = ChooseFile(this, true, {}, FileName);
    if (chosen.empty()) return false;
    const AnsiString name = WithExtension(chosen, ".rls");
    if (SameText(ExpandFileName(name), ExpandFileName(FileName)) && !ReplaceDamagedOriginal()) return false;
    if (!KXConfirmReplaceChangedFile(this, report->FileStamp, name)) return false;
    LoadedDamaged = false; // the damaged original stays as it was
    WriteReportFile(*report, name);
    SetFileName(name);
    UpdateRecentFiles(name);
    SetModified(false);
    ClearUndo();
    ClearRedo();
    FOpenedLayout = report->SaveLayout();
    return true;
}

// --- the recent files ---

void TKXGridReportDesignerForm::UpdateRecentFiles(const AnsiString& name) {
    if (!name.empty()) {
        std::erase_if(RecentFiles, [&](const AnsiString& entry) { return entry == name; });
        RecentFiles.insert(RecentFiles.begin(), name);
        if (RecentFiles.size() > MaxRecentFiles) RecentFiles.resize(MaxRecentFiles);
    }
    PopupMenu1->clear();
    size_t shown = RecentFiles.size();
    if (KXGridReportDesignerComponent)
        shown = std::min(shown, size_t(KXGridReportDesignerComponent->OpenFileCount()));
    QImage surface(1, 1, QImage::Format_RGB32);
    TCanvas canvas(&surface);
    for (size_t i = 1; i <= MaxRecentFiles; ++i) {
        QAction* item = Action("File" + std::to_string(i));
        item->setVisible(i <= shown);
        if (i > shown) continue;
        AnsiString shortName;
        KXMinimizeName(RecentFiles[i - 1], canvas, 400, shortName);
        item->setText("&" + QString::number(i) + " " + cp936::ToUnicode(shortName));
        auto* copy = new TKXMenuItem(PopupMenu1);
        copy->Tag = int(i);
        copy->setText(item->text());
        connect(copy, &QAction::triggered, this,
                KXGuarded([this, copy] { Dispatch("MenuFileFile9Click", copy); }));
        PopupMenu1->addAction(copy);
    }
    if (auto* open = findChild<QToolButton*>("OpenButtonButton")) {
        open->setMenu(shown > 0 ? PopupMenu1 : nullptr);
        open->setPopupMode(shown > 0 ? QToolButton::MenuButtonPopup : QToolButton::DelayedPopup);
    }
    Action("RecentSeparator")->setVisible(shown > 0);
}

// --- the options dialog and the about box ---

void TKXGridReportDesignerForm::ShowOptions() {
    TKXDesOptionsForm dialog(this);
    dialog.CB1->setChecked(true);
    dialog.CB2->setChecked(true);
    dialog.RB1->setChecked(true);
    dialog.UnitButtons[std::clamp(int(KXGridDesignerUnits), 0, 3)]->setChecked(true);
    dialog.CB5->setChecked(KXBandDesignerShowsBandTitles());
    dialog.CB7->setChecked(KXLocalizedPropertyNames);
    dialog.chkAutoOpenLastFile->setChecked(AutoOpenLastFile);
    dialog.chkShowDropDownField->setChecked(KXShowDropDownField);
    dialog.WorkSpaceColor = dialog.InspColor = 0xFFFFFF;
    if (ShowModalDialog(dialog) == mrOk) {
        KXLocalizedPropertyNames = dialog.CB7->isChecked();
        KXShowDropDownField = dialog.chkShowDropDownField->isChecked();
        AutoOpenLastFile = dialog.chkAutoOpenLastFile->isChecked();
        int units = 3;
        for (int i = 0; i < 3; ++i)
            if (dialog.UnitButtons[size_t(i)]->isChecked()) units = i;
        KXGridDesignerUnits = TKXUnitType(units);
    }
    SetCurPage(CurPage);
}

void TKXGridReportDesignerForm::ShowAbout() {
    if (KXGridReportDesignerComponent && KXGridReportDesignerComponent->OnShowAboutForm)
        return KXGridReportDesignerComponent->OnShowAboutForm(nullptr);
    TKXFormAbout about(this);
    ShowModalDialog(about);
}

// --- the commands ---

void TKXGridReportDesignerForm::InstallFileHandlers() {
    const auto on = [this](const char* name, std::function<void()> action) {
        Handlers[name] = [action = std::move(action)](QObject*) { action(); };
    };
    on("btnFileNewClick", [this] { NewBlankReport(); });
    on("MenuFileNewClick", [this] { NewReportFromDialog(); });
    on("MenuFileOpenClick", [this] { OpenReport({}); });
    on("MenuFileSaveClick", [this] { SaveReport(); });
    on("MenuFileSaveasClick", [this] { SaveReportAs(); });
    on("MenuHelpAboutClick", [this] { ShowAbout(); });
    on("MenuEditOptionsClick", [this] { ShowOptions(); });
    Handlers["MenuFileFile9Click"] = [this](QObject* sender) {
        auto* item = dynamic_cast<TKXCustomMenuItem*>(sender);
        if (!item || item->Tag < 1 || size_t(item->Tag) > RecentFiles.size()) return;
        const AnsiString name = RecentFiles[size_t(item->Tag - 1)];
        if (FileExists(name)) OpenReport(name);
    };
}

void TKXGridReportDesignerForm::SetScriptText() {
    ScriptEditor->setReadOnly(false);
    LoadScript();
}

// --- saving for a caller ---

TKXGridSaveToCaller::TKXGridSaveToCaller(std::function<void(TKXReport&)> write)
    : FPrevious(KXGridReportDesignerComponent), FComponent(FPrevious ? FPrevious : &KXLibraryGridDesigner()) {
    KXGridReportDesignerComponent = FComponent;
    FWrite = std::exchange(FComponent->SaveToCaller, std::move(write));
}

TKXGridSaveToCaller::~TKXGridSaveToCaller() {
    FComponent->SaveToCaller = std::move(FWrite);
    KXGridReportDesignerComponent = FPrevious;
}
