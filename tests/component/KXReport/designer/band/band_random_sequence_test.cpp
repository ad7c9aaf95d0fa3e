// The band designer driven through a random sequence of its commands, with the mouse and keys as
// a person works, on the host's stored band layouts and on a page made from blank: objects and
// bands drawn with the palette (memos, pictures, shapes, sub-reports, bands, dialog controls on a
// dialog page), moved and resized by dragging, bands dragged with their objects, selections drawn
// with the rubber band and dragged together, cut, copied and pasted across pages (from the
// toolbar, the keys and the object menu), deleted, brought to front and sent to back, formatted,
// aligned and sized with the tools, moved and sized with the arrow keys, memo texts typed in the
// memo editor, everything selected, properties typed into the inspector, pages added and deleted,
// script lines typed, undone and redone at random, saved, saved as another file, closed with the
// question answered, and reloaded.
//
// Each step is checked against what it should do: a small model of the objects a dragged band
// holds, of what the clipboard holds against what a paste brought, of sizes after a size tool and
// places after the arrow keys, of a memo's text after the editor, and of the page list after every
// undo and redo (a sub-report's insertion brings its page, its undo takes it away again). After
// every step the layout saves and reads back to the same bytes with the same objects in the same
// bands; every undo and redo gives back the bytes the layout had at that point of the history;
// undoing all steps since the last load gives the bytes of that load, and every so many steps the
// layout so undone builds the pages of the opened layout, and every text of the built pages shows
// in the pages' text and .xls exports (read back with xlrd). The pages built from the final layout
// equal those of its reloaded copy.
//
// The host's stored layouts are opened as the host opens a row: the designer component's save
// target stores the layout in the row, under the row's name, until Save as names a file; from
// then on saves and the close question go to that file, and the row keeps what was saved to it.
//
// KX_SEQUENCE_SEED and KX_SEQUENCE_STEPS choose the sequence (the seed and count are printed);
// every case kept under fixtures/sequences/band/ is replayed on every run, on its start (unless
// KX_SEQUENCE_KEPT is 0), and a failing sequence of a fresh seed stays there as a new case
// (support/random_sequence.h); KX_SEQUENCE_START runs one start alone. One start's failure ends
// that start only.
#include "../../output/export/xls_readback.h"
#include "band_designer_support.h"
#include "component/KXReport/core/engine/build_harness.h"
#include "core/datasource/dataset.h"
#include "core/engine/startup.h"
#include "core/objects/memo_view.h"
#include "core/objects/object_record.h"
#include "core/objects/subreport_view.h"
#include "core/objects/view.h"
#include "core/pages/band_view.h"
#include "core/report/page_list.h"
#include "core/report/report.h"
#include "designer/band/designer_component.h"
#include "designer/controls/tab_control.h"
#include "designer/insp/insp_form.h"
#include "designer/insp/prop_grid.h"
#include "designer/script/syn_editor.h"
#include "host/host_data.h"
#include "output/export/text_export.h"
#include "output/export/xls_export.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/message_loop.h"
#include "platform/rtl/settings.h"
#include "platform/rtl/streams.h"
#include "support/random_sequence.h"
#include "support/report_bytes.h"
#include "support/text_export_columns.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QMessageBox>
#include <QRegularExpression>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QTabBar>
#include <QToolButton>
#include <algorithm>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <tuple>

namespace {

// Two layouts' bytes compared; a difference is told by their objects, not their bytes.
::testing::AssertionResult SameLayout(const std::string& actual, const std::string& expected);

std::string Bytes(TKXReport& report) {
    return LayoutBytes(report).toStdString();
}

std::unique_ptr<TKXReport> Read(const std::string& bytes) {
    return LayoutFromBytes(bytes);
}

// The layout with every page's and object's designer id set to 0: a window numbers them afresh
// each time it opens a layout.
std::string WithoutIds(const std::string& bytes) {
    std::unique_ptr<TKXReport> report = Read(bytes);
    for (int p = 0; p < report->Pages().Count(); ++p) {
        TKXCustomPage& page = *report->Pages().Pages(p);
        if (auto* reportPage = dynamic_cast<TKXReportPage*>(&page)) reportPage->ReservedWord = 0;
        for (TKXView* view : page.ViewObjects())
            view->ReservedWord = 0;
    }
    return Bytes(*report);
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

// The objects whose records differ between two layouts, matched by page and name, with the
// place of each in its page's list and its geometry; and the scripts when they differ.
std::string ChangedObjects(TKXReport& actual, TKXReport& expected) {
    const auto record = [](TKXView& view) {
        TMemoryStream stream;
        KXWriteObjectRecord(stream, view);
        return std::string(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size()));
    };
    const auto describe = [](TKXView& view, size_t place) {
        return " #" + std::to_string(place) + " " + std::to_string(view.GetspCoord(kxciLeft)) + "," +
               std::to_string(view.GetspCoord(kxciTop)) + " " + std::to_string(view.GetspCoord(kxciWidth)) + "x" +
               std::to_string(view.GetspCoord(kxciHeight));
    };
    std::ostringstream out;
    for (int p = 0; p < actual.Pages().Count() && p < expected.Pages().Count(); ++p) {
        std::vector<TKXView*>& is = actual.Pages().Pages(p)->ViewObjects();
        std::vector<TKXView*>& was = expected.Pages().Pages(p)->ViewObjects();
        if (actual.Pages().Pages(p)->Name() != expected.Pages().Pages(p)->Name())
            out << "page " << p << " is " << actual.Pages().Pages(p)->Name() << ", expected "
                << expected.Pages().Pages(p)->Name() << "\n";
        for (size_t i = 0; i < is.size(); ++i) {
            size_t j = 0;
            while (j < was.size() && was[j]->Name() != is[i]->Name())
                ++j;
            if (j == was.size())
                out << "  " << is[i]->Name() << describe(*is[i], i) << " is new\n";
            else if (i != j || record(*is[i]) != record(*was[j]))
                out << "  " << is[i]->Name() << describe(*is[i], i) << ", expected" << describe(*was[j], j) << "\n";
        }
        for (size_t j = 0; j < was.size(); ++j)
            if (std::none_of(is.begin(), is.end(), [&](TKXView* view) { return view->Name() == was[j]->Name(); }))
                out << "  " << was[j]->Name() << describe(*was[j], j) << " is gone\n";
    }
    if (actual.Script().Text() != expected.Script().Text())
        out << "the script is\n" << actual.Script().Text() << "expected\n" << expected.Script().Text();
    return out.str();
}

::testing::AssertionResult SameLayout(const std::string& actual, const std::string& expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    std::unique_ptr<TKXReport> is = Read(actual), was = Read(expected);
    return ::testing::AssertionFailure() << "the layouts differ (" << actual.size() << " and " << expected.size()
                                         << " bytes)\nis:\n"
                                         << Membership(*is) << "expected:\n"
                                         << Membership(*was) << "objects that differ:\n"
                                         << ChangedObjects(*is, *was);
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
constexpr int FixedSteps = 150;
// Every so many steps the layout is built and exported, and its history is undone whole.
constexpr int BuildEvery = 60;

// What the user sees of an object: its class, its size and, for a memo, its text.
struct Look {
    std::string Class;
    int Width = 0, Height = 0;
    std::string Text;
    bool operator<(const Look& o) const {
        return std::tie(Class, Width, Height, Text) < std::tie(o.Class, o.Width, o.Height, o.Text);
    }
    bool operator==(const Look& o) const = default;
};

Look LookOf(const TKXView* view) {
    Look look{view->ClassName(), view->BandMark ? 0 : view->GetspCoord(kxciWidth), view->GetspCoord(kxciHeight), {}};
    if (auto* memo = dynamic_cast<const TKXCustomMemoView*>(view)) look.Text = memo->Memo().Text();
    return look;
}

std::string Describe(const std::vector<Look>& looks) {
    std::string text;
    for (const Look& look : looks)
        text += "  " + look.Class + " " + std::to_string(look.Width) + "x" + std::to_string(look.Height) + " '" +
                QString::fromStdString(look.Text).simplified().toStdString() + "'\n";
    return text;
}

int BandTypeOf(const TKXView* view) {
    auto* band = view->BandMark ? dynamic_cast<const TKXCustomBandView*>(view) : nullptr;
    return band ? int(band->BandType) : -1;
}

// Band types a page holds at most once.
bool OnlyOnce(int type) {
    return !(type >= 4 && type <= 7) && type != 11 && type != 12;
}

// The objects lying wholly inside a band, as dragging the band takes them along.
std::vector<TKXView*> InsideBand(const std::vector<TKXView*>& objects, const TKXView* band) {
    std::vector<TKXView*> inside;
    const int left = band->GetZoomedCoord(kxciLeft), top = band->GetZoomedCoord(kxciTop);
    const int right = band->GetZoomedCoord(kxciRight), bottom = band->GetZoomedCoord(kxciBottom);
    for (TKXView* view : objects)
        if (!view->BandMark && view->GetZoomedCoord(kxciLeft) >= left && view->GetZoomedCoord(kxciRight) <= right &&
            view->GetZoomedCoord(kxciTop) >= top && view->GetZoomedCoord(kxciBottom) <= bottom)
            inside.push_back(view);
    return inside;
}

std::string PageNames(TKXReport& report) {
    std::string names;
    for (int p = 0; p < report.Pages().Count(); ++p)
        names += report.Pages().Pages(p)->Name() + " ";
    return names;
}

// A memo line of the report's prepared pages, and whether the page shows it whole.
struct PreparedLine {
    std::string Text;
    bool Whole = true;
    // What the text export's character columns of the memo's box show of the line.
    std::string InColumns;
};

// The memo lines of the report's prepared pages, trimmed, without empty ones. Memos that
// overlap another object are left out: an export lays the objects into one grid of cells or
// characters, where one of two overlapping objects covers the other. A line is shown whole when
// its memo is, by a generous measure (every byte of a code page 936 text as wide as 0.6 of the
// font's size, every line 1.4 times the size high), wide and high enough to hold it unwrapped:
// a page shows a line wrapped at the memo's width only as far as the memo's height reaches.
std::vector<PreparedLine> PreparedTexts(TKXReport& report) {
    std::vector<PreparedLine> texts;
    const auto rect = [](const TKXView* view) {
        return QRect(view->GetspCoord(kxciLeft), view->GetspCoord(kxciTop), view->GetspCoord(kxciWidth),
                     view->GetspCoord(kxciHeight));
    };
    for (int i = 0; i < report.EndPages().Count(); ++i) {
        TKXEndPage& page = *report.EndPages().Pages(i);
        page.StreamToObjects(false);
        for (int j = 0; j < page.DecodedPage()->Count(); ++j) {
            TKXView* view = page.DecodedPage()->Objects(j);
            auto* memo = dynamic_cast<TKXCustomMemoView*>(view);
            // A memo without width or height shows nothing of its text.
            if (!memo || !view->Visible || view->GetspCoord(kxciWidth) <= 0 || view->GetspCoord(kxciHeight) <= 0)
                continue;
            bool alone = true;
            for (int k = 0; k < page.DecodedPage()->Count() && alone; ++k)
                alone = k == j || !rect(view).intersects(rect(page.DecodedPage()->Objects(k)));
            if (!alone) continue;
            const double em = std::abs(memo->Font().Size()) * 96.0 / 72.0;
            const bool high = view->Memo().Count() * em * 1.4 <= view->GetspCoord(kxciHeight);
            for (int line = 0; line < view->Memo().Count(); ++line) {
                const std::string bytes = view->Memo().Strings(line);
                const QString text = cp936::ToUnicode(bytes).trimmed();
                // Control characters are no text a page shows.
                if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); }))
                    texts.push_back({text.toStdString(), high && bytes.size() * em * 0.6 <= view->GetspCoord(kxciWidth) - 4,
                                     cp936::ToUnicode(InCharacterColumns(*memo, bytes)).trimmed().toStdString()});
            }
        }
        page.FreeObjects();
    }
    return texts;
}

class Sequence {
  public:
    Sequence(const KXSequenceCase& run, QTemporaryDir& folder, bool host)
        : FRandom(run.Seed), FFolder(folder), FHost(host) {}

    // Runs `steps` steps on the layout, then builds it and its reloaded copy.
    void Run(const std::string& layout, int steps) {
        std::unique_ptr<TKXDesigner> component;
        if (FHost) {
            // The print-format dialog's designer component, whose save target stores the layout
            // in the row and names the report after the row, as the host does.
            component = std::make_unique<TKXDesigner>();
            component->SaveToCaller = [this](TKXReport& report) {
                FRow = Bytes(report);
                ++FRowSaves;
                report.FileName = RowName;
            };
            FRow = layout;
        } else {
            FFile = FFolder.filePath("layout.kxf");
        }
        Load(layout);
        for (FStep = 1; FStep <= steps && !Failed(); ++FStep)
            Step();
        if (Failed()) return;
        UndoAllAndBack();
        const std::string final = Bytes(*FReport);
        Close();
        component.reset();
        const std::string pages = BuiltPages(*FReport);
        std::unique_ptr<TKXReport> copy = Read(final);
        EXPECT_EQ(BuiltPages(*copy), pages) << Trail();
        std::cout << "  " << FCount.Changes << " steps changed the layout; checked " << FCount.Undos << " undos, "
                  << FCount.Redos << " redos, " << FCount.Histories << " whole histories, " << FCount.Saves
                  << " saves, " << FCount.Builds << " builds, " << FCount.Pastes << " pastes, " << FCount.BandDrags
                  << " band drags, " << FCount.Tools << " tools, " << FCount.SubReports << " sub-reports"
                  << std::endl;
    }

  private:
    KXSequenceFailures FFailures; // this start's own failures
    std::mt19937_64 FRandom;
    QTemporaryDir& FFolder;
    QString FFile; // where the next save goes; empty: the host's row
    // Opened as the host opens a row: the row's name and what it holds, and how many saves
    // reached it.
    const bool FHost;
    static constexpr const char* RowName = "list";
    std::string FRow;
    int FRowSaves = 0;
    std::unique_ptr<TKXReport> FReport;
    std::unique_ptr<TKXDesignerForm> FForm;
    // The bytes after each step of the undo history since the last load ("" when not known), and
    // the report's page list at each of them.
    std::vector<std::string> FStates;
    std::vector<std::string> FPageLists;
    // What the last copy or cut put on the clipboard, and whether it came from a dialog page.
    std::vector<std::pair<Look, int>> FClipboard; // each object with its band type (-1: none)
    bool FClipboardFromDialog = false;
    bool FScriptTyped = false;
    QString FScriptLine;
    int FStep = 0;
    std::vector<std::string> FTrail; // the steps taken, for the failure message
    struct {
        int Changes = 0, Undos = 0, Redos = 0, Histories = 0, Saves = 0, Builds = 0, Pastes = 0, BandDrags = 0,
            Tools = 0, SubReports = 0;
    } FCount;

    bool Failed() const { return FFailures.Any(); }
    int Random(int below) { return below <= 1 ? 0 : int(FRandom() % uint32_t(below)); }
    bool Chance(int percent) { return Random(100) < percent; }
    // The steps a failure message lists: the last 25, or KX_SEQUENCE_TRAIL of them.
    static size_t TrailShown() {
        const char* text = std::getenv("KX_SEQUENCE_TRAIL");
        return text && std::atoi(text) > 0 ? size_t(std::atoi(text)) : 25;
    }
    std::string Trail() const {
        std::string text = "\nsteps so far:";
        for (size_t i = FTrail.size() > TrailShown() ? FTrail.size() - TrailShown() : 0; i < FTrail.size(); ++i)
            text += "\n  " + FTrail[i];
        return text;
    }
    void Note(const std::string& what) { FTrail.push_back(std::to_string(FStep) + " " + what); }

    TKXDesignerForm& Form() { return *FForm; }
    TKXWorkSpace* Area() { return FForm->Area(); }
    std::vector<TKXView*>& Objects() { return FForm->Page->ViewObjects(); }
    std::filesystem::path FilePath() const { return std::filesystem::path(FFile.toStdString()); }
    bool ToRow() const { return FHost && FFile.isEmpty(); }
    // The name the window and its close question give where saves go.
    QString SaveName() const { return ToRow() ? QString(RowName) : QFileInfo(FFile).fileName(); }

    void Load(const std::string& bytes) {
        const AnsiString name = ToRow() ? AnsiString(RowName) : cp936::FromUnicode(FFile);
        FReport = Read(bytes);
        FReport->FileName = name;
        FReport->DesignerClass = KXDesignerClass;
        FForm = ShowBandDesigner(*FReport);
        // A report without pages gets its first one as a new report, named "Untitled".
        FReport->FileName = name;
        FForm->CurrentFileName = FReport->FileName;
        // A file saved as is opened again as a file (文件 → 打开): saves go to it.
        FForm->FileNamed = FHost && !ToRow();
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
        FPageLists = {PageNames(*FReport)};
    }

    void Close() {
        FForm->SetModified(false);
        CloseBandDesigner(*FReport, FForm);
    }

    void ClickTab(int page) { ClickTabAt(page + 1); }

    // A tab clicked; with more tabs than the bar shows, the bar's arrows first scroll it into
    // view, as a person does.
    void ClickTabAt(int index) {
        QTabBar* tabs = Form().PageTabs;
        auto* left = tabs->findChild<QToolButton*>("ScrollLeftButton");
        auto* right = tabs->findChild<QToolButton*>("ScrollRightButton");
        for (int i = 0; i < 4 * tabs->count(); ++i) {
            // The part of the bar the arrows leave to the tabs.
            int begin = 0, end = tabs->width();
            for (QToolButton* arrow : {left, right})
                if (arrow && arrow->isVisible()) {
                    if (arrow->geometry().center().x() < tabs->width() / 2)
                        begin = std::max(begin, arrow->geometry().right() + 1);
                    else
                        end = std::min(end, arrow->x());
                }
            const QRect tab = tabs->tabRect(index);
            if (tab.left() >= begin && tab.right() < end) break;
            QToolButton* arrow = tab.left() < begin ? left : right;
            if (!arrow || !arrow->isVisible() || !arrow->isEnabled()) break;
            QTest::mouseClick(arrow, Qt::LeftButton);
            QApplication::processEvents();
        }
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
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
    // A place on a band where no other object lies, in the visible part; none when there is none.
    std::optional<QPoint> FreeSpotOn(const TKXView* band) {
        const QRect r = Visible();
        const int top = band->GetZoomedCoord(kxciTop), bottom = band->GetZoomedCoord(kxciBottom);
        for (int y = top + 2; y < bottom - 1; y += 6)
            for (int x = band->GetZoomedCoord(kxciLeft) + 12; x < band->GetZoomedCoord(kxciRight) - 12; x += 16) {
                const QPoint at(x, y);
                if (!r.contains(at)) continue;
                bool free = true;
                for (TKXView* view : Objects())
                    if (view != band && QRect(view->GetZoomedCoord(kxciLeft) - 4, view->GetZoomedCoord(kxciTop) - 4,
                                              view->GetZoomedCoord(kxciWidth) + 8, view->GetZoomedCoord(kxciHeight) + 8)
                                            .contains(at))
                        free = false;
                if (free) return at;
            }
        return std::nullopt;
    }
    // A band across the page with a free place in view, or null.
    TKXView* RandomBand() {
        std::vector<TKXView*> shown;
        for (TKXView* view : Objects())
            if (view->BandMark && !view->IsVerticalBand() && FreeSpotOn(view)) shown.push_back(view);
        return shown.empty() ? nullptr : shown[size_t(Random(int(shown.size())))];
    }
    // Selects an object with a click, and maybe one or two more with Shift held; the selection.
    std::vector<TKXView*> SelectSome(int most, int least = 1) {
        TKXView* view = RandomObject(false);
        if (!view) return {};
        MouseClickAt(Area(), ViewCenter(view));
        for (int more = least - 1 + Random(most - least + 1); more > 0; --more)
            if (TKXView* other = RandomObject(false); other && !other->Selected)
                MouseClickAt(Area(), ViewCenter(other), Qt::ShiftModifier);
        std::vector<TKXView*> selected;
        for (TKXView* object : Objects())
            if (object->Selected) selected.push_back(object);
        return selected;
    }
    // A button of the window that a user can press now.
    QToolButton* Usable(const char* name) {
        QToolButton* button = Form().Button(name);
        return button && button->isVisible() && button->isEnabled() ? button : nullptr;
    }

    bool OnDialogPage() { return !dynamic_cast<TKXReportPage*>(Form().Page); }

    // --- the steps ---

    void Step() {
        // The window is active again once a dialog or menu of the last step has gone, as the
        // window manager makes it.
        QApplication::setActiveWindow(FForm.get());
        const int page = Random(FReport->Pages().Count());
        if (Form().CurPage != page && Chance(30)) ClickTab(page);
        const size_t before = Form().UndoBuffer.Count();
        std::string bytes = Bytes(*FReport);
        const int kind = Random(100);
        bool undoable = true;
        if (kind < 7) {
            Undo();
            return;
        } else if (kind < 11) {
            Redo();
            return;
        } else if (kind < 13) {
            SaveAndReload(Chance(50));
            return;
        } else if (kind < 14) {
            SaveAs();
            return;
        } else if (kind < 15) {
            if (!CloseWithQuestion(bytes)) return;
        } else if (kind < 16) {
            undoable = AddOrDeletePage();
        } else if (kind < 17) {
            TypeScript();
        } else if (kind < 27) {
            undoable = Insert();
        } else if (kind < 37) {
            Move();
        } else if (kind < 42) {
            Resize();
        } else if (kind < 47) {
            SelectAndDrag();
        } else if (kind < 56) {
            CopyOrCut();
        } else if (kind < 60) {
            Delete();
        } else if (kind < 63) {
            ZOrder();
        } else if (kind < 68) {
            Format();
        } else if (kind < 73) {
            AlignOrSize();
        } else if (kind < 78) {
            ArrowKeys();
        } else if (kind < 81) {
            EditMemoText();
        } else if (kind < 84) {
            SelectAll();
        } else if (kind < 87) {
            ContextMenu();
        } else {
            TypeIntoInspector();
        }
        if (Failed()) return;
        // The window draws before a person's next action, and drawing fits every band to the
        // page's width: the step's layout is the one drawn.
        QApplication::processEvents();
        ExpectRoundTrip();
        Recorded(before, bytes, undoable);
        if (!Failed() && FStep % BuildEvery == 0) CheckBuild();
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
        FPageLists.resize(before + 1);
        while (FStates.size() < after) {
            FStates.push_back({});
            FPageLists.push_back({});
        }
        FStates.push_back(now);
        FPageLists.push_back(PageNames(*FReport));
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
        EXPECT_EQ(buffer.Newest().Page, Form().CurPage) << "the page of the step to undo or redo does not show" << Trail();
        return buffer.Newest().Page == Form().CurPage;
    }

    void Undo() {
        if (!ShowPageOf(Form().UndoBuffer)) return;
        const size_t count = Form().UndoBuffer.Count();
        Note("undo");
        QTest::mouseClick(Form().Button("btnUndo"), Qt::LeftButton);
        ASSERT_EQ(Form().UndoBuffer.Count(), count - 1) << Trail();
        ++FCount.Undos;
        if (count - 1 < FPageLists.size() && !FPageLists[count - 1].empty())
            EXPECT_EQ(PageNames(*FReport), FPageLists[count - 1]) << "undo does not give back the pages" << Trail();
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
        if (count + 1 < FPageLists.size() && !FPageLists[count + 1].empty())
            EXPECT_EQ(PageNames(*FReport), FPageLists[count + 1]) << "redo does not give back the pages" << Trail();
        if (count + 1 < FStates.size() && !FStates[count + 1].empty())
            EXPECT_TRUE(SameLayout(Bytes(*FReport), FStates[count + 1])) << "redo does not give back the layout" << Trail();
        ExpectRoundTrip();
    }

    // Every step since the last load undone gives its bytes; redone, the layout as it was.
    // With `build`, the layout is also built while undone, which must give the pages of the
    // layout as it was opened.
    void UndoAllAndBack(bool build = false) {
        const std::string now = Bytes(*FReport);
        const size_t steps = Form().UndoBuffer.Count();
        for (size_t i = 0; i < steps && !Failed(); ++i)
            Undo();
        if (Failed()) return;
        EXPECT_TRUE(SameLayout(Bytes(*FReport), FStates.front())) << "undoing every step does not give the start" << Trail();
        if (build && steps > 0) {
            // A build reads the report afresh from its stream, so the window's own report, whose
            // pages the window holds, is built through a copy of what it holds now.
            std::unique_ptr<TKXReport> undone = Read(Bytes(*FReport)), opened = Read(FStates.front());
            EXPECT_EQ(BuiltPages(*undone), BuiltPages(*opened))
                << "the layout with every step undone does not build as the opened one" << Trail();
        }
        ++FCount.Histories;
        for (size_t i = 0; i < steps && !Failed(); ++i)
            Redo();
        EXPECT_TRUE(SameLayout(Bytes(*FReport), now)) << "redoing every step does not give the layout back" << Trail();
    }

    // The layout built, its history undone and built again, and every text of the built pages
    // found in the pages' .xls and text exports.
    void CheckBuild() {
        Note("build and export");
        ++FCount.Builds;
        UndoAllAndBack(true);
        if (Failed()) return;
        const std::string before = Bytes(*FReport);
        std::unique_ptr<TKXReport> built = Read(before);
        BuiltPages(*built);
        const std::vector<PreparedLine> texts = PreparedTexts(*built);
        const QString text = FFolder.filePath("pages.txt"), xls = FFolder.filePath("pages.xls");
        TKXTextExport textFilter;
        textFilter.ShowDialog = false;
        built->ExportTo(&textFilter, cp936::FromUnicode(text));
        TKXXLSExport xlsFilter;
        xlsFilter.ShowDialog = false;
        xlsFilter.ShowAfterExport = false;
        built->ExportTo(&xlsFilter, cp936::FromUnicode(xls));
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "no text export" << Trail();
        const QString exported = cp936::ToUnicode(file.readAll().toStdString());
        std::string cells;
        for (const QJsonValue sheet : Dump(xls))
            for (const QJsonValue cell : sheet.toObject()["cells"].toObject())
                cells += cell.toObject()["value"].toVariant().toString().toStdString() + "\n";
        ASSERT_FALSE(cells.empty() && !texts.empty()) << "the .xls export does not read back" << Trail();
        // A cell wraps its text at its own width: the words count, not the spaces between them.
        const auto words = [](const std::string& text) {
            return QString::fromStdString(text).remove(QRegularExpression("\\s")).toStdString();
        };
        const std::string cellWords = words(cells);
        // The text export writes the lines as the page shows them, each cut at its box's edges;
        // a cell holds its whole text.
        for (const auto& [line, whole, inColumns] : texts) {
            EXPECT_TRUE(!whole || exported.contains(QString::fromStdString(inColumns)))
                << "the text export lacks '" << inColumns << "' of '" << line << "' in\n" << exported.toStdString() << Trail();
            EXPECT_NE(cellWords.find(words(line)), std::string::npos)
                << "the .xls export lacks '" << line << "' (" << QString::fromStdString(line).toUtf8().toHex(' ').toStdString()
                << ") in\n" << cells << Trail();
        }
        EXPECT_TRUE(SameLayout(Bytes(*FReport), before)) << Trail();
    }

    // Ctrl+S, then the file opened again as a user opens it. A save with nothing changed since
    // the last one writes nothing: the file then holds the layout under the object ids of the
    // window that wrote it, and the window since reopened numbers its objects afresh.
    void SaveAndReload(bool undoAllFirst) {
        if (undoAllFirst) UndoAllAndBack();
        if (Failed()) return;
        Note("save and reload");
        ++FCount.Saves;
        const bool modified = Form().GetModified();
        const std::optional<std::string> before = KXFileBytes(FilePath());
        const int rowSaves = FRowSaves;
        const std::string row = FRow;
        QApplication::setActiveWindow(FForm.get());
        QTest::keyClick(FForm.get(), Qt::Key_S, Qt::ControlModifier);
        EXPECT_FALSE(Form().GetModified()) << "Ctrl+S did not save" << Trail();
        const std::optional<std::string> after = KXFileBytes(FilePath());
        // Saving stores the script page and the report's information with the layout.
        const std::string bytes = Bytes(*FReport);
        Close();
        if (ToRow()) {
            EXPECT_TRUE(QDir(FFolder.path()).entryList({"*.kxf"}, QDir::Files).isEmpty())
                << "a save to the host's row wrote a file" << Trail();
            if (modified) {
                EXPECT_EQ(FRowSaves, rowSaves + 1) << "Ctrl+S did not store the layout in the row" << Trail();
                EXPECT_TRUE(SameLayout(FRow, bytes)) << "the row does not hold the layout saved" << Trail();
            }
            // The host opens the row again.
            Load(FRowSaves != rowSaves ? FRow : bytes);
            return;
        }
        EXPECT_EQ(FRowSaves, rowSaves) << "a save after Save as went to the host's row" << Trail();
        EXPECT_TRUE(FRow == row) << Trail();
        if (!after) {
            EXPECT_FALSE(modified) << "Ctrl+S wrote no file" << Trail();
            Load(bytes);
            return;
        }
        auto stored = std::make_unique<TKXReport>();
        stored->LoadFromFile(cp936::FromUnicode(FFile));
        const std::string reloaded = Bytes(*stored);
        if (after == before && !modified)
            EXPECT_TRUE(SameLayout(WithoutIds(reloaded), WithoutIds(bytes)))
                << "the file saved last does not read back as the layout" << Trail();
        else
            EXPECT_TRUE(SameLayout(reloaded, bytes)) << "the saved file does not read back as the layout" << Trail();
        if (FScriptTyped) {
            EXPECT_TRUE(stored->Script().Text().find(FScriptLine.toStdString()) != std::string::npos)
                << "the script typed was not saved" << Trail();
            FScriptTyped = false;
        }
        Load(reloaded);
    }

    // Save as to a new file; the title names it and later saves go there, not to the old one.
    void SaveAs() {
        const QString file = FFolder.filePath("saved-as-" + QString::number(FStep) + ".kxf");
        const std::optional<std::string> old = KXFileBytes(FilePath());
        const int rowSaves = FRowSaves;
        const std::string row = FRow;
        Note("save as " + file.toStdString());
        PushModalAnswer(ChooseFile(file));
        Form().MenuItem("padFileSaveAs")->trigger();
        ClearModalAnswers();
        EXPECT_EQ(FRowSaves, rowSaves) << "Save as stored the layout in the host's row" << Trail();
        EXPECT_TRUE(FRow == row) << "Save as changed the host's row" << Trail();
        ASSERT_TRUE(QFile::exists(file)) << "Save as wrote nothing" << Trail();
        EXPECT_FALSE(Form().GetModified()) << Trail();
        EXPECT_TRUE(Form().windowTitle().contains(QFileInfo(file).fileName())) << Form().windowTitle().toStdString();
        EXPECT_EQ(KXFileBytes(FilePath()), old) << "Save as wrote to the file opened before" << Trail();
        FFile = file;
        FReport->FileName = cp936::FromUnicode(FFile);
        {
            auto stored = std::make_unique<TKXReport>();
            stored->LoadFromFile(cp936::FromUnicode(FFile));
            EXPECT_TRUE(SameLayout(Bytes(*stored), Bytes(*FReport))) << "the file saved as does not read back" << Trail();
        }
        // The history starts anew after a save.
        EXPECT_TRUE(Form().UndoBuffer.Empty()) << Trail();
        FStates = {Bytes(*FReport)};
        FPageLists = {PageNames(*FReport)};
        FScriptTyped = false;
    }

    // Exit with a change made: the question names the file; Yes saves into it, No leaves it,
    // Cancel keeps the window (true: the window stays, the drag an ordinary step; `before`, the
    // layout before the step, then has the script the question stored).
    bool CloseWithQuestion(std::string& before) {
        TKXView* view = RandomObject(false);
        if (!view) return true;
        const QPoint from = ViewCenter(view);
        Note("drag " + view->Name() + " before exit");
        MouseDrag(Area(), from, from + QPoint(8, 8));
        if (!Form().GetModified()) return true;
        const int answer = Random(3);
        const TModalResult results[] = {mrYes, mrNo, mrCancel};
        Note("exit, answering " + std::to_string(answer));
        QString question;
        PushModalAnswer([&](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) question = box->text();
            return results[answer];
        });
        const std::optional<std::string> old = KXFileBytes(FilePath());
        const int rowSaves = FRowSaves;
        const bool toRow = ToRow();
        QTest::mouseClick(Form().Button("btnExit"), Qt::LeftButton);
        ClearModalAnswers();
        EXPECT_TRUE(question.endsWith(" " + SaveName() + "?")) << question.toStdString() << Trail();
        EXPECT_EQ(FRowSaves, rowSaves + (toRow && results[answer] == mrYes ? 1 : 0))
            << "the close question's answer " << answer << " stored the layout in the row otherwise" << Trail();
        if (results[answer] == mrCancel) {
            EXPECT_TRUE(Form().isVisible()) << "Cancel closed the window" << Trail();
            // The question stored the script page into the report, which no undo takes back:
            // every point of the history now has that script.
            FStates.push_back(before);
            for (std::string& state : FStates)
                if (!state.empty()) {
                    std::unique_ptr<TKXReport> report = Read(state);
                    report->SetScript(FReport->Script());
                    state = Bytes(*report);
                }
            before = FStates.back();
            FStates.pop_back();
            return true;
        }
        EXPECT_FALSE(Form().isVisible()) << Trail();
        // Saving stored the script page into the report first.
        const std::string bytes = Bytes(*FReport);
        const std::optional<std::string> now = KXFileBytes(FilePath());
        if (results[answer] == mrNo) {
            EXPECT_EQ(now, old) << "No wrote the file" << Trail();
        } else if (!toRow) {
            EXPECT_TRUE(now.has_value()) << Trail();
        }
        Close();
        if (toRow) {
            if (results[answer] == mrYes) EXPECT_TRUE(SameLayout(FRow, bytes)) << "Yes did not store the layout" << Trail();
            // The host opens the row again.
            Load(FRow);
        } else if (now) {
            auto stored = std::make_unique<TKXReport>();
            stored->LoadFromFile(cp936::FromUnicode(FFile));
            const std::string reloaded = Bytes(*stored);
            if (results[answer] == mrYes)
                EXPECT_TRUE(SameLayout(reloaded, bytes)) << "Yes did not save the layout" << Trail();
            Load(reloaded);
        } else {
            Load(bytes);
        }
        FScriptTyped = false;
        return false;
    }

    // Adds a page (its options answered OK or Cancel) or deletes the current one (Yes or No).
    bool AddOrDeletePage() {
        const int pages = FReport->Pages().Count();
        const std::string before = PageNames(*FReport);
        const bool ok = Chance(70);
        if (Chance(50) || Form().CurPage == 0) {
            Note(std::string("add a page, ") + (ok ? "OK" : "Cancel"));
            PushModalAnswer([ok](QDialog&) { return ok ? mrOk : mrCancel; });
            QTest::mouseClick(Form().Button("btnAddPage"), Qt::LeftButton);
            ClearModalAnswers();
            EXPECT_EQ(FReport->Pages().Count(), pages + (ok ? 1 : 0)) << Trail();
        } else {
            if (pages < 2) return true;
            Note(std::string("delete page ") + Form().Page->Name() + ", " + (ok ? "Yes" : "No"));
            PushModalAnswer([ok](QDialog&) { return ok ? mrYes : mrNo; });
            QTest::mouseClick(Form().Button("btnDeletePage"), Qt::LeftButton);
            ClearModalAnswers();
            EXPECT_EQ(FReport->Pages().Count(), pages - (ok ? 1 : 0)) << Trail();
        }
        return PageNames(*FReport) == before;
    }

    // A line typed into the script page; the next save stores it.
    void TypeScript() {
        ClickTabAt(0);
        if (!Form().ScriptEditor->isVisible()) return;
        FScriptLine = "// step " + QString::number(FStep);
        Note("script line " + FScriptLine.toStdString());
        Form().ScriptEditor->setFocus();
        QTest::keyClick(Form().ScriptEditor, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(Form().ScriptEditor, Qt::Key_Return);
        QTest::keyClicks(Form().ScriptEditor, FScriptLine);
        FScriptTyped = true;
        ClickTab(std::min(Form().CurPage, FReport->Pages().Count() - 1));
    }

    // Draws an object or a band with a palette tool; false when the step changed the page list
    // otherwise than by a sub-report, whose page comes and goes with it.
    bool Insert() {
        std::vector<QToolButton*> tools;
        for (QToolButton* button : Form().ToolbarComponent->Buttons())
            if (button->isVisible() && button->isEnabled() && button->property("kxTag").toInt() >= 0)
                tools.push_back(button);
        if (tools.empty()) return true;
        QToolButton* tool = tools[size_t(Random(int(tools.size())))];
        const int kind = tool->property("kxTag").toInt();
        const int pages = FReport->Pages().Count();
        const std::string pageNames = PageNames(*FReport);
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
        const size_t steps = Form().UndoBuffer.Count();
        QTest::mouseClick(tool, Qt::LeftButton);
        if (Chance(30))
            MouseClickAt(Area(), from);
        else
            MouseDrag(Area(), from, to);
        ClearModalAnswers();
        if (Form().ToolbarComponent->ChosenKind != kxpkNone) QTest::mouseClick(Form().ToolbarComponent->SelectButton, Qt::LeftButton);
        if (kind == kxpkSubReport && FReport->Pages().Count() == pages + 1 && Form().UndoBuffer.Count() == steps + 1) {
            ++FCount.SubReports;
            const std::string added = PageNames(*FReport);
            const std::string bytes = Bytes(*FReport);
            if (Chance(50)) {
                // Undone and redone at once: the page goes with the sub-report and comes back.
                Note("undo and redo the sub-report");
                QTest::mouseClick(Form().Button("btnUndo"), Qt::LeftButton);
                EXPECT_EQ(PageNames(*FReport), pageNames) << "undoing a sub-report leaves its page" << Trail();
                EXPECT_EQ(Form().PageTabs->count(), pages + 1) << "the page tabs" << Trail();
                QTest::mouseClick(Form().Button("btnRedo"), Qt::LeftButton);
                EXPECT_EQ(PageNames(*FReport), added) << "redoing a sub-report does not bring its page back" << Trail();
                EXPECT_TRUE(SameLayout(Bytes(*FReport), bytes)) << "redo does not give the sub-report back" << Trail();
            }
            return true;
        }
        return FReport->Pages().Count() == pages;
    }

    // An object or a band dragged; a band takes the objects lying wholly inside it along.
    void Move() {
        TKXView* view = Chance(30) ? RandomBand() : RandomObject(Chance(25));
        if (!view) return;
        // A band is taken where none of its objects lies.
        const std::optional<QPoint> spot =
            view->BandMark && !view->IsVerticalBand() ? FreeSpotOn(view) : std::optional<QPoint>();
        const QPoint from = spot ? *spot : ViewCenter(view);
        const QPoint to = from + QPoint(Random(81) - 40, Random(61) - 30);
        Note("move " + view->Name() + " by " + std::to_string(to.x() - from.x()) + "," +
             std::to_string(to.y() - from.y()));
        MouseClickAt(Area(), from);
        const bool band = view->BandMark && view->Selected && Form().SelNum == 1 && BandTypeOf(view) != kxbtCrossHeader &&
                          BandTypeOf(view) != kxbtCrossData && BandTypeOf(view) != kxbtCrossFooter;
        std::vector<std::pair<TKXView*, QPoint>> inside;
        const int top = view->GetZoomedCoord(kxciTop);
        if (band)
            for (TKXView* object : InsideBand(Objects(), view))
                inside.emplace_back(object, QPoint(object->GetZoomedCoord(kxciLeft), object->GetZoomedCoord(kxciTop)));
        MouseDrag(Area(), from, to);
        if (!band) return;
        ++FCount.BandDrags;
        const int moved = view->GetZoomedCoord(kxciTop) - top;
        for (const auto& [object, place] : inside)
            EXPECT_EQ(QPoint(object->GetZoomedCoord(kxciLeft), object->GetZoomedCoord(kxciTop)), place + QPoint(0, moved))
                << object->Name() << " did not go along with " << view->Name() << Trail();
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

    // What the selection puts on the clipboard; with nothing selected, a copy or cut does
    // nothing and the clipboard keeps what it held.
    void RememberCopy() {
        std::vector<std::pair<Look, int>> copied;
        for (TKXView* view : Objects())
            if (view->Selected) copied.emplace_back(LookOf(view), BandTypeOf(view));
        if (copied.empty()) return;
        FClipboard = std::move(copied);
        FClipboardFromDialog = OnDialogPage();
    }

    // Pastes with Ctrl+V (mouse over the page) or the toolbar; what came is what was copied,
    // less what cannot live on the page.
    void Paste(const std::function<void()>& press = {}) {
        std::set<TKXView*> before(Objects().begin(), Objects().end());
        std::vector<Look> expected;
        if (FClipboardFromDialog == OnDialogPage()) {
            std::set<int> once;
            for (TKXView* view : Objects())
                if (OnlyOnce(BandTypeOf(view))) once.insert(BandTypeOf(view));
            for (const auto& [look, type] : FClipboard) {
                if (look.Class == "TKXSubReportView") continue;
                if (type >= 0 && OnlyOnce(type) && !once.insert(type).second) continue;
                expected.push_back(look);
            }
        }
        Note("paste on page " + std::to_string(Form().CurPage));
        if (press) {
            press();
        } else if (Chance(50)) {
            QTest::mouseMove(Area(), RandomPoint());
            QTest::keyClick(FForm.get(), Qt::Key_V, Qt::ControlModifier);
        } else {
            QTest::mouseMove(Form().Button("btnPaste"));
            QTest::mouseClick(Form().Button("btnPaste"), Qt::LeftButton);
        }
        ++FCount.Pastes;
        std::vector<Look> pasted;
        std::set<std::string> names;
        for (TKXView* view : Objects())
            if (!before.count(view)) {
                pasted.push_back(LookOf(view));
                EXPECT_TRUE(view->Selected) << "a pasted object is not selected" << Trail();
            }
        for (int p = 0; p < FReport->Pages().Count(); ++p)
            for (TKXView* view : FReport->Pages().Pages(p)->ViewObjects())
                EXPECT_TRUE(names.insert(QString::fromStdString(view->Name()).toUpper().toStdString()).second)
                    << "two objects named " << view->Name() << Trail();
        std::sort(expected.begin(), expected.end());
        std::sort(pasted.begin(), pasted.end());
        EXPECT_TRUE(pasted == expected) << "pasted on " << Form().Page->Name() << " (paste "
                                        << (Form().Button("btnPaste")->isEnabled() ? "enabled" : "disabled") << "):\n"
                                        << Describe(pasted) << "copied:\n" << Describe(expected) << Trail();
    }

    void CopyOrCut() {
        TKXView* view = RandomObject(Chance(15));
        if (!view) return;
        MouseClickAt(Area(), ViewCenter(view));
        if (TKXView* second = RandomObject(false); second && second != view && Chance(40))
            MouseClickAt(Area(), ViewCenter(second), Qt::ShiftModifier);
        const bool cut = Chance(40);
        Note(std::string(cut ? "cut " : "copy ") + view->Name());
        RememberCopy();
        QTest::mouseClick(Form().Button(cut ? "btnCut" : "btnCopy"), Qt::LeftButton);
        // Pasted on this or another page, under the mouse or (mouse away) in the visible corner.
        const int page = Random(FReport->Pages().Count());
        if (page != Form().CurPage) ClickTab(page);
        Paste();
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

    // A formatting button or the font size applied to the selected memos.
    void Format() {
        if (OnDialogPage()) return;
        const std::vector<TKXView*> selected = SelectSome(3);
        if (selected.empty()) return;
        static const char* const buttons[] = {"btnBold",        "btnItalic",     "btnUnderline",  "btnAlignLeft",
                                              "btnAlignCenter", "btnAlignRight", "btnAlignTop",   "btnAlignBottom",
                                              "btnFrameAll",    "btnFrameNone",  "btnFrameLeft",  "btnFrameBottom"};
        if (Chance(25)) {
            const QString size = QString::number(8 + 2 * Random(8));
            if (!Form().FontSizeCombo->isVisible() || !Form().FontSizeCombo->isEnabled()) return;
            Note("font size " + size.toStdString());
            QLineEdit* edit = Form().FontSizeCombo->lineEdit();
            if (!edit) return;
            QTest::mouseClick(edit, Qt::LeftButton);
            edit->selectAll();
            QTest::keyClicks(edit, size);
            QTest::keyClick(edit, Qt::Key_Return);
            for (TKXView* view : selected)
                if (auto* memo = dynamic_cast<TKXCustomMemoView*>(view))
                    EXPECT_EQ(memo->Font().Size(), size.toInt()) << memo->Name() << Trail();
            return;
        }
        const char* name = buttons[Random(int(std::size(buttons)))];
        QToolButton* button = Usable(name);
        if (!button) return;
        Note(std::string("format ") + name);
        ++FCount.Tools;
        const bool bold = !button->isChecked(); // the click turns the button over
        QTest::mouseClick(button, Qt::LeftButton);
        if (std::string(name) == "btnBold")
            for (TKXView* view : selected)
                if (auto* memo = dynamic_cast<TKXCustomMemoView*>(view))
                    EXPECT_EQ(memo->Font().Style().Contains(fsBold), bold) << memo->Name() << Trail();
    }

    // An alignment or size tool on two or three selected objects.
    void AlignOrSize() {
        const std::vector<TKXView*> selected = SelectSome(3, 2);
        if (selected.size() < 2) return;
        static const char* const tools[] = {"btnAlignLeftEdges", "btnCenterHorz", "btnAlignRightEdges",
                                            "btnAlignTopEdges",  "btnCenterVert", "btnAlignBottomEdges",
                                            "btnSpaceHorz",      "btnSpaceVert",  "btnJoinHorz",
                                            "btnNarrowest",      "btnWidest",     "btnShortest",
                                            "btnTallest"};
        const char* name = tools[Random(int(std::size(tools)))];
        QToolButton* button = Form().Button(name);
        if (!button || !button->isEnabled()) return;
        std::map<TKXView*, QSize> sizes;
        for (TKXView* view : selected)
            sizes[view] = QSize(view->GetZoomedCoord(kxciWidth), view->GetZoomedCoord(kxciHeight));
        Note(std::string("tool ") + name + " on " + std::to_string(selected.size()) + " objects");
        ++FCount.Tools;
        // The tools' toolbars may be hidden; their menu entries run the same commands.
        if (button->isVisible())
            QTest::mouseClick(button, Qt::LeftButton);
        else
            button->click();
        const std::string tool = name;
        const bool sizeTool = tool == "btnNarrowest" || tool == "btnWidest" || tool == "btnShortest" || tool == "btnTallest";
        if (!sizeTool) return;
        const bool width = tool == "btnNarrowest" || tool == "btnWidest";
        const bool most = tool == "btnWidest" || tool == "btnTallest";
        // Widths are those of objects and cross bands, heights those of objects and the other
        // bands; a width tool does nothing when the last selected object is a band.
        std::vector<TKXView*> sized;
        for (TKXView* view : selected)
            if (!view->BandMark || view->IsVerticalBand() == width) sized.push_back(view);
        const auto measure = [width](const QSize& size) { return width ? size.width() : size.height(); };
        const bool none = sized.empty() || (width && selected.back()->BandMark);
        int expected = none ? 0 : measure(sizes[sized.front()]);
        for (TKXView* view : sized)
            expected = most ? std::max(expected, measure(sizes[view])) : std::min(expected, measure(sizes[view]));
        for (TKXView* view : selected) {
            const bool changes = !none && std::find(sized.begin(), sized.end(), view) != sized.end();
            EXPECT_EQ(view->GetZoomedCoord(width ? kxciWidth : kxciHeight), changes ? expected : measure(sizes[view]))
                << view->Name() << Trail();
        }
    }

    // Arrow keys: Ctrl moves the selection a pixel, Shift sizes it, Alt moves it against its
    // neighbour, alone they select the nearest object.
    void ArrowKeys() {
        TKXView* view = RandomObject(false);
        if (!view) return;
        MouseClickAt(Area(), ViewCenter(view));
        if (Form().SelNum != 1 || !view->Selected) return;
        static const Qt::Key keys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down};
        static const Qt::KeyboardModifier shifts[] = {Qt::ControlModifier, Qt::ShiftModifier, Qt::AltModifier,
                                                      Qt::NoModifier};
        const Qt::Key key = keys[Random(4)];
        const Qt::KeyboardModifier shift = shifts[Random(4)];
        const int dx = key == Qt::Key_Left ? -1 : key == Qt::Key_Right ? 1 : 0;
        const int dy = key == Qt::Key_Up ? -1 : key == Qt::Key_Down ? 1 : 0;
        const QRect was(view->GetZoomedCoord(kxciLeft), view->GetZoomedCoord(kxciTop), view->GetZoomedCoord(kxciWidth),
                        view->GetZoomedCoord(kxciHeight));
        Note("key " + std::to_string(int(key)) + " with " + std::to_string(int(shift)) + " on " + view->Name());
        QTest::keyClick(FForm.get(), key, shift);
        const QRect now(view->GetZoomedCoord(kxciLeft), view->GetZoomedCoord(kxciTop), view->GetZoomedCoord(kxciWidth),
                        view->GetZoomedCoord(kxciHeight));
        if (shift == Qt::ControlModifier)
            EXPECT_EQ(now, was.translated(dx, dy)) << view->Name() << Trail();
        else if (shift == Qt::ShiftModifier && was.width() + dx >= 0 && was.height() + dy >= 0)
            EXPECT_EQ(now, QRect(was.topLeft(), was.size() + QSize(dx, dy))) << view->Name() << Trail();
        else if (shift == Qt::NoModifier)
            EXPECT_EQ(now, was) << Trail();
    }

    // A memo's text replaced in the memo editor that a double click opens.
    void EditMemoText() {
        std::vector<TKXCustomMemoView*> memos;
        const QRect r = Visible();
        for (TKXView* view : Objects())
            if (auto* memo = dynamic_cast<TKXCustomMemoView*>(view); memo && r.contains(ViewCenter(view)))
                memos.push_back(memo);
        if (memos.empty()) return;
        TKXCustomMemoView* memo = memos[size_t(Random(int(memos.size())))];
        // Double-clicked where it shows on top.
        TKXView* top = nullptr;
        for (TKXView* view : Objects())
            if (!view->BandMark && QRect(view->GetZoomedCoord(kxciLeft), view->GetZoomedCoord(kxciTop),
                                         view->GetZoomedCoord(kxciWidth), view->GetZoomedCoord(kxciHeight))
                                       .contains(ViewCenter(memo)))
                top = view;
        if (top != memo) return;
        const QString text = QString("text %1").arg(FStep) + (Chance(30) ? QString::fromUtf8(" 图书") : QString());
        const bool ok = Chance(80);
        Note("memo text of " + memo->Name() + (ok ? " typed" : " cancelled"));
        bool opened = false;
        std::string before = memo->Memo().Text();
        PushModalAnswer([&](QDialog& dialog) {
            auto* editor = dynamic_cast<TKXEditorForm*>(&dialog);
            if (!editor) return mrCancel;
            opened = true;
            // A handle of the selected object under the mouse keeps that object selected, and
            // the double click edits it.
            if (auto* edited = dynamic_cast<TKXCustomMemoView*>(editor->EditedObject())) memo = edited;
            before = memo->Memo().Text();
            editor->Memo->setFocus();
            editor->Memo->selectAll();
            QTest::keyClick(editor->Memo, Qt::Key_Delete);
            // Characters beyond ASCII come as an input method gives them: a key event with text.
            for (const QChar c : text)
                if (c.unicode() < 0x80)
                    QTest::keyClicks(editor->Memo, QString(c));
                else
                    QTest::sendKeyEvent(QTest::Click, editor->Memo, Qt::Key_unknown, QString(c), {});
            QTest::mouseClick(ok ? editor->btnOK : editor->btnCancel, Qt::LeftButton);
            return editor->result();
        });
        QTest::mouseDClick(Area(), Qt::LeftButton, {}, ViewCenter(memo));
        ClearModalAnswers();
        if (!opened) return;
        ASSERT_EQ(Form().Page->FindObject(memo->Name()), memo) << Trail();
        QString shown = cp936::ToUnicode(memo->Memo().Text());
        while (shown.endsWith('\n') || shown.endsWith('\r'))
            shown.chop(1);
        if (ok)
            EXPECT_EQ(shown, text) << Trail();
        else
            EXPECT_EQ(memo->Memo().Text(), before) << Trail();
    }

    // Ctrl+A selects every object of the page, or, with a band selected, adds the objects lying
    // within that band's height to the selection; a copy and paste may follow.
    void SelectAll() {
        const TKXView* band = nullptr;
        for (const TKXView* view : Objects())
            if (view->Selected && view->BandMark && !band) band = view;
        std::set<const TKXView*> expected;
        for (const TKXView* view : Objects())
            if (!band || view->Selected ||
                (!view->BandMark && view->GetZoomedCoord(kxciTop) >= band->GetZoomedCoord(kxciTop) &&
                 view->GetZoomedCoord(kxciBottom) <= band->GetZoomedCoord(kxciBottom)))
                expected.insert(view);
        Note(band ? "select all in " + band->Name() : std::string("select all"));
        QTest::keyClick(FForm.get(), Qt::Key_A, Qt::ControlModifier);
        std::set<const TKXView*> selected;
        for (const TKXView* view : Objects())
            if (view->Selected) selected.insert(view);
        EXPECT_TRUE(selected == expected) << selected.size() << " of " << Objects().size() << " objects selected, not "
                                          << expected.size() << Trail();
        EXPECT_EQ(Form().SelNum, int(selected.size())) << Trail();
        if (Objects().empty()) return;
        if (Chance(30)) {
            Note("copy all");
            RememberCopy();
            QTest::keyClick(FForm.get(), Qt::Key_C, Qt::ControlModifier);
            const int page = Random(FReport->Pages().Count());
            if (page != Form().CurPage) ClickTab(page);
            Paste();
        }
    }

    // The object menu opened with the right button on an object, one of its editing items taken.
    void ContextMenu() {
        TKXView* view = RandomObject(Chance(15));
        if (!view) return;
        const QPoint at = ViewCenter(view);
        MouseClickAt(Area(), at);
        QTest::mouseClick(Area(), Qt::RightButton, {}, at);
        if (!QTest::qWaitForWindowExposed(Form().Popup1)) return;
        static const char* const items[] = {"padpopCut", "padpopCopy", "padpopPaste", "padpopDelete", "padpopSelectAll"};
        std::vector<QAction*> usable;
        for (const char* name : items)
            if (QAction* item = Form().MenuItem(name); item && item->isEnabled() && item->isVisible())
                usable.push_back(item);
        if (usable.empty()) {
            Form().Popup1->close();
            return;
        }
        QAction* item = usable[size_t(Random(int(usable.size())))];
        Note("menu " + item->objectName().toStdString() + " on " + view->Name());
        const bool copies = item->objectName() == "padpopCut" || item->objectName() == "padpopCopy";
        if (copies) RememberCopy();
        if (item->objectName() == "padpopPaste") {
            if (FClipboard.empty()) {
                Form().Popup1->close();
                return;
            }
            QMenu* menu = Form().Popup1;
            Paste([menu, item] { ClickMenuItem(*menu, item); });
            return;
        }
        ClickMenuItem(*Form().Popup1, item);
        if (Form().Popup1->isVisible()) Form().Popup1->close();
    }

    // A position, size or flag of the selected object typed into its inspector row.
    void TypeIntoInspector() {
        TKXView* view = RandomObject(Chance(15));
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
    void RunAll(const std::string& start, const std::string& layout, bool host) {
        // KX_SEQUENCE_START runs that start alone.
        if (const char* only = std::getenv("KX_SEQUENCE_START"); only && *only && start != only) return;
        KXSequenceCase own = KXSequenceFromEnvironment(FixedSeed, FixedSteps);
        own.Start = start;
        std::vector<KXSequenceCase> runs{own};
        // KX_SEQUENCE_KEPT=0 leaves the kept cases out: fresh seeds run side by side would each
        // replay the case files the others keep while they run.
        const char* kept = std::getenv("KX_SEQUENCE_KEPT");
        if (!kept || std::string(kept) != "0")
            for (const KXSequenceCase& c : KXKeptSequenceCases("band"))
                if (c.Start == start) runs.push_back(c);
        for (const KXSequenceCase& run : runs) {
            SCOPED_TRACE(KXSequenceDescription(run));
            std::cout << "band designer sequence: " << KXSequenceDescription(run) << std::endl;
            ASSERT_GT(run.Steps, 0) << "the case file does not read";
            KXSequenceCaseKeeper keeper("band", run);
            // Each sequence starts from the designer's first settings, as its replay does.
            QTemporaryDir folder;
            const QString settings = SettingsFolder();
            SetSettingsFolder(folder.filePath("settings"));
            Sequence(run, folder, host).Run(layout, run.Steps);
            SetSettingsFolder(settings);
            EXPECT_TRUE(FErrors.empty()) << FErrors.front();
            FErrors.clear();
            ClearModalAnswers();
            // The keeper removes the case file unless this start failed.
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
        RunAll(start, bytes, true);
}

TEST_F(BandRandomSequenceTest, OnAPageMadeFromBlank) {
    TKXReport blank;
    RunAll("blank", Bytes(blank), false);
}

} // namespace
