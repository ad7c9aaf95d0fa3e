/*
 * Drives the yes/no question and the save dialog with no user present. A test first queues an
 * answer with PushModalAnswer and then makes the call that opens the dialog; the answer runs on
 * the open dialog, notes what it shows, and presses a button or returns a result. The answer has
 * to be queued first, because the call returns only when the dialog has ended.
 */
#include "platform/forms/common_dialogs.h"

#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class CommonDialogs : public ::testing::Test {
  protected:
    // An answer left unused by a failed test would otherwise be taken by the next test's dialog.
    void TearDown() override { ClearModalAnswers(); }
};

TEST_F(CommonDialogs, QuestionIsYesOnlyWhenAnsweredYes) {
    struct Case {
        const char* name;
        TModalAnswer answer;
        bool expected;
    };
    // Clicks the real button and returns mrNone, so the result has to come from the click and not
    // from the answer.
    const auto press = [](QMessageBox::StandardButton which) {
        return [which](QDialog& d) {
            static_cast<QMessageBox&>(d).button(which)->click();
            return mrNone;
        };
    };
    const Case cases[] = {
        {"Yes button", press(QMessageBox::Yes), true},
        {"No button", press(QMessageBox::No), false},
        {"result Yes", [](QDialog&) { return mrYes; }, true},
        {"closed", [](QDialog&) { return mrCancel; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString caption, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        PushModalAnswer([&](QDialog& d) {
            auto& box = static_cast<QMessageBox&>(d);
            caption = box.windowTitle();
            text = box.text();
            icon = box.icon();
            return c.answer(d);
        });
        EXPECT_EQ(AskYesNo(KX_ANSI("确认"), KX_ANSI("替换吗?")), c.expected);
        EXPECT_EQ(caption, QString::fromUtf8("确认"));
        EXPECT_EQ(text, QString::fromUtf8("替换吗?"));
        EXPECT_EQ(icon, QMessageBox::Question);
    }
}

TEST_F(CommonDialogs, SaveDialogSuggestsTheNameAndAddsTheExtension) {
    QTemporaryDir dir;
    QString suggested, filter;
    PushModalAnswer(AcceptWith([&](QDialog& d) {
        auto& files = static_cast<QFileDialog&>(d);
        suggested = files.selectedFiles().value(0);
        filter = files.selectedNameFilter();
        EXPECT_EQ(files.acceptMode(), QFileDialog::AcceptSave);
        // The name is typed without an extension, so the .pdf expected further down must have been
        // added by AskSaveFileName. The edit is found by its object name inside Qt's own,
        // non-native dialog.
        files.findChild<QLineEdit*>("fileNameEdit")->setText(dir.filePath(QString::fromUtf8("报表")));
    }));
    // Goes in as the suggested name and comes back as the chosen path.
    AnsiString name = KX_ANSI("月报.pdf");
    ASSERT_TRUE(AskSaveFileName("", "PDF (*.pdf)", "pdf", name));
    // A bare name starts in the documents folder, or the home folder when there is none.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString folder = QDir(documents).exists() ? documents : QDir::homePath();
    EXPECT_EQ(suggested, QDir(folder).filePath(QString::fromUtf8("月报.pdf")));
    EXPECT_EQ(filter, "PDF (*.pdf)");
    EXPECT_EQ(cp936::ToUnicode(name), dir.filePath(QString::fromUtf8("报表.pdf")));

    // Cancelling must leave the path from the accepted round in place, neither cleared nor
    // replaced.
    PushModalAnswer(CancelDialog());
    EXPECT_FALSE(AskSaveFileName("", "PDF (*.pdf)", "pdf", name));
    EXPECT_EQ(cp936::ToUnicode(name), dir.filePath(QString::fromUtf8("报表.pdf")));
}

} // namespace
