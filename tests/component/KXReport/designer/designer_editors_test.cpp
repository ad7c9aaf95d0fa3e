// The memo text editor, the expression builder and the field picker, driven as a person would
// through the dialogs the test hook answers.
#include "test_designer.h"

#include "core/base/resource_manager.h"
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
#include <QApplication>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QFormLayout>
#include <QDialogButtonBox>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Sends real mouse events instead of calling click handlers, so a disabled button ignores it as it
// would for a person.
void Click(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
}

// A missing row ends only this helper, not the test that called it, which goes on with the earlier
// selection; look at the first failure reported.
void ClickRow(QListWidget* list, const QString& text) {
    const auto found = list->findItems(text, Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty()) << text.toStdString();
    // The row's rectangle is relative to the visible part of the list, so a row outside it has to
    // be scrolled into view before it can be hit.
    list->scrollToItem(found.front());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.front()).center());
}

// The designer is never opened here: the fixture fills in its report and page and makes it current
// by hand. Dialogs are answered by functions queued with PushModalAnswer before the call that
// opens them; each runs while its dialog is up and works its controls. What a test leaves in the
// global state is taken back in TearDown.
class DesignerEditorsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        KXClassStartup();
        // Repeated for every test because TearDown empties the dialog table.
        KXRegisterDesignerEditors();
        Form.SetName("Form1");
        // Makes the form known globally, so that its data set can be found by name. It has to be
        // taken off the list again before the member is destroyed.
        AddGlobalForm(&Form);
        Items = new TKXUserDataset(&Form);
        Items->SetName("Items");
        // The fields come from this callback, so the tests need no database behind the data set.
        Items->OnGetFieldsList = [](TKXDataset*, TStrings* list) {
            list->Add("Name");
            list->Add("Price");
        };
        Page = Report->Pages().AddReportPage();
        Designer.Report = Report.get();
        Designer.Page = Page;
        // Set by hand since no designer is opened; TearDown clears it before the Designer member
        // goes away.
        KXCurrentDesigner = &Designer;
    }
    void TearDown() override {
        KXCurrentDesigner = nullptr;
        RemoveGlobalForm(&Form);
        KXDesignerDialogs() = {};
        // Answers that no dialog has used up would otherwise be given to the first dialog of the
        // next test.
        ClearModalAnswers();
        KXLastDataSet.clear();
    }

    // Runs the expression builder; `steps` act on it before OK is pressed.
    AnsiString Build(int mode, const std::function<void(TKXFormExpressionBuilder&)>& steps) {
        AnsiString expression;
        // Capturing by reference is sound here because KXGetExpression returns only after the
        // dialog has ended, while `steps` and `expression` are still alive.
        PushModalAnswer([&](QDialog& dialog) {
            auto& builder = static_cast<TKXFormExpressionBuilder&>(dialog);
            steps(builder);
            Click(builder.btnOK);
            return mrOk;
        });
        EXPECT_TRUE(KXGetExpression({}, expression, nullptr, mode));
        return expression;
    }

    // The order of the members matters. The report is built on the form and so follows it, and as
    // members are destroyed in reverse, the designer goes before the report it points to and the
    // report before the form.
    TComponent Form{nullptr};
    TKXUserDataset* Items = nullptr; // owned by the form
    std::unique_ptr<TKXReport> Report = std::make_unique<TKXReport>(&Form);
    TKXReportPage* Page = nullptr;
    TTestDesigner Designer;
};

TEST_F(DesignerEditorsTest, ExpressionBuilderComposesFieldsVariablesFunctionsAndOperators) {
    const auto field = [](bool useTableName) {
        // The flag is captured by value because the returned function outlives the call that made
        // it.
        return [useTableName](TKXFormExpressionBuilder& b) {
            Click(b.btnDBField);
            ASSERT_EQ(b.Pages->currentIndex(), TKXFormExpressionBuilder::TabSheetDatabase);
            ClickRow(b.DataSetList, "Items");
            b.chkUseTableName->setChecked(useTableName);
            ClickRow(b.FieldList, "Name");
            Click(b.PageOK(TKXFormExpressionBuilder::TabSheetDatabase));
        };
    };
    // Mode 0 writes a field in brackets, mode 1 as a GetValue call with the field quoted inside.
    // Without the table name only the quoted field name remains.
    EXPECT_EQ(Build(0, field(true)), "[Items.\"Name\"]");
    EXPECT_EQ(Build(1, field(true)), "GetValue('Items.\"Name\"')");
    EXPECT_EQ(Build(0, field(false)), "[\"Name\"]");
    EXPECT_EQ(KXLastDataSet, "Items");

    EXPECT_EQ(Build(0,
                    [](TKXFormExpressionBuilder& b) {
                        QTest::keyClicks(b.Edit, "1");
                        // Operator buttons are found by name, "btnOp" plus the sign; this one puts
                        // the spaces around the plus itself.
                        Click(b.findChild<QPushButton*>("btnOp+"));
                        Click(b.btnFunction);
                        ClickRow(b.FuncList, "Date");
                        // Date takes no arguments, so the function goes straight into the
                        // expression. For Abs below the same button leads to the page for its
                        // arguments first.
                        Click(b.btnContinue);
                    }),
              "1 + Date");
    EXPECT_EQ(Build(0,
                    [](TKXFormExpressionBuilder& b) {
                        Click(b.btnFunction);
                        ClickRow(b.FuncList, "Abs");
                        // The description shows the call in capitals, while the expression
                        // receives the name as it stands in the list.
                        EXPECT_EQ(b.FuncName->text().toStdString(), "ABS(<数值>)");
                        EXPECT_EQ(b.FuncDescription->text().toStdString(), "返回数值的绝对值。");
                        Click(b.btnContinue);
                        ASSERT_EQ(b.Pages->currentIndex(), TKXFormExpressionBuilder::TabSheetFuncParam);
                        QTest::keyClicks(b.findChild<QLineEdit*>("Argument1"), "5");
                        Click(b.PageOK(TKXFormExpressionBuilder::TabSheetFuncParam));
                    }),
              "Abs(5)");
    EXPECT_EQ(Build(0,
                    [](TKXFormExpressionBuilder& b) {
                        Click(b.btnVariable);
                        // Variables are listed under Chinese names, but the expression gets the
                        // internal name: the entry for the date becomes _KX_Date.
                        ClickRow(b.FolderList, QString::fromUtf8("系统变量"));
                        ClickRow(b.VarList, QString::fromUtf8("日期"));
                        Click(b.PageOK(TKXFormExpressionBuilder::TabSheetVal));
                    }),
              "_KX_Date");
    EXPECT_EQ(Build(0,
                    [](TKXFormExpressionBuilder& b) {
                        QTest::keyClicks(b.Edit, "a");
                        // Return must not break the line: typing a, Return, b gives "ab".
                        QTest::keyClick(b.Edit, Qt::Key_Return);
                        QTest::keyClicks(b.Edit, "b");
                        b.grab().save("editors_expression_builder.png");
                    }),
              "ab");
}

TEST_F(DesignerEditorsTest, BandArgumentsOfferTheDataBands) {
    // Added before the builder opens, since the argument list offers the bands of the report being
    // designed.
    AddBand<TKXBandMasterData>(*Page, "MasterData1", 10000);
    EXPECT_EQ(Build(0,
                    [](TKXFormExpressionBuilder& b) {
                        Click(b.btnFunction);
                        ClickRow(b.FuncList, "Count");
                        Click(b.btnContinue);
                        // A band argument is chosen from a combo box, whereas the plain second
                        // argument is a line edit.
                        auto* bands = b.findChild<QComboBox*>("Argument1");
                        ASSERT_TRUE(bands);
                        EXPECT_EQ(bands->itemText(0), QString::fromUtf8("[无]"));
                        EXPECT_EQ(bands->itemText(1).toStdString(), "MasterData1 (主数据)");
                        // Entry 0 stands for no band, so the first band is entry 1. The list shows
                        // the kind of band after its name, but only the name goes into the call.
                        // The third argument is left blank and still keeps its comma.
                        bands->setCurrentIndex(1);
                        QTest::keyClicks(b.findChild<QLineEdit*>("Argument2"), "2");
                        Click(b.PageOK(TKXFormExpressionBuilder::TabSheetFuncParam));
                    }),
              "Count(MasterData1,2,)");
}

// Over one data set the builder offers only it, named with its owner, and leaves the
// designer's table-name choice alone.
TEST_F(DesignerEditorsTest, DatasetExpressionOffersTheOneDataSet) {
    // Set to true beforehand, so the test can see both that the check box does not take this value
    // over and that the designer's setting survives the dialog.
    Designer.UseTableName = true;
    AnsiString expression;
    PushModalAnswer([&](QDialog& dialog) {
        auto& b = static_cast<TKXFormExpressionBuilder&>(dialog);
        Click(b.btnDBField);
        EXPECT_EQ(b.DataSetList->count(), 1);
        EXPECT_FALSE(b.chkUseTableName->isChecked());
        // In this mode the data set is listed with its owner in front, unlike the plain "Items" in
        // the general builder.
        ClickRow(b.DataSetList, "Form1.Items");
        ClickRow(b.FieldList, "Price");
        // A double click on the field takes it over at once, without the page's own OK button.
        QTest::mouseDClick(b.FieldList->viewport(), Qt::LeftButton, {},
                           b.FieldList->visualItemRect(b.FieldList->currentItem()).center());
        // The field has already been taken by now, so the late tick must not alter the expression.
        b.chkUseTableName->setChecked(true);
        Click(b.btnOK);
        return mrOk;
    });
    EXPECT_TRUE(KXGetDatasetExpression({}, expression, nullptr, Items, Report.get(), 0));
    EXPECT_EQ(expression, "[\"Price\"]");
    EXPECT_TRUE(Designer.UseTableName);
}

TEST_F(DesignerEditorsTest, CancelledBuilderLeavesTheExpressionEmpty) {
    // The old value shows that a cancelled builder empties the result and does not merely leave it
    // alone.
    AnsiString expression = "old";
    PushModalAnswer(CancelDialog());
    EXPECT_FALSE(KXGetExpression({}, expression, nullptr, 0));
    EXPECT_EQ(expression, "");
}

// An argument's own builder is a window of its own over the builder; its OK fills the argument.
// Closing the builder while it is open ends both as Cancel instead of waiting for ever.
TEST_F(DesignerEditorsTest, ArgumentBuilderIsAWindowOfItsOwnAndEndsWithTheBuilder) {
    // Goes as far as the argument page of Abs and returns the button that opens a builder for the
    // first argument.
    const auto openArgument = [](TKXFormExpressionBuilder& b) {
        Click(b.btnFunction);
        ClickRow(b.FuncList, "Abs");
        Click(b.btnContinue);
        return b.findChild<QPushButton*>("ArgumentBuilder1");
    };
    EXPECT_EQ(Build(0,
                    [&](TKXFormExpressionBuilder& b) {
                        QPushButton* more = openArgument(b);
                        ASSERT_TRUE(more);
                        // Queued before the click, because the click on the argument's button
                        // returns only when the nested builder has ended.
                        PushModalAnswer([&](QDialog& dialog) {
                            EXPECT_TRUE(dialog.isWindow());
                            EXPECT_EQ(dialog.parentWidget(), &b);
                            EXPECT_FALSE(b.Pages->isAncestorOf(&dialog));
                            auto& nested = static_cast<TKXFormExpressionBuilder&>(dialog);
                            QTest::keyClick(nested.Edit, Qt::Key_Delete);
                            QTest::keyClicks(nested.Edit, "2+3");
                            Click(nested.btnOK);
                            return mrOk;
                        });
                        Click(more);
                        // By now the nested builder has closed and its text stands in the argument
                        // field; the outer page still has to be confirmed.
                        EXPECT_EQ(b.findChild<QLineEdit*>("Argument1")->text(), "2+3");
                        Click(b.PageOK(TKXFormExpressionBuilder::TabSheetFuncParam));
                    }),
              "Abs(2+3)");

    AnsiString expression = "old";
    bool nestedShown = false;
    PushModalAnswer([&](QDialog& dialog) {
        auto& b = static_cast<TKXFormExpressionBuilder&>(dialog);
        QPushButton* more = openArgument(b);
        // No answer is queued for the nested builder, so it really opens and waits. The timer is
        // set before the click that blocks and fires inside the nested builder's event loop.
        QTimer::singleShot(0, &b, [&] {
            // With both builders open, the active modal window is the nested one.
            QWidget* nested = QApplication::activeModalWidget();
            nestedShown = nested && nested != &b && nested->isVisible() && nested->isWindow();
            if (nested && nested != &b) nested->grab().save("editors_nested_builder.png");
            // Closes the outer builder while the nested one is still waiting. Both have to end, or
            // the click below would never return.
            b.close();
            // Were the nested builder still open, end it so that a failing test does not hang.
            QTimer::singleShot(0, [] {
                if (QWidget* still = QApplication::activeModalWidget()) still->close();
            });
        });
        Click(more);
        EXPECT_FALSE(b.isVisible());
        return mrCancel;
    });
    EXPECT_FALSE(KXGetExpression({}, expression, nullptr, 0));
    EXPECT_TRUE(nestedShown);
    EXPECT_EQ(expression, "");
}

// Embedded in a window, the builder ends as Cancel when that window is closed under it.
TEST_F(DesignerEditorsTest, EmbeddedBuilderEndsWhenItsWindowCloses) {
    QWidget host;
    host.resize(440, 330);
    host.show();
    AnsiString expression = "old";
    // Fires once the embedded builder is running its event loop. No answer is queued, so closing
    // the host is what ends the call.
    QTimer::singleShot(0, &host, [&] { host.close(); });
    EXPECT_FALSE(KXGetExpression({}, expression, &host, 0));
    EXPECT_EQ(expression, "");
    // The builder must not stay behind as a child of the closed window.
    EXPECT_TRUE(host.findChildren<TKXFormExpressionBuilder*>().isEmpty());
}

// Functions are listed ignoring case, each with its call and its description from the string
// table; argument fields fill the argument box.
TEST_F(DesignerEditorsTest, FunctionsAreSortedIgnoringCaseAndDescribed) {
    Build(0, [](TKXFormExpressionBuilder& b) {
        Click(b.btnFunction);
        QStringList names;
        for (int i = 0; i < b.FuncList->count(); ++i)
            names << b.FuncList->item(i)->text();
        // By character code "AND" would come before "Abs", since capital letters sort before small
        // ones. Ignoring case, the order is Abs, AND, Avg.
        EXPECT_LT(names.indexOf("Abs"), names.indexOf("AND"));
        EXPECT_LT(names.indexOf("AND"), names.indexOf("Avg"));
        EXPECT_LT(names.indexOf("FormatText"), names.indexOf("Frac"));
        // Each function is paired with the number of its text in the string table.
        const std::pair<const char*, int> described[] = {{"Day", 47362},   {"Sum", 47425}, {"IIF", 47378},
                                                         {"mrOK", 47397}, {"Pos", 47414}};
        for (const auto& [name, number] : described) {
            SCOPED_TRACE(name);
            ClickRow(b.FuncList, name);
            // The table holds text in code page 936, so it is converted before it is compared with
            // what the labels show.
            const QString text = cp936::ToUnicode(KXLoadText(number));
            ASSERT_TRUE(text.contains('|'));
            // The part before the first bar is the call; everything after it, further bars
            // included, is the description.
            EXPECT_EQ(b.FuncName->text(), text.section('|', 0, 0));
            EXPECT_EQ(b.FuncDescription->text(), text.section('|', 1));
            EXPECT_FALSE(b.FuncDescription->text().isEmpty());
        }
        ClickRow(b.FuncList, "Copy");
        EXPECT_EQ(b.FuncName->text(), QString::fromUtf8("COPY(<文字>,<起始位置>,<长度>)"));
        Click(b.btnContinue);
        // Each argument field takes the visible width of the box less 60 pixels. The comparison
        // with 250 below guards against a box so narrow that the first check would pass with
        // useless fields.
        const int room = b.ParamBox->viewport()->width();
        for (const char* name : {"Argument1", "Argument2", "Argument3"}) {
            auto* edit = b.findChild<QLineEdit*>(name);
            ASSERT_TRUE(edit) << name;
            EXPECT_EQ(edit->width(), room - 60) << name;
            EXPECT_GT(edit->width(), 250) << name;
        }
        b.grab().save("editors_function_arguments.png");
    });
}

TEST_F(DesignerEditorsTest, FieldPickerNamesFieldsAndSystemVariables) {
    // Upper is the row clicked in the list of data sets, Lower the one in the list of fields.
    struct Case {
        const char* Upper;
        const char* Lower;
        bool UseTableName;
        const char* Text;
        bool DBFieldOnly;
    };
    // A system variable gets brackets but neither quotes nor a table name, even with the box
    // ticked, and it does not count as a pure database field.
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
            // Set after the rows were picked: the text is put together on OK, so the box counts as
            // it stands at that moment.
            form.chkUseTableName->setChecked(c.UseTableName);
            Click(form.btnOK);
            return mrOk;
        });
        // Starts from the opposite value, so the check below passes only if the flag is really
        // written.
        Designer.DBFieldOnly = !c.DBFieldOnly;
        AnsiString text;
        // Works without a view as well; the chosen text then simply comes back to the caller.
        Designer.InsertDBField(nullptr, text);
        EXPECT_EQ(cp936::ToUnicode(text).toStdString(), c.Text);
        EXPECT_EQ(Designer.DBFieldOnly, c.DBFieldOnly);
        EXPECT_EQ(Designer.UseTableName, c.UseTableName);
    }
}

class MemoEditorTest : public DesignerEditorsTest {
  protected:
    void SetUp() override {
        // The base fixture comes first, because it creates the page that the memo is placed on.
        DesignerEditorsTest::SetUp();
        Memo = AddMemo(*Page, 0, 0, "[Items.\"Name\"]");
        // Turned on so that the tests can see when a change of the text takes the flag away.
        Memo->SetDBFieldOnly(true);
    }
    // Opens the editor on the memo; `steps` act on it and end it.
    int Edit(const std::function<void(TKXEditorForm&)>& steps) {
        PushModalAnswer([&](QDialog& dialog) {
            steps(static_cast<TKXEditorForm&>(dialog));
            // This result does not override one the steps have already given: after a click on OK
            // inside them, ShowEditor still returns mrOk.
            return mrCancel;
        });
        return Editor.ShowEditor(Memo);
    }
    // One editor serves every opening within a test, so it has to load the memo's present text
    // each time.
    TKXEditorForm Editor;
    TKXMemoView* Memo = nullptr;
};

TEST_F(MemoEditorTest, OkChangesTheMemoOnlyWhenTheTextChanged) {
    // OK with the text untouched must not count as a change: nothing is reported to the designer
    // and the field flag stays.
    EXPECT_EQ(Edit([](TKXEditorForm& e) { Click(e.btnOK); }), mrOk);
    EXPECT_TRUE(Designer.Calls.isEmpty());
    EXPECT_TRUE(Memo->GetDBFieldOnly());

    EXPECT_EQ(Edit([](TKXEditorForm& e) {
                  QTest::keyClick(e.Memo, Qt::Key_End);
                  QTest::keyClicks(e.Memo, "!");
                  // Ctrl+W closes the editor as OK does. With the added "!" the text is no longer
                  // a lone field, so the flag is cleared.
                  QTest::keyClick(e.Memo, Qt::Key_W, Qt::ControlModifier);
              }),
              mrOk);
    // The log is not emptied between the openings, so this also proves that the first one added
    // nothing.
    EXPECT_EQ(Designer.Calls, QStringList{"BeforeChange"});
    EXPECT_FALSE(Memo->GetDBFieldOnly());
    // The stored text ends each line with CR LF, the last one included, which the edit control
    // does not show.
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
        // Selects all of "<b></b>x", so the font tag has to enclose the earlier tags as well as
        // the letter.
        QTest::keyClick(e.Memo, Qt::Key_A, Qt::ControlModifier);
        PushModalAnswer(AcceptWith([](QDialog& dialog) {
            auto& font = static_cast<TKXTagFontDialog&>(dialog);
            font.FaceBox->setCurrentFont(QFont("DejaVu Sans"));
            font.SizeBox->setValue(12);
            font.CharsetBox->setValue(134);
            // The colour is chosen with its "cl" prefix, but the tag is written without it.
            font.ColorBox->setCurrentText("clRed");
        }));
        Click(e.btnFont);
        EXPECT_EQ(cp936::FromUnicode(e.Memo->toPlainText()),
                  "<font face=\"DejaVu Sans\" size=\"12\" charset=\"134\" color=\"Red\"><b></b>x</font>");
        e.grab().save("editors_memo_editor.png");
        Click(e.btnCancel);
    });
}

// A locked memo shows its text; typing, the tag and insert buttons and the Insert key change
// nothing, none of their dialogs open, and OK leaves the object as it was.
TEST_F(MemoEditorTest, LockedMemoCannotBeChangedThroughTheEditor) {
    // Adds the bit and keeps whatever restrictions the memo already has.
    Memo->Restrictions |= 1 << kxrtDontModify;
    EXPECT_EQ(Edit([](TKXEditorForm& e) {
                  EXPECT_TRUE(e.Memo->isReadOnly());
                  QTest::keyClick(e.Memo, Qt::Key_End);
                  QTest::keyClicks(e.Memo, "typed");
                  // If a dialog does open, this answer reports a failure and cancels it, so the
                  // test fails instead of hanging.
                  const auto answered = [](QDialog&) {
                      ADD_FAILURE() << "a dialog opened for a locked memo";
                      return mrCancel;
                  };
                  // Four answers for the four things that would open a dialog: the font, field and
                  // expression buttons and the Insert key. All four must still be waiting at the
                  // end.
                  for (int i = 0; i < 4; ++i)
                      PushModalAnswer(answered);
                  for (QAbstractButton* button :
                       std::initializer_list<QAbstractButton*>{e.btnBold, e.btnSub, e.btnFont, e.btnInsDBField, e.btnInsExpr})
                      Click(button);
                  QTest::keyClick(e.Memo, Qt::Key_Insert);
                  QTest::keyClick(e.Memo, Qt::Key_A, Qt::ControlModifier);
                  // Select all and cut, the way the text could disappear without any typing.
                  QTest::keyClick(e.Memo, Qt::Key_X, Qt::ControlModifier);
                  EXPECT_EQ(PendingModalAnswers(), 4);
                  // Removed here because they have done their work; any dialog opened later would
                  // otherwise receive them.
                  ClearModalAnswers();
                  EXPECT_EQ(e.Memo->toPlainText().toStdString(), "[Items.\"Name\"]");
                  Click(e.btnOK);
              }),
              mrOk);
    EXPECT_EQ(Memo->Memo().Text(), "[Items.\"Name\"]\r\n");
    EXPECT_TRUE(Designer.Calls.isEmpty());
    EXPECT_TRUE(Memo->GetDBFieldOnly());
}

// The status bar has its three panels; the font dialog speaks Chinese.
TEST_F(MemoEditorTest, StatusBarPanelsAndFontDialogTexts) {
    Edit([](TKXEditorForm& e) {
        QList<QLabel*> panels;
        for (int i = 0; i < 3; ++i)
            panels << e.StatusBar->findChild<QLabel*>(QString("StatusPanel%1").arg(i));
        // Stops before the panels are used if one was not found.
        ASSERT_FALSE(panels.contains(nullptr));
        EXPECT_EQ(panels[0]->width(), 100);
        EXPECT_EQ(panels[1]->width(), 100);
        EXPECT_EQ(panels[2]->width(), 50);
        EXPECT_LT(panels[0]->x(), panels[1]->x());
        EXPECT_LT(panels[1]->x(), panels[2]->x());
        QTest::keyClick(e.Memo, Qt::Key_End);
        QApplication::processEvents();
        // The text "[Items."Name"]" has 14 characters and columns count from 1, so the caret at
        // its end is in column 15.
        EXPECT_EQ(panels[0]->text(), QString::fromUtf8("行:1列:15"));
        PushModalAnswer([](QDialog& dialog) {
            dialog.grab().save("editors_font_dialog.png");
            QStringList texts{dialog.windowTitle()};
            auto* form = dialog.findChild<QFormLayout*>();
            // Reads the labels row by row; a row without a label is passed over, and a dialog
            // without a form layout yields none, which the comparison then reports.
            for (int row = 0; form && row < form->rowCount(); ++row)
                if (auto* label = form->itemAt(row, QFormLayout::LabelRole))
                    texts << static_cast<QLabel*>(label->widget())->text();
            for (QAbstractButton* button : dialog.findChild<QDialogButtonBox*>()->buttons())
                texts << button->text();
            // The order is the window title, then the labels from top to bottom, then the buttons.
            EXPECT_EQ(texts.join(' '), QString::fromUtf8("字体 字体: 字号: 字符集: 颜色: 确认 取消"));
            return mrCancel;
        });
        Click(e.btnFont);
        // Confirms that the dialog really opened; otherwise the checks inside its answer would
        // have been skipped without a word.
        EXPECT_EQ(PendingModalAnswers(), 0);
        Click(e.btnCancel);
    });
}

TEST_F(MemoEditorTest, InsertKeyAsksTheDesignerForAField) {
    Edit([](TKXEditorForm& e) {
        // The field goes in at the caret, so the caret is first moved behind the existing text.
        QTest::keyClick(e.Memo, Qt::Key_End);
        PushModalAnswer([](QDialog& dialog) {
            auto& form = static_cast<TKXFieldsForm&>(dialog);
            // No data set is clicked: the picker opens with one already chosen, so its fields are
            // listed at once.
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
