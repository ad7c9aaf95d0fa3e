// The band designer as the host opens it: "设计F5" in the print-format dialog on a layout stored
// in the host's database, the window at 1280 x 1024 with the inspector docked, driven with the
// mouse and keys. Each case ends with the layout saved into the row or the window's state.
#include "host_fixture.h"

#include "core/base/object_factory.h"
#include "core/base/resource_manager.h"
#include "core/export/report_designer.h"
#include "core/objects/memo_view.h"
#include "core/pages/band_view.h"
#include "core/pages/page.h"
#include "core/report/report.h"
#include "designer/band/designer_component.h"
#include "designer/contract/designer_form.h"
#include "designer/controls/scroll_box.h"
#include "designer/controls/tab_control.h"
#include "designer/editors/memo_editor.h"
#include "designer/editors/new_report_dialog.h"
#include "designer/insp/insp_form.h"
#include "designer/workarea/insert_fields.h"
#include "designer/workarea/palette.h"
#include "designer/workarea/work_space.h"
#include "output/controls/toolbar_controls.h"
#include "output/preview/preview_form.h"
#include "core/printer/printer.h"
#include "platform/printing/qt_print_system.h"
#include "support/band_designer_driver.h"

#include "platform/rtl/codepage.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/message_loop.h"
#include "platform/rtl/streams.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace kxtest;

namespace {

const AnsiString Band = KX_ANSI("标准式");

std::string Bytes(TKXReport& report) {
    TMemoryStream stream;
    report.SaveToStream(stream);
    return std::string(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size()));
}

std::unique_ptr<TKXReport> Read(const std::string& bytes) {
    auto report = std::make_unique<TKXReport>();
    TMemoryStream stream;
    stream.Write(bytes.data(), int64_t(bytes.size()));
    stream.SetPosition(0);
    report->LoadFromStream(stream);
    return report;
}

// A master data band 100 pixels down, 40 high, with a memo inside it, and a title memo above.
std::string BandLayout() {
    TKXReport report;
    TKXReportPage* page = report.Pages().AddReportPage();
    page->SetName("Page1");
    auto band = KXCreateBand(kxbtMasterData);
    auto* master = dynamic_cast<TKXView*>(band.release());
    master->SetParentPage(page);
    master->SetName("MasterData1");
    master->SetspBounds(0, 100, 600, 40);
    for (const auto& [name, top] : {std::pair{"Memo1", 112}, std::pair{"Title", 20}}) {
        auto* memo = new TKXMemoView;
        memo->SetParentPage(page);
        memo->SetName(name);
        memo->SetspBounds(200, top, 120, 20);
        memo->Memo().Add(name);
        memo->Font().SetName(KX_ANSI("宋体"));
        memo->Font().SetSize(10);
    }
    return Bytes(report);
}

QPoint Center(const TKXView* view) {
    return {view->GetZoomedCoord(kxciLeft) + view->GetZoomedCoord(kxciWidth) / 2,
            view->GetZoomedCoord(kxciTop) + view->GetZoomedCoord(kxciHeight) / 2};
}

void Click(QWidget* widget, QPoint at) {
    QTest::mouseMove(widget, at);
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
}

void Drag(QWidget* area, QPoint from, QPoint to) {
    QTest::mouseMove(area, from);
    QTest::mousePress(area, Qt::LeftButton, {}, from);
    QTest::mouseMove(area, (from + to) / 2);
    QTest::mouseMove(area, to);
    QTest::mouseRelease(area, Qt::LeftButton, {}, to);
}

// Picks the entry of a toolbar combo box from its drop-down list with the mouse.
void PickFromList(QComboBox* combo, const QString& text) {
    const int index = combo->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    QTest::mouseClick(combo, Qt::LeftButton, {}, QPoint(combo->width() - 6, combo->height() / 2));
    QAbstractItemView* list = combo->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    list->scrollTo(list->model()->index(index, 0));
    const QPoint at = list->visualRect(list->model()->index(index, 0)).center();
    QTest::mouseMove(list->viewport(), at);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QApplication::processEvents();
}

// A place on the page that shows and holds no object, below the band at the left.
QPoint FreePlace(TKXDesignerForm& form) {
    const QRect visible = form.Area()->visibleRegion().boundingRect();
    return {visible.left() + 20, visible.top() + 200 * form.Zoom / 100};
}

TKXView* Object(TKXDesignerForm& form, const char* name) {
    return form.Report->FindObject(name);
}

class BandDesignerHostTest : public BandDesignerHostFixture {
  protected:
    void SetUp() override {
        BandDesignerHostFixture::SetUp();
        FHost->AddLayout("books", 1, "list", Band, BandLayout());
    }

    // Opens the stored layout in the band designer from the print-format dialog and runs `steps`
    // in it; a window still open afterwards closes without saving.
    void Design(const std::function<void(TKXDesignerForm&)>& steps) {
        EXPECT_FALSE(DesignInBandDesigner(*FHost, "books", steps));
    }
    std::unique_ptr<TKXReport> Stored() { return Read(FHost->LayoutData("books", "list")); }
};

// A band dragged down takes the memo lying in it along; undo puts both back.
TEST_F(BandDesignerHostTest, ADraggedBandTakesItsObjectsAlong) {
    Design([](TKXDesignerForm& form) {
        TKXView* band = Object(form, "MasterData1");
        const QPoint from(40, band->GetZoomedCoord(kxciTop) + 20);
        Drag(form.Area(), from, from + QPoint(0, 40));
        EXPECT_EQ(band->GetspCoord(kxciTop), 140);
        EXPECT_EQ(Object(form, "Memo1")->GetspCoord(kxciTop), 152);
        QTest::keyClick(&form, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Object(form, "MasterData1")->GetspCoord(kxciTop), 100);
        EXPECT_EQ(Object(form, "Memo1")->GetspCoord(kxciTop), 112);
        band = Object(form, "MasterData1");
        Drag(form.Area(), from, from + QPoint(0, 40));
        SaveAndExit(form);
    });
    const auto stored = Stored();
    EXPECT_EQ(stored->FindObject("MasterData1")->GetspCoord(kxciTop), 140);
    EXPECT_EQ(stored->FindObject("Memo1")->GetspCoord(kxciTop), 152);
    EXPECT_EQ(stored->FindObject("Title")->GetspCoord(kxciTop), 20);
}

// Pasted from the toolbar with the mouse off the page, the copy lands in the visible corner of a
// page scrolled with the keys and the scroll bar, on the grid.
TEST_F(BandDesignerHostTest, PasteAfterAScrollLandsInTheVisibleCorner) {
    QRect visible;
    Design([&](TKXDesignerForm& form) {
        Click(form.Area(), Center(Object(form, "Title")));
        QTest::keyClick(&form, Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(&form, Qt::Key_Escape);
        form.ZoomCombo->lineEdit()->setFocus();
        form.ZoomCombo->lineEdit()->selectAll();
        QTest::keyClicks(form.ZoomCombo->lineEdit(), "200");
        QTest::keyClick(form.ZoomCombo->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(form.Zoom, 200);
        form.ScrollBox1->setFocus();
        QTest::keyClick(form.ScrollBox1, Qt::Key_PageDown);
        QTest::keyClick(form.ScrollBox1, Qt::Key_PageDown);
        QScrollBar* across = form.ScrollBox1->horizontalScrollBar();
        // The bar shows once the zoomed page is laid out, as the user sees it before clicking.
        ASSERT_TRUE(QTest::qWaitFor([&] { return across->isVisible(); }));
        QTest::mouseClick(across, Qt::LeftButton, {}, QPoint(across->width() - 40, across->height() / 2));
        EXPECT_EQ(form.ScrollBox1->verticalScrollBar()->value(), 400);
        EXPECT_GT(across->value(), 0);
        QTest::mouseMove(form.Button("btnPaste"));
        QTest::mouseClick(form.Button("btnPaste"), Qt::LeftButton);
        visible = form.Area()->visibleRegion().boundingRect();
        ASSERT_EQ(form.SelNum, 1);
        TKXView* pasted = form.Report->Pages().Pages(0)->ViewObjects().back();
        EXPECT_NE(pasted->Name(), "Title");
        EXPECT_EQ(pasted->GetZoomedCoord(kxciLeft), visible.left() / 4 * 4);
        EXPECT_EQ(pasted->GetZoomedCoord(kxciTop), visible.top() / 4 * 4);
        EXPECT_TRUE(visible.intersects(QRect(pasted->GetZoomedCoord(kxciLeft), pasted->GetZoomedCoord(kxciTop),
                                             pasted->GetZoomedCoord(kxciWidth),
                                             pasted->GetZoomedCoord(kxciHeight))));
        SaveAndExit(form);
    });
    const auto stored = Stored();
    const std::vector<TKXView*>& objects = stored->Pages().Pages(0)->ViewObjects();
    ASSERT_EQ(objects.size(), 4u);
    EXPECT_EQ(objects.back()->GetspCoord(kxciTop), visible.top() / 4 * 4 / 2);
    EXPECT_EQ(objects.back()->GetspCoord(kxciLeft), visible.left() / 4 * 4 / 2);
}

// The inspector and the insert-fields window come back as they were left.
TEST_F(BandDesignerHostTest, ToolWindowsReopenAsTheyWereLeft) {
    for (const bool shown : {true, false, true}) {
        Design([&](TKXDesignerForm& form) {
            if (form.InspForm->isVisible() != shown) QTest::keyClick(&form, Qt::Key_F11);
            if (form.Button("btnInsertFields")->isChecked() != shown)
                QTest::mouseClick(form.Button("btnInsertFields"), Qt::LeftButton);
            QTest::mouseClick(form.Button("btnExit"), Qt::LeftButton);
        });
        Design([&](TKXDesignerForm& form) {
            EXPECT_EQ(form.InspForm->isVisible(), shown);
            EXPECT_EQ(form.InsFieldsForm->isVisible(), shown);
            EXPECT_EQ(form.Button("btnInsertFields")->isChecked(), shown);
            QTest::mouseClick(form.Button("btnExit"), Qt::LeftButton);
        });
    }
}

// A size chosen in the toolbar goes to the selected memo and to the next one inserted, in points
// and with the face that was in use; the font dialog then keeps face, size and style.
TEST_F(BandDesignerHostTest, AChosenFontSizeCarriesToTheNextMemo) {
    Design([](TKXDesignerForm& form) {
        Click(form.Area(), Center(Object(form, "Title")));
        QTest::keyClick(&form, Qt::Key_B, Qt::ControlModifier);
        PickFromList(form.FontSizeCombo, "16");
        auto* title = dynamic_cast<TKXMemoView*>(Object(form, "Title"));
        EXPECT_EQ(title->Font().Size(), 16);
        QTest::mouseClick(form.ToolbarComponent->MemoButton, Qt::LeftButton);
        Click(form.Area(), FreePlace(form));
        auto* added = dynamic_cast<TKXMemoView*>(form.Report->Pages().Pages(0)->ViewObjects().back());
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(added->Font().Size(), 16);
        EXPECT_EQ(added->Font().Name(), KX_ANSI("宋体"));
        EXPECT_TRUE(added->Font().Style().Contains(fsBold));
        EXPECT_NE(form.FontSizeCombo->currentText(), "-21");
        PushModalAnswer([](QDialog&) { return mrOk; });
        form.ShowFontEditor();
        QApplication::setActiveWindow(&form); // as the window manager does when the dialog goes
        EXPECT_EQ(added->Font().Size(), 16);
        EXPECT_EQ(added->Font().Name(), KX_ANSI("宋体"));
        EXPECT_TRUE(added->Font().Style().Contains(fsBold));
        SaveAndExit(form);
    });
    const auto stored = Stored();
    auto* added = dynamic_cast<TKXMemoView*>(stored->Pages().Pages(0)->ViewObjects().back());
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Font().Size(), 16);
    EXPECT_EQ(added->Font().Name(), KX_ANSI("宋体"));
}

// A click with a tool gives the standard new-object size in page pixels at any zoom.
TEST_F(BandDesignerHostTest, AClickInsertsTheStandardSizeAtHalfZoom) {
    Design([](TKXDesignerForm& form) {
        PickFromList(form.ZoomCombo, "50%");
        EXPECT_EQ(form.Zoom, 50);
        QTest::mouseClick(form.ToolbarComponent->MemoButton, Qt::LeftButton);
        Click(form.Area(), FreePlace(form));
        QToolButton* shape = nullptr;
        for (QToolButton* button : form.ToolbarComponent->findChildren<QToolButton*>())
            if (button->property("kxTag").toInt() == kxtcShape) shape = button;
        ASSERT_NE(shape, nullptr);
        QTest::mouseClick(shape, Qt::LeftButton);
        Click(form.Area(), FreePlace(form) + QPoint(0, 40));
        SaveAndExit(form);
    });
    const auto stored = Stored();
    const std::vector<TKXView*>& objects = stored->Pages().Pages(0)->ViewObjects();
    ASSERT_EQ(objects.size(), 5u);
    for (TKXView* added : {objects[3], objects[4]}) {
        SCOPED_TRACE(added->ClassInfo().Name);
        EXPECT_EQ(added->GetspCoord(kxciWidth), 96);
        EXPECT_EQ(added->GetspCoord(kxciHeight), 24);
    }
}

// The status bar's position box tells the selected object's own position and size at every
// zoom, and the rubber band's too.
TEST_F(BandDesignerHostTest, ThePositionBoxShowsTheObjectsOwnMeasureAtEveryZoom) {
    Design([](TKXDesignerForm& form) {
        for (const char* zoom : {"50%", "200%"}) {
            SCOPED_TRACE(zoom);
            PickFromList(form.ZoomCombo, zoom);
            Click(form.Area(), Center(Object(form, "Memo1")));
            ASSERT_EQ(form.SelNum, 1);
            std::array<QString, 3> shown = form.PositionBoxTexts();
            EXPECT_EQ(shown[0], "200;112");
            EXPECT_EQ(shown[1], "120;20");
            // A rubber band from the memo's top-left corner, 40 x 20 of the layout's pixels.
            const QPoint from(200 * form.Zoom / 100, 112 * form.Zoom / 100);
            const QPoint to = from + QPoint(40, 20) * form.Zoom / 100;
            QTest::mouseMove(form.Area(), from);
            QTest::mousePress(form.Area(), Qt::LeftButton, Qt::ControlModifier, from);
            QTest::mouseMove(form.Area(), to);
            shown = form.PositionBoxTexts();
            QTest::mouseRelease(form.Area(), Qt::LeftButton, Qt::ControlModifier, to);
            EXPECT_EQ(shown[0], "200;112");
            EXPECT_EQ(shown[1], "40;20");
        }
        if (const QString shots = qEnvironmentVariable("KX_SHOTS"); !shots.isEmpty())
            form.statusBar()->grab().save(shots + "/band-position-box.png");
        QTest::mouseClick(form.Button("btnExit"), Qt::LeftButton);
    });
}

// A layout begun on a new row takes the row's name once Ctrl+S writes it: the window's caption,
// the preview's caption and the title of the PDF file printed from the designer.
TEST_F(BandDesignerHostTest, ANewRowSavedFromTheDesignerTakesItsName) {
    QTemporaryDir folder(QDir::current().filePath("new_row_XXXXXX"));
    const QString pdf = folder.filePath("printed.pdf");
    QString opened, saved, preview, proposed;
    TKXPrinter& printer = KXPrinter();
    const int previous = printer.PrinterIndex;
    printer.SetPrinterIndex(KXPrinterList().Printers.IndexOf(PdfPrinterName()));
    const auto newRow = [](QDialog& dialog) {
        Press(dialog, Qt::Key_F2);
        TypeIntoGrid(dialog, 1, 1, "stock");
    };
    EXPECT_FALSE(DesignInBandDesigner(
        *FHost, "books",
        [&](TKXDesignerForm& form) {
            opened = form.windowTitle();
            QTest::mouseClick(form.ToolbarComponent->MemoButton, Qt::LeftButton);
            Click(form.Area(), FreePlace(form));
            QApplication::setActiveWindow(&form);
            QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier);
            saved = form.windowTitle();
            PushModalAnswer([&](QDialog& window) {
                preview = window.windowTitle();
                return mrCancel;
            });
            QTest::mouseClick(form.Button("btnPreview"), Qt::LeftButton);
            PushModalAnswer(AcceptWith()); // the print dialog
            KXPrinter().FileName.clear();  // the job asks for its file
            PushModalAnswer(SaveFileAs(proposed, pdf));
            QTest::mouseClick(form.Button("btnPrint"), Qt::LeftButton);
            QTest::mouseClick(form.Button("btnExit"), Qt::LeftButton);
        },
        newRow));
    printer.SetPrinterIndex(previous);
    EXPECT_EQ(opened, "设计器 - stock");
    EXPECT_EQ(saved, "设计器 - stock");
    EXPECT_EQ(preview, "预览 - stock");
    EXPECT_EQ(proposed, "stock.pdf");
    EXPECT_EQ(PdfTitle(pdf), "stock");
    EXPECT_EQ(FHost->Rows("SELECT report_name FROM report_module_kx WHERE group_code = 'books' ORDER BY xh"),
              (std::vector<std::string>{"list", "stock"}));
}

// A row added with 新增F2, named and saved with 保存F10 before 设计F5 goes by its name from the
// start, before any save in the designer: the window's caption, the preview's caption and the
// title of the PDF file printed from that preview.
TEST_F(BandDesignerHostTest, ARowNamedInTheDialogIsNamedFromTheStart) {
    QTemporaryDir folder(QDir::current().filePath("named_row_XXXXXX"));
    const QString pdf = folder.filePath("printed.pdf");
    QString opened, preview, proposed;
    TKXPrinter& printer = KXPrinter();
    const int previous = printer.PrinterIndex;
    printer.SetPrinterIndex(KXPrinterList().Printers.IndexOf(PdfPrinterName()));
    const auto namedRow = [](QDialog& dialog) {
        Press(dialog, Qt::Key_F2);
        TypeIntoGrid(dialog, 1, 1, "stock", Qt::Key_F10);
    };
    EXPECT_FALSE(DesignInBandDesigner(
        *FHost, "books",
        [&](TKXDesignerForm& form) {
            opened = form.windowTitle();
            // The preview's own print button prints to the PDF printer.
            PushModalAnswer([&](QDialog& window) {
                preview = window.windowTitle();
                PushModalAnswer(AcceptWith()); // the print dialog
                KXPrinter().FileName.clear();  // the job asks for its file
                PushModalAnswer(SaveFileAs(proposed, pdf));
                EXPECT_TRUE(WaitForBuild(*form.Report));
                TKXPreview& tools = *dynamic_cast<TKXPreviewForm&>(window).Preview();
                QTest::mouseClick(tools.Button(ptPrint), Qt::LeftButton);
                return mrCancel;
            });
            QTest::mouseClick(form.Button("btnPreview"), Qt::LeftButton);
            QTest::mouseClick(form.Button("btnExit"), Qt::LeftButton);
        },
        namedRow));
    printer.SetPrinterIndex(previous);
    EXPECT_EQ(opened, "设计器 - stock");
    EXPECT_EQ(preview, "预览 - stock");
    EXPECT_EQ(proposed, "stock.pdf");
    EXPECT_EQ(PdfTitle(pdf), "stock");
    EXPECT_EQ(FHost->Rows("SELECT report_name FROM report_module_kx WHERE group_code = 'books' ORDER BY xh"),
              (std::vector<std::string>{"list", "stock"}));
}

// The grid buttons show the settings from the start; their first click and Ctrl+G change them.
TEST_F(BandDesignerHostTest, TheGridButtonsFollowTheSettingsFromTheStart) {
    Design([](TKXDesignerForm& form) {
        EXPECT_TRUE(form.ShowGrid);
        EXPECT_TRUE(form.Button("btnGrid")->isChecked());
        EXPECT_EQ(form.Button("btnGridAlign")->isChecked(), form.GridAlign);
        QTest::mouseClick(form.Button("btnGrid"), Qt::LeftButton);
        EXPECT_FALSE(form.ShowGrid);
        EXPECT_FALSE(form.Button("btnGrid")->isChecked());
        const bool align = form.GridAlign;
        QTest::mouseClick(form.Button("btnGridAlign"), Qt::LeftButton);
        EXPECT_NE(form.GridAlign, align);
        QTest::mouseClick(form.Button("btnGridAlign"), Qt::LeftButton);
        Click(form.Area(), FreePlace(form));
        QTest::keyClick(&form, Qt::Key_G, Qt::ControlModifier);
        EXPECT_TRUE(form.ShowGrid);
        EXPECT_TRUE(form.Button("btnGrid")->isChecked());
        QTest::mouseClick(form.Button("btnExit"), Qt::LeftButton);
    });
}

// After a double click opens the memo editor, the next click selects at once; Exit ends the
// window with OK.
TEST_F(BandDesignerHostTest, AClickAfterADoubleClickEditSelects) {
    int result = mrNone;
    Design([&](TKXDesignerForm& form) {
        PushModalAnswer([](QDialog& dialog) {
            auto* editor = dynamic_cast<TKXEditorForm*>(&dialog);
            if (!editor) return mrCancel;
            QTest::mouseClick(editor->btnCancel, Qt::LeftButton);
            return editor->result();
        });
        QTest::mouseDClick(form.Area(), Qt::LeftButton, {}, Center(Object(form, "Title")));
        EXPECT_EQ(PendingModalAnswers(), 0);
        Click(form.Area(), Center(Object(form, "Memo1")));
        EXPECT_EQ(form.SelNum, 1);
        EXPECT_TRUE(Object(form, "Memo1")->Selected);
        EXPECT_FALSE(Object(form, "Title")->Selected);
        QTest::mouseClick(form.Button("btnExit"), Qt::LeftButton);
        EXPECT_FALSE(form.isVisible());
        result = form.ModalResult();
    });
    EXPECT_EQ(result, mrOk);
}

// The close question names the layout; No closes with Cancel and the row keeps its layout.
TEST_F(BandDesignerHostTest, TheCloseQuestionNamesTheLayout) {
    const std::string layout = FHost->LayoutData("books", "list");
    QString question, caption;
    int result = mrNone;
    Design([&](TKXDesignerForm& form) {
        caption = form.windowTitle();
        const QPoint from = Center(Object(form, "Title"));
        Drag(form.Area(), from, from + QPoint(40, 0));
        PushModalAnswer([&](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) question = box->text();
            return mrNo;
        });
        QTest::mouseClick(form.Button("btnExit"), Qt::LeftButton);
        EXPECT_FALSE(form.isVisible());
        result = form.ModalResult();
    });
    EXPECT_EQ(question, "保存变动 到 list?");
    EXPECT_EQ(caption, "设计器 - list");
    EXPECT_EQ(result, mrCancel);
    EXPECT_EQ(FHost->LayoutData("books", "list"), layout);
}

// New... lists the templates of the designer component's folder; whatever the dialog ends with,
// the work area draws a valid page afterwards, a damaged template changes nothing, and Cancel
// after clicking a good one leaves the layout as it was.
TEST_F(BandDesignerHostTest, TheNewReportDialogLeavesTheWindowValid) {
    QTemporaryDir folder;
    const QString templates = folder.filePath("templates");
    QDir().mkpath(templates);
    {
        TKXReport good;
        TKXReportPage* page = good.Pages().AddReportPage();
        page->SetName("Page1");
        auto* memo = new TKXMemoView;
        memo->SetParentPage(page);
        memo->SetName("FromTemplate");
        memo->SetspBounds(10, 10, 100, 20);
        TStringList description;
        description.Add("good");
        good.SaveTemplate(cp936::FromUnicode(templates + "/good.kxt"), description, nullptr);
        QFile file(templates + "/good.kxt");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QFile cut(templates + "/damaged.kxt");
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
        cut.write(bytes.left(bytes.size() - 12));
        QFile foreign(templates + "/foreign.kxt");
        ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
        foreign.write("not a template at all");
    }
    const std::string layout = FHost->LayoutData("books", "list");
    const auto choose = [](const char* name, TModalResult result) {
        return [name, result](QDialog& dialog) {
            auto& templ = dynamic_cast<TKXTemplForm&>(dialog);
            const QList<QListWidgetItem*> found = templ.TemplateList->findItems(name, Qt::MatchExactly);
            if (found.isEmpty()) {
                ADD_FAILURE() << "no template " << name;
                return mrCancel;
            }
            QListWidget* list = templ.TemplateList;
            const QPoint at = list->visualItemRect(found.front()).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            QPushButton* button = templ.Buttons->button(result == mrOk ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
            QTest::mouseClick(button, Qt::LeftButton);
            return templ.result();
        };
    };
    const auto errorBox = [](QDialog&) { return mrOk; };
    Design([&](TKXDesignerForm& form) {
        KXDesignerComponent->TemplateDir = cp936::FromUnicode(templates);
        const auto runNew = [&](const char* name, TModalResult result, int errorBoxes) {
            SCOPED_TRACE(std::string(name) + (result == mrOk ? " OK" : " Cancel"));
            PushModalAnswer(choose(name, result));
            for (int i = 0; i < errorBoxes; ++i)
                PushModalAnswer(errorBox);
            form.MenuItem("padFileNew")->trigger();
            EXPECT_EQ(PendingModalAnswers(), 0);
            ClearModalAnswers();
            ASSERT_NE(form.Page, nullptr);
            EXPECT_EQ(form.Page, form.Report->Pages().Pages(form.CurPage));
            form.Area()->repaint();
        };
        runNew("good", mrCancel, 0);
        EXPECT_NE(form.Report->FindObject("Memo1"), nullptr);
        EXPECT_FALSE(form.GetModified());
        for (const TModalResult result : {mrCancel, mrOk}) {
            runNew("damaged", result, 0);
            runNew("foreign", result, result == mrOk ? 2 : 1);
            EXPECT_NE(form.Report->FindObject("Memo1"), nullptr);
        }
        EXPECT_EQ(KXTemplateDir, cp936::FromUnicode(templates));
        runNew("good", mrOk, 0);
        EXPECT_NE(form.Report->FindObject("FromTemplate"), nullptr);
        form.SetModified(false);
        QTest::mouseClick(form.Button("btnExit"), Qt::LeftButton);
    });
    EXPECT_EQ(FHost->LayoutData("books", "list"), layout);
}

} // namespace

// A layout whose bytes would not read back as they were saved is not stored: Ctrl+S says why,
// naming the layout, and the row keeps the layout it had.
TEST_F(BandDesignerHostTest, ALayoutThatDoesNotReadBackIsNotStored) {
    const std::string layout = FHost->LayoutData("books", "list");
    Design([&](TKXDesignerForm& form) {
        // A memo wider than any paper, which no command makes and reading brings back into bounds.
        Object(form, "Title")->SetspCoord(kxciWidth, 40000);
        form.SetModified(true);
        QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(form.GetModified());
        Object(form, "Title")->SetspCoord(kxciWidth, 120);
    });
    ASSERT_EQ(FErrors.size(), 1u);
    const AnsiString text = KXLoadText(47700);
    EXPECT_EQ(FErrors[0].rfind(text.substr(0, text.find("%s")) + "list", 0), 0u) << FErrors[0];
    EXPECT_EQ(FHost->LayoutData("books", "list"), layout);
}

// 文件 → 另存为… on a stored layout asks for a file and writes the layout there; the row keeps
// the layout it had. The title and the close question name the file from then on, and Ctrl+S
// and Yes to that question write the file, not the row.
TEST_F(BandDesignerHostTest, SaveAsWritesTheFileAndLaterSavesGoThere) {
    const std::string layout = FHost->LayoutData("books", "list");
    QTemporaryDir folder(QDir::current().filePath("band_save_as_XXXXXX"));
    const QString file = folder.filePath("copy.kxf");
    // Where the title memo lies in the file written last; -1 without a file.
    const auto titleLeft = [&file] {
        if (!QFile::exists(file)) return -1;
        TKXReport written;
        written.LoadFromFile(cp936::FromUnicode(file));
        const TKXView* title = written.FindObject("Title");
        return title ? title->GetspCoord(kxciLeft) : -1;
    };
    QString proposed, title, question;
    std::string rowAfterSaveAs;
    int left = 0, afterSaveAs = -1, afterCtrlS = -1;
    int result = mrNone;
    Design([&](TKXDesignerForm& form) {
        const auto moveTitle = [&] {
            const QPoint from = Center(Object(form, "Title"));
            Drag(form.Area(), from, from + QPoint(40, 0));
            return Object(form, "Title")->GetspCoord(kxciLeft);
        };
        left = moveTitle();
        // Taken by whatever asks next; anything but the file dialog is cancelled.
        PushModalAnswer([&](QDialog& dialog) {
            if (!qobject_cast<QFileDialog*>(&dialog)) return TModalResult(mrCancel);
            return SaveFileAs(proposed, file)(dialog);
        });
        QMenu* menu = OpenBandDesignerMenu(form, {"barFile"});
        ASSERT_NE(menu, nullptr);
        ClickMenuItem(*menu, form.MenuItem("padFileSaveAs"));
        EXPECT_EQ(PendingModalAnswers(), 0) << "Save as asked for no file";
        EXPECT_FALSE(form.GetModified());
        title = form.windowTitle();
        afterSaveAs = titleLeft();
        EXPECT_EQ(afterSaveAs, left);
        rowAfterSaveAs = FHost->LayoutData("books", "list");
        left = moveTitle();
        QApplication::setActiveWindow(&form);
        QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier);
        afterCtrlS = titleLeft();
        EXPECT_EQ(afterCtrlS, left) << "Ctrl+S did not write the file";
        left = moveTitle();
        PushModalAnswer([&](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) question = box->text();
            return mrYes;
        });
        QTest::mouseClick(form.Button("btnExit"), Qt::LeftButton);
        EXPECT_FALSE(form.isVisible());
        result = form.ModalResult();
    });
    EXPECT_EQ(proposed, "list");
    EXPECT_NE(afterSaveAs, -1) << "Save as wrote no file";
    EXPECT_EQ(title, "设计器 - copy.kxf");
    EXPECT_TRUE(rowAfterSaveAs == layout) << "Save as replaced the row's layout";
    EXPECT_EQ(question, "保存变动 到 copy.kxf?");
    EXPECT_EQ(titleLeft(), left) << "Yes did not write the file";
    EXPECT_EQ(result, mrOk);
    EXPECT_TRUE(FHost->LayoutData("books", "list") == layout) << "a save after Save as went to the row";
}
