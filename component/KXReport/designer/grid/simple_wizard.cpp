/*
 * Runs the report master's dialog on a temporary master and keeps the report built from it as
 * bytes in a memory stream, so SaveToStream can copy it out after the master is gone.
 */
#include "designer/grid/simple_wizard.h"

#include "designer/grid/report_master_editor.h"
#include "grid/grid_report.h"
#include "grid/master/grid_report_master.h"
#include "platform/rtl/streams.h"

TKXWizardGridSimple::TKXWizardGridSimple() : FStream(std::make_unique<TMemoryStream>()) {}

TKXWizardGridSimple::~TKXWizardGridSimple() = default;

bool TKXWizardGridSimple::Execute() {
    TKXGridReportMaster master;
    if (!master.Edit()) return false;
    const bool made = master.MakeReport();
    if (made) {
        FStream->Clear();
        master.GridReport().SaveToStream(*FStream);
    }
    return made;
}

void TKXWizardGridSimple::SaveToStream(TStream& stream) {
    // Writing the report left the position at its end, so the copy needs this rewind, which also
    // allows saving more than once.
    FStream->SetPosition(0);
    stream.CopyFrom(*FStream, FStream->Size());
}

const TKXWizardClass& TKXWizardGridSimple::WizardClass() {
    static const TKXWizardClass wizardClass{"TKXWizardGridSimple", "Simple Report", 2,
                                            [] { return std::make_unique<TKXWizardGridSimple>(); }};
    return wizardClass;
}

void KXRegisterGridSimpleWizard() {
    KXRegisterReportMasterEditor();
    KXRegisterWizard(&TKXWizardGridSimple::WizardClass());
}
