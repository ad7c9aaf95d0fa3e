#include "frontend/layout_runner.h"

#include "core/base/name_changes.h"
#include "core/base/report_hooks.h"
#include "core/base/resource_manager.h"
#include "core/datasource/dictionary.h"
#include "core/pages/page.h"
#include "core/export/custom_designer.h"
#include "core/report/report.h"
#include "designer/band/designer_component.h"
#include "designer/contract/scratch_report.h"
#include "designer/grid/grid_designer_files.h"
#include "grid/grid_report.h"
#include "output/controls/dialog_support.h"
#include "platform/db/fields.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/streams.h"

#include <QMessageBox>
#include <utility>

namespace {

constexpr int UntitledText = 47209;
constexpr int ReportLineText = 47201; // "报表:"
constexpr int WarningCaptionText = 47437;
constexpr int OtherKindNotDesignedText = 47871; // "报表“%s”保存的是%s报表，不是%s报表。…没有打开设计器。"
constexpr int ChangeTypeText = 47872;           // "请先把这一行的类型改为“%s”再设计。"
constexpr int OtherKindNotPrintedText = 47873;  // "报表“%s”保存的是%s报表，不是%s报表，没有打印。"
constexpr int NoLayoutNotPrintedText = 47874;   // "报表“%s”保存的内容不是报表，无法读出，没有打印。"
constexpr int NothingReadText = 47875;          // "保存的内容不是%s报表，什么也没有读出，…"
constexpr int KeptText = 47764;                 // "已读出 %d 页、%d 个对象。"
constexpr int DamagedLayoutText = 47890;        // "报表“%s”载入时已损坏，只读出了一部分："
constexpr int GoOnText = 47891;                 // "打印、预览或导出的只是读出的部分。仍要继续吗？"
constexpr int DamagedNotPrintedText = 47892;    // "报表“%s”载入时已损坏，…所以没有打印："
constexpr int EmptyRowText = 47893;             // "报表“%s”这一行是空的，没有保存报表格式，没有打印。"
constexpr int UnreadableRowText = 47895;        // "报表“%s”已损坏，无法读出："
constexpr int ConfirmCaptionText = 47006;
constexpr char StreamEnd = '\x1A';

TKXStoredLayout Stored(TKXLayoutKind kind) {
    return kind == TKXLayoutKind::Band ? TKXStoredLayout::Band : TKXStoredLayout::Grid;
}

TKXLayoutRunnerFactory& InstalledFactory() {
    static TKXLayoutRunnerFactory factory;
    return factory;
}

// While it lives, saving in the band designer (through the dialog's designer component) stores
// the layout with `store`, until the window names a file; Save as writes a file and leaves the
// stored layout as it was. The component's own save target comes back afterwards.
class BandSaveToCaller {
  public:
    BandSaveToCaller(TKXDesigner* component, const TKXLayoutStore& store) : FComponent(component) {
        if (FComponent) FWrite = std::exchange(FComponent->SaveToCaller, [store](TKXReport&) { store(); });
    }
    ~BandSaveToCaller() {
        if (FComponent) FComponent->SaveToCaller = std::move(FWrite);
    }
    BandSaveToCaller(const BandSaveToCaller&) = delete;
    BandSaveToCaller& operator=(const BandSaveToCaller&) = delete;

  private:
    TKXDesigner* FComponent;
    std::function<void(TKXReport&)> FWrite;
};

// While it lives, the errors the report would show are kept here instead; its own handler comes
// back afterwards.
class KeptBackErrors {
  public:
    explicit KeptBackErrors(TKXReport& report)
        : FReport(report),
          FShow(std::exchange(report.OnShowError, [this](const AnsiString& text) { FText += text + '\r'; })) {
    }
    ~KeptBackErrors() { FReport.OnShowError = std::move(FShow); }
    KeptBackErrors(const KeptBackErrors&) = delete;
    KeptBackErrors& operator=(const KeptBackErrors&) = delete;

    const AnsiString& Text() const { return FText; }

  private:
    TKXReport& FReport;
    std::function<void(const AnsiString&)> FShow;
    AnsiString FText;
};

// A layout in a report of its kind, designed in the designer its kind installed.
class ReportRunner : public TKXLayoutRunner {
  public:
    explicit ReportRunner(TKXReport& report) : FReport(report) {}
    // A stored layout is no file: a file the designer opened or saved for an earlier layout
    // names neither this one's window nor its preview, and saving never writes to it.
    // Bytes that hold no layout of this kind leave the report empty; they count as damage, so
    // that saving what a designer makes of the empty layout asks before it replaces them.
    // What reading shows is told once, by whoever loads the row, naming it: a message of the
    // reader's own (components that are not installed, say) is kept as damage, and its message
    // that the bytes are no report is dropped, as they read as nothing.
    void LoadFromBlobField(TBlobField& field) override {
        FNothing = false;
        AnsiString shown;
        {
            const KeptBackErrors kept(FReport);
            FReport.LoadFromBlobField(field);
            shown = kept.Text();
        }
        FReport.FileName = KXLoadText(UntitledText);
        FReport.Modified = false;
        const TKXStoredLayout stored = KXStoredLayoutOf(field);
        FNothing = stored != TKXStoredLayout::Empty && stored != Stored(Kind());
        if (!FNothing) {
            if (shown.empty()) return;
            FReport.LoadNotes += shown;
            FReport.LoadDamaged = true;
            return;
        }
        // A designer opens on one empty page of the layout's own kind.
        FReport.Pages().Clear();
        if (auto* grid = dynamic_cast<TKXGridReport*>(&FReport))
            grid->AddGridPage()->CreateUniqueName(false);
        else
            FReport.Pages().AddReportPage()->CreateUniqueName(false);
        FReport.LoadNotes = Format(KXLoadText(NothingReadText), {KXLayoutKindName(Kind())}) + '\r';
        FReport.LoadDamaged = true;
    }
    // A band layout's own title comes first; the name stands in for a file name, so a layout
    // without a title previews and prints under its name rather than as "Untitled". The file
    // name is no part of the stored layout.
    void SetLayoutName(const AnsiString& name) override {
        if (IsGrid())
            FReport.ReportInfo.Title = name;
        else
            FReport.FileName = name.empty() ? KXLoadText(UntitledText) : name;
        // The designer's notice of what a damaged row lost says which row it is about.
        const AnsiString about = KXLoadText(ReportLineText) + " " + name + '\r';
        if (FReport.LoadDamaged && !name.empty() && FReport.LoadNotes.compare(0, about.size(), about) != 0)
            FReport.LoadNotes = about + FReport.LoadNotes;
    }
    void SaveToStream(TMemoryStream& bytes) override { FReport.SaveToStream(bytes); }
    // The bytes are read as opening the layout will read them, in a report of the same class;
    // the errors that reading would show are collected instead.
    AnsiString ReadBackError(TMemoryStream& bytes) override {
        const TKXUncountedNames scratchNames;
        const TKXScratchReport trial(FReport, KXNewReportOfKind<TKXGridReport>);
        AnsiString shown;
        trial.Report().OnShowError = [&shown](const AnsiString& text) { shown = text; };
        bytes.SetPosition(0);
        try {
            trial.Report().LoadFromStream(bytes);
        } catch (const std::exception& error) {
            return error.what();
        }
        if (!trial.Report().ErrorFlag) return {};
        return !trial.Report().ErrorText.empty() ? trial.Report().ErrorText : shown;
    }
    // The preview's designer keeps a change it was told to keep in the report and marks it
    // modified.
    bool ShowReport() override {
        FReport.Modified = false;
        FReport.ShowReport();
        return FReport.Modified;
    }
    bool PrintReport() override { return FReport.PrintReport(); }
    bool DesignReport(const TKXLayoutStore& store) override {
        if (IsGrid()) {
            const TKXGridSaveToCaller caller([&store](TKXReport&) { store(); });
            return FReport.DesignReport();
        }
        TComponent* owner = FReport.Owner();
        const BandSaveToCaller caller(
            owner ? dynamic_cast<TKXDesigner*>(owner->FindComponent("KXDesigner1")) : nullptr, store);
        return FReport.DesignReport();
    }
    bool HasDesigner() const override { return FReport.DesignerClass != nullptr; }
    void SetShowPrintDialog(bool value) override { FReport.ShowPrintDialog = value; }
    bool LoadedDamaged() const override { return !FReport.LoadNotes.empty(); }
    bool LoadedNothing() const override { return FNothing; }
    AnsiString LoadDamage() const override {
        if (FReport.LoadNotes.empty()) return {};
        int objects = 0;
        for (int i = 0; i < FReport.Pages().Count(); ++i)
            objects += FReport.GetPage(i)->Count();
        AnsiString text = FReport.LoadNotes + Format(KXLoadText(KeptText), {FReport.Pages().Count(), objects});
        for (char& c : text)
            if (c == '\r') c = '\n';
        return text;
    }
    TKXVariables* FieldAliases() override { return &FReport.Dictionary().FieldAliases(); }

  private:
    TKXReport& FReport; // owned by the dialog or by the grid printing
    bool FNothing = false;

    bool IsGrid() const { return dynamic_cast<TKXGridReport*>(&FReport) != nullptr; }
    TKXLayoutKind Kind() const { return IsGrid() ? TKXLayoutKind::Grid : TKXLayoutKind::Band; }
};

constexpr TKXPreviewButtons PreviewButton(TKXPreviewButton button) {
    return TKXPreviewButtons(1u << button);
}

// The preview commands of the dialogs' reports: no designer from the preview, and the
// spreadsheet export for band layouts only.
constexpr TKXPreviewButtons GridPreviewButtons =
    PreviewButton(pbZoom) | PreviewButton(pbLoad) | PreviewButton(pbSave) | PreviewButton(pbPrint) |
    PreviewButton(pbFind) | PreviewButton(pbPageSetup) | PreviewButton(pbExit);
constexpr TKXPreviewButtons BandPreviewButtons = GridPreviewButtons | PreviewButton(pbSaveToXLS);

// The dialogs' reports print without collating by default.
template <class Report> Report* NewReport(TComponent* owner, const char* name, TKXPreviewButtons buttons) {
    auto* report = new Report(owner);
    report->SetName(name);
    report->DefaultCollate = false;
    report->PreviewSettings.PreviewButtons = buttons;
    return report;
}

// A band layout runs over the dialog's master dataset when its report is of the multiple kind.
std::unique_ptr<TKXLayoutRunner> BandRunner(TComponent* owner) {
    auto* report = NewReport<TKXReport>(owner, "KXReport1", BandPreviewButtons);
    report->Dataset = owner ? dynamic_cast<TKXDataset*>(owner->FindComponent("KxdsMaster")) : nullptr;
    return std::make_unique<ReportRunner>(*report);
}

std::unique_ptr<TKXLayoutRunner> GridRunner(TComponent* owner) {
    return std::make_unique<ReportRunner>(
        *NewReport<TKXGridReport>(owner, "KXGridReport1", GridPreviewButtons));
}

} // namespace

AnsiString KXLayoutKindName(TKXLayoutKind kind) {
    return kind == TKXLayoutKind::Band ? KX_ANSI("标准式") : KX_ANSI("网格式");
}

TKXStoredLayout KXStoredLayoutOf(TBlobField& field) {
    TMemoryStream bytes;
    field.SaveToStream(bytes);
    if (bytes.Size() == 0) return TKXStoredLayout::Empty;
    const auto* data = reinterpret_cast<const char*>(bytes.Memory());
    if (bytes.Size() < 2) return TKXStoredLayout::Unknown;
    const size_t length = size_t(uint8_t(data[0])) | size_t(uint8_t(data[1])) << 8;
    if (bytes.Size() < int64_t(2 + length)) return TKXStoredLayout::Unknown;
    const AnsiString magic(data + 2, length);
    if (magic == AnsiString(KXReportMagicText) + StreamEnd) return TKXStoredLayout::Band;
    if (magic == AnsiString(KXGridReportMagicText) + StreamEnd) return TKXStoredLayout::Grid;
    return TKXStoredLayout::Unknown;
}

std::optional<TKXLayoutKind> KXOtherKindHeld(TBlobField& field, TKXLayoutKind expected) {
    const TKXStoredLayout stored = KXStoredLayoutOf(field);
    if (stored == TKXStoredLayout::Band && expected != TKXLayoutKind::Band) return TKXLayoutKind::Band;
    if (stored == TKXStoredLayout::Grid && expected != TKXLayoutKind::Grid) return TKXLayoutKind::Grid;
    return std::nullopt;
}

bool KXRefuseOtherKindForDesign(QWidget* parent, TBlobField& field, TKXLayoutKind expected, const AnsiString& rowName,
                                bool typeColumn) {
    const std::optional<TKXLayoutKind> held = KXOtherKindHeld(field, expected);
    if (!held) return false;
    AnsiString text =
        Format(KXLoadText(OtherKindNotDesignedText), {rowName, KXLayoutKindName(*held), KXLayoutKindName(expected)});
    if (typeColumn) text += "\n" + Format(KXLoadText(ChangeTypeText), {KXLayoutKindName(*held)});
    KXMessageBox(parent, cp936::ToUnicode(text), KXText(WarningCaptionText),
                 QMessageBox::Warning, QMessageBox::Ok);
    return true;
}

void KXRefuseOtherKindForPrint(TBlobField& field, TKXLayoutKind expected, const AnsiString& rowName) {
    if (const std::optional<TKXLayoutKind> held = KXOtherKindHeld(field, expected))
        throw Exception(
            Format(KXLoadText(OtherKindNotPrintedText), {rowName, KXLayoutKindName(*held), KXLayoutKindName(expected)}));
}

void KXLoadLayoutRow(TKXLayoutRunner& report, TBlobField& field, const AnsiString& rowName) {
    try {
        report.LoadFromBlobField(field);
    } catch (const Exception& error) {
        throw EReadError(Format(KXLoadText(UnreadableRowText), {rowName}) + "\n" + error.Message());
    }
}

void KXRefuseUnreadForPrint(const TKXLayoutRunner& report, const AnsiString& rowName) {
    if (report.LoadedNothing()) throw EReadError(Format(KXLoadText(NoLayoutNotPrintedText), {rowName}));
}

void KXRefuseEmptyForPrint(TBlobField& field, const AnsiString& rowName) {
    if (KXStoredLayoutOf(field) == TKXStoredLayout::Empty) throw Exception(Format(KXLoadText(EmptyRowText), {rowName}));
}

bool KXGoOnWithDamaged(QWidget* parent, const TKXLayoutRunner& report, const AnsiString& rowName) {
    const AnsiString lost = report.LoadDamage();
    if (lost.empty()) return true;
    if (NoOneCanAnswer())
        throw EReadError(Format(KXLoadText(DamagedNotPrintedText), {rowName}) + "\n" + lost);
    const AnsiString question = Format(KXLoadText(DamagedLayoutText), {rowName}) + "\n" + lost + "\n" + KXLoadText(GoOnText);
    return KXMessageBox(parent, cp936::ToUnicode(question), KXText(ConfirmCaptionText), QMessageBox::Warning,
                        QMessageBox::Yes | QMessageBox::No) == mrYes;
}

TKXLayoutRunnerFactory KXSetLayoutRunnerFactory(TKXLayoutRunnerFactory factory) {
    return std::exchange(InstalledFactory(), std::move(factory));
}

std::unique_ptr<TKXLayoutRunner> KXCreateLayoutRunner(TKXLayoutKind kind, TComponent* owner) {
    if (InstalledFactory()) return InstalledFactory()(kind, owner);
    return kind == TKXLayoutKind::Band ? BandRunner(owner) : GridRunner(owner);
}

std::unique_ptr<TKXLayoutRunner> KXRunnerForReport(TKXReport& report) {
    return std::make_unique<ReportRunner>(report);
}
