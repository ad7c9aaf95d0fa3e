#pragma once
// A report for memo tests: expressions through the real parser over a table of variables,
// formatted by the memo's display format and HideZeros, the measuring canvas, a current page
// number, and records of what the memo handed back.
#include "core/base/display_format.h"
#include "core/expr/parser.h"
#include "core/objects/memo_view.h"
#include "view_doubles.h"

#include "platform/graphics/measure.h"

#include <map>

class FakeMemoReport : public FakeReport, public TKXMemoReport {
  public:
    std::map<AnsiString, Variant> Values;
    int PageNo = 0;
    bool Final = false;
    bool BeforePrint = false;
    std::vector<AnsiString> Errors;
    std::vector<std::pair<int, AnsiString>> Exported; // y and text of each exported line

    FakeMemoReport() {
        Parser.OnGetValue = [this](const AnsiString& name, Variant& value) {
            // Names come upper-cased, a bracketed text inside an expression as written.
            auto found = Values.find(UpperCase(name));
            value = found != Values.end() ? found->second : Variant::Null();
        };
    }

    AnsiString ExpandExpression(TKXView* view, const AnsiString& expression) override {
        auto* memo = dynamic_cast<TKXCustomMemoView*>(view);
        TKXObjectFormat own{memo->FormatRecord, memo->DisplayFormat};
        AnsiString text = expression, pattern;
        TKXDisplayFormat record;
        KXSplitDisplayFormat(&own, text, pattern, record);
        const Variant value = Parser.Calc(Variant(text));
        if (memo->GetHideZeros() && value.IsNumeric() && value.AsDouble() == 0) return {};
        return KXFormatValue(value, record, pattern);
    }

    TCanvas& MeasureCanvas() override { return ScreenMeasureCanvas(); }
    AnsiString ToPostfix(const AnsiString& expression) override { return Parser.ToPostfix(expression); }
    Variant EvalPostfix(const AnsiString& postfix) override { return Parser.EvalPostfix(postfix); }
    void CalculationError(const AnsiString& message) override { Errors.push_back(message); }
    bool FinalPass() const override { return Final; }
    int CurrentPageNo() const override { return PageNo; }
    bool HookListEmpty() const override { return true; }
    void SetAppendingBlank(bool value) override { Appending = value; }
    bool HasBeforePrint() const override { return BeforePrint; }
    AnsiString FieldContents(TKXCustomMemoView&) override { return "field"; }
    void AssignBlobTo(TKXCustomMemoView&, TStrings& lines) override { lines.SetText("blob"); }
    void ExportTextLine(const TRect&, int, TKXView*, const AnsiString& line, int y) override {
        Exported.emplace_back(y, line);
    }
    TKXTextStyles* TextStyles() override { return nullptr; }

  private:
    TKXParser Parser;
};
