/*
 * Shows a running report's progress in a window that stays responsive without a modal loop. The
 * report calls Init, then Start, then reports pages, script lines or bar steps; these updates tell
 * the pacer before they change a widget. Page and script updates also pump messages, which is when
 * a click on Cancel arrives. Cancel just sets a flag on the report, which has to look at it and
 * stop by itself.
 */
#include "output/print/progress_window.h"

#include "core/base/persistent.h"
#include "output/controls/dialog_support.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/message_loop.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

namespace {

QLabel* CentredLabel(QWidget* parent, const QString& text, int y) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(20, y, 237, 13);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    return label;
}

} // namespace

TKXProgressForm::TKXProgressForm(QWidget* parent) : QDialog(parent) {
    KXSetupDialog(*this, 0, 278, 113);
    Label1 = CentredLabel(this, "1", 26);
    Label2 = CentredLabel(this, {}, 42);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setGeometry(8, 64, 265, 16);
    btnCancel = new QPushButton(KXText(47001), this);
    btnCancel->setGeometry(100, 84, 75, 25);
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    setModal(false);
}

void TKXProgressForm::Init(TKXCustomReport* report, bool showBar) {
    Report = report;
    Label2->clear();
    ProgressBar1->setVisible(showBar);
    KXCentreOnScreen(*this);
}

void TKXProgressForm::Start(const AnsiString& caption, const AnsiString& prefix, const AnsiString& line) {
    FPacer.LetThrough();
    setWindowTitle(cp936::ToUnicode(caption));
    Prefix = prefix;
    Label1->setText(cp936::ToUnicode(line));
    show();
    ProcessMessages();
}

void TKXProgressForm::ShowPage(int page, int total) {
    AnsiString line = Prefix + "  " + std::to_string(page);
    QString text = cp936::ToUnicode(line);
    // Page 3 of 10 ends in "3 从 10"; with a total of 0 the line ends after the page number.
    if (total > 0) text += ' ' + KXText(47199) + ' ' + QString::number(total);
    FPacer.BeforeChange();
    Label1->setText(text);
    ProcessMessages();
}

void TKXProgressForm::SetScriptLine(const AnsiString& text) {
    FPacer.BeforeChange();
    Label2->setText(cp936::ToUnicode(text));
    ProcessMessages();
}

void TKXProgressForm::StartBar(int maximum, const AnsiString& caption) {
    FPacer.LetThrough();
    // At least 1, because a QProgressBar with the range 0 to 0 shows a busy animation instead of
    // progress.
    ProgressBar1->setRange(0, std::max(maximum, 1));
    ProgressBar1->setValue(0);
    ProgressBar1->setVisible(true);
    Label2->setText(cp936::ToUnicode(caption));
}

void TKXProgressForm::StepBar() {
    // Surplus steps end here, before they reach the pacer.
    if (ProgressBar1->value() >= ProgressBar1->maximum()) return;
    FPacer.BeforeChange();
    ProgressBar1->setValue(ProgressBar1->value() + 1);
}

void TKXProgressForm::reject() {
    // The base class is not called, as it would hide the window.
    btnCancelClick();
}

void TKXProgressForm::btnCancelClick() {
    // Report is null until Init has run.
    if (Report) Report->Terminated = true;
    setResult(mrCancel);
}
