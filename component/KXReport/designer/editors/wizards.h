#pragma once
// Report wizards: classes registered once in a process-wide list, listed by the new-report
// dialog of the designer whose report kind they make, and run by the designer when chosen.
#include "platform/rtl/ansi_string.h"

#include <functional>
#include <memory>
#include <vector>

class TStream;

class TKXWizard {
  public:
    virtual ~TKXWizard() = default;
};

class TKXCustomReportWizard : public TKXWizard {
  public:
    // Runs the wizard; true when it made a report.
    virtual bool Execute() = 0;
    // Writes the report the wizard made.
    virtual void SaveToStream(TStream& stream) = 0;
};

// A registered wizard class: what its class functions answer, and its constructor.
struct TKXWizardClass {
    AnsiString ClassName;
    AnsiString Name;    // the caption; empty for the class name
    int ReportKind = 1; // 1 band report, 2 grid report
    std::function<std::unique_ptr<TKXCustomReportWizard>()> Create;

    AnsiString GetName() const { return Name.empty() ? ClassName : Name; }
    int GetReportKind() const { return ReportKind; }
};

// Appends the class unless it is null or already listed.
void KXRegisterWizard(const TKXWizardClass* wizardClass);
std::vector<const TKXWizardClass*>& KXWizardList();
// Empties the list when the library stops.
void KXFreeWizardList();
