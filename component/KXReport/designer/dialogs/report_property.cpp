#include "designer/dialogs/report_property.h"

#include "platform/forms/modal_dialogs.h"

TKXReportProperty::TKXReportProperty(QWidget* parent) : QDialog(parent) {}
void TKXReportProperty::SetInfo(const TKXReportInfo&) {}
TKXReportInfo TKXReportProperty::Info() const {
    return {};
}
int TKXReportProperty::ShowModal() {
    return ShowModalDialog(*this);
}
bool TKXReportProperty::Execute(TKXReportInfo& info) {
    SetInfo(info);
    if (ShowModal() != mrOk) return false;
    info = Info();
    return true;
}
