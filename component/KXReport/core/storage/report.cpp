#include "core/storage/report.h"

#include "core/base/bracket_scanner.h"
#include "core/base/resource_manager.h"
#include "core/base/stream_io.h"
#include "core/base/styles.h"
#include "core/datasource/dictionary.h"
#include "core/printer/paper.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/typinfo.h"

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

// The report as its objects see it. What only a build gives (expressions, the before-print
// event, blank rows) answers as an idle report does.
class TKXReport::ViewSide : public TKXViewReport {
  public:
    explicit ViewSide(TKXReport& report) : FReport(report) {}
    int ReportState() const override { return FReport.State; }
    TKXViewDesigner* Designer() const override { return nullptr; }
    TKXView* FindObject(const AnsiString& name) const override { return FReport.FindObject(name); }
    void SetCurrentObject(TKXView* view) override { FReport.SetCurrentObject(view); }
    TKXCustomPrinter* ReportPrinter() override { return &FReport.ReportPrinter(); }
    AnsiString ExpandExpression(TKXView*, const AnsiString&) override { return {}; }
    void SetExpanding(bool) override {}
    void DoBeforePrint(TStrings&, TKXView*) override {}
    bool AppendingBlank() const override { return false; }
    bool PrintAllObjects() const override { return true; }
    int PageCount() const override { return FReport.PageCount(); }
    TKXViewPage* GetPage(int index) const override { return FReport.GetPage(index); }

  private:
    TKXReport& FReport;
};

// The dictionary reads and writes its record without a report; it is handed one once the report
// answers its data lookups.
TKXReport::TKXReport(TComponent* AOwner)
    : TKXCustomReport(AOwner), FileName(KXLoadText(UntitledText)), FPages(std::make_unique<TKXPages>(*this)),
      FDictionary(std::make_unique<TKXDictionary>(nullptr)),
      FTextStyles(std::make_unique<TKXTextStyles>(this)), FScript(std::make_unique<TStringList>()),
      FViewSide(std::make_unique<ViewSide>(*this)) {}

TKXReport::~TKXReport() {
    FPages->Clear();
    if (KXCurrentReport == this) KXCurrentReport = nullptr;
}

void TKXReport::SetScript(const TStrings& lines) {
    FScript->Assign(&lines);
}

bool TKXReport::GetOption(int index) const {
    return (index == 0 || index == 1) && (OptionWord & (1u << index)) != 0;
}

void TKXReport::SetOption(int index, bool value) {
    if (index != 0 && index != 1) return;
    const uint16_t bit = uint16_t(1u << index);
    OptionWord = value ? uint16_t(OptionWord | bit) : uint16_t(OptionWord & ~bit);
}

void TKXReport::Clear() {
    FPages->Clear();
    FDictionary->Clear();
    FScript->Clear();
    FTextStyles->Clear();
    DoublePass = false;
}

TKXPrinter& TKXReport::ReportPrinter() {
    return KXPrinter();
}

void TKXReport::SelectPrinter(const AnsiString& name) {
    if (name.empty()) return;
    int index = 0;
    if (name == "Virtual Printer")
        index = KXVirtualPrinterIndex;
    else if (name != "Default Printer")
        index = std::max(0, KXPrinterList().Printers.IndexOf(name));
    ReportPrinter().SetPrinterIndex(index);
    PrinterName = name;
}

TKXViewReport* TKXReport::ViewReport() {
    return FViewSide.get();
}

TKXView* TKXReport::FindObject(const AnsiString& name) const {
    for (int i = 0; i < FPages->Count(); ++i)
        if (TKXView* view = FPages->Pages(i)->FindObject(name)) return view;
    return nullptr;
}

void TKXReport::ShowErrorBox(const AnsiString& text) {
    QMessageBox box(QMessageBox::Critical, cp936::ToUnicode(KXLoadText(ErrorCaptionText)),
                    cp936::ToUnicode(text), QMessageBox::Ok);
    ShowModalDialog(box);
}

AnsiString TKXReport::ReadMagic(TStream& stream) {
    const uint16_t length = KXReadWord(stream);
    if (stream.Size() - stream.Position() < length) return {};
    AnsiString magic(length, '\0');
    if (length > 0) stream.ReadBuffer(magic.data(), length);
    return magic;
}
