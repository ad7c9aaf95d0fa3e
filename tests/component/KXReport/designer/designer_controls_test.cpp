// The designer controls driven by mouse and key events, and the placement of toolbars and tool
// windows kept across processes.
#include "test_designer.h"

#include "designer/controls/font_combo.h"
#include "designer/controls/frame_style_button.h"
#include "designer/controls/recent_names.h"
#include "designer/controls/ruler.h"
#include "designer/controls/scroll_box.h"
#include "designer/controls/tool_window.h"
#include "output/controls/toolbar_controls.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/rtl/settings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// --- placement --------------------------------------------------------------------------------

const char* const SettingsVariable = "KX_PLACEMENT_SETTINGS";

// One line per toolbar and tool window: name, visible, floating, area or dock, place and size.
QStringList DescribePlacement(TTestDesigner& window) {
    QStringList lines;
    // The casts give both pointers one type, which the braced list needs for the loop to compile.
    for (TKXResizeableToolWindow* tool : {static_cast<TKXResizeableToolWindow*>(window.Inspector),
                                          static_cast<TKXResizeableToolWindow*>(window.Fields)}) {
        // A docked window is described by its size alone, with 0,0 as its place, since the dock
        // layout decides where it sits; only a floating window has a position of its own.
        const QRect place = tool->isFloating() ? tool->geometry() : QRect(QPoint(), tool->size());
        lines << QString("%1 visible=%2 floating=%3 area=%4 %5,%6 %7x%8")
                     .arg(tool->objectName())
                     .arg(tool->isVisible())
                     .arg(tool->isFloating())
                     .arg(int(window.dockWidgetArea(tool)))
                     .arg(place.x())
                     .arg(place.y())
                     .arg(place.width())
                     .arg(place.height());
    }
    for (TToolbar97* toolbar : {window.StandardBar, window.BorderBar})
        lines << QString("%1 visible=%2 row=%3 pos=%4")
                     .arg(toolbar->objectName())
                     .arg(toolbar->isVisible())
                     .arg(toolbar->DockRow())
                     .arg(toolbar->DockPos());
    return lines;
}

// Saves under the same key that RestorePlacement reads; the two functions must name the same key
// and the same windows, or the comparison between the processes means nothing.
void SavePlacement(TTestDesigner& window) {
    KXSaveToolbarsPlacement("\\KXReport", {window.StandardBar, window.BorderBar});
    KXSaveToolWindowPlacement("\\KXReport", *window.Inspector);
    KXSaveToolWindowPlacement("\\KXReport", *window.Fields);
}

// Works on a window that is already shown, and the caller processes events afterwards so that the
// dock layout has settled before anything is measured.
void RestorePlacement(TTestDesigner& window) {
    KXRestoreToolbarsPlacement("\\KXReport", {window.StandardBar, window.BorderBar});
    KXRestoreToolWindowPlacement("\\KXReport", *window.Inspector);
    KXRestoreToolWindowPlacement("\\KXReport", *window.Fields);
}

// Run by the test below in a process of its own: restores the placement from the settings
// folder it is given and prints what it got.
TEST(ToolWindowPlacementTest, DISABLED_RestoreInThisProcess) {
    const QString folder = qEnvironmentVariable(SettingsVariable);
    // Without the variable the test stops before it touches any settings. The DISABLED_ prefix
    // keeps it out of ordinary runs.
    ASSERT_FALSE(folder.isEmpty());
    SetSettingsFolder(folder);
    TTestDesigner window;
    window.show();
    QApplication::processEvents();
    RestorePlacement(window);
    QApplication::processEvents();
    // The prefix lets the parent process tell these lines from gtest's own output on the same
    // stream.
    for (const QString& line : DescribePlacement(window))
        printf("PLACEMENT %s\n", qPrintable(line));
    fflush(stdout);
}

// A tool window docked and made wider with the mouse, another floated by a double click on its
// title, moved, resized and closed, and a toolbar moved to a second row come back in a new
// process where they were.
TEST(ToolWindowPlacementTest, ReopenedInANewProcessAtTheSamePlace) {
    TTestDesigner window;
    window.show();
    QApplication::processEvents();
    const QRect fields = window.Fields->geometry();
    // Two pixels left of the docked window lies the separator between it and the work area.
    const QPoint separator(fields.left() - 2, fields.center().y());
    // Fields is docked on the right, so pulling its separator 60 pixels to the left makes it 60
    // pixels wider. The drag goes in two moves and is released where the second one ended.
    QTest::mousePress(&window, Qt::LeftButton, {}, separator);
    QTest::mouseMove(&window, separator - QPoint(30, 0));
    QTest::mouseMove(&window, separator - QPoint(60, 0));
    QTest::mouseRelease(&window, Qt::LeftButton, {}, separator - QPoint(60, 0));
    // The dock layout takes up the new size through the event loop, so the width is read only
    // after this.
    QApplication::processEvents();
    EXPECT_EQ(window.Fields->width(), fields.width() + 60) << "dragging the dock's edge";

    QTest::mouseDClick(window.Inspector, Qt::LeftButton, {}, QPoint(30, 6));
    ASSERT_TRUE(window.Inspector->isFloating()) << "a double click on the title floats it";
    // The window floats now, so this is a position on the screen and no longer one inside the
    // designer window.
    window.Inspector->move(300, 200);
    window.Inspector->resize(230, 270);
    // Closed last, so that the saved state is that of a hidden window which still remembers where
    // it floated and how large it was.
    window.Inspector->close();
    // Rows count from 0, so this is the second row, at its very start.
    TKXDock::FindDock(&window, "DockTop")->DockToolbar(window.BorderBar, 0, 1);
    QApplication::processEvents();
    SavePlacement(window);
    // Described in the same state that was just saved, before the child process starts.
    const QStringList expected = DescribePlacement(window);

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Hands over the settings folder of this process, so that the child reads what has just been
    // saved.
    environment.insert(SettingsVariable, SettingsFolder());
    child.setProcessEnvironment(environment);
    // Starts this same test program again, limited to the one disabled test above; the second
    // switch is needed because gtest would otherwise skip it.
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=ToolWindowPlacementTest.DISABLED_RestoreInThisProcess",
                 "--gtest_also_run_disabled_tests"});
    // Waits up to two minutes. The exit code and the complete output can be relied on only once
    // the child has finished.
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(child.readAllStandardOutput());
    ASSERT_EQ(child.exitCode(), 0) << output.toStdString();
    QStringList restored;
    // Keeps the marked lines and drops the ten characters of the "PLACEMENT " prefix.
    for (const QString& line : output.split('\n'))
        if (line.startsWith("PLACEMENT ")) restored << line.mid(10);
    // Joined into one text, so that a failure prints the whole placement on both sides and a
    // missing line shows up too.
    EXPECT_EQ(restored.join('\n').toStdString(), expected.join('\n').toStdString());
}

// A missing section keeps the window as it is; a stored size below 40 becomes 40.
TEST(ToolWindowPlacementTest, RestoringKeepsDefaultsAndTheSmallestSize) {
    TTestDesigner window;
    window.show();
    QApplication::processEvents();
    const QSize before = window.Fields->size();
    // Nothing is ever stored under this key in the test, so the call must leave docking, size and
    // visibility alone.
    KXRestoreToolWindowPlacement("\\Empty", *window.Fields);
    QApplication::processEvents();
    EXPECT_FALSE(window.Fields->isFloating());
    EXPECT_EQ(window.Fields->size(), before);
    EXPECT_TRUE(window.Fields->isVisible());

    // The placement functions take only the last part of the key; the section is written here
    // under the full path that "\\Small" leads to, followed by "Form\\" and the window's name.
    TRegIniFile settings("Software\\YXO SoftWare\\Kalvex Itronia\\Small");
    // Stored as floating because a docked window would get its size from the dock layout, and the
    // lower limit could not be seen.
    settings.WriteBool("Form\\TFieldsWindow", "Docked", false);
    settings.WriteInteger("Form\\TFieldsWindow", "Width", 10);
    settings.WriteInteger("Form\\TFieldsWindow", "Height", 10);
    KXRestoreToolWindowPlacement("\\Small", *window.Fields);
    QApplication::processEvents();
    EXPECT_TRUE(window.Fields->isFloating());
    // The stored 10 is raised to 40, but a top-level window also cannot go below what its contents
    // need, so the larger of the two counts.
    EXPECT_EQ(window.Fields->width(), std::max(40, window.Fields->minimumSizeHint().width()));
    EXPECT_GE(window.Fields->height(), 40);
}

// The designer window with its toolbars docked at the top and its tool windows on both sides of
// the work area, photographed for a look (KX_SCREENSHOT names the file, else a temporary one).
TEST(DesignerWindowTest, ToolbarsAndToolWindowsDockAroundTheWorkArea) {
    TTestDesigner window;
    window.show();
    QApplication::processEvents();
    // Mapped into the window's coordinates, because the geometries of docks and toolbars are
    // relative to the window as well.
    const QRect area(window.Area()->mapTo(&window, QPoint()), window.Area()->size());
    // The right edge of a QRect is its last pixel inside, so these comparisons allow neighbours to
    // touch but not to overlap.
    EXPECT_LE(window.Inspector->geometry().right(), area.left());
    EXPECT_GE(window.Fields->geometry().left(), area.right());
    EXPECT_LE(window.StandardBar->geometry().bottom(), area.top());
    EXPECT_EQ(window.StandardBar->DockRow(), window.BorderBar->DockRow());
    const QString file = qEnvironmentVariableIsSet("KX_SCREENSHOT")
                             ? qEnvironmentVariable("KX_SCREENSHOT")
                             : QDir::temp().filePath("kx-designer-window.png");
    EXPECT_TRUE(window.grab().save(file));
}

// --- ruler ------------------------------------------------------------------------------------

class RulerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&FForm);
        Ruler = new TKXRuler(&FForm);
        Edit = new QTextEdit(&FForm);
        Edit->setPlainText("A paragraph of text that the ruler measures.");
        layout->addWidget(Ruler);
        layout->addWidget(Edit);
        FForm.resize(600, 300);
        FForm.show();
        QApplication::processEvents();
        // Connected only after the form is shown and laid out, so that the ruler has real widths
        // to work with.
        Ruler->SetRichEdit(Edit);
        // Records the sender of each notice; the drag test expects the text edit there and not the
        // ruler.
        Ruler->OnIndChanged = [this](QObject* sender) { Changes << sender; };
    }

    // Drags the marker's centre by `dx` pixels.
    void Drag(QWidget* marker, int dx) {
        // The marker's centre in the ruler's coordinates. The press goes to the marker itself,
        // while the moves and the release go to the ruler, so all later points are given in the
        // ruler's terms.
        const QPoint start = marker->geometry().center();
        QTest::mousePress(marker, Qt::LeftButton, {}, marker->rect().center());
        QTest::mouseMove(Ruler, start + QPoint(dx / 2, 0));
        // Looked up halfway through the drag, since the guide is shown only while dragging; the
        // first half of the condition covers a guide that has not been created yet.
        Guided = Edit->viewport()->findChild<QWidget*>("IndentGuide") &&
                 Edit->viewport()->findChild<QWidget*>("IndentGuide")->isVisible();
        QTest::mouseMove(Ruler, start + QPoint(dx, 0));
        QTest::mouseRelease(Ruler, Qt::LeftButton, {}, start + QPoint(dx, 0));
    }

    // Both widgets are children of FForm and are deleted with it.
    TKXRuler* Ruler = nullptr;
    QTextEdit* Edit = nullptr;
    QList<QObject*> Changes;
    // Whether the guide line was visible halfway through the latest drag.
    bool Guided = false;

  private:
    QWidget FForm;
};

TEST_F(RulerTest, DraggingMarkersSetsTheParagraphIndents) {
    // Dx is in pixels and the indents are in points. At 96 pixels and 72 points to the inch, 48
    // pixels are 36 points.
    struct Case {
        const char* Marker;
        int Dx;
        int First, Left, Right; // points
    };
    // Each row continues from the one before. The left indent is measured from the first line:
    // after the second row the first line stands at 18 and the others at 18 + 18 = 36, where they
    // were. In the third row the first line stops at 0 and the left indent grows back to 36.
    const Case cases[] = {
        {"left", 48, 0, 36, 0},    // half an inch: every line but the first
        {"first", 24, 18, 18, 0},  // the first line moves, the others stay where they were
        {"first", -200, 0, 36, 0}, // never left of the text
        {"right", -96, 0, 36, 72}, // an inch in from the right
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Marker) + " " + std::to_string(c.Dx));
        QWidget* marker = std::string(c.Marker) == "left"    ? Ruler->LeftInd()
                          : std::string(c.Marker) == "first" ? Ruler->FirstInd()
                                                             : Ruler->RightInd();
        Changes.clear();
        Drag(marker, c.Dx);
        const TKXParagraphIndents indents = KXParagraphIndents(*Edit);
        EXPECT_EQ(indents.FirstIndent, c.First);
        EXPECT_EQ(indents.LeftIndent, c.Left);
        EXPECT_EQ(indents.RightIndent, c.Right);
        // Exactly one notice for each drag, although the mouse moved twice.
        EXPECT_EQ(Changes, QList<QObject*>({Edit}));
        EXPECT_TRUE(Guided) << "a guide line while dragging";
        EXPECT_FALSE(Edit->viewport()->findChild<QWidget*>("IndentGuide")->isVisible());
    }
    // Places the markers from the paragraph's indents again. The left indent of 36 points is 48
    // pixels from the first-line marker; one pixel of rounding is allowed.
    Ruler->UpdateIndents();
    EXPECT_NEAR(Ruler->LeftInd()->geometry().center().x() - Ruler->FirstInd()->geometry().center().x(), 48, 1)
        << "the markers sit at the indents";
}

// --- frame-style button -------------------------------------------------------------------------

TEST(FrameStyleButtonTest, ChoosingAStyleFromThePanel) {
    QWidget form;
    auto* button = new TKXFrameStyleButton(&form);
    button->setGeometry(10, 10, 40, 22);
    form.show();
    QApplication::processEvents();
    QToolButton* clicked = nullptr;
    button->OnStyleClick = [&](QToolButton* sender) { clicked = sender; };
    // The choices stand directly below one another: each is 18 high and each top is 18 below the
    // last, starting at 2.
    const int tops[] = {2, 20, 38, 56, 74, 92};
    // Style numbers start at 25, so style 27 is the entry with index 2 and its top is at 38.
    for (int style = 25; style <= 30; ++style) {
        SCOPED_TRACE(style);
        // The click lands four pixels from the right edge, the part of the button that opens the
        // panel. Choosing a style closes the panel, so it has to be opened again for each style.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() - 4, button->height() / 2));
        ASSERT_TRUE(button->GetDropDownPanel()->isVisible());
        QToolButton* choice = button->StyleButton(style);
        EXPECT_EQ(choice->geometry(), QRect(4, tops[style - 25], 90, 18));
        QTest::mouseClick(choice, Qt::LeftButton);
        EXPECT_EQ(button->Style(), style);
        EXPECT_EQ(clicked, choice);
        EXPECT_FALSE(button->GetDropDownPanel()->isVisible());
        EXPECT_TRUE(choice->isChecked());
    }
}

// --- scroll box ---------------------------------------------------------------------------------

TEST(NewScrollBoxTest, KeepsTabAndArrowKeys) {
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* box = new TKXNewScrollBox(&form);
    // A second widget that can take the focus; without it Tab would have nowhere to go and the
    // focus check would prove nothing.
    auto* other = new QLineEdit(&form);
    layout->addWidget(box);
    layout->addWidget(other);
    auto* page = new QWidget;
    // Far larger than the form, so that the arrow keys would scroll if the box did not keep them
    // for its handler.
    page->resize(2000, 2000);
    box->setWidget(page);
    form.resize(300, 300);
    form.show();
    QApplication::processEvents();
    box->setFocus();
    QList<int> keys;
    box->OnkeyDown = [&](QObject*, int& key, Qt::KeyboardModifiers) { keys << key; };
    // The plain letter at the end shows that ordinary keys arrive through the same handler, in the
    // order pressed.
    const QList<int> pressed = {Qt::Key_Down, Qt::Key_Right, Qt::Key_Tab,
                                Qt::Key_Up,   Qt::Key_Left,  Qt::Key_A};
    for (int key : pressed)
        QTest::keyClick(box, Qt::Key(key));
    EXPECT_EQ(keys, pressed);
    EXPECT_TRUE(box->hasFocus()) << "tab did not move the focus";
    EXPECT_EQ(box->verticalScrollBar()->value(), 0);
    EXPECT_EQ(box->horizontalScrollBar()->value(), 0);
}

// --- recent names -------------------------------------------------------------------------------

TEST(MinimizeNameTest, LeadingFoldersGiveWayOneAtATime) {
    // Needed only for its canvas, which measures the text; nothing is drawn, so the size does not
    // matter.
    TBitmap bitmap;
    bitmap.SetWidth(10);
    bitmap.SetHeight(10);
    TCanvas& canvas = *bitmap.Canvas();
    struct Case {
        const char* FileName;
        const char* Fits; // the result at the width of this text
    };
    // The same path is given ever less room. The folder next to the root is the first to become
    // "...", then more folders join it, then the root goes, and at the end the bare file name
    // remains.
    const Case cases[] = {
        {"/home/user/reports/sales/monthly.kxf", "/home/user/reports/sales/monthly.kxf"},
        {"/home/user/reports/sales/monthly.kxf", "/.../user/reports/sales/monthly.kxf"},
        {"/home/user/reports/sales/monthly.kxf", "/.../reports/sales/monthly.kxf"},
        {"/home/user/reports/sales/monthly.kxf", "/.../sales/monthly.kxf"},
        {"/home/user/reports/sales/monthly.kxf", "/.../monthly.kxf"},
        {"/home/user/reports/sales/monthly.kxf", ".../monthly.kxf"},
        {"/home/user/reports/sales/monthly.kxf", "monthly.kxf"},
        {"C:/data/a.kxf", "C:/.../a.kxf"},
        {"C:/data/a.kxf", ".../a.kxf"},
        {"reports/a.kxf", ".../a.kxf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.FileName) + " -> " + c.Fits);
        AnsiString result;
        // The room is the measured width of the expected text itself, so the cases do not depend
        // on the font: that text just fits and any wider form must give way.
        KXMinimizeName(c.FileName, canvas, canvas.TextWidth(c.Fits), result);
        EXPECT_EQ(result, c.Fits);
    }
    AnsiString result;
    // One pixel is too little for any text; the file name is the floor and is returned whole.
    KXMinimizeName("/home/user/monthly.kxf", canvas, 1, result);
    EXPECT_EQ(result, "monthly.kxf") << "nothing more to remove: still too wide";
}

// --- font combo box -------------------------------------------------------------------------------

TEST(FontComboBoxTest, ListsTheFontsLayoutsNameAndMatchesNamesIgnoringCase) {
    TKXFontComboBox box;
    QStringList changes;
    // Logs the name at the time of each notice, so the list checked below shows both how often the
    // box reported a change and with which name.
    box.OnChange = [&](QObject*) { changes << QString::fromStdString(box.FontName()); };
    for (const char* name : {"Arial", "Times New Roman", "DejaVu Sans"})
        EXPECT_GE(box.findText(name), 0) << name << " is offered";
    // The name is matched ignoring case, and the box then reports the spelling of its list entry.
    box.SetFontName("arial");
    EXPECT_EQ(box.FontName(), "Arial");
    EXPECT_EQ(box.currentText(), "Arial");
    EXPECT_TRUE(box.FontType(box.currentIndex()) & TrueTypeFontType);
    // A name that is not in the list is kept and reported, only without a current entry, so a
    // layout made with a missing font does not lose its name.
    box.SetFontName("No Such Font");
    EXPECT_EQ(box.currentIndex(), -1);
    EXPECT_EQ(box.FontName(), "No Such Font");
    // Setting the same name again is no change, which is why the log holds two entries after three
    // calls.
    box.SetFontName("No Such Font");
    EXPECT_EQ(changes, QStringList({"Arial", "No Such Font"}));

    box.show();
    // Selected first so that the typed name replaces the present text; Return then commits it.
    box.lineEdit()->selectAll();
    QTest::keyClicks(box.lineEdit(), "dejavu sans");
    QTest::keyClick(box.lineEdit(), Qt::Key_Return);
    EXPECT_EQ(box.currentText(), "DejaVu Sans") << "a typed name selects its entry";

    const int all = box.count();
    // Refilling the list with fixed-pitch fonts removes DejaVu Sans from it, yet the chosen name
    // must remain in the edit field.
    box.SetOptions(1 << kxfoFixedPitchOnly);
    EXPECT_LT(box.count(), all);
    EXPECT_GE(box.findText("DejaVu Sans Mono"), 0);
    EXPECT_EQ(box.currentText(), "DejaVu Sans") << "the chosen name stays";
}

} // namespace
