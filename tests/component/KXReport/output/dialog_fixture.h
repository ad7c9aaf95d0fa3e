#pragma once
// Fake printers for the print and page setup dialogs, the dialogs shown offscreen as a person
// would see them, and message boxes answered and recorded.
#include "component/KXReport/core/printer/printer_fixture.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"

#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QWidget>

// Failed checks show Qt strings as text.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

// A check box or radio button takes clicks on its mark and caption only, not on the blank
// rest of its bounds: click the mark.
inline void ClickBox(QWidget* box) {
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

// Replaces the edit's text as a person does: rub it out, then type.
inline void Retype(QLineEdit* edit, const QString& text) {
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_End);
    for (qsizetype i = edit->text().size(); i > 0; --i)
        QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

class DialogTest : public FakePrintersTest {
  protected:
    void TearDown() override {
        EXPECT_EQ(PendingModalAnswers(), 0) << "a message box that was expected did not come";
        ClearModalAnswers();
        FakePrintersTest::TearDown();
    }

    // Office: A4, A5 and Letter, two bins, 600 dpi with 99 pixels (4.2 mm) unprintable on the
    // left and 60 (2.5 mm) elsewhere. Draft: A5 and a paper of its own. Office is the default.
    FakePrintSystem& InstallOfficeAndDraft() {
        FakePrinter office = Printer("Office", {9, 11, 1}, {{2100, 2970}, {1480, 2100}, {2159, 2794}});
        office.Capabilities.BinNames = {"Upper", "Lower"};
        office.Capabilities.Bins = {1, 2};
        office.OffsetLeft = 99;
        office.OffsetTop = office.OffsetRight = office.OffsetBottom = 60;
        FakePrinter draft = Printer("Draft", {11, 1000}, {{1480, 2100}, {2000, 2000}});
        return Install({office, draft}, "Office");
    }

    // Shows the window offscreen and makes it the active one, so that clicks move the focus.
    static void ShowActive(QWidget& window) {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Answers the next message box with `answer` and keeps its text.
    void AnswerMessage(TModalResult answer) {
        PushModalAnswer([this, answer](QDialog& dialog) {
            auto* box = qobject_cast<QMessageBox*>(&dialog);
            Messages.push_back(box ? box->text() : QStringLiteral("<not a message box>"));
            return answer;
        });
    }

    // With KX_GRAB_DIR set, the window is saved there as a PNG to be looked at.
    static void Grab(QWidget& window, const QString& name) {
        const QString folder = qEnvironmentVariable("KX_GRAB_DIR");
        if (!folder.isEmpty()) window.grab().save(QDir(folder).filePath(name + ".png"));
    }

    // Every caption of the window fits the control that shows it, inside its parent.
    static void ExpectCaptionsFit(QWidget& window) {
        for (QWidget* child : window.findChildren<QWidget*>()) {
            if (!child->isVisibleTo(&window) || !child->parentWidget()) continue;
            SCOPED_TRACE(child->metaObject()->className() +
                         (" " + child->property("text").toString().toStdString()));
            EXPECT_TRUE(child->parentWidget()->rect().contains(child->geometry()));
            const QString text = child->property("text").toString();
            if (text.isEmpty() || child->property("wordWrap").toBool()) continue;
            // Push buttons ask for a minimum width of their own; their caption need only fit.
            if (child->inherits("QPushButton")) {
                EXPECT_LE(child->fontMetrics().horizontalAdvance(text) + 6, child->width());
            } else if (child->inherits("QLabel") || child->inherits("QAbstractButton")) {
                EXPECT_LE(child->sizeHint().width(), child->width());
            }
        }
    }

    std::vector<QString> Messages;
};
