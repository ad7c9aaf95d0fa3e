/*
 * Wires the report's pages, dictionary, script, styles, parser and prepared pages together and
 * answers the lookups they make during a build. Two adapters, ViewSide for report objects and
 * PreparedSide for prepared pages, pass most calls straight on to the report. An expression goes
 * from Calc to the parser, which comes back to LookupName for names it cannot resolve, and a
 * variable found there goes through Calc again. BeginBuild resets the error, stop and page
 * counters that SetBuildError and the lookups share, so it has to run before pages are formed.
 */
#include "core/storage/report.h"

#include "core/base/bracket_scanner.h"
#include "core/base/resource_manager.h"
#include "core/base/stream_io.h"
#include "core/base/styles.h"
#include "core/datasource/dataset.h"
#include "core/datasource/dictionary.h"
#include "core/expr/amount_words.h"
#include "core/pages/band_view.h"
#include "core/printer/paper.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/graphics/measure.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/typinfo.h"
#include "platform/script/program.h"

#include <QMessageBox>

namespace {

constexpr int UntitledText = 47209;
constexpr int ErrorCaptionText = 47206;

const TPropTable& ReportProperties() {
    static const TPropTable table =
        PropertyTableBuilder<TKXReport>()
            .Property("StoreInDFM", TypeInfo::Boolean(), &TKXReport::StoreInDFM, &TKXReport::StoreInDFM)
            .Build();
    return table;
}

} // namespace

KX_DEFINE_CLASS(TKXReport, TKXCustomReport, ReportProperties)

TKXReport* KXCurrentReport = nullptr;

// The report as its objects see it. Memos and calc memos fill their texts through it while the
// report builds; what only the build driver gives (two passes, the before-print event) answers
// as a one-pass build without handlers.
class TKXReport::ViewSide : public TKXViewReport, public TKXMemoReport, public TKXCalcMemoReport {
  public:
    explicit ViewSide(TKXReport& report) : FReport(report) {}
    int ReportState() const override { return FReport.State; }
    TKXViewDesigner* Designer() const override { return nullptr; }
    TKXView* FindObject(const AnsiString& name) const override { return FReport.FindObject(name); }
    void SetCurrentObject(TKXView* view) override { FReport.SetCurrentObject(view); }
    TKXCustomPrinter* ReportPrinter() override { return &FReport.ReportPrinter(); }
    AnsiString ExpandExpression(TKXView* view, const AnsiString& expression) override;
    void SetExpanding(bool) override {}
    void DoBeforePrint(TStrings&, TKXView*) override {}
    bool AppendingBlank() const override { return FReport.AppendingBlankFlag; }
    bool PrintAllObjects() const override { return true; }
    int PageCount() const override { return FReport.PageCount(); }
    TKXViewPage* GetPage(int index) const override { return FReport.GetPage(index); }

    // --- TKXMemoReport ---
    TCanvas& MeasureCanvas() override { return ScreenMeasureCanvas(); }
    AnsiString ToPostfix(const AnsiString& expression) override {
        return FReport.Parser().ToPostfix(expression);
    }
    Variant EvalPostfix(const AnsiString& postfix) override { return FReport.Parser().EvalPostfix(postfix); }
    void CalculationError(const AnsiString& message) override { FReport.SetBuildError(message); }
    bool FinalPass() const override { return FReport.FinalPassFlag; }
    int CurrentPageNo() const override { return FReport.CurPageNo; }
    bool HookListEmpty() const override { return FReport.Hooks.empty(); }
    void SetAppendingBlank(bool value) override { FReport.AppendingBlankFlag = value; }
    bool HasBeforePrint() const override { return false; }
    AnsiString FieldContents(TKXCustomMemoView& memo) override;
    void AssignBlobTo(TKXCustomMemoView& memo, TStrings& lines) override;
    void ExportTextLine(const TRect&, int, TKXView*, const AnsiString&, int) override {}
    TKXTextStyles* TextStyles() override { return &FReport.TextStyles(); }

    // --- TKXCalcMemoReport ---
    bool DoublePass() const override { return FReport.DoublePass; }
    // Kept among the report's variables, so an expression naming VALUE can reach it through
    // LookupName, which turns it into text and evaluates that text.
    void SetValue(const Variant& value) override { FReport.Variables.SetValue("VALUE", value); }
    AnsiString MoneyToChinese(Currency amount) override { return KXMoneyToChinese(amount); }

  private:
    TKXReport& FReport;
};

AnsiString TKXReport::ViewSide::ExpandExpression(TKXView* view, const AnsiString& expression) {
    auto* reportView = dynamic_cast<TKXReportView*>(view);
    // Stays unused for a view that is not a TKXReportView: the split below then gets null instead
    // of a format.
    TKXObjectFormat format;
    if (reportView) format = {reportView->FormatRecord, reportView->DisplayFormat};
    AnsiString text = expression, pattern;
    TKXDisplayFormat record;
    KXSplitDisplayFormat(reportView ? &format : nullptr, text, pattern, record);
    // Calc gets the text as the split left it, not the expression passed in, and the result is
    // formatted with the record and pattern the split filled.
    return KXFormatValue(FReport.Calc(text), record, pattern);
}

AnsiString TKXReport::ViewSide::FieldContents(TKXCustomMemoView& memo) {
    auto* dataset = dynamic_cast<TKXDataset*>(memo.DataFieldDataset);
    // A memo without a dataset prints as empty text rather than raising an error.
    if (!dataset) return {};
    Variant value;
    dataset->GetFieldValue(memo.DataFieldName, FReport.ConvertNulls, value);
    return KXFormatValue(value, memo.FormatRecord, memo.DisplayFormat);
}

void TKXReport::ViewSide::AssignBlobTo(TKXCustomMemoView& memo, TStrings& lines) {
    // Without a dataset the lines keep what they held; nothing clears them here.
    if (auto* dataset = dynamic_cast<TKXDataset*>(memo.DataFieldDataset))
        dataset->AssignBlobTo(memo.DataFieldName, &lines);
}

// The report as its prepared pages see it.
class TKXReport::PreparedSide : public TKXPreparedReport {
  public:
    explicit PreparedSide(TKXReport& report) : FReport(report) {}
    TKXViewReport* ViewReport() override { return FReport.ViewReport(); }
    TKXPrinter& Printer() override { return FReport.ReportPrinter(); }
    AnsiString PrinterName() override { return FReport.PrinterName; }
    void SelectPrinter(const AnsiString& name) override { FReport.SelectPrinter(name); }
    TKXCompressLevel CompressLevel() const override { return kxzcNone; }
    bool CompressThread() const override { return false; }
    void SetCompressThread(bool) override {}
    bool Built() const override { return FReport.Built; }
    void SetBuilt(bool value) override { FReport.Built = value; }
    TKXReportInfo& ReportInfo() override { return FReport.ReportInfo; }
    TStrings& Script() override { return FReport.Script(); }
    void CompileScript() override { FReport.Program().Compile(); }
    TKXScriptEventSource* ScriptProgram() override { return FReport.ScriptProgram(); }
    void BeginPage() override {}
    void ExportPageContent(TKXPreparedPage&) override {}
    bool PrintsAtFullScale() const override { return true; }
    // State is one byte, so only values from 0 to 255 survive the cast.
    void SetReportState(int state) override { FReport.State = uint8_t(state); }
    TKXViewPage* CurrentPage() const override { return FCurrent; }
    void SetCurrentPage(TKXViewPage* page) override { FCurrent = page; }

  private:
    TKXReport& FReport;
    // Separate from the report's FCurrentPage: setting the page on this side does not change what
    // TKXReport::CurrentPage answers.
    TKXViewPage* FCurrent = nullptr;
};

// The dictionary reads and writes its record without a report; it is handed one once the report
// answers its data lookups.
TKXReport::TKXReport(TComponent* AOwner)
    : TKXCustomReport(AOwner), FileName(KXLoadText(UntitledText)), FPages(std::make_unique<TKXPages>(*this)),
      FDictionary(std::make_unique<TKXDictionary>(nullptr)),
      FTextStyles(std::make_unique<TKXTextStyles>(this)), FScript(std::make_unique<TStringList>()),
      FViewSide(std::make_unique<ViewSide>(*this)), FPreparedSide(std::make_unique<PreparedSide>(*this)),
      FEndPages(std::make_unique<TKXEndPages>(*FPreparedSide)), FParser(std::make_unique<TKXParser>()) {
    // FEndPages was just built from *FPreparedSide. Members are initialised in the order the
    // header declares them, so FPreparedSide must stay declared before FEndPages, or an empty
    // pointer would be dereferenced.
    FParser->Report = this;
    // LookupName's result is dropped, so for an unknown name the parser gets the value as the
    // lookup left it.
    FParser->OnGetValue = [this](const AnsiString& name, Variant& value) { LookupName(name, value); };
    FParser->OnFunction = [this](const AnsiString& name, std::span<const Variant> args, Variant& value,
                                 bool& found) {
        found = KXCallFunctionLibraries(FParser.get(), name, args, value);
    };
    // The event source is built on *FProgram, so the program comes first. The header declares them
    // in the same order, which destroys the event source before the program.
    FProgram = std::make_unique<script::Program>();
    FEventSource = std::make_unique<TKXProgramEventSource>(*FProgram);
    FProgram->OnGetValue = [this](script::Program&, std::string_view name, Variant& value,
                                  script::ScriptArgs& args,
                                  bool& done) { ScriptGetValue(name, value, args, done); };
    FProgram->OnSetValue = [this](script::Program&, std::string_view name, const Variant& value,
                                  script::ScriptArgs& args,
                                  bool& done) { ScriptSetValue(name, value, args, done); };
}

TKXReport::~TKXReport() {
    // Both page lists are emptied while the report's other members still exist. Left to member
    // destruction, FPages would go after the dictionary, the styles and both adapters, because it
    // is declared before them.
    FEndPages->Clear();
    FPages->Clear();
    // Another report may have become the current one since; its pointer must stay.
    if (KXCurrentReport == this) KXCurrentReport = nullptr;
}

void TKXReport::SetScript(const TStrings& lines) {
    // Replaces the stored lines only. Compiling them is a separate step, reached through
    // CompileScript on the prepared side.
    FScript->Assign(&lines);
}

bool TKXReport::GetOption(int index) const {
    // The range test stands before the shift because shifting by a negative or too large index is
    // undefined. With OptionWord 2, index 0 reads false and index 1 true.
    return (index == 0 || index == 1) && (OptionWord & (1u << index)) != 0;
}

void TKXReport::SetOption(int index, bool value) {
    if (index != 0 && index != 1) return;
    const uint16_t bit = uint16_t(1u << index);
    // Touches one bit and keeps the rest of the word: setting index 1 turns 0x0001 into 0x0003,
    // and clearing it gives 0x0001 again. The casts are needed because the operators work in int.
    OptionWord = value ? uint16_t(OptionWord | bit) : uint16_t(OptionWord & ~bit);
}

void TKXReport::Clear() {
    // Settings such as PrinterName, ColorPrint and OptionWord are not reset here, nor are
    // Variables, Datasets and the prepared pages.
    FPages->Clear();
    FDictionary->Clear();
    FScript->Clear();
    FTextStyles->Clear();
    DoublePass = false;
}

TKXPrinter& TKXReport::ReportPrinter() {
    // The call takes nothing from this report, so an index set by SelectPrinter is set on a
    // printer that other callers of KXPrinter reach as well.
    return KXPrinter();
}

void TKXReport::SelectPrinter(const AnsiString& name) {
    if (name.empty()) return;
    // "Default Printer" falls through both tests and keeps this 0. A name missing from the list
    // comes back from IndexOf as -1, which std::max raises to 0.
    int index = 0;
    if (name == "Virtual Printer")
        index = KXVirtualPrinterIndex;
    else if (name != "Default Printer")
        index = std::max(0, KXPrinterList().Printers.IndexOf(name));
    ReportPrinter().SetPrinterIndex(index);
    // Keeps the name asked for, even when the list had no such entry and entry 0 was selected.
    PrinterName = name;
}

TKXViewReport* TKXReport::ViewReport() {
    // The report keeps ownership; the pointer is good only as long as the report lives.
    return FViewSide.get();
}

TKXView* TKXReport::FindObject(const AnsiString& name) const {
    // Pages are searched in list order, so when two pages each have a "Memo1", the one on the
    // earlier page is returned.
    for (int i = 0; i < FPages->Count(); ++i)
        if (TKXView* view = FPages->Pages(i)->FindObject(name)) return view;
    return nullptr;
}

void TKXReport::ShowErrorBox(const AnsiString& text) {
    // Caption and text are code page 936 bytes, which Qt would misread unless they are converted
    // first.
    QMessageBox box(QMessageBox::Critical, cp936::ToUnicode(KXLoadText(ErrorCaptionText)),
                    cp936::ToUnicode(text), QMessageBox::Ok);
    ShowModalDialog(box);
}

AnsiString TKXReport::ReadMagic(TStream& stream) {
    const uint16_t length = KXReadWord(stream);
    // Checked before anything is allocated or read: a stored length of 20 with 8 bytes left gives
    // an empty text, and the stream stays just after the length. A stored length of 0 also gives
    // an empty text, so callers cannot tell the two apart.
    if (stream.Size() - stream.Position() < length) return {};
    AnsiString magic(length, '\0');
    if (length > 0) stream.ReadBuffer(magic.data(), length);
    return magic;
}

// --- the build side ------------------------------------------------------------------------------

// The report's own list first, then the data sources its owner (the form or dialog that holds
// the report) owns, as a layout names them by their component names, then the dictionary's
// names ("Form.Component" and dataset aliases).
TKXDataset* TKXReport::FindDataset(const AnsiString& name) const {
    // Name and alias count equally. The empty-alias test matters because an empty name would
    // otherwise match every dataset that has no alias.
    auto matches = [&name](TKXDataset* dataset) {
        return AnsiSameText(dataset->Name(), name) ||
               (!dataset->AliasName().empty() && AnsiSameText(dataset->AliasName(), name));
    };
    // The first match wins, so an alias in this list beats a component of the owner with that very
    // name.
    for (TKXDataset* dataset : Datasets)
        if (matches(dataset)) return dataset;
    if (TComponent* owner = Owner())
        for (int i = 0; i < owner->ComponentCount(); ++i)
            if (auto* dataset = dynamic_cast<TKXDataset*>(owner->Components(i)); dataset && matches(dataset))
                return dataset;
    // Filled by the dictionary's search and not used here. The owner passed along may be null.
    AnsiString shown;
    return Dictionary().FindDataSet(name, Owner(), shown);
}

Variant TKXReport::Calc(const AnsiString& expression) {
    // Can be entered again before it returns, when LookupName evaluates a variable that the
    // expression names.
    return FParser->Calc(Variant(expression));
}

// The dictionary, the system names, the report's variables, "Dataset.Field" (with or without
// its brackets), the page counters and the current band's line. A variable holds an expression,
// which is evaluated; one that names itself gives Null instead of recursing.
bool TKXReport::LookupName(const AnsiString& name, Variant& value) {
    AnsiString text = Trim(name);
    if (text.empty()) return false;
    // The dictionary and the system names see the text with its brackets still on; they are taken
    // off only after both have declined.
    if (Dictionary().IsName(text)) {
        value = Dictionary().GetValue(text);
        return true;
    }
    if (SystemVariable(text, value)) return true;
    if (text.size() > 1 && text.front() == '[' && text.back() == ']') text = text.substr(1, text.size() - 2);
    // "Dataset.Field", the dataset also as "Form.Dataset" or a dataset alias and the field also
    // quoted or as a field alias.
    AnsiString dataSetPart, fieldPart;
    // "[Orders.Total]" arrives here as "Orders.Total" and is split into the dataset "Orders" and
    // the field "Total".
    TKXDictionary::SplitFieldName(text, dataSetPart, fieldPart);
    if (!dataSetPart.empty()) {
        // An unknown dataset is no failure yet: the search goes on, so a report variable may have
        // a point in its name.
        if (TKXDataset* dataset = FindDataset(dataSetPart)) {
            // Field aliases are looked up under the dataset's real name, so an alias in the
            // expression is translated first.
            const AnsiString realName = Dictionary().GetRealDataSetName(dataSetPart);
            dataset->GetFieldValue(Dictionary().AliasedFieldName(realName, fieldPart), ConvertNulls, value);
            return true;
        }
    }
    const AnsiString upper = AnsiUpperCase(text);
    if (upper == "PAGE#") {
        // CurPageNo counts from 0, so the first page reads 1.
        value = Variant(CurPageNo + 1);
        return true;
    }
    if (upper == "LINE#") {
        value = Variant(CurBand ? CurBand->LineNo : 0);
        return true;
    }
    if (upper == "TOTALPAGES") {
        // Reads 0 until a pass has ended, so texts that need the total depend on a second pass.
        value = Variant(TotalPagesCount);
        return true;
    }
    // Variables come last: one named "PAGE#" is never reached, as the counter above answers first.
    if (Variables.IndexOf(text) >= 0) {
        // With a variable A holding "A + 1", evaluating A asks for A again; that inner request
        // ends here with Null.
        if (AnsiSameText(FNameUnderEvaluation, text)) {
            value = Variant::Null();
            return true;
        }
        const AnsiString outer = FNameUnderEvaluation;
        FNameUnderEvaluation = text;
        // The destructor puts the outer name back even when Calc throws. Without it a failed
        // evaluation would leave the name set, and the next request for that variable would read
        // Null.
        struct Restore {
            AnsiString& Name;
            AnsiString Outer;
            ~Restore() { Name = Outer; }
        } restore{FNameUnderEvaluation, outer};
        // The stored value is evaluated as text: a variable holding the number 5 becomes "5" and
        // gives 5.
        value = Calc(Variables.GetValue(text).AsString());
        return true;
    }
    return false;
}

bool TKXReport::FieldIsNull(const AnsiString& name) {
    const size_t point = name.find('.');
    TKXDataset* dataset = point == AnsiString::npos ? nullptr : FindDataset(name.substr(0, point));
    // A missing point or unknown dataset leaves the pointer null and answers false, "not null".
    // The && also keeps point + 1 from being computed on npos.
    return dataset && dataset->FieldIsNull(name.substr(point + 1));
}

TKXAggregateBand* TKXReport::AggregateBand() {
    // Converting TKXBand* to its base class needs the full class, which the header only declares,
    // so this body and the next stand here.
    return AggregateBandRef;
}

TKXAggregateBand* TKXReport::CurrentBand() {
    return CurBand;
}

void TKXReport::SetBuildError(const AnsiString& text) {
    // A later error replaces the text of an earlier one. Setting Terminated makes Stopped() answer
    // true, which is how the stop becomes visible to the pages.
    ErrorFlag = true;
    ErrorText = text;
    Terminated = true;
}

// The build driver calls this when it starts a build. A one-pass build has no total of its
// own: the total of an earlier build must not show as this one's "page N of M".
void TKXReport::BeginBuild() {
    ErrorFlag = false;
    ErrorText.clear();
    // Left set by an earlier error or RequestStop, it would make Stopped() true from the start.
    Terminated = false;
    CurPageNo = 0;
    TotalPagesCount = 0;
    FEndPages->Clear();
}
