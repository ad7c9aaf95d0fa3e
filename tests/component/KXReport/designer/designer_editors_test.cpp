// The memo text editor, the expression builder and the field picker, driven as a person would
// through the dialogs the test hook answers.
#include "test_designer.h"

#include "core/datasource/dataset.h"
#include "core/engine/startup.h"
#include "core/objects/memo_view.h"
#include "core/pages/band_view.h"
#include "core/report/page_list.h"
#include "core/report/report.h"
#include "designer/editors/editor_registration.h"
#include "designer/editors/expression_builder.h"
#include "designer/editors/field_picker.h"
#include "designer/editors/memo_editor.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"
#include "support/band_layouts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

void Click(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
}

void ClickRow(QListWidget* list, const QString& text) {
    const auto found = list->findItems(text, Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty()) << text.toStdString();
    list->scrollToItem(found.front());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.front()).center());
}

class DesignerEditorsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        KXClassStartup();
        KXRegisterDesignerEditors();
        Form.SetName("Form1");
        AddGlobalForm(&Form);
        Items = new TKXUserDataset(&Form);
        Items->SetName("Items");
        Items->OnGetFieldsList = [](TKXDataset*, TStrings* list) {
            list->Add("Name");
            list->Add("Price");
        };
        Page = Report->Pages().AddReportPage();
        Designer.Report = Report.get();
        Designer.Page = Page;
        KXCurrentDesigner = &Designer;
    }
    void TearDown() override {
        KXCurrentDesigner = nullptr;
        RemoveGlobalForm(&Form);
        KXDesignerDialogs() = {};
        ClearModalAnswers();
        KXLastDataSet.clear();
    }

    // Runs the expression builder; `steps` act on it before OK is pressed.
    AnsiString Build(int mode, const std::function<void(TKXFormExpressionBuilder&)>& steps) {
        AnsiString expression;
        PushModalAnswer([&](QDialog& dialog) {
            auto& builder = static_cast<TKXFormExpressionBuilder&>(dialog);
            steps(builder);
            Click(builder.btnOK);
            return mrOk;
        });
        EXPECT_TRUE(KXGetExpression({}, expression, nullptr, mode));
        return expression;
    }

    TComponent Form{nullptr};
    TKXUserDataset* Items = nullptr; // owned by the form
    std::unique_ptr<TKXReport> Report = std::make_unique<TKXReport>(&Form);
    TKXReportPage* Page = nullptr;
    TTestDesigner Designer;
};

TEST_F(DesignerEditorsTest, ExpressionBuilderComposesFieldsVariablesFunctionsAndOperators) {
    const auto field = [](bool useTableName) {
        return [useTableName](TKXFormExpressionBuilder& b) {
            Click(b.btnDBField);
            ASSERT_EQ(b.Pages->currentIndex(), TKXFormExpressionBuilder::TabSheetDatabase);
            ClickRow(b.DataSetList, "Items");
            b.chkUseTableName->setChecked(useTableName);
            ClickRow(b.FieldList, "Name");
            Click(b.PageOK(TKXFormExpressionBuilder::TabSheetDatabase));
        };
    };
    EXPECT_EQ(Build(0, field(true)), "[Items.\"Name\"]");
    EXPECT_EQ(Build(1, field(true)), "GetValue('Items.\"Name\"')");
    EXPECT_EQ(Build(0, field(false)), "[\"Name\"]");
    EXPECT_EQ(KXLastDataSet, "Items");

    EXPECT_EQ(Build(0,
                    [](TKXFormExpressionBuilder& b) {
                        QTest::keyClicks(b.Edit, "1");
                        Click(b.findChild<QPushButton*>("btnOp+"));
                        Click(b.btnFunction);
                        ClickRow(b.FuncList, "Date");
                        Click(b.btnContinue);
                    }),
              "1 + Date");
    EXPECT_EQ(Build(0,
                    [](TKXFormExpressionBuilder& b) {
                        Click(b.btnFunction);
                        ClickRow(b.FuncList, "Abs");
                        EXPECT_EQ(b.FuncName->text().toStdString(), "Abs");
                        EXPECT_EQ(b.FuncDescription->text().toStdString(),
                                  "Returns the absolute value of a number.");
                        Click(b.btnContinue);
                        ASSERT_EQ(b.Pages->currentIndex(), TKXFormExpressionBuilder::TabSheetFuncParam);
                        QTest::keyClicks(b.findChild<QLineEdit*>("Argument1"), "5");
                        Click(b.PageOK(TKXFormExpressionBuilder::TabSheetFuncParam));
                    }),
              "Abs(5)");
    EXPECT_EQ(Build(0,
                    [](TKXFormExpressionBuilder& b) {
                        Click(b.btnVariable);
                        ClickRow(b.FolderList, QString::fromUtf8("系统变量"));
                        ClickRow(b.VarList, QString::fromUtf8("日期"));
                        Click(b.PageOK(TKXFormExpressionBuilder::TabSheetVal));
                    }),
              "_KX_Date");
    EXPECT_EQ(Build(0,
                    [](TKXFormExpressionBuilder& b) {
                        QTest::keyClicks(b.Edit, "a");
                        QTest::keyClick(b.Edit, Qt::Key_Return);
                        QTest::keyClicks(b.Edit, "b");
                        b.grab().save("/tmp/i43_expression_builder.png");
                    }),
              "ab");
}

TEST_F(DesignerEditorsTest, BandArgumentsOfferTheDataBands) {
    AddBand<TKXBandMasterData>(*Page, "MasterData1", 10000);
    EXPECT_EQ(Build(0,
                    [](TKXFormExpressionBuilder& b) {
                        Click(b.btnFunction);
                        ClickRow(b.FuncList, "Count");
                        Click(b.btnContinue);
                        auto* bands = b.findChild<QComboBox*>("Argument1");
                        ASSERT_TRUE(bands);
                        EXPECT_EQ(bands->itemText(0), QString::fromUtf8("[无]"));
                        EXPECT_EQ(bands->itemText(1).toStdString(), "MasterData1 (Master Data)");
                        bands->setCurrentIndex(1);
                        QTest::keyClicks(b.findChild<QLineEdit*>("Argument2"), "2");
                        Click(b.PageOK(TKXFormExpressionBuilder::TabSheetFuncParam));
                    }),
              "Count(MasterData1,2,)");
}

// Over one data set the builder offers only it, named with its owner, and leaves the
// designer's table-name choice alone.
TEST_F(DesignerEditorsTest, DatasetExpressionOffersTheOneDataSet) {
    Designer.UseTableName = true;
    AnsiString expression;
    PushModalAnswer([&](QDialog& dialog) {
        auto& b = static_cast<TKXFormExpressionBuilder&>(dialog);
        Click(b.btnDBField);
        EXPECT_EQ(b.DataSetList->count(), 1);
        EXPECT_FALSE(b.chkUseTableName->isChecked());
        ClickRow(b.DataSetList, "Form1.Items");
        ClickRow(b.FieldList, "Price");
        QTest::mouseDClick(b.FieldList->viewport(), Qt::LeftButton, {},
                           b.FieldList->visualItemRect(b.FieldList->currentItem()).center());
        b.chkUseTableName->setChecked(true);
        Click(b.btnOK);
        return mrOk;
    });
    EXPECT_TRUE(KXGetDatasetExpression({}, expression, nullptr, Items, Report.get(), 0));
    EXPECT_EQ(expression, "[\"Price\"]");
    EXPECT_TRUE(Designer.UseTableName);
}

TEST_F(DesignerEditorsTest, CancelledBuilderLeavesTheExpressionEmpty) {
    AnsiString expression = "old";
    PushModalAnswer(CancelDialog());
    EXPECT_FALSE(KXGetExpression({}, expression, nullptr, 0));
    EXPECT_EQ(expression, "");
}

TEST_F(DesignerEditorsTest, FieldPickerNamesFieldsAndSystemVariables) {
    struct Case {
        const char* Upper;
        const char* Lower;
        bool UseTableName;
        const char* Text;
        bool DBFieldOnly;
    };
    const Case cases[] = {
        {"Items", "Price", true, "[Items.\"Price\"]", true},
        {"Items", "Price", false, "[\"Price\"]", true},
        {"系统变量", "日期", true, "[_KX_Date]", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        PushModalAnswer([&](QDialog& dialog) {
            auto& form = static_cast<TKXFieldsForm&>(dialog);
            ClickRow(form.DataSetList, QString::fromUtf8(c.Upper));
            ClickRow(form.FieldList, QString::fromUtf8(c.Lower));
            form.chkUseTableName->setChecked(c.UseTableName);
            Click(form.btnOK);
            return mrOk;
        });
        Designer.DBFieldOnly = !c.DBFieldOnly;
        AnsiString text;
        Designer.InsertDBField(nullptr, text);
        EXPECT_EQ(cp936::ToUnicode(text).toStdString(), c.Text);
        EXPECT_EQ(Designer.DBFieldOnly, c.DBFieldOnly);
        EXPECT_EQ(Designer.UseTableName, c.UseTableName);
    }
}

class MemoEditorTest : public DesignerEditorsTest {
  protected:
    void SetUp() override {
        DesignerEditorsTest::SetUp();
        Memo = AddMemo(*Page, 0, 0, "[Items.\"Name\"]");
        Memo->SetDBFieldOnly(true);
    }
    // Opens the editor on the memo; `steps` act on it and end it.
    int Edit(const std::function<void(TKXEditorForm&)>& steps) {
        PushModalAnswer([&](QDialog& dialog) {
            steps(static_cast<TKXEditorForm&>(dialog));
            return mrCancel;
        });
        return Editor.ShowEditor(Memo);
    }
    TKXEditorForm Editor;
    TKXMemoView* Memo = nullptr;
};

TEST_F(MemoEditorTest, OkChangesTheMemoOnlyWhenTheTextChanged) {
    EXPECT_EQ(Edit([](TKXEditorForm& e) { Click(e.btnOK); }), mrOk);
    EXPECT_TRUE(Designer.Calls.isEmpty());
    EXPECT_TRUE(Memo->GetDBFieldOnly());

    EXPECT_EQ(Edit([](TKXEditorForm& e) {
                  QTest::keyClick(e.Memo, Qt::Key_End);
                  QTest::keyClicks(e.Memo, "!");
                  QTest::keyClick(e.Memo, Qt::Key_W, Qt::ControlModifier);
              }),
              mrOk);
    EXPECT_EQ(Designer.Calls, QStringList{"BeforeChange"});
    EXPECT_FALSE(Memo->GetDBFieldOnly());
    EXPECT_EQ(Memo->Memo().Text(), "[Items.\"Name\"]!\r\n");

    EXPECT_EQ(Edit([](TKXEditorForm& e) {
                  QTest::keyClicks(e.Memo, "lost");
                  QTest::keyClick(e.Memo, Qt::Key_Escape);
              }),
              mrCancel);
    EXPECT_EQ(Memo->Memo().Text(), "[Items.\"Name\"]!\r\n");
}

TEST_F(MemoEditorTest, TagButtonsWrapTheSelection) {
    Memo->Memo().Clear();
    Edit([](TKXEditorForm& e) {
        EXPECT_EQ(e.StatusPanel->text(), QString::fromUtf8("行:1列:1"));
        Click(e.btnBold); // nothing selected: the empty pair, the caret after it
        QTest::keyClicks(e.Memo, "x");
        QTest::keyClick(e.Memo, Qt::Key_A, Qt::ControlModifier);
        PushModalAnswer(AcceptWith([](QDialog& dialog) {
            auto& font = static_cast<TKXTagFontDialog&>(dialog);
            font.FaceBox->setCurrentFont(QFont("DejaVu Sans"));
            font.SizeBox->setValue(12);
            font.CharsetBox->setValue(134);
            font.ColorBox->setCurrentText("clRed");
        }));
        Click(e.btnFont);
        EXPECT_EQ(cp936::FromUnicode(e.Memo->toPlainText()),
                  "<font face=\"DejaVu Sans\" size=\"12\" charset=\"134\" color=\"Red\"><b></b>x</font>");
        e.grab().save("/tmp/i43_memo_editor.png");
        Click(e.btnCancel);
    });
}

TEST_F(MemoEditorTest, InsertKeyAsksTheDesignerForAField) {
    Edit([](TKXEditorForm& e) {
        QTest::keyClick(e.Memo, Qt::Key_End);
        PushModalAnswer([](QDialog& dialog) {
            auto& form = static_cast<TKXFieldsForm&>(dialog);
            ClickRow(form.FieldList, "Price");
            Click(form.btnOK);
            return mrOk;
        });
        QTest::keyClick(e.Memo, Qt::Key_Insert);
        EXPECT_EQ(e.Memo->toPlainText().toStdString(), "[Items.\"Name\"][\"Price\"]");
        Click(e.btnCancel);
    });
}

} // namespace
