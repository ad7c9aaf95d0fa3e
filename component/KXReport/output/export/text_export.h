#pragma once
// The plain-text export: every text line a report object hands in is placed on a character
// grid by the object's position (6.5 screen pixels a column, 14 a row at scale 1), with
// optional OEM conversion, frame characters and a form feed after each page.
#include "core/export/export_filter.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;

// One text run on a row and the object that produced it (borrowed).
struct TKXExportViewInfo {
    AnsiString Text;
    TKXView* View = nullptr;
};

// One grid row: runs kept in the order of their objects' left edges.
struct TKXExportOneLine {
    std::vector<TKXExportViewInfo> Runs;
};

struct TKXExportLines {
    std::vector<TKXExportOneLine> Rows;
    double RowHeight = 1.0;
};

class TKXTextExport : public TKXExportFilter {
    KX_CLASS(TKXTextExport)
  public:
    explicit TKXTextExport(TComponent* owner = nullptr);
    ~TKXTextExport() override;

    double ScaleX = 1.0;
    double ScaleY = 1.0;
    bool KillEmptyLines = true;
    bool ConvertToOEM = false;
    bool ExportFrames = false;
    bool UsePseudographic = false;
    bool PageBreaks = true;

    void BeginExportPage() override;
    void ExportPageContent(TKXExportPage& page) override;
    void ExportTextLine(const TRect& drawRect, int x, int y, const AnsiString& text, TKXView* view) override;
    int ShowExportDialog() override;
    virtual void WritePage(TKXExportPage& page, TKXExportLines& rows);

    const TKXExportLines& Rows() const { return FRows; }

  private:
    TKXExportLines FRows;
    TKXView* FCurrentView = nullptr;
    int FFirstY = 0;   // drawing position of the current object's first line
    int FLastRow = -1; // row of the current object's last line, -1 before its first
};

// The options dialog of the text export.
class TKXTXTExportForm : public QDialog {
  public:
    explicit TKXTXTExportForm(QWidget* parent = nullptr);

    QCheckBox *CB1, *CB2, *CB3, *CB4, *CB5;
    QLineEdit *E1, *E2;

    // Fills the controls from the filter, shows the dialog and reads the settings back.
    int Edit(TKXTextExport& filter);
};

// The ANSI-to-OEM conversion of a line, in place (the system's mapping).
void KXCharToOem(AnsiString& line);
