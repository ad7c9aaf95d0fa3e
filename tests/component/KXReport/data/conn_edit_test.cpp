// The connection-source dialog driven with the mouse and keyboard: a data link file or a
// connection string, composed with the data source prompt, whose test button connects.
#include "data/ado/ado_components.h"
#include "data/ado/ado_conn_edit.h"
#include "data_support.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"
#include "support/sqlite_file.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

class ConnEditTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { StartDataComponents(); }
    void SetUp() override {
        qputenv("KX_DATA_LINK_DIR", Dir.path().toLocal8Bit());
        ClearModalAnswers();
    }
    void TearDown() override {
        qunsetenv("KX_DATA_LINK_DIR");
        ClearModalAnswers();
    }
    QTemporaryDir Dir;
};

// Buttons are clicked in their middle, radio buttons on their indicator.
void Click(QWidget* widget) {
    const bool radio = qobject_cast<QRadioButton*>(widget);
    QTest::mouseClick(widget, Qt::LeftButton, {},
                      radio ? QPoint(7, widget->height() / 2) : widget->rect().center());
}

} // namespace

// The string is composed in the prompt, whose test button connects to the file; OK leaves
// the composed string in the edit box and in the caller's string.
TEST_F(ConnEditTest, BuildAndTestAConnectionString) {
    const QString file = Dir.filePath("shop.db");
    ASSERT_TRUE(WriteSqliteFile(file, "CREATE TABLE t (a INTEGER)", "INSERT INTO t VALUES (?)", 1,
                                [](int) { return QVariantList{1}; }));
    QStringList messages;
    bool stringSelected = false, comboDisabled = false;
    PushModalAnswer([&](QDialog& shown) {
        auto& dialog = dynamic_cast<TKXDFormADOConnEdit&>(shown);
        stringSelected = dialog.StringRadio()->isChecked();
        comboDisabled = !dialog.LinkFiles()->isEnabled() && dialog.StringEdit()->isEnabled();
        Click(dialog.BuildButton());
        dialog.grab().save("/tmp/kx_ado_conn_edit.png");
        return mrOk;
    });
    PushModalAnswer([&](QDialog& shown) {
        auto& prompt = dynamic_cast<TKXDDataSourcePrompt&>(shown);
        prompt.FileEdit()->clear();
        QTest::keyClicks(prompt.FileEdit(), file);
        Click(prompt.TestButton());
        prompt.grab().save("/tmp/kx_ado_data_source_prompt.png");
        return mrOk;
    });
    PushModalAnswer([&](QDialog& shown) {
        if (auto* box = dynamic_cast<QMessageBox*>(&shown)) messages << box->text();
        return mrOk;
    });

    AnsiString text = "Provider=SQLite;Data Source=/nowhere/old.db";
    TKXDFormADOConnEdit dialog;
    ASSERT_TRUE(dialog.Execute(text));
    EXPECT_TRUE(stringSelected);
    EXPECT_TRUE(comboDisabled);
    EXPECT_EQ(messages, QStringList{QString::fromUtf8("测试连接成功。")});
    EXPECT_EQ(text, "Provider=SQLite;Data Source=" + cp936::FromUnicode(file));
    EXPECT_EQ(PendingModalAnswers(), 0);
}

// A data link file of the folder shows by its name alone and comes back unchanged; a lower-case
// prefix is a plain string; the radio buttons switch which box can be used; Cancel changes
// nothing.
TEST_F(ConnEditTest, DataLinkFilesAndPlainStrings) {
    const AnsiString folder = cp936::FromUnicode(Dir.path());
    QFile link(Dir.filePath("shop.udl"));
    ASSERT_TRUE(link.open(QIODevice::WriteOnly));
    link.close();
    struct Case {
        AnsiString Text;
        bool FileSelected;
        QString Shown;
    };
    for (const Case& c : {Case{"FILE NAME=" + folder + "/shop.udl", true, "shop.udl"},
                          Case{"FILE NAME=/elsewhere/b.udl", true, "/elsewhere/b.udl"},
                          Case{"file name=" + folder + "/shop.udl", false, ""}}) {
        SCOPED_TRACE(c.Text);
        QString shown;
        bool selected = false;
        PushModalAnswer([&](QDialog& dialog) {
            auto& edit = dynamic_cast<TKXDFormADOConnEdit&>(dialog);
            selected = edit.FileRadio()->isChecked();
            shown = selected ? edit.LinkFiles()->currentText() : QString();
            return mrOk;
        });
        AnsiString text = c.Text;
        TKXDFormADOConnEdit dialog;
        ASSERT_TRUE(dialog.Execute(text));
        EXPECT_EQ(selected, c.FileSelected);
        EXPECT_EQ(shown, c.Shown);
        EXPECT_EQ(text, c.Text);
    }

    PushModalAnswer([&](QDialog& dialog) {
        auto& edit = dynamic_cast<TKXDFormADOConnEdit&>(dialog);
        Click(edit.FileRadio());
        EXPECT_TRUE(edit.LinkFiles()->isEnabled());
        EXPECT_FALSE(edit.StringEdit()->isEnabled());
        EXPECT_FALSE(edit.BuildButton()->isEnabled());
        edit.LinkFiles()->setCurrentText("");
        QTest::keyClicks(edit.LinkFiles(), "shop.udl");
        return mrOk;
    });
    AnsiString text = "Provider=SQLite;Data Source=x.db";
    TKXDFormADOConnEdit dialog;
    ASSERT_TRUE(dialog.Execute(text));
    EXPECT_EQ(text, "FILE NAME=" + folder + "/shop.udl");

    PushModalAnswer(CancelDialog());
    TKXDFormADOConnEdit cancelled;
    ASSERT_FALSE(cancelled.Execute(text));
    EXPECT_EQ(text, "FILE NAME=" + folder + "/shop.udl");
}

// The connection object's editor runs the dialog and connects anew with the chosen string.
TEST_F(ConnEditTest, DatabaseEditorSetsTheString) {
    TKXDADODatabase database;
    database.SetConnectionString("Provider=SQLite;Data Source=a.db");
    PushModalAnswer([](QDialog& dialog) {
        auto& edit = dynamic_cast<TKXDFormADOConnEdit&>(dialog);
        edit.StringEdit()->selectAll();
        QTest::keyClicks(edit.StringEdit(), "Provider=SQLite;Data Source=b.db");
        return mrOk;
    });
    database.ShowEditor();
    EXPECT_EQ(database.GetConnectionString(), "Provider=SQLite;Data Source=b.db");
}
