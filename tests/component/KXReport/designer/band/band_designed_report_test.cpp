// A band report designed from nothing with the mouse and keys: a title band with a memo, a
// master data band bound to the host's SQLite data set in the band's data-source dialog, three
// memos bound to its fields from the drop-down field list, and a page footer with the page
// number. Saved to a file through Ctrl+S, opened again in a new window through the Open
// button, built, and its prepared pages compared with their golden dump.
#include "band_designer_support.h"
#include "component/KXReport/grid/grid_build_support.h"
#include "core/datasource/dataset.h"
#include "core/engine/startup.h"
#include "designer/band/designer_component.h"
#include "designer/dialogs/band_editor.h"
#include "designer/insp/insp_form.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/settings.h"

#include <QApplication>
#include <QFileInfo>
#include <QListWidget>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

class DesignedBandReportTest : public BuildTest {
  protected:
    void SetUp() override {
        BuildTest::SetUp();
        KXClassStartup();
        ClearModalAnswers();
        FPreviousClass = KXDesignerClass;
        FPreviousSettings = SettingsFolder();
        SetSettingsFolder(FFolder.filePath("settings"));
        KXRegisterBandDesigner();
        Report->DesignerClass = KXDesignerClass;
        MakeStockFile(FFolder.filePath("stock.db"), 3);
        Host = std::make_unique<HostStock>(FFolder.filePath("stock.db"));
    }
    void TearDown() override {
        if (Form) Close();
        EXPECT_EQ(PendingModalAnswers(), 0);
        ClearModalAnswers();
        SetSettingsFolder(FPreviousSettings);
        KXDesignerClass = FPreviousClass;
        BuildTest::TearDown();
        Host.reset();
    }
    void Open() {
        Form = ShowBandDesigner(*Report);
        QApplication::setActiveWindow(Form.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        // The test screen is 800 pixels wide: F11 hides the inspector and the button the field
        // list, to make room for the page (the settings keep them hidden for the next window).
        if (Form->InspForm->isVisible()) QTest::keyClick(Form.get(), Qt::Key_F11);
        if (QToolButton* fields = Form->Button("btnInsertFields"); fields && fields->isChecked())
            QTest::mouseClick(fields, Qt::LeftButton);
        QTest::qWait(20);
        ASSERT_LT(Form->Area()->mapTo(Form.get(), QPoint()).x(), 200);
    }
    void Close() {
        Form->SetModified(false);
        CloseBandDesigner(*Report, Form);
    }
    TKXCustomPage& FirstPage() { return *Report->Pages().Pages(0); }
    void ClickButton(const char* name) {
        QToolButton* button = Form->Button(name);
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(button->isEnabled()) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Double-clicks the band's title strip and picks the data set in its data-source dialog.
    void BindBand(int bandType, const QString& dataSet) {
        TKXCustomBandView* band = BandOfType(FirstPage(), bandType);
        ASSERT_NE(band, nullptr);
        PushModalAnswer([dataSet](QDialog& dialog) {
            auto* editor = dynamic_cast<TKXBandEditorForm*>(&dialog);
            if (!editor) {
                ADD_FAILURE() << "not the data-source dialog: " << dialog.objectName().toStdString();
                return mrCancel;
            }
            QListWidget& list = *editor->SourceList;
            const QList<QListWidgetItem*> items = list.findItems(dataSet, Qt::MatchExactly);
            if (items.size() != 1) {
                ADD_FAILURE() << dataSet.toStdString() << " is not offered";
                return mrCancel;
            }
            MouseClickAt(list.viewport(), list.visualItemRect(items.front()).center());
            QTest::mouseClick(editor->OkButton, Qt::LeftButton);
            return editor->result();
        });
        const QPoint strip(4, band->GetZoomedCoord(kxciBottom) - 4);
        DoubleClickAt(*Form, strip, FreePlace);
        EXPECT_EQ(PendingModalAnswers(), 0);
    }

    // Draws a memo and binds it to `field` from the drop-down list that its button opens.
    void DrawFieldMemo(QRect rect, const QString& field) {
        TKXView* memo = DrawMemo(*Form, FirstPage(), rect, {}, FreePlace);
        ASSERT_NE(memo, nullptr);
        MouseClickAt(Form->Area(), FreePlace);
        const int right = memo->GetZoomedCoord(kxciLeft) + memo->GetZoomedCoord(kxciWidth);
        const QPoint button(right - 6, memo->GetZoomedCoord(kxciTop) + 6);
        MouseClickAt(Form->Area(), button);
        auto* list = Form->Area()->findChild<QListWidget*>("DropDownList");
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(list->isVisible()) << field.toStdString();
        const QList<QListWidgetItem*> items = list->findItems(field, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << field.toStdString();
        MouseClickAt(list->viewport(), list->visualItemRect(items.front()).center());
        EXPECT_FALSE(list->isVisible());
    }

    void Design() {
        ClickButton("btnFileNew");
        ASSERT_EQ(Report->Pages().Count(), 1);
        ASSERT_TRUE(FirstPage().ViewObjects().empty());
        InsertBand(*Form, kxbtReportTitle, 40);
        const int title = BandTop(FirstPage(), kxbtReportTitle);
        DrawMemo(*Form, FirstPage(), QRect(40, title + 4, 240, 18), "Stock list", FreePlace);
        InsertBand(*Form, kxbtMasterData, 110);
        BindBand(kxbtMasterData, "HostForm.Stock");
        const int data = BandTop(FirstPage(), kxbtMasterData);
        DrawFieldMemo(QRect(40, data + 3, 150, 18), "name");
        DrawFieldMemo(QRect(200, data + 3, 100, 18), "qty");
        DrawFieldMemo(QRect(310, data + 3, 100, 18), "amount");
        InsertBand(*Form, kxbtPageFooter, 200);
        const int footer = BandTop(FirstPage(), kxbtPageFooter);
        DrawMemo(*Form, FirstPage(), QRect(40, footer + 4, 160, 18), "Page [_KX_Page]", FreePlace);
    }

    // An empty place of the work area, right of every object drawn.
    const QPoint FreePlace{560, 20};
    QTemporaryDir FFolder;
    std::unique_ptr<HostStock> Host;
    std::unique_ptr<TKXDesignerForm> Form;
    const TClassInfo* FPreviousClass = nullptr;
    QString FPreviousSettings;
};

TEST_F(DesignedBandReportTest, IsDesignedByHandSavedReopenedAndBuilt) {
    std::vector<std::string> errors;
    Report->OnShowError = [&](const AnsiString& text) { errors.push_back(cp936::ToUtf8(text)); };
    Open();
    Design();
    if (const QString shots = qEnvironmentVariable("KX_SHOTS"); !shots.isEmpty())
        Form->grab().save(shots + "/band-designed-report.png");
    // Ctrl+S on the untitled report asks for its file.
    const QString file = FFolder.filePath("stock.kxf");
    PushModalAnswer(ChooseFile(file));
    // The window is active again after the dialogs, as the user's next click makes it.
    QApplication::setActiveWindow(Form.get());
    QTest::keyClick(Form.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(Form->GetModified());
    ASSERT_TRUE(QFileInfo::exists(file));
    Close();

    // A new report in a new window; the Open button reads the file.
    Report = std::make_unique<TKXReport>();
    Report->DesignerClass = KXDesignerClass;
    Report->OnShowError = [&](const AnsiString& text) { errors.push_back(cp936::ToUtf8(text)); };
    Open();
    PushModalAnswer(ChooseFile(file));
    ClickButton("btnFileOpen");
    EXPECT_EQ(Form->CurrentFileName, cp936::FromUnicode(file));
    Close();
    EXPECT_TRUE(errors.empty()) << errors.front();

    Report->ShowProgress = false;
    ASSERT_TRUE(Report->PrepareReport());
    ExpectGolden("band_designed_report");
}

} // namespace
