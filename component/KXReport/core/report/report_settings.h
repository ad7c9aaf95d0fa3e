#pragma once
// Per-report print settings kept between runs: the overlay and colour switches, the print
// offsets, two passes, the printer and each design page's margins and paper bin. They live in
// one section per report, named after the report, in the user's settings (a registry key) or in
// an ini file.
#include "platform/rtl/ansi_string.h"
#include "platform/rtl/object.h"

#include <memory>

class TKXReport;
class TCustomIniFile;

class TKXSaveReportOptions : public TPersistent {
    KX_CLASS(TKXSaveReportOptions)
  public:
    bool AutoLoadSaveSetting = false;
    bool UseRegistry = true;
    AnsiString IniFileName;
    AnsiString RegistryPath = "Software\\Kalvexitronia\\ReportSettings\\";

    // Copies the four settings.
    void Assign(const TKXSaveReportOptions& source);
    void Assign(const TPersistent* source) override;

    // The report's OnLoadReportSetting when it has one; otherwise, when automatic storage is
    // on, the section named `section` (else the report's title, else its file name) is read
    // into the report, if the store has it.
    void LoadReportSetting(TKXReport& report, const AnsiString& section);
    // The report's OnSaveReportSetting when it has one; otherwise, when automatic storage is
    // on, every setting of the report goes into its section.
    void SaveReportSetting(TKXReport& report, const AnsiString& section);

  private:
    // Null when there is nowhere to store: an ini file store without a file name.
    std::unique_ptr<TCustomIniFile> OpenStore() const;
};

// The section a report's settings go to: `section`, else the title, else the file name
// without its folder; empty when none of these is set.
AnsiString KXReportSettingSection(const TKXReport& report, const AnsiString& section);
