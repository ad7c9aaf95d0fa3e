// The rich-text editor driven as a person would: typing, the tool buttons, the paragraph
// dialog, and OK or Cancel back to the object.
#include "addins/richtext/rich_form.h"
#include "addins/richtext/rich_view.h"
#include "core/base/resource_manager.h"
#include "designer/controls/ruler.h"
#include "output/controls/popup_window.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"
#include "rich_support.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>

#include <algorithm>

namespace {

QString Text(int number) {
    return cp936::ToUnicode(KXLoadText(number));
}

QToolButton* ToolButton(QWidget& form, int textNumber) {
    for (QToolButton* button : form.findChildren<QToolButton*>())
        if (button->defaultAction() && button->defaultAction()->toolTip() == Text(textNumber)) return button;
    ADD_FAILURE() << "no tool button " << textNumber;
    return nullptr;
}

class RichFormTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ClearModalAnswers();
        View.RichEdit().LoadRtf(RichFixture("cjk.rtf"));
        Form.SetText(View.RichEdit());
        Form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
    }
    void TearDown() override { ClearModalAnswers(); }

    void ClickEnd() {
        QTest::mouseClick(Form.Editor()->viewport(), Qt::LeftButton, {}, QPoint(2, 2));
        QTest::keyClick(Form.Editor(), Qt::Key_End, Qt::ControlModifier);
    }

    TKXRichView View;
    TKXRichForm Form;
};

} // namespace

// Typing marks the text modified and names the undo; the caret's line and column show in the
// status bar. A format change has no name, so the undo caption is the bare prefix. The window
// is photographed for a look.
TEST_F(RichFormTest, TypingFormattingAndStatus) {
    Form.grab().save("/tmp/kx_rich_form.png");
    EXPECT_EQ(Form.ModifiedPanel()->text(), "");
    ClickEnd();
    QTest::keyClicks(Form.Editor(), "ab");
    EXPECT_EQ(Form.ModifiedPanel()->text(), QString::fromUtf8("修改"));
    EXPECT_EQ(Form.Action(45164)->text(), QString::fromUtf8("取消(&U) typing"));
    EXPECT_EQ(Form.PositionPanel()->text(), QString::fromUtf8("行:   2  列:  13"));

    QTest::keyClick(Form.Editor(), Qt::Key_Home, Qt::ShiftModifier);
    QTest::mouseClick(ToolButton(Form, 45564), Qt::LeftButton);
    EXPECT_EQ(Form.Editor()->textCursor().charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(Form.Action(45164)->text(), QString::fromUtf8("取消(&U) "));
    QTest::keyClick(Form.Editor(), Qt::Key_Up);
    EXPECT_FALSE(ToolButton(Form, 45564)->isChecked()) << "the bold button follows the caret";

    QTest::mouseClick(ToolButton(Form, 45567), Qt::LeftButton);
    EXPECT_EQ(Form.Editor()->textCursor().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);
    QTest::mouseClick(ToolButton(Form, 45570), Qt::LeftButton);
    EXPECT_NE(Form.Editor()->textCursor().currentList(), nullptr);
}

// Bold and a colour chosen with nothing selected wait for the next typed text: what stands
// before the caret keeps its look, and the letters typed after take the new one.
TEST_F(RichFormTest, FormatWithoutSelectionAppliesToTheNextTypedText) {
    ClickEnd();
    QTest::keyClicks(Form.Editor(), "plain");
    QTest::mouseClick(ToolButton(Form, 45564), Qt::LeftButton);
    TKXColorPickerButton* colour = Form.findChildren<TKXColorPickerButton*>().value(0);
    ASSERT_TRUE(colour);
    QTest::mouseClick(colour, Qt::LeftButton);
    QAbstractButton* red = colour->PaletteButton(int(std::find(TKXColorPickerButton::PaletteColors.begin(),
                                                               TKXColorPickerButton::PaletteColors.end(),
                                                               TColor(0x0000FF)) -
                                                     TKXColorPickerButton::PaletteColors.begin()));
    ASSERT_TRUE(red && red->isVisible());
    QTest::mouseClick(red, Qt::LeftButton);
    Form.Editor()->setFocus();
    QTest::keyClicks(Form.Editor(), "bold");

    QTextDocument& text = *Form.Editor()->document();
    const int end = text.characterCount() - 1;
    auto formatAt = [&](int position) { // the format of the character before `position`
        QTextCursor at(&text);
        at.setPosition(position);
        return at.charFormat();
    };
    for (int back : {5, 9}) { // inside "plain" and in the text before it
        SCOPED_TRACE(back);
        EXPECT_LT(formatAt(end - back).fontWeight(), QFont::Bold);
        EXPECT_NE(formatAt(end - back).foreground().color(), QColor(Qt::red));
    }
    EXPECT_EQ(formatAt(end).fontWeight(), QFont::Bold);
    EXPECT_EQ(formatAt(end).foreground().color(), QColor(Qt::red));
    EXPECT_EQ(text.toPlainText().right(9), "plainbold");
}

// The paragraph dialog opens with the paragraph's values and sets indents, alignment and
// spacing in points; a line spacing of 0 means single spacing.
TEST_F(RichFormTest, ParagraphDialogSetsTheParagraph) {
    ClickEnd();
    PushModalAnswer(AcceptWith([](QDialog& dialog) {
        auto& para = dynamic_cast<TKXParaFormatDlg&>(dialog);
        EXPECT_EQ(para.LeftIndent->value(), 0);
        for (auto [spin, value] : {std::pair{para.LeftIndent, "36"},
                                   {para.FirstIndent, "18"},
                                   {para.SpaceBefore, "6"},
                                   {para.LineSpacing, "15"}}) {
            spin->selectAll();
            QTest::keyClicks(spin, value);
        }
        QAbstractButton* right = para.Alignment->button(1);
        QTest::mouseClick(right, Qt::LeftButton, {}, QPoint(6, right->height() / 2));
    }));
    Form.Action(45852)->trigger();
    const QTextBlockFormat format = Form.Editor()->textCursor().blockFormat();
    EXPECT_EQ(format.leftMargin(), 48);
    EXPECT_EQ(format.textIndent(), -24);
    EXPECT_EQ(format.topMargin(), 8);
    EXPECT_EQ(format.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(format.lineHeightType(), QTextBlockFormat::MinimumHeight);
    EXPECT_EQ(format.lineHeight(), 20);

    PushModalAnswer(AcceptWith([](QDialog& dialog) {
        auto& para = dynamic_cast<TKXParaFormatDlg&>(dialog);
        EXPECT_EQ(para.LeftIndent->value(), 36);
        para.LineSpacing->selectAll();
        QTest::keyClicks(para.LineSpacing, "0");
    }));
    Form.Action(45852)->trigger();
    EXPECT_EQ(Form.Editor()->textCursor().blockFormat().lineHeightType(), QTextBlockFormat::SingleHeight);
}

// OK copies the edited text back to the object; Cancel leaves the object's RTF as it was.
TEST_F(RichFormTest, OkAppliesAndCancelKeeps) {
    const QByteArray stored = View.RichEdit().Rtf();
    PushModalAnswer([](QDialog& dialog) {
        auto& form = dynamic_cast<TKXRichForm&>(dialog);
        QTest::keyClick(form.Editor(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(form.Editor(), "!");
        return mrCancel;
    });
    TKXRichForm cancelled;
    EXPECT_FALSE(cancelled.ShowEditor(View));
    EXPECT_EQ(View.RichEdit().Rtf(), stored);

    PushModalAnswer([](QDialog& dialog) {
        auto& form = dynamic_cast<TKXRichForm&>(dialog);
        QTest::keyClick(form.Editor(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(form.Editor(), "!");
        QTest::keyClick(&form, Qt::Key_X, Qt::AltModifier);
        return form.result() == QDialog::Accepted ? mrOk : mrCancel;
    });
    TKXRichForm accepted;
    EXPECT_TRUE(accepted.ShowEditor(View));
    EXPECT_EQ(View.RichEdit().Document().toPlainText(), QString::fromUtf8("第一行汉字\n总计：[1+2] 元!"));
}

// A picture chosen in the picture dialog goes in at the caret through the clipboard and is
// stored with the text.
TEST_F(RichFormTest, InsertsPictureIntoTheText) {
    QTemporaryDir dir;
    const QString file = dir.filePath("dot.png");
    QImage image(5, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(file));
    ClickEnd();
    PushModalAnswer(AcceptWith([file](QDialog& dialog) {
        auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        QTest::keyClicks(name, file);
    }));
    Form.Action(45588)->trigger();
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(5, 4)) << "the clipboard keeps the picture";
    TJvRichEdit stored;
    Form.GetText(stored);
    EXPECT_TRUE(stored.Rtf().contains("\\pngblip"));
    QTextCursor last(&stored.Document());
    last.movePosition(QTextCursor::End);
    ASSERT_TRUE(last.charFormat().isImageFormat());
    const QImage back =
        stored.Document()
            .resource(QTextDocument::ImageResource, QUrl(last.charFormat().toImageFormat().name()))
            .value<QImage>();
    EXPECT_EQ(back.size(), QSize(5, 4));
}
