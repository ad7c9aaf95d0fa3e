#include "platform/forms/modal_dialogs.h"

#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/message_loop.h"

#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A dialog whose OK button copies the edit into `accepted`, as dialogs read back their fields.
struct NameDialog : QDialog {
    QLineEdit* edit = new QLineEdit(this);
    QPushButton* ok = new QPushButton("OK", this);
    QString accepted;
    NameDialog() {
        edit->setObjectName("edit");
        connect(ok, &QPushButton::clicked, this, [this] {
            accepted = edit->text();
            SetModalResult(*this, mrOk);
        });
    }
};

class ModalDialogs : public ::testing::Test {
  protected:
    void TearDown() override {
        ClearModalAnswers();
        SetExceptionHandler({});
    }
};

TEST_F(ModalDialogs, AnswersAreUsedInOrderAndCloseTheDialog) {
    PushModalAnswer(AcceptWith([](QDialog& d) { d.findChild<QLineEdit*>("edit")->setText("abc"); }));
    PushModalAnswer(CancelDialog());
    NameDialog first;
    EXPECT_EQ(ShowModalDialog(first), mrOk);
    EXPECT_EQ(first.edit->text(), "abc");
    EXPECT_FALSE(first.isVisible());
    NameDialog second;
    EXPECT_EQ(ShowModalDialog(second), mrCancel);
    EXPECT_EQ(PendingModalAnswers(), 0);
}

TEST_F(ModalDialogs, AButtonPressedByTheAnswerGivesItsOwnResult) {
    PushModalAnswer([](QDialog& d) {
        auto& dialog = static_cast<NameDialog&>(d);
        dialog.edit->setText("typed");
        dialog.ok->click();
        return mrCancel; // ignored: the button already closed the dialog with OK
    });
    NameDialog dialog;
    EXPECT_EQ(ShowModalDialog(dialog), mrOk);
    EXPECT_EQ(dialog.accepted, "typed");
}

// A window that ends itself and is freed on closing, from the event loop once it shows (as a
// preview whose build fails does), or at once when told to.
struct SelfClosingDialog : QDialog {
    explicit SelfClosingDialog(TModalResult result) {
        setAttribute(Qt::WA_DeleteOnClose);
        QTimer::singleShot(0, this, [this, result] {
            done(result);
            close();
        });
    }
};

// The window freed itself before its answer could run: an answer that takes a pointer is told
// with a null one, one that takes a reference does not run; ShowModalDialog gives the result
// the window ended with. A window freed while its answer waits is not touched afterwards.
TEST_F(ModalDialogs, AnAnswerIsNeverHandedAWindowThatFreedItself) {
    bool told = false, ran = false;
    PushModalAnswer([&](QDialog* dialog) {
        told = dialog == nullptr;
        return mrOk;
    });
    EXPECT_EQ(ShowModalDialog(*new SelfClosingDialog(mrAbort)), mrAbort);
    EXPECT_TRUE(told);
    PushModalAnswer([&](QDialog&) {
        ran = true;
        return mrOk;
    });
    EXPECT_EQ(ShowModalDialog(*new SelfClosingDialog(mrRetry)), mrRetry);
    EXPECT_FALSE(ran);
    EXPECT_EQ(PendingModalAnswers(), 0);

    // Freed while the answer runs: the answer's own result is not pressed on it.
    auto* waiting = new QDialog;
    waiting->setAttribute(Qt::WA_DeleteOnClose);
    PushModalAnswer([](QDialog& dialog) {
        const QPointer<QDialog> live(&dialog);
        dialog.done(mrIgnore);
        dialog.close();
        ProcessMessages();
        EXPECT_TRUE(live.isNull());
        return mrOk;
    });
    EXPECT_EQ(ShowModalDialog(*waiting), mrIgnore);
}

TEST_F(ModalDialogs, DialogFontComesFromTheTexts) {
    struct Case {
        AnsiString name, size;
        QString expectedFamily;
        int expectedSize;
    };
    QWidget window;
    QFont original("DejaVu Sans", 11);
    const Case cases[] = {
        {KX_ANSI("宋体"), "9", QString::fromUtf8("宋体"), 9},
        {"Arial", "x9", "DejaVu Sans", 11}, // no whole number: unchanged
        {"", "12", "DejaVu Sans", 11},      // no name: unchanged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        window.setFont(original);
        SetDialogFont(window, [&](int number) {
            if (number == DialogFontNameText) return c.name;
            if (number == DialogFontSizeText) return c.size;
            return AnsiString("134");
        });
        EXPECT_EQ(window.font().family(), c.expectedFamily);
        EXPECT_EQ(window.font().pointSize(), c.expectedSize);
    }
}

TEST_F(ModalDialogs, ErrorBoxShowsTheMessageAndSilentAbortShowsNothing) {
    InstallErrorBox(KX_ANSI("错误"));
    QString caption, text;
    PushModalAnswer([&](QDialog& d) {
        auto& box = static_cast<QMessageBox&>(d);
        caption = box.windowTitle();
        text = box.text();
        return mrOk;
    });
    CallGuarded([] { throw EConvertError(KX_ANSI("无效")); });
    EXPECT_EQ(caption, QString::fromUtf8("错误"));
    EXPECT_EQ(text, QString::fromUtf8("无效"));
    PushModalAnswer(CancelDialog());
    CallGuarded([] { Abort(); });
    EXPECT_EQ(PendingModalAnswers(), 1);
}

// Where no one can see a box, a message goes to standard error with its lines on lines of their
// own: a carriage return alone would write "报表: ..." over the headline on a terminal.
TEST_F(ModalDialogs, AnUnseenMessageWritesLineBreaks) {
    for (const char* end : {"\r", "\r\n", "\n"}) {
        SCOPED_TRACE(::testing::PrintToString(std::string(end)));
        const std::string e = end;
        ::testing::internal::CaptureStderr();
        ReportUnseenMessage(KX_ANSI("错误"), KX_ANSI("数据集没有打开。") + AnsiString(e + e) +
                                                 KX_ANSI("报表: 图书") + AnsiString(e) +
                                                 KX_ANSI("对象: Memo1"));
        const std::string written = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(QString::fromLocal8Bit(written.c_str()),
                  QString::fromUtf8("错误: 数据集没有打开。\n\n报表: 图书\n对象: Memo1\n"));
    }
}

} // namespace
