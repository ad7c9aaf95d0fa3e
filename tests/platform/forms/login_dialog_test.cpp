// The login box that connections with LoginPrompt set show before they open.
#include "platform/db/ado.h"
#include "platform/forms/login_dialog.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"

#include <QDialog>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Gives each test a connection to a SQLite file in a temporary folder of its own, with the login
// prompt on and the real login dialog installed. FDir is declared before FConnection and so
// destroyed after it: the folder outlives the connection to its file.
class LoginTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        {
            // The handle has to go out of scope before removeDatabase, since Qt warns about a
            // connection removed while still in use.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "login_setup");
            db.setDatabaseName(FDir.filePath("books.db"));
            ASSERT_TRUE(db.open());
        }
        QSqlDatabase::removeDatabase("login_setup");
        FConnection.SetConnectionString("Provider=SQLite;Data Source=" +
                                        cp936::FromUnicode(FDir.filePath("books.db")));
        FConnection.SetLoginPrompt(true);
        KXInstallLoginDialog();
    }
    void TearDown() override {
        ClearModalAnswers();
        // The procedure is set by a free function, not on the connection, so it would outlast this
        // fixture.
        SetLoginDialogProc(nullptr);
    }

    QTemporaryDir FDir;
    TADOConnection FConnection;
};

TEST_F(LoginTest, TheTypedNameAndHiddenPasswordOpenTheConnectionAndAreNotKept) {
    const AnsiString stored = FConnection.ConnectionString();
    bool hidden = false;
    PushModalAnswer(AcceptWith([&](QDialog& dialog) {
        auto* user = dialog.findChild<QLineEdit*>("UserName");
        auto* password = dialog.findChild<QLineEdit*>("Password");
        // A failure here leaves only the lambda; the test goes on after Open.
        ASSERT_TRUE(user && password);
        QTest::keyClicks(user, "alice");
        QTest::keyClicks(password, "s3cret");
        hidden = password->echoMode() == QLineEdit::Password;
    }));
    FConnection.Open();
    EXPECT_TRUE(FConnection.Connected());
    EXPECT_TRUE(hidden);
    // SQLite opens without any login, so only the used-up answer proves that the dialog was shown.
    EXPECT_EQ(PendingModalAnswers(), 0);
    EXPECT_EQ(FConnection.ConnectionString(), stored);
}

TEST_F(LoginTest, CancellingAbortsSilentlyAndLeavesTheConnectionClosed) {
    PushModalAnswer(CancelDialog());
    EXPECT_THROW(FConnection.Open(), EAbort);
    EXPECT_FALSE(FConnection.Connected());
}

TEST_F(LoginTest, OnlyConnectionsThatAskForItPrompt) {
    int asked = 0;
    // Stands in for the dialog: counts the call, leaves name and password as they came, and
    // answers true to go on.
    SetLoginDialogProc([&](const AnsiString&, AnsiString&, AnsiString&) { return ++asked, true; });
    FConnection.SetLoginPrompt(false);
    FConnection.Open();
    FConnection.Close();
    EXPECT_EQ(asked, 0);
    FConnection.SetLoginPrompt(true);
    FConnection.Open();
    EXPECT_EQ(asked, 1);
    FConnection.Open(); // already open: no second prompt
    EXPECT_EQ(asked, 1);
}

} // namespace
