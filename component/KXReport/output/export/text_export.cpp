#include "output/export/text_export.h"

#include "core/base/resource_manager.h"
#include "core/base/text_helpers.h"
#include "core/base/ui_helpers.h"
#include "core/objects/memo_view.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/typinfo.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cstdlib>

namespace {

const TPropTable& TextExportProperties() {
    using T = TKXTextExport;
    static const TPropTable table =
        PropertyTableBuilder<T>()
            .Property("ScaleX", TypeInfo::Double(), &T::ScaleX, &T::ScaleX)
            .Property("ScaleY", TypeInfo::Double(), &T::ScaleY, &T::ScaleY)
            .Property("KillEmptyLines", TypeInfo::Boolean(), &T::KillEmptyLines, &T::KillEmptyLines)
            .Default(true)
            .Property("ConvertToOEM", TypeInfo::Boolean(), &T::ConvertToOEM, &T::ConvertToOEM)
            .Default(false)
            .Property("ExportFrames", TypeInfo::Boolean(), &T::ExportFrames, &T::ExportFrames)
            .Default(false)
            .Property("UsePseudographic", TypeInfo::Boolean(), &T::UsePseudographic, &T::UsePseudographic)
            .Default(false)
            .Property("PageBreaks", TypeInfo::Boolean(), &T::PageBreaks, &T::PageBreaks)
            .Default(true)
            .Build();
    return table;
}

} // namespace

KX_DEFINE_CLASS(TKXTextExport, TKXExportFilter, TextExportProperties)

namespace {

constexpr int kTextFilterText = 47212; // "ASCII Text 文件"

// The text of a frame code (a mask of the directions a line leaves the cell: 1 up, 2 right,
// 4 down, 8 left), plain or as a box-drawing character; empty for other bytes. The OEM
// box-drawing bytes are lead bytes in code page 936, so the pseudographic frames are the
// double-byte box-drawing characters code page 936 has (A9A4 for a horizontal line, ...).
std::string_view FrameText(unsigned char code, bool pseudographic) {
    struct Entry {
        unsigned char Code;
        std::string_view Plain, Box;
    };
    static constexpr Entry table[] = {{5, "|", "\xA9\xA6"},  {10, "-", "\xA9\xA4"}, {6, "+", "\xA9\xB0"},
                                      {12, "+", "\xA9\xB4"}, {3, "+", "\xA9\xB8"},  {9, "+", "\xA9\xBC"},
                                      {11, "+", "\xA9\xD8"}, {7, "+", "\xA9\xC0"},  {14, "+", "\xA9\xD0"},
                                      {13, "+", "\xA9\xC8"}, {15, "+", "\xA9\xE0"}};
    for (const Entry& entry : table)
        if (entry.Code == code) return pseudographic ? entry.Box : entry.Plain;
    return {};
}

// Frame codes are below 0x10, so they are never the trail byte of a double-byte character.
AnsiString ReplaceFrameCodes(const AnsiString& line, bool pseudographic) {
    AnsiString result;
    result.reserve(line.size());
    for (const char c : line) {
        const std::string_view frame = FrameText(static_cast<unsigned char>(c), pseudographic);
        if (frame.empty())
            result += c;
        else
            result += frame;
    }
    return result;
}

// The part of a line that the character columns of its box show, as the page clips the line
// at the box's edges: a left-aligned (or justified) line keeps its start, a right-aligned one
// its end, a centred one its middle. A column holds a byte; a double-byte character takes two
// columns and is kept or cut whole, never split.
AnsiString ShownInColumns(const AnsiString& text, int columns, TKXHAlign align) {
    if (int(text.size()) <= columns) return text;
    const size_t room = size_t(std::max(columns, 0));
    size_t from = 0;
    if (align == kxhRight || align == kxhCenter) {
        // The columns cut off on the left: all that does not fit, or half of it.
        const size_t cut = align == kxhRight ? text.size() - room : (text.size() - room) / 2;
        while (from < cut)
            from += size_t(CharLengthAt(text, from));
    }
    return TruncateBytes(std::string_view(text).substr(from), room);
}

// The character columns an object's box covers: from the column of its left edge up to the
// column of its right edge, where an object to its right starts. A box of no width covers
// none; any other one column at least.
struct BoxColumns {
    int First = 0, End = 0;
};

BoxColumns ColumnsOf(const TKXView& view, double scaleX) {
    const double columnWidth = 6.5 / scaleX;
    const int left = view.GetspCoord(kxciLeft), right = view.GetspCoord(kxciRight);
    BoxColumns columns;
    columns.First = KXRoundEven(left / columnWidth);
    columns.End = right <= left ? columns.First : std::max(KXRoundEven(right / columnWidth), columns.First + 1);
    return columns;
}

} // namespace

void KXCharToOem(AnsiString&) {
    // The system's ANSI and OEM code pages are both 936 on the desktops these reports come
    // from, where the conversion leaves every byte as it is.
}

TKXTextExport::TKXTextExport(TComponent* owner) : TKXExportFilter(owner) {
    ShowDialog = true;
    CreateFile = 1;
    if (SameText(ClassName(), "TKXTextExport"))
        KXRegisterExportFilter(this, KXLoadText(kTextFilterText) + " (*.txt)", "*.txt");
}

TKXTextExport::~TKXTextExport() {
    KXUnregisterExportFilter(this);
}

void TKXTextExport::BeginExportPage() {
    TKXExportFilter::BeginExportPage();
    FRows.Rows.clear();
    FRows.RowHeight = 14 / ScaleY;
}

void TKXTextExport::ExportPageContent(TKXExportPage& page) {
    for (TKXView* view : page.ExportObjects()) {
        auto* object = dynamic_cast<TKXReportView*>(view);
        if (!object || !KXIsExportedObject(view)) continue;
        FCurrentView = view;
        FLastRow = -1;
        const int offsetX = view->OffsetX, offsetY = view->OffsetY;
        view->OffsetX = view->OffsetY = 0;
        try {
            object->ExportTextLines();
        } catch (...) {
            view->OffsetX = offsetX, view->OffsetY = offsetY;
            throw;
        }
        view->OffsetX = offsetX, view->OffsetY = offsetY;
    }
    FCurrentView = nullptr;
    WritePage(page, FRows);
}

// The object's lines stay in the character rows and columns its box covers. Its first line
// goes to the row of its top edge. Later lines keep their distance from the first line in rows,
// but never share a row with the line before them, so that every drawn line stays one line of
// output. The box's rows end before the row its bottom edge rounds to, where an object below it
// starts: a line that would land there (one cut off at the box's foot with no row of the box
// left for it) is cut, as the page cuts it, and never written into the next record's row. In
// the same way the box's columns end before the column its right edge rounds to, where an
// object to its right starts: a line longer than the box's columns is cut to what the page
// shows of it, and never runs into the columns of the objects beside it.
void TKXTextExport::ExportTextLine(const TRect&, int, int y, const AnsiString& text, TKXView*) {
    if (!FCurrentView) return;
    const int top = FCurrentView->GetspCoord(kxciTop);
    // An object above the page's top edge writes into the first row.
    const int firstRow = std::max(KXRoundEven(top / FRows.RowHeight), 0);
    const int lastRow =
        std::max(KXRoundEven(FCurrentView->GetspCoord(kxciBottom) / FRows.RowHeight) - 1, firstRow);
    int row;
    if (FLastRow < 0) {
        FFirstY = y;
        row = firstRow;
    } else {
        row = KXRoundEven((top + y - FFirstY) / FRows.RowHeight);
        row = std::max({row, FLastRow + 1, 0});
    }
    if (row > lastRow) return;
    FLastRow = row;
    if (int(FRows.Rows.size()) <= row) FRows.Rows.resize(size_t(row) + 1);
    std::vector<TKXExportViewInfo>& runs = FRows.Rows[size_t(row)].Runs;
    const int left = FCurrentView->GetspCoord(kxciLeft);
    const BoxColumns box = ColumnsOf(*FCurrentView, ScaleX);
    const int columns = box.End - box.First;
    auto* memo = dynamic_cast<TKXCustomMemoView*>(FCurrentView);
    auto at = runs.end();
    while (at != runs.begin() && (at - 1)->View->GetspCoord(kxciLeft) >= left)
        --at;
    runs.insert(at, TKXExportViewInfo{ShownInColumns(text, columns, memo ? memo->HAlign() : kxhLeft), FCurrentView});
}

void TKXTextExport::WritePage(TKXExportPage&, TKXExportLines& rows) {
    for (const TKXExportOneLine& row : rows.Rows) {
        if (KillEmptyLines && row.Runs.empty()) continue;
        AnsiString line;
        for (const TKXExportViewInfo& run : row.Runs) {
            // A run sits in its box's columns as the page shows it: a right-aligned one ends at
            // the box's right edge, a centred one has the box's spare columns on either side
            // (the odd one on the right). A run is never wider than its box (see ExportTextLine).
            const BoxColumns box = ColumnsOf(*run.View, ScaleX);
            int col = box.First;
            auto* memo = dynamic_cast<TKXCustomMemoView*>(run.View);
            const int spare = std::max(box.End - box.First - int(run.Text.size()), 0);
            if (memo && memo->HAlign() == kxhRight) col += spare;
            if (memo && memo->HAlign() == kxhCenter) col += spare / 2;
            if (int(line.size()) < col) line.append(size_t(col) - line.size(), ' ');
            line += run.Text;
        }
        if (ConvertToOEM) KXCharToOem(line);
        WriteString(*Stream, ReplaceFrameCodes(line, UsePseudographic) + "\r\n");
    }
    if (PageBreaks) WriteString(*Stream, "\f");
}

int TKXTextExport::ShowExportDialog() {
    if (!ShowDialog) return 1;
    TKXTXTExportForm form;
    return form.Edit(*this);
}

// --- the options dialog --------------------------------------------------------------------------

namespace {

QCheckBox* Box(QWidget* parent, int text) {
    auto* box = new QCheckBox(parent);
    KXSetTextProperty(box, "Caption", text);
    return box;
}

AnsiString ScaleText(double value) {
    return FloatToStr(value);
}

// A text that is no number gives 1.0; so does zero or less, which would leave the grid
// without columns or rows.
double ScaleFrom(const QLineEdit* edit) {
    const double value = KXStrToFloat(cp936::FromUnicode(edit->text()));
    return value > 0 ? value : 1.0;
}

} // namespace

TKXTXTExportForm::TKXTXTExportForm(QWidget* parent) : QDialog(parent) {
    setObjectName("TKXTXTExportForm");
    SetDialogFont(*this, KXLoadText);
    KXSetTextProperty(this, "Caption", 46800);
    CB1 = Box(this, 46801);
    CB2 = Box(this, 46802);
    CB3 = Box(this, 46803);
    CB4 = Box(this, 46804);
    CB5 = Box(this, 46805);
    auto* label = new QLabel(this);
    KXSetTextProperty(label, "Caption", 46806);
    E1 = new QLineEdit(this);
    E2 = new QLineEdit(this);
    auto* ok = new QPushButton(this);
    auto* cancel = new QPushButton(this);
    ok->setObjectName("btnOK");
    cancel->setObjectName("btnCancel");
    KXSetTextProperty(ok, "Caption", 47000);
    KXSetTextProperty(cancel, "Caption", 47001);
    auto* grid = new QGridLayout(this);
    int row = 0;
    for (QCheckBox* box : {CB1, CB2, CB3, CB4, CB5})
        grid->addWidget(box, row++, 0, 1, 3);
    grid->addWidget(label, row, 0);
    grid->addWidget(E1, row, 1);
    grid->addWidget(E2, row++, 2);
    grid->addWidget(ok, row, 1);
    grid->addWidget(cancel, row, 2);
    connect(CB3, &QCheckBox::clicked, this, [this] { CB4->setEnabled(CB3->isChecked()); });
    connect(ok, &QPushButton::clicked, this, [this] { SetModalResult(*this, mrOk); });
    connect(cancel, &QPushButton::clicked, this, [this] { SetModalResult(*this, mrCancel); });
}

int TKXTXTExportForm::Edit(TKXTextExport& filter) {
    CB1->setChecked(filter.KillEmptyLines);
    CB2->setChecked(filter.ConvertToOEM);
    CB3->setChecked(filter.ExportFrames);
    CB4->setChecked(filter.UsePseudographic);
    CB5->setChecked(filter.PageBreaks);
    E1->setText(cp936::ToUnicode(ScaleText(filter.ScaleX)));
    E2->setText(cp936::ToUnicode(ScaleText(filter.ScaleY)));
    CB4->setEnabled(CB3->isChecked());
    const int result = ShowModalDialog(*this);
    // OK or Cancel, the settings are read back.
    filter.ScaleX = ScaleFrom(E1);
    filter.ScaleY = ScaleFrom(E2);
    filter.KillEmptyLines = CB1->isChecked();
    filter.ConvertToOEM = CB2->isChecked();
    filter.ExportFrames = CB3->isChecked();
    filter.UsePseudographic = CB4->isChecked();
    filter.PageBreaks = CB5->isChecked();
    return result;
}
