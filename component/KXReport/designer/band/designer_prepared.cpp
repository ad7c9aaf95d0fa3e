// The prepared-page toolbar: moving from one prepared page to another while a page of a built
// report is edited, keeping or dropping the changes of the page shown.
#include "designer/band/designer_window.h"

#include "core/report/report.h"
#include "core/storage/end_pages.h"
#include "designer/workarea/work_space.h"
#include "output/controls/dialog_support.h"

#include <QMessageBox>
#include <QToolButton>
#include <algorithm>

using Cmd = TKXDesignerCommand;

void TKXDesignerForm::PreparedPageCommand(TKXDesignerCommand command) {
    if (!Report || !EditPreparedMode) return;
    const int last = Report->EndPages().Count() - 1;
    switch (command) {
    case Cmd::PreparedFirst:
        GoToPreparedPage(0);
        break;
    case Cmd::PreparedPrior:
        GoToPreparedPage(PreparedPageIndex - 1);
        break;
    case Cmd::PreparedNext:
        GoToPreparedPage(PreparedPageIndex + 1);
        break;
    case Cmd::PreparedLast:
        GoToPreparedPage(last);
        break;
    case Cmd::PreparedPageNumber: {
        bool number = false;
        const int typed = PreparedPageEdit->text().trimmed().toInt(&number);
        if (number) GoToPreparedPage(std::clamp(typed, 1, std::max(1, last + 1)) - 1);
        break;
    }
    default:
        break;
    }
    PreparedPageEdit->setText(QString::number(PreparedPageIndex + 1));
}

// The page shown is kept without asking while Auto save is down; Cancel stays on it.
void TKXDesignerForm::GoToPreparedPage(int index) {
    if (!ShowPreparedPage || index == PreparedPageIndex || index < 0 || index >= Report->EndPages().Count())
        return;
    bool keep = false;
    if (GetModified()) {
        QToolButton* autoSave = Button("btnAutoSave");
        int answer = mrYes;
        if (!autoSave || !autoSave->isChecked())
            answer = KXMessageBox(this, KXText(47306) + "?", KXText(47006), QMessageBox::Question,
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer != mrYes && answer != mrNo) return;
        keep = answer == mrYes;
    }
    UnselectAll();
    Area()->DropDownObject = nullptr;
    Page = nullptr;
    ShowPreparedPage(index, keep);
    ClearUndo();
    SetModified(false);
    SetCurPage(0);
}
