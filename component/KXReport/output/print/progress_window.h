#pragma once
// The small modeless window that shows which page a report is building, printing or
// exporting, with a Cancel button that asks the report to stop. Its widgets always hold the
// latest line and bar position, but the window paints them at most once per pacer interval: a
// long export steps the bar for every cell, and painting each step would set the pace.
#include "core/report/report_operations.h"
#include "output/controls/paint_pacer.h"
#include "platform/rtl/ansi_string.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class TKXCustomReport;

class TKXProgressForm : public QDialog, public TKXProgressWindow {
    Q_OBJECT
  public:
    explicit TKXProgressForm(QWidget* parent = nullptr);

    QLabel* Label1; // the progress line
    QLabel* Label2; // a line the report's script sets
    QProgressBar* ProgressBar1;
    QPushButton* btnCancel;

    TKXCustomReport* Report = nullptr; // borrowed
    AnsiString Prefix;                 // the fixed start of the progress line

    // Remembers the report, clears the script's line and shows the bar only when asked to.
    void Init(TKXCustomReport* report, bool showBar);
    // The caption and the prefix; shows `line` as the progress line and the window, modeless.
    void Start(const AnsiString& caption, const AnsiString& prefix, const AnsiString& line) override;
    // Prefix, two blanks and the page number, then " 从 <total>" when a total is given (> 0);
    // pumps messages so that Cancel can be pressed.
    void ShowPage(int page, int total = 0) override;
    // The script's line; pumps messages.
    void SetScriptLine(const AnsiString& text) override;
    // Shows the bar from 0 of `maximum` (at least 1) with `caption` as the script's line.
    void StartBar(int maximum, const AnsiString& caption);
    // One step further, up to the maximum.
    void StepBar();
    QWidget* Window() override { return this; }

  protected:
    // Escape cancels as the button does; the window stays until the report frees it.
    void reject() override;

  private:
    void btnCancelClick();

    TKXPaintPacer FPacer{*this};
};
