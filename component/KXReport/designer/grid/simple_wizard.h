#pragma once
// The "Simple Report" wizard of the grid designer's new-report dialog: the report master's
// dialog on a new master, whose column tree then becomes the new grid report.
#include "designer/editors/wizards.h"

#include <memory>

class TMemoryStream;

class TKXWizardGridSimple : public TKXCustomReportWizard {
  public:
    TKXWizardGridSimple();
    ~TKXWizardGridSimple() override;

    // False when the dialog was cancelled; the report made is kept for SaveToStream.
    bool Execute() override;
    // The whole report made, from its start.
    void SaveToStream(TStream& stream) override;

    static const TKXWizardClass& WizardClass();

  private:
    std::unique_ptr<TMemoryStream> FStream;
};

// Adds the wizard to the wizard list and installs the master's dialog it runs; the library's
// start calls it once.
void KXRegisterGridSimpleWizard();
