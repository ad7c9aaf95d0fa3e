// The band designer driven through a random sequence of its commands, with the mouse and keys as
// a person works, on the host's stored band layouts and on a page made from blank: objects and
// bands drawn with the palette (memos, pictures, shapes, sub-reports, bands, dialog controls on a
// dialog page), moved and resized by dragging, selections drawn with the rubber band and dragged
// together, cut, copied and pasted across pages, deleted, brought to front and sent to back,
// properties typed into the inspector, undone and redone at random, saved and reloaded at random.
//
// After every step the layout saves and reads back to the same bytes with the same objects in the
// same bands; every undo and redo gives back the bytes the layout had at that point of the
// history; undoing all steps since the last load gives the bytes of that load. The pages built
// from the final layout equal those of its reloaded copy.
//
// KX_SEQUENCE_SEED and KX_SEQUENCE_STEPS choose the sequence (the seed and count are printed);
// every case kept under fixtures/sequences/band/ is replayed on every run, on its start, and a
// failing sequence of a fresh seed stays there as a new case (support/random_sequence.h).
#include "band_designer_support.h"
#include "component/KXReport/core/engine/build_harness.h"
#include "core/datasource/dataset.h"
#include "core/engine/startup.h"
#include "core/objects/view.h"
#include "core/pages/band_view.h"
#include "core/report/page_list.h"
#include "core/report/report.h"
#include "designer/band/designer_component.h"
#include "designer/controls/tab_control.h"
#include "designer/insp/insp_form.h"
#include "designer/insp/prop_grid.h"
#include "host/host_data.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/message_loop.h"
#include "platform/rtl/settings.h"
#include "platform/rtl/streams.h"
#include "support/random_sequence.h"
#include "support/report_bytes.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace {

// Two layouts' bytes compared; a difference is told by their objects, not their bytes.
::testing::AssertionResult SameLayout(const std::string& actual, const std::string& expected);

std::string Bytes(TKXReport& report) {
    return LayoutBytes(report).toStdString();
}

std::unique_ptr<TKXReport> Read(const std::string& bytes) {
    return LayoutFromBytes(bytes);
}

// Per page, each object with its class and the band that wholly holds it ("-" for none).
std::string Membership(TKXReport& report) {
    std::ostringstream out;
    for (int p = 0; p < report.Pages().Count(); ++p) {
        TKXCustomPage& page = *report.Pages().Pages(p);
        out << "page " << page.Name() << "\n";
        for (TKXView* view : page.ViewObjects()) {
            out << "  " << view->Name() << " " << view->ClassName();
            if (view->BandMark) {
                out << " band\n";
                continue;
            }
            const int top = view->GetspCoord(kxciTop), bottom = view->GetspCoord(kxciBottom);
            std::string band = "-";
            for (TKXView* holder : page.ViewObjects())
                if (holder->BandMark && !holder->IsVerticalBand() && top >= holder->GetspCoord(kxciTop) &&
                    bottom <= holder->GetspCoord(kxciBottom)) {
                    band = holder->Name();
                    break;
                }
            out << " in " << band << "\n";
        }
    }
    return out.str();
}

::testing::AssertionResult SameLayout(const std::string& actual, const std::string& expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the layouts differ (" << actual.size() << " and " << expected.size()
                                         << " bytes)\nis:\n"
                                         << Membership(*Read(actual)) << "expected:\n"
                                         << Membership(*Read(expected));
}

// The band layouts the host stores for its screens, as the host makes them on its first start.
std::vector<std::pair<std::string, std::string>> HostBandLayouts() {
    static std::vector<std::pair<std::string, std::string>> layouts;
    if (!layouts.empty()) return layouts;
    QTemporaryDir folder;
    HostData data(folder.path());
    QSqlQuery query(data.System.Database());
    query.exec("SELECT group_code, report_data FROM report_module_kx WHERE rpttype = '" +
               QString::fromUtf8("标准式") + "' ORDER BY group_code");
    while (query.next())
        layouts.emplace_back(query.value(0).toString().toStdString(), query.value(1).toByteArray().toStdString());
    return layouts;
}

// The master data of the host's layouts, five rows whose fields tell their name and row.
std::unique_ptr<TKXUserDataset> MasterRows() {
    auto rows = std::make_unique<TKXUserDataset>();
    TKXUserDataset* self = rows.get();
    rows->SetName("KxdsMaster");
    rows->OnCheckEOF = [self](TObject*, bool& eof) { eof = self->RecordCounter() >= 5; };
    rows->OnGetFieldValue = [](TKXDataset* dataset, const AnsiString& field, Variant& value) {
        value = Variant(field + " " + std::to_string(dataset->RecordCounter() + 1));
    };
    return rows;
}

std::string BuiltPages(TKXReport& report) {
    std::unique_ptr<TKXUserDataset> master = MasterRows();
    report.Datasets.push_back(master.get());
    report.ThreadPrepareReport = false;
    report.PrepareReport();
    report.Datasets.pop_back();
    return DumpPreparedPages(report);
}

// The fixed sequence of `./kx test`: a few hundred steps over the starts together.
constexpr uint64_t FixedSeed = 20261216;
constexpr int FixedSteps = 90;

class Sequence {
  public:
    Sequence(const KXSequenceCase& run, QTemporaryDir& folder) : FRandom(run.Seed), FFolder(folder) {}

    // Runs `steps` steps on the layout, then builds it and its reloaded copy.
    void Run(const std::string& layout, int steps) {
        FFile = FFolder.filePath("layout.kxf");
        Load(layout);
        for (FStep = 1; FStep <= steps && !::testing::Test::HasFailure(); ++FStep)
            Step();
        if (::testing::Test::HasFailure()) return;
        UndoAllAndBack();
        const std::string final = Bytes(*FReport);
        Close();
        const std::string pages = BuiltPages(*FReport);
        std::unique_ptr<TKXReport> copy = Read(final);
        EXPECT_EQ(BuiltPages(*copy), pages) << Trail();
        std::cout << "  " << FCount.Changes << " steps changed the layout; checked " << FCount.Undos << " undos, "
                  << FCount.Redos << " redos, " << FCount.Histories << " whole histories, " << FCount.Saves
                  << " saves" << std::endl;
    }

  private:
    std::mt19937_64 FRandom;
    QTemporaryDir& FFolder;
    QString FFile;
    std::unique_ptr<TKXReport> FReport;
    std::unique_ptr<TKXDesignerForm> FForm;
    // The bytes after each step of the undo history since the last load ("" when not known).
    std::vector<std::string> FStates;
    int FStep = 0;
    std::vector<std::string> FTrail; // the steps taken, for the failure message
    struct {
        int Changes = 0, Undos = 0, Redos = 0, Histories = 0, Saves = 0;
    } FCount;

    int Random(int below) { return below <= 1 ? 0 : int(FRandom() % uint32_t(below)); }
    bool Chance(int percent) { return Random(100) < percent; }
    std::string Trail() const {
        std::string text = "\nsteps so far:";
        for (size_t i = FTrail.size() > 25 ? FTrail.size() - 25 : 0; i < FTrail.size(); ++i)
            text += "\n  " + FTrail[i];
        return text;
    }
    void Note(const std::string& what) { FTrail.push_back(std::to_string(FStep) + " " + what); }

    TKXDesignerForm& Form() { return *FForm; }
    TKXWorkSpace* Area() { return FForm->Area(); }
    std::vector<TKXView*>& Objects() { return FForm->Page->ViewObjects(); }

    void Load(const std::string& bytes) {
        FReport = Read(bytes);
        FReport->FileName = cp936::FromUnicode(FFile);
        FReport->DesignerClass = KXDesignerClass;
        FForm = ShowBandDesigner(*FReport);
        // A report without pages gets its first one as a new report, named "Untitled".
        FReport->FileName = cp936::FromUnicode(FFile);
        FForm->CurrentFileName = FReport->FileName;
        FForm->setGeometry(0, 0, 1280, 1024);
        QApplication::processEvents();
        // Each report page and the dialog page once; the history starts after them.
        if (FReport->Pages().Count() < 2) {
            PushModalAnswer([](QDialog&) { return mrOk; }); // the new page's options
            QTest::mouseClick(Form().Button("btnAddPage"), Qt::LeftButton);
        }
        bool dialog = false;
        for (int p = 0; p < FReport->Pages().Count(); ++p)
            dialog = dialog || !dynamic_cast<TKXReportPage*>(FReport->Pages().Pages(p));
        if (!dialog) QTest::mouseClick(Form().Button("btnAddForm"), Qt::LeftButton);
        ASSERT_TRUE(Form().UndoBuffer.Empty());
        FStates = {Bytes(*FReport)};
    }

    void Close() {
        FForm->SetModified(false);
        CloseBandDesigner(*FReport, FForm);
    }

    void ClickTab(int page) {
        const QRect tab = Form().PageTabs->tabRect(page + 1);
        QTest::mouseClick(Form().PageTabs, Qt::LeftButton, {}, tab.center());
        QApplication::processEvents();
    }

    QRect Visible() {
        return Area()->visibleRegion().boundingRect().intersected(Area()->rect()).adjusted(8, 8, -40, -40);
    }
    QPoint RandomPoint() {
        const QRect r = Visible();
        return {r.left() + Random(std::max(1, r.width())), r.top() + Random(std::max(1, r.height()))};
    }
    // An object whose centre shows in the work area, or null.
    TKXView* RandomObject(bool bands) {
        std::vector<TKXView*> shown;
        const QRect r = Visible();
        for (TKXView* view : Objects())
            if ((bands || !view->BandMark) && r.contains(ViewCenter(view))) shown.push_back(view);
        return shown.empty() ? nullptr : shown[size_t(Random(int(shown.size())))];
    }

    bool OnDialogPage() { return !dynamic_cast<TKXReportPage*>(Form().Page); }

    // --- the steps ---

    void Step() {
        const int page = Random(FReport->Pages().Count());
        if (Form().CurPage != page && Chance(30)) ClickTab(page);
        const size_t before = Form().UndoBuffer.Count();
        const std::string bytes = Bytes(*FReport);
        const int kind = Random(100);
        bool undoable = true;
        if (kind < 8) {
            Undo();
            return;
        } else if (kind < 13) {
            Redo();
            return;
        } else if (kind < 16) {
            SaveAndReload(Chance(50));
            return;
        } else if (kind < 30) {
            undoable = Insert();
        } else if (kind < 45) {
            Move();
        } else if (kind < 53) {
            Resize();
        } else if (kind < 60) {
            SelectAndDrag();
        } else if (kind < 72) {
            CopyOrCut();
        } else if (kind < 78) {
            Delete();
        } else if (kind < 84) {
            ZOrder();
        } else {
            TypeIntoInspector();
        }
        ExpectRoundTrip();
        Recorded(before, bytes, undoable);
    }

    // The history after a step: one step more (or none with nothing changed).
    void Recorded(size_t before, const std::string& bytes, bool undoable) {
        const size_t after = Form().UndoBuffer.Count();
        const std::string now = Bytes(*FReport);
        if (!undoable) {
            // A step that also changes the page list cannot be taken back whole: the history
            // starts anew from the saved layout.
            SaveAndReload(false);
            return;
        }
        if (after == before) {
            EXPECT_TRUE(SameLayout(now, bytes)) << "the layout changed without a step to undo it" << Trail();
            return;
        }
        ++FCount.Changes;
        FStates.resize(before + 1);
        while (FStates.size() < after) FStates.push_back({});
        FStates.push_back(now);
        // Near the history's depth the oldest steps would be dropped: the history is checked
        // whole and starts anew from the saved layout.
        if (after + 5 >= size_t(TKXUndoBuffer::Depth)) SaveAndReload(true);
    }

    void ExpectRoundTrip() {
        const std::string bytes = Bytes(*FReport);
        std::unique_ptr<TKXReport> copy = Read(bytes);
        EXPECT_TRUE(SameLayout(Bytes(*copy), bytes)) << "the layout does not read back as saved" << Trail();
        EXPECT_EQ(Membership(*copy), Membership(*FReport)) << Trail();
    }

    // Undo and redo act on the page of their step, so that page is shown first.
    bool ShowPageOf(TKXUndoBuffer& buffer) {
        if (buffer.Empty()) return false;
        if (buffer.Newest().Page != Form().CurPage) ClickTab(buffer.Newest().Page);
        return buffer.Newest().Page == Form().CurPage;
    }

    void Undo() {
        if (!ShowPageOf(Form().UndoBuffer)) return;
        const size_t count = Form().UndoBuffer.Count();
        Note("undo");
        QTest::mouseClick(Form().Button("btnUndo"), Qt::LeftButton);
        ASSERT_EQ(Form().UndoBuffer.Count(), count - 1) << Trail();
        ++FCount.Undos;
        if (count - 1 < FStates.size() && !FStates[count - 1].empty())
            EXPECT_TRUE(SameLayout(Bytes(*FReport), FStates[count - 1])) << "undo does not give back the layout" << Trail();
        ExpectRoundTrip();
    }

    void Redo() {
        if (!ShowPageOf(Form().RedoBuffer)) return;
        const size_t count = Form().UndoBuffer.Count();
        Note("redo");
        QTest::mouseClick(Form().Button("btnRedo"), Qt::LeftButton);
        ASSERT_EQ(Form().UndoBuffer.Count(), count + 1) << Trail();
        ++FCount.Redos;
        if (count + 1 < FStates.size() && !FStates[count + 1].empty())
            EXPECT_TRUE(SameLayout(Bytes(*FReport), FStates[count + 1])) << "redo does not give back the layout" << Trail();
        ExpectRoundTrip();
    }

    // Every step since the last load undone gives its bytes; redone, the layout as it was.
    void UndoAllAndBack() {
        const std::string now = Bytes(*FReport);
        const size_t steps = Form().UndoBuffer.Count();
        for (size_t i = 0; i < steps && !::testing::Test::HasFailure(); ++i)
            Undo();
        EXPECT_TRUE(SameLayout(Bytes(*FReport), FStates.front())) << "undoing every step does not give the start" << Trail();
        ++FCount.Histories;
        for (size_t i = 0; i < steps && !::testing::Test::HasFailure(); ++i)
            Redo();
        EXPECT_TRUE(SameLayout(Bytes(*FReport), now)) << "redoing every step does not give the layout back" << Trail();
    }

    void SaveAndReload(bool undoAllFirst) {
        if (undoAllFirst) UndoAllAndBack();
        Note("save and reload");
        ++FCount.Saves;
        QApplication::setActiveWindow(FForm.get());
        QTest::keyClick(FForm.get(), Qt::Key_S, Qt::ControlModifier);
        EXPECT_FALSE(Form().GetModified()) << "Ctrl+S did not save" << Trail();
        // Saving stores the script page and the report's information with the layout.
        const std::string bytes = Bytes(*FReport);
        Close();
        auto stored = std::make_unique<TKXReport>();
        stored->LoadFromFile(cp936::FromUnicode(FFile));
        const std::string reloaded = Bytes(*stored);
        EXPECT_TRUE(SameLayout(reloaded, bytes)) << "the saved file does not read back as the layout" << Trail();
        Load(reloaded);
    }

    // Draws an object or a band with a palette tool; false when the step added a page.
    bool Insert() {
        std::vector<QToolButton*> tools;
        for (QToolButton* button : Form().ToolbarComponent->Buttons())
            if (button->isVisible() && button->isEnabled() && button->property("kxTag").toInt() >= 0)
                tools.push_back(button);
        if (tools.empty()) return true;
        QToolButton* tool = tools[size_t(Random(int(tools.size())))];
        const int kind = tool->property("kxTag").toInt();
        const int pages = FReport->Pages().Count();
        if (kind == kxpkBand) {
            PushModalAnswer([this](QDialog& dialog) {
                auto* types = dynamic_cast<TKXBandTypesForm*>(&dialog);
                if (!types) return mrCancel;
                std::vector<QRadioButton*> choices;
                for (QRadioButton* choice : types->Buttons)
                    if (choice && choice->isEnabled()) choices.push_back(choice);
                if (choices.empty()) return mrCancel;
                QRadioButton* choice = choices[size_t(Random(int(choices.size())))];
                QTest::mouseClick(choice, Qt::LeftButton, {}, QPoint(8, choice->height() / 2));
                for (QPushButton* button : types->findChildren<QPushButton*>())
                    if (button->text() == "确认") QTest::mouseClick(button, Qt::LeftButton);
                return types->result();
            });
        }
        const QPoint from = RandomPoint();
        const QPoint to = from + QPoint(Random(200), Random(60));
        Note("insert kind " + std::to_string(kind) + " at " + std::to_string(from.x()) + "," +
             std::to_string(from.y()));
        QTest::mouseClick(tool, Qt::LeftButton);
        if (Chance(30))
            MouseClickAt(Area(), from);
        else
            MouseDrag(Area(), from, to);
        ClearModalAnswers();
        if (Form().ToolbarComponent->ChosenKind != kxpkNone) QTest::mouseClick(Form().ToolbarComponent->SelectButton, Qt::LeftButton);
        return FReport->Pages().Count() == pages;
    }

    void Move() {
        TKXView* view = RandomObject(Chance(20));
        if (!view) return;
        const QPoint from = ViewCenter(view);
        const QPoint to = from + QPoint(Random(81) - 40, Random(61) - 30);
        Note("move " + view->Name() + " by " + std::to_string(to.x() - from.x()) + "," +
             std::to_string(to.y() - from.y()));
        MouseClickAt(Area(), from);
        MouseDrag(Area(), from, to);
    }

    void Resize() {
        TKXView* view = RandomObject(false);
        if (!view) return;
        MouseClickAt(Area(), ViewCenter(view));
        if (Form().SelNum != 1) return;
        const QPoint corner(view->GetZoomedCoord(kxciRight), view->GetZoomedCoord(kxciBottom));
        const QPoint to = corner + QPoint(Random(61) - 20, Random(41) - 10);
        Note("resize " + view->Name() + " to " + std::to_string(to.x()) + "," + std::to_string(to.y()));
        QTest::mouseMove(Area(), corner);
        MouseDrag(Area(), corner, to);
    }

    // A rubber band drawn with Ctrl held selects what it touches; the selection is dragged.
    void SelectAndDrag() {
        const QPoint from = RandomPoint();
        const QPoint to = from + QPoint(Random(300), Random(120));
        Note("rubber band " + std::to_string(from.x()) + "," + std::to_string(from.y()));
        QTest::mouseMove(Area(), from);
        QTest::mousePress(Area(), Qt::LeftButton, Qt::ControlModifier, from);
        QTest::mouseMove(Area(), (from + to) / 2);
        QTest::mouseMove(Area(), to);
        QTest::mouseRelease(Area(), Qt::LeftButton, Qt::ControlModifier, to);
        std::vector<TKXView*> selected;
        for (TKXView* view : Objects())
            if (view->Selected && Visible().contains(ViewCenter(view))) selected.push_back(view);
        if (selected.empty()) return;
        const QPoint grab = ViewCenter(selected[size_t(Random(int(selected.size())))]);
        Note("drag the selection");
        MouseDrag(Area(), grab, grab + QPoint(Random(41) - 20, Random(41) - 20));
    }

    void CopyOrCut() {
        TKXView* view = RandomObject(Chance(15));
        if (!view) return;
        MouseClickAt(Area(), ViewCenter(view));
        if (TKXView* second = RandomObject(false); second && second != view && Chance(40))
            MouseClickAt(Area(), ViewCenter(second), Qt::ShiftModifier);
        const bool cut = Chance(40);
        Note(std::string(cut ? "cut " : "copy ") + view->Name());
        QTest::mouseClick(Form().Button(cut ? "btnCut" : "btnCopy"), Qt::LeftButton);
        // Pasted on this or another page, under the mouse or (mouse away) in the visible corner.
        const int page = Random(FReport->Pages().Count());
        if (page != Form().CurPage) ClickTab(page);
        Note("paste on page " + std::to_string(page));
        if (Chance(50)) {
            QTest::mouseMove(Area(), RandomPoint());
            QTest::keyClick(FForm.get(), Qt::Key_V, Qt::ControlModifier);
        } else {
            QTest::mouseMove(Form().Button("btnPaste"));
            QTest::mouseClick(Form().Button("btnPaste"), Qt::LeftButton);
        }
    }

    void Delete() {
        TKXView* view = RandomObject(Chance(30));
        if (!view) return;
        Note("delete " + view->Name());
        MouseClickAt(Area(), ViewCenter(view));
        QTest::keyClick(FForm.get(), Qt::Key_Delete);
    }

    void ZOrder() {
        TKXView* view = RandomObject(false);
        if (!view) return;
        const bool front = Chance(50);
        Note(std::string(front ? "bring to front " : "send to back ") + view->Name());
        MouseClickAt(Area(), ViewCenter(view));
        QTest::mouseClick(Form().Button(front ? "btnBringtoFront" : "btnSendtoBack"), Qt::LeftButton);
    }

    // A position, size or flag of the selected object typed into its inspector row.
    void TypeIntoInspector() {
        TKXView* view = RandomObject(false);
        if (!view || !Form().InspForm || !Form().InspForm->isVisible()) return;
        MouseClickAt(Area(), ViewCenter(view));
        if (Form().SelNum != 1) return;
        TELPropertyInspector& grid = *Form().InspForm->Grid();
        struct Value {
            const char* Row;
            std::string Text;
        };
        const Value values[] = {{"Left", std::to_string(Random(400))},
                                {"Top", std::to_string(Random(300))},
                                {"Width", std::to_string(8 + Random(200))},
                                {"Height", std::to_string(8 + Random(60))},
                                {"Visible", Chance(50) ? "False" : "True"},
                                {"Stretched", Chance(50) ? "False" : "True"}};
        const Value& value = values[Random(6)];
        TELPropsPageItem* row = grid.FindRow(value.Row);
        if (!row) return;
        Note("inspector " + view->Name() + "." + value.Row + " := " + value.Text);
        const int index = row->RowIndex;
        const QRect name = grid.NameRect(index);
        if (index < grid.TopRow() || name.bottom() >= grid.height()) return; // rows in full view only
        QTest::mouseClick(&grid, Qt::LeftButton, {}, QPoint(name.right() - 8, name.center().y()));
        if (grid.Selected() != row) return;
        QLineEdit* edit = grid.InplaceLineEdit();
        if (!edit->isVisible() || edit->isReadOnly()) return;
        QTest::mouseClick(edit, Qt::LeftButton);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, QString::fromStdString(value.Text));
        QTest::keyClick(edit, Qt::Key_Return);
    }
};

class BandRandomSequenceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        KXClassStartup();
        FPrevious = KXDesignerClass;
        KXRegisterBandDesigner();
        FHandler = SetExceptionHandler([this](const std::exception& e) { FErrors.push_back(e.what()); });
        // A dialog that no step expected ends at once, and the sequence fails.
        FWatch.setInterval(50);
        QObject::connect(&FWatch, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            FModalTicks = modal && modal == FModal ? FModalTicks + 1 : 0;
            FModal = modal;
            if (modal && FModalTicks >= 40) {
                FErrors.push_back("an unexpected dialog: " + modal->windowTitle().toStdString());
                modal->close();
            }
        });
        FWatch.start();
    }
    void TearDown() override {
        FWatch.stop();
        ClearModalAnswers();
        SetExceptionHandler(FHandler);
        KXDesignerClass = FPrevious;
    }

    // The run's own sequence on the start, then the kept cases of that start.
    void RunAll(const std::string& start, const std::string& layout) {
        KXSequenceCase own = KXSequenceFromEnvironment(FixedSeed, FixedSteps);
        own.Start = start;
        std::vector<KXSequenceCase> runs{own};
        for (const KXSequenceCase& kept : KXKeptSequenceCases("band"))
            if (kept.Start == start) runs.push_back(kept);
        for (const KXSequenceCase& run : runs) {
            SCOPED_TRACE(KXSequenceDescription(run));
            std::cout << "band designer sequence: " << KXSequenceDescription(run) << std::endl;
            ASSERT_GT(run.Steps, 0) << "the case file does not read";
            KXSequenceCaseKeeper keeper("band", run);
            // Each sequence starts from the designer's first settings, as its replay does.
            QTemporaryDir folder;
            const QString settings = SettingsFolder();
            SetSettingsFolder(folder.filePath("settings"));
            Sequence(run, folder).Run(layout, run.Steps);
            SetSettingsFolder(settings);
            EXPECT_TRUE(FErrors.empty()) << FErrors.front();
            FErrors.clear();
            if (HasFailure()) return;
            keeper.Passed();
        }
    }

    const TClassInfo* FPrevious = nullptr;
    TExceptionHandler FHandler;
    std::vector<std::string> FErrors;
    QTimer FWatch;
    QWidget* FModal = nullptr; // the modal window seen at the last tick, and for how many
    int FModalTicks = 0;
};

TEST_F(BandRandomSequenceTest, OnTheHostsStoredLayouts) {
    const auto layouts = HostBandLayouts();
    ASSERT_EQ(layouts.size(), 3u);
    for (const auto& [start, bytes] : layouts)
        RunAll(start, bytes);
}

TEST_F(BandRandomSequenceTest, OnAPageMadeFromBlank) {
    TKXReport blank;
    RunAll("blank", Bytes(blank));
}

} // namespace
