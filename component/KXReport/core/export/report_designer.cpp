#include "core/export/report_designer.h"

#include "core/pages/page.h"
#include "platform/script/parser.h"

KX_DEFINE_CLASS(TKXReportDesigner, TObject)

TKXReportDesigner::TKXReportDesigner(QWidget* parent) : QWidget(parent) {}

TKXReportDesigner::~TKXReportDesigner() = default;

script::Parser& TKXReportDesigner::ScriptParser() {
    if (!FScriptParser) FScriptParser = std::make_unique<script::Parser>(AnsiString(), AnsiString("Report"));
    return *FScriptParser;
}

std::vector<TKXView*>* TKXReportDesigner::PageObjects() {
    auto* page = dynamic_cast<TKXCustomPage*>(CurrentPage);
    return page ? &page->ViewObjects() : nullptr;
}
