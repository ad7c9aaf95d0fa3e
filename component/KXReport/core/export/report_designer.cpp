#include "core/export/report_designer.h"

#include "platform/script/parser.h"

KX_DEFINE_CLASS(TKXReportDesigner, TObject)

TKXReportDesigner::TKXReportDesigner(QWidget* parent) : QWidget(parent) {}

TKXReportDesigner::~TKXReportDesigner() = default;

script::Parser& TKXReportDesigner::ScriptParser() {
    if (!FScriptParser) FScriptParser = std::make_unique<script::Parser>(AnsiString(), AnsiString("Report"));
    return *FScriptParser;
}
