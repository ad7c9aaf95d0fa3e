/*
 * Builds reports for the stream tests, turns them into bytes and back, and renders them as text
 * that can be compared. A test registers the classes first, fills a report through Place or
 * BuildLayout, takes its bytes with SaveBytes, may alter them, and reads them into another report
 * with LoadBytes. DumpReport and ObjectNames then show what arrived. The add-in class adds one
 * text of its own behind the common record, which gives the tests a section they can damage.
 * Message boxes shown on the way are answered from a queue that BoxRecorder fills and clears.
 */
#include "component/KXReport/core/report/report_stream_support.h"

#include "core/base/object_factory.h"
#include "core/base/registries.h"
#include "core/base/styles.h"
#include "core/datasource/dictionary.h"
#include "core/base/stream_io.h"
#include "core/objects/memo_view.h"
#include "core/objects/outline_view.h"
#include "core/objects/picture_view.h"
#include "core/objects/shape_view.h"
#include "core/objects/subreport_view.h"
#include "core/pages/band_view.h"
#include "core/pages/dialog_page.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/graphics/picture.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/string_list.h"

#include <QMessageBox>
#include <fstream>
#include <sstream>

KX_DEFINE_CLASS(TTestAddInView, TKXReportView, nullptr, &CreateInstance<TTestAddInView>)
KX_DEFINE_CLASS(TUnpluggedView, TTestAddInView, nullptr, &CreateInstance<TUnpluggedView>)

TTestAddInView::TTestAddInView() {
    TypeCode = kxtcAddIn;
    BaseName = "AddIn";
}

// The common record is read first, in the order SaveToStream writes it. If the text behind it
// cannot be read, the inherited fields are already set and Extra keeps its old value.
void TTestAddInView::LoadFromStream(TStream& stream) {
    TKXReportView::LoadFromStream(stream);
    Extra = KXReadString(stream);
}

void TTestAddInView::SaveToStream(TStream& stream) {
    TKXReportView::SaveToStream(stream);
    KXWriteString(stream, Extra);
}

void RegisterStreamClasses() {
    KXRegisterBandClasses();
    KXRegisterPictureClasses();
    KXRegisterPageClasses();
    KXRegisterMemoView();
    // The registry outlives a single test while this runs before each one, so the add-in is looked
    // up by its class info and registered only when it is not found.
    for (int i = 0; i < KXAddInObjectCount(); ++i)
        if (KXGetAddInObjectInfo(i).ClassRef == &TTestAddInView::StaticClassInfo()) return;
    KXRegisterAddInObject(TTestAddInView::StaticClassInfo(), "KX_TEST", "Test", nullptr);
}

namespace {

// Converts code page 936 text to UTF-8, so that dumps can be compared with the literals in the
// tests.
std::string Text(const AnsiString& text) {
    return cp936::ToUnicode(text).toStdString();
}

void DumpObject(std::ostream& out, const TKXView& view) {
    out << "  " << view.ClassName() << " " << view.Name() << " code " << int(view.TypeCode) << " at "
        << view.mmLeft << "," << view.mmTop << " size " << view.mmWidth << "x" << view.mmHeight;
    // Only the first line is shown; differences in later lines do not appear in a dump.
    if (view.Memo().Count() > 0) out << " text " << Text(view.Memo().Strings(0));
    if (const auto* band = dynamic_cast<const TKXCustomBandView*>(&view))
        out << " band " << int(band->BandType);
    out << "\n";
}

// Names are printed with their blanks, so the entry " Main" gives two blanks after the title:
// "variable  Main = ".
void DumpVariables(std::ostream& out, const char* title, TKXVariables& list) {
    for (int i = 0; i < list.Count(); ++i)
        out << title << " " << Text(list.NameAt(i)) << " = " << Text(VarToStr(list.ValueAt(i))) << "\n";
}

} // namespace

// Tests compare the whole string, so wording, order and line ends here are tied to their expected
// texts; a field added to the dump has to be added there too.
std::string DumpReport(TKXReport& report) {
    std::ostringstream out;
    for (int i = 0; i < report.Pages().Count(); ++i) {
        TKXCustomPage& page = *report.Pages().Pages(i);
        out << page.ClassName() << " " << page.Name() << "\n";
        for (int j = 0; j < page.Count(); ++j)
            DumpObject(out, *page.Objects(j));
    }
    const TKXReportInfo& info = report.ReportInfo;
    out << "info " << Text(info.Title) << "|" << Text(info.Author) << "|" << Text(info.Company) << "|"
        << Text(info.CopyRight) << "|" << Text(info.Comment) << "\n";
    // Flags print as 0 or 1, and the top offset comes before the left one.
    out << "settings color " << report.ColorPrint << " offsets " << report.mmPrintOffsetTop << ","
        << report.mmPrintOffsetLeft << " mode " << int(report.PageMode) << " taoda " << report.Taoda
        << " double " << report.DoublePass << " printer " << report.PrinterName << " options "
        << report.OptionWord << " nulls " << report.ConvertNulls << "\n";
    for (int i = 0; i < report.Script().Count(); ++i)
        out << "script " << report.Script().Strings(i) << "\n";
    DumpVariables(out, "variable", report.Dictionary().Variables());
    DumpVariables(out, "alias", report.Dictionary().FieldAliases());
    for (int i = 0; i < report.TextStyles().Count(); ++i)
        out << "style " << report.TextStyles().GetItem(i)->StyleName << " "
            << Text(report.TextStyles().GetItem(i)->Font()->Name()) << "\n";
    return out.str();
}

// The object must be a TKXView, as the cast is not checked. After release() the unique_ptr no
// longer deletes it; the page holds it from SetParentPage on, and the returned pointer only serves
// to set further fields. Lengths are in thousandths of a millimetre, so 60000 is 60 mm.
TKXView* Place(TKXCustomPage& page, std::unique_ptr<TKXCustomView> created, const AnsiString& name, int top) {
    auto* view = static_cast<TKXView*>(created.release());
    view->SetParentPage(&page);
    view->SetName(name);
    view->mmLeft = 2000;
    view->mmTop = top;
    view->mmWidth = 60000;
    view->mmHeight = 5000;
    return view;
}

// Core kinds are created from their type code alone. The add-in goes through the other overload as
// a finished object.
TKXView* Place(TKXCustomPage& page, uint8_t code, const AnsiString& name, int top) {
    return Place(page, KXCreateObject(code, {}), name, top);
}

// Every core object kind but the calculated memo, every band kind, two report pages (the second
// printed by a sub-report of the first) and a dialog page; variables, aliases, text styles,
// script and every header field.
void BuildLayout(TKXReport& report) {
    TKXCustomPage& first = *report.Pages().AddReportPage();
    first.SetName("Page1");
    // The bands lie 6000 apart and are 5000 high, so they do not overlap: the first is at 0, the
    // second at 6000, the fifth at 24000. Each name ends in the type code.
    for (int code = kxtcFirstBand; code <= kxtcLastBand; ++code)
        Place(first, uint8_t(code), "Band" + std::to_string(code), (code - kxtcFirstBand) * 6000);
    auto* memo = static_cast<TKXMemoView*>(Place(first, kxtcMemo, "Memo1", 1000));
    memo->Memo().Add(KX_ANSI("合计：[Sum]"));
    memo->Font().SetName("Arial");
    auto* picture = static_cast<TKXPictureView*>(Place(first, kxtcPicture, "Picture1", 2000));
    TPicture graphic;
    graphic.LoadFromFile(std::string(KX_TEST_FIXTURES) + "/graphics/bmp24.bmp");
    picture->SetPicture(&graphic);
    static_cast<TKXShapeView*>(Place(first, kxtcShape, "Shape1", 3000))->Shape = kxskEllipse;
    // Outline entries keep only their caption, page, top and level.
    auto* outline = static_cast<TKXOutlineView*>(Place(first, kxtcOutline, "", 4000));
    outline->Caption = KX_ANSI("第一章");
    // Place has set a left edge and a size that the stream does not keep for outline entries. With
    // zeros, the report built here matches the one read back; the empty name passed above serves
    // the same end.
    outline->mmLeft = outline->mmWidth = outline->mmHeight = 0;
    // Pages are counted from 0, so 1 means Page2, which is only added further down. Another page
    // put between the two would change the target.
    static_cast<TKXSubReportView*>(Place(first, kxtcSubReport, "SubReport1", 5000))->SubPage = 1;
    auto* addIn =
        static_cast<TTestAddInView*>(Place(first, std::make_unique<TTestAddInView>(), "AddIn1", 6000));
    // The damage test searches the saved bytes for this text and its length, so the two must be
    // changed together.
    addIn->Extra = "own section";

    TKXCustomPage& second = *report.Pages().AddReportPage();
    second.SetName("Page2");
    Place(second, kxtcMemo, "Memo2", 1000)->Memo().Add("[Detail]");
    report.Pages().AddDialogPage()->SetName("Dialog1");

    report.Dictionary().Variables().SetValue(" Main", "");
    report.Dictionary().Variables().SetValue("Company", "'ACME'");
    report.Dictionary().FieldAliases().SetValue("Orders", KX_ANSI("订单"));
    TKXTextStyle& style = *report.TextStyles().Add();
    style.StyleName = "Heading";
    style.Font()->SetName(KX_ANSI("黑体"));
    report.Script().Add("begin");
    report.Script().Add("end.");
    report.ReportInfo = {"Sales", "Author", "Company", "(c)", KX_ANSI("备注")};
    // A new report has ColorPrint on, Taoda and DoublePass off and an option word of 0. The values
    // here differ from those, so a header field lost on the way shows up after a load.
    report.ColorPrint = false;
    report.PageMode = kxPagePerPage;
    report.Taoda = report.DoublePass = true;
    report.OptionWord = 3;
    report.ConvertNulls = false;
}

// The last name is followed by a blank too, as in "Band1 Memo1 ". An object without a name, like
// the outline entry, adds just its blank, and a page without objects adds nothing.
std::string ObjectNames(const TKXReport& report) {
    std::string names;
    for (int i = 0; i < report.Pages().Count(); ++i)
        for (int j = 0; j < report.Pages().Pages(i)->Count(); ++j)
            names += report.Pages().Pages(i)->Objects(j)->Name() + " ";
    return names;
}

std::string SaveBytes(TKXReport& report) {
    TMemoryStream stream;
    report.SaveToStream(stream);
    // The length is passed along because a layout contains zero bytes, which would cut the string
    // short.
    return std::string(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size()));
}

void LoadBytes(TKXReport& report, const std::string& bytes) {
    TMemoryStream stream;
    if (!bytes.empty()) stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    // Writing leaves the position at the end, so without this step the report would find nothing
    // to read.
    stream.SetPosition(0);
    report.LoadFromStream(stream);
}

// Binary mode keeps line ends and other control bytes as they are on disk. A file that cannot be
// opened gives an empty string, not an error.
std::string FileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Queues one answer for each expected dialog, so a test that shows more than count boxes needs a
// higher count. The answers keep a pointer to this recorder, which must therefore stay in place
// while they are queued.
BoxRecorder::BoxRecorder(int count) {
    for (int i = 0; i < count; ++i)
        PushModalAnswer([this](QDialog& dialog) {
            // Other dialogs are answered with OK as well but leave no entry in Texts.
            if (auto* box = dynamic_cast<QMessageBox*>(&dialog)) Texts.push_back(box->text());
            return mrOk;
        });
}

// Unused answers must not outlive the recorder: a dialog in a later test would otherwise write
// through a pointer to a destroyed object.
BoxRecorder::~BoxRecorder() {
    ClearModalAnswers();
}
