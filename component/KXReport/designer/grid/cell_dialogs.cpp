/*
 * Provides the grid designer's dialogs for cell properties, for header, footer and caption texts,
 * for a row and column count, and for a length with its unit. The cell property dialog copies the
 * values of the first memo in the selection when shown, lets its tabs change those copies, and
 * writes them to the selected cells only when it closes with OK. The text dialog keeps ten memos
 * in four groups, each memo with its own font, and converts line breaks on the way in and out. The
 * length dialog converts its value whenever another unit is clicked. Controls are placed at fixed
 * pixel positions, and many list rows double as enum values or table indexes, so their order
 * matters.
 */
#include "designer/grid/cell_dialogs.h"

#include "core/base/font_sizes.h"
#include "core/base/resource_manager.h"
#include "core/base/units.h"
#include "core/objects/memo_view.h"
#include "designer/controls/tool_glyphs.h"
#include "designer/grid/owner_cells.h"
#include "grid/grid.h"
#include "output/controls/dialog_support.h"
#include "output/controls/popup_window.h"
#include "output/controls/spin_edit.h"
#include "platform/graphics/colors.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/number_format.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

#include <set>

namespace {

QString Text(int number) {
    return cp936::ToUnicode(KXLoadText(number));
}

// An empty caption text leaves the window title as it is, so the caller can set one of its own.
void SetupForm(QDialog& dialog, int caption, int width, int height) {
    SetDialogFont(dialog, KXLoadText);
    const QString text = Text(caption);
    if (!text.isEmpty()) dialog.setWindowTitle(text);
    dialog.resize(width, height);
}

// Creates the two buttons and hands them back through the reference parameters. Cancel starts 85
// pixels right of OK, so the pair takes 160 pixels: with x = 270 it ends at 430, inside a dialog
// 440 wide.
void AddOkCancel(QDialog& dialog, QPushButton*& ok, QPushButton*& cancel, int x, int y) {
    ok = KXPlaced(new QPushButton(Text(47000), &dialog), x, y, 75, 25);
    cancel = KXPlaced(new QPushButton(Text(47001), &dialog), x + 85, y, 75, 25);
    ok->setObjectName("OkButton");
    cancel->setObjectName("CancelButton");
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&dialog] { SetModalResult(dialog, mrOk); });
    QObject::connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { SetModalResult(dialog, mrCancel); });
}

QLabel* Label(QWidget* parent, int number, int x, int y) {
    return KXMakeLabel(parent, number, x, y);
}

QFont ToQFont(const TFont& font) {
    QFont result(cp936::ToUnicode(font.Name()));
    // Either sign of the height gives a pixel size of the same magnitude: -16 and 16 both become
    // 16. A height of zero sets no size and leaves Qt's default.
    if (font.Height() < 0)
        result.setPixelSize(-font.Height());
    else if (font.Height() > 0)
        result.setPixelSize(font.Height());
    result.setBold(font.Style().Contains(fsBold));
    result.setItalic(font.Style().Contains(fsItalic));
    result.setUnderline(font.Style().Contains(fsUnderline));
    result.setStrikeOut(font.Style().Contains(fsStrikeOut));
    return result;
}

// Changes name, size and style only; the colour and charset already in the target font stay.
void FromQFont(const QFont& from, TFont& font) {
    font.SetName(cp936::FromUnicode(from.family()));
    // Qt reports a pixel size of -1 for a font that was set in points, so such a font goes through
    // its point size, rounded to the nearest whole: 10.5 becomes 11. A pixel size of 16 is stored
    // as height -16, which ToQFont turns back into 16.
    if (from.pixelSize() > 0)
        font.SetHeight(-from.pixelSize());
    else
        font.SetSize(int(from.pointSizeF() + 0.5));
    TFontStyles style;
    if (from.bold()) style.Include(fsBold);
    if (from.italic()) style.Include(fsItalic);
    if (from.underline()) style.Include(fsUnderline);
    if (from.strikeOut()) style.Include(fsStrikeOut);
    font.SetStyle(style);
}

// The format items of each kind: their first text number and count.
struct FormatTexts {
    int First, Count;
};
// Indexed by the row of the kind list. The text numbers run on without gaps, so kind 2 covers
// 47156 to 47163. FormatChanged treats the last item of a kind as the custom format, so a new
// preset has to go before it.
constexpr std::array<FormatTexts, 5> KindFormats = {
    {{47150, 1}, {47151, 5}, {47156, 8}, {47164, 5}, {47169, 5}}};

// Gives null for a cell with no view or with a view that is not a memo; callers test for it.
TKXCustomMemoView* MemoOf(const TKXCellInfo& cell) {
    return dynamic_cast<TKXCustomMemoView*>(cell.View());
}

// The pen styles of the five line styles: the frame lines' own styles.
Qt::PenStyle PreviewPen(uint8_t style) {
    static const Qt::PenStyle pens[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                        Qt::DashDotDotLine};
    // Larger values are held to the last style, so a style of 9 is drawn as dash-dot-dot and does
    // not read past the array.
    return pens[std::min<uint8_t>(style, 4)];
}

// The box that shows the six edge records.
class BorderPreviewBox : public QWidget {
  public:
    // Keeps a reference to the form's edge records, not a copy. BorderButton can thus change a
    // record and just call update(), but the array must exist for as long as the box can paint.
    BorderPreviewBox(const std::array<TKXBorderEdge, 6>& edges, QWidget* parent)
        : QWidget(parent), FEdges(edges) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        const int l = 5, t = 5, r = width() - 6, b = height() - 6;
        const int mx = width() / 2, my = height() / 2;
        // The lines are in edge order: top, inside horizontal, bottom, left, inside vertical,
        // right. In the 160 x 120 box they span x 5 to 154 and y 5 to 114, with the inside lines
        // at x 80 and y 60.
        const QLine lines[6] = {{l, t, r, t}, {l, my, r, my}, {l, b, r, b},
                                {l, t, l, b}, {mx, t, mx, b}, {r, t, r, b}};
        for (int i = 0; i < 6; ++i) {
            const TKXBorderEdge& edge = FEdges[size_t(i)];
            if (!edge.Visible) continue;
            // Widths are rounded to whole pixels but never below one, so 0.1 still shows as a 1
            // pixel line and 1.5 as 2.
            QPen pen(ColorToQColor(edge.Color), std::max(1, int(std::lround(edge.Width))),
                     PreviewPen(edge.Style), Qt::SquareCap);
            painter.setPen(pen);
            painter.drawLine(lines[i]);
        }
    }

  private:
    const std::array<TKXBorderEdge, 6>& FEdges;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Cell properties

TKXCellPropForm::TKXCellPropForm(QWidget* parent) : QDialog(parent), FPreviewFont(std::make_unique<TFont>()) {
    setObjectName("TKXCellPropForm");
    SetupForm(*this, 45929, 440, 360);
    Tabs = KXPlaced(new QTabWidget(this), 8, 8, 424, 308);
    // The position in this array decides which builder fills the tab in the switch below, so both
    // must be changed together.
    const int tabTexts[4] = {45675, 45676, 45522, 45677};
    for (int i = 0; i < 4; ++i) {
        auto* tab = new QWidget(Tabs);
        Tabs->addTab(tab, Text(tabTexts[i]));
        switch (i) {
        case 0:
            BuildFormatTab(tab);
            break;
        case 1:
            BuildAlignTab(tab);
            break;
        case 2:
            BuildFontTab(tab);
            break;
        default:
            BuildBorderTab(tab);
            break;
        }
    }
    AddOkCancel(*this, OkButton, CancelButton, 270, 326);
}

TKXCellPropForm::~TKXCellPropForm() = default;

void TKXCellPropForm::BuildFormatTab(QWidget* tab) {
    KindList = KXPlaced(new QListWidget(tab), 8, 8, 120, 200);
    // The five rows are used directly as FormatRecord.Kind and as the index into KindFormats.
    for (int number = 47130; number <= 47134; ++number)
        KindList->addItem(Text(number));
    FormatList = KXPlaced(new QListWidget(tab), 136, 8, 270, 140);
    Label(tab, 45422, 136, 160);
    DecimalsEdit = KXPlaced(new QLineEdit(tab), 260, 156, 60, 21);
    Label(tab, 45423, 136, 186);
    DelimiterEdit = KXPlaced(new QLineEdit(tab), 260, 182, 60, 21);
    Label(tab, 45424, 136, 212);
    FormatEdit = KXPlaced(new QLineEdit(tab), 136, 230, 270, 21);
    DecimalsEdit->setObjectName("DecimalsEdit");
    DelimiterEdit->setObjectName("DelimiterEdit");
    FormatEdit->setObjectName("FormatEdit");
    connect(KindList, &QListWidget::currentRowChanged, this, KXGuarded([this] { KindChanged(); }));
    connect(FormatList, &QListWidget::currentRowChanged, this, KXGuarded([this] { FormatChanged(); }));
}

void TKXCellPropForm::BuildAlignTab(QWidget* tab) {
    auto* group = KXPlaced(new QGroupBox(Text(45680), tab), 8, 8, 400, 90);
    Label(group, 45678, 12, 24);
    HAlignCombo = KXPlaced(new QComboBox(group), 100, 20, 150, 21);
    // The item index is cast to and from TKXHAlign, so the items must follow the enum's order; the
    // text numbers are not in sequence for that reason.
    for (int number : {45107, 45109, 45108, 45114})
        HAlignCombo->addItem(Text(number));
    Label(group, 45679, 12, 56);
    VAlignCombo = KXPlaced(new QComboBox(group), 100, 52, 150, 21);
    // As with the horizontal box, the item index is the TKXVAlign value.
    for (int number : {45112, 45111, 45113})
        VAlignCombo->addItem(Text(number));
    auto* other = KXPlaced(new QGroupBox(Text(45681), tab), 8, 108, 400, 60);
    WordWrapCheck = KXPlaced(new QCheckBox(Text(45682), other), 12, 24, 200, 21);
}

void TKXCellPropForm::BuildFontTab(QWidget* tab) {
    Label(tab, 45522, 8, 4);
    FontList = KXPlaced(new QListWidget(tab), 8, 22, 160, 150);
    Label(tab, 45683, 176, 4);
    StyleList = KXPlaced(new QListWidget(tab), 176, 22, 110, 150);
    // The row number encodes the style: 1 is italic, 2 is bold and 3 is both. TakeInitialValues
    // and FontStyleChosen depend on this order.
    for (int number : {45686, 45687, 45688, 45689})
        StyleList->addItem(Text(number));
    Label(tab, 45684, 294, 4);
    SizeEdit = KXPlaced(new QLineEdit(tab), 294, 22, 110, 21);
    SizeList = KXPlaced(new QListWidget(tab), 294, 45, 110, 127);
    const auto& names = KXFontSizeNames();
    // Without the Chinese interface the first KXChineseSizeCount names are left out, so a row is
    // then that much lower than its index in the names; FontSizeChosen adds the difference back.
    for (size_t i = KXChineseUI() ? 0 : size_t(KXChineseSizeCount); i < names.size(); ++i)
        SizeList->addItem(cp936::ToUnicode(names[i]));
    Label(tab, 45685, 8, 182);
    ColorPanel = KXPlaced(new QLabel(tab), 60, 180, 60, 21);
    ColorPanel->setAutoFillBackground(true);
    ColorButton = KXPlaced(new QPushButton("...", tab), 124, 180, 30, 21);
    auto* group = KXPlaced(new QGroupBox(Text(45196), tab), 176, 180, 228, 90);
    Preview = KXPlaced(new QLabel("AaBbYyZz", group), 8, 20, 212, 62);
    Preview->setAlignment(Qt::AlignCenter);
    // These lists react to clicks, not to changes of the current row. TakeInitialValues can
    // therefore select the rows that match the font without the handlers writing back into it.
    connect(FontList, &QListWidget::itemClicked, this, KXGuarded([this] { FontNameChosen(); }));
    connect(StyleList, &QListWidget::itemClicked, this, KXGuarded([this] { FontStyleChosen(); }));
    connect(SizeList, &QListWidget::itemClicked, this, KXGuarded([this] { FontSizeChosen(); }));
    connect(ColorButton, &QPushButton::clicked, this, KXGuarded([this] { ChooseColor(); }));
}

void TKXCellPropForm::BuildBorderTab(QWidget* tab) {
    auto* group = KXPlaced(new QGroupBox(Text(45865), tab), 8, 8, 240, 260);
    // The preview shares the Edges array with the buttons built below.
    BorderPreview = KXPlaced(new BorderPreviewBox(Edges, group), 40, 60, 160, 120);
    // Edge buttons around the preview box: top, inside horizontal, bottom on the left side;
    // left, inside vertical, right under it.
    const QRect places[6] = {{8, 60, 26, 26},   {8, 107, 26, 26},   {8, 154, 26, 26},
                             {40, 186, 26, 26}, {107, 186, 26, 26}, {174, 186, 26, 26}};
    const char* names[6] = {"Top", "InsideH", "Bottom", "Left", "InsideV", "Right"};
    // Buttons are numbered 1 to 6 in the tag, the icon name and the calls to BorderButton, while
    // the arrays start at 0; edge 3, the bottom, is at index 2.
    for (int i = 0; i < 6; ++i) {
        auto* button = new QToolButton(group);
        button->setGeometry(places[i]);
        button->setCheckable(true);
        button->setProperty("tag", i + 1);
        button->setObjectName(QString("Edge") + names[i]);
        button->setIcon(KXToolGlyph("KX_EDGE" + QString::number(i + 1), names[i]));
        EdgeButtons[size_t(i)] = button;
        // A checkable button has already switched when clicked arrives, so -1 tells BorderButton
        // to take the state as it is.
        connect(button, &QToolButton::clicked, this, KXGuarded([this, i] { BorderButton({i + 1}, -1); }));
    }
    // Makes a button that sets several edges at once. The edge list is captured by value because
    // the click comes long after this function has returned.
    auto preset = [&](QToolButton*& button, const char* name, int x, std::vector<int> edges, int down) {
        button = KXPlaced(new QToolButton(group), x, 20, 50, 30);
        button->setObjectName(name);
        button->setText(name);
        connect(button, &QToolButton::clicked, this,
                KXGuarded([this, edges, down] { BorderButton(edges, down); }));
    };
    // Edges 1, 3, 4 and 6 are top, bottom, left and right; 2 and 5 are the inside lines.
    preset(OutsideButton, "Outside", 8, {1, 3, 4, 6}, 1);
    preset(InsideButton, "Inside", 64, {2, 5}, 1);
    preset(AllButton, "All", 120, {1, 2, 3, 4, 5, 6}, 1);
    preset(NoneButton, "None", 176, {1, 2, 3, 4, 5, 6}, 0);
    LineStyleList = KXPlaced(new QListWidget(tab), 256, 8, 150, 100);
    for (uint8_t style = 0; style < 5; ++style) {
        QPixmap pixmap(130, 8);
        pixmap.fill(Qt::white);
        QPainter painter(&pixmap);
        painter.setPen(QPen(Qt::black, 1, PreviewPen(style)));
        // Four one-pixel lines at y = 2 to 5 make a sample thick enough to see, with the dashes
        // lined up because each starts at x = 0.
        for (int y = 2; y < 6; ++y)
            painter.drawLine(0, y, 129, y);
        painter.end();
        auto* item = new QListWidgetItem(QIcon(pixmap), QString(), LineStyleList);
        item->setData(Qt::UserRole, style);
    }
    LineStyleList->setIconSize(QSize(130, 8));
    LineStyleList->setCurrentRow(0);
    LineWidthCombo = KXPlaced(new QComboBox(tab), 256, 116, 150, 21);
    // Editable, so widths outside the list can be typed; BorderButton parses the text.
    LineWidthCombo->setEditable(true);
    LineWidthCombo->addItems({"0.1", "0.5", "1", "1.5"});
    for (int width = 2; width <= 9; ++width)
        LineWidthCombo->addItem(QString::number(width));
    LineWidthCombo->setCurrentText("1");
    LineColorPicker = KXPlaced(new TKXColorPickerButton(tab), 256, 144, 70, 24);
    LineColorPicker->SetColorType(kxptLine);
    LineColorPicker->SetCurrentColor(clBlack);
    DoubleCheck = KXPlaced(new QCheckBox(Text(45864), tab), 256, 176, 150, 21);
}

// Rebuilds the list on each show. Families that don't scale smoothly are skipped, and the set
// drops repeated names. Each new item belongs to the list it is constructed with.
void TKXCellPropForm::FillFonts() {
    FontList->clear();
    std::set<QString> seen;
    const QIcon glyph = KXToolGlyph("KX_TRUETYPE_FNT", "T");
    for (const QString& family : QFontDatabase::families()) {
        if (!QFontDatabase::isSmoothlyScalable(family) || !seen.insert(family).second) continue;
        new QListWidgetItem(glyph, family, FontList);
    }
}

// The fonts must be listed before TakeInitialValues, which looks up the memo's font there and
// falls back to the first one. The selection is taken once here, and ApplyToCells writes to that
// same rectangle.
void TKXCellPropForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FillFonts();
    if (Grid) Selection = Grid->GetSelection();
    TakeInitialValues();
}

// Loads the controls from the first memo that the walk over the selection meets; the walk goes on,
// but later memos are ignored. If there is none, the format is the default one, both alignments
// are item 0 and word wrap is off.
void TKXCellPropForm::TakeInitialValues() {
    TKXCustomMemoView* memo = nullptr;
    if (Grid)
        KXForEachOwnerCell(*Grid, Selection, [&](int, int, TKXCellInfo& cell) {
            if (!memo) memo = MemoOf(cell);
        });
    FormatRecord = memo ? memo->FormatRecord : TKXDisplayFormat{};
    FDisplayFormat = memo ? memo->DisplayFormat : AnsiString();
    // Going through row -1 makes the next call a real change of row even if the kind is the same
    // as last time, so KindChanged runs and refills the formats. KindChanged itself ignores the
    // -1.
    KindList->setCurrentRow(-1);
    KindList->setCurrentRow(std::min<int>(FormatRecord.Kind, 4));
    HAlignCombo->setCurrentIndex(memo ? std::clamp(int(memo->HAlign()), 0, 3) : 0);
    VAlignCombo->setCurrentIndex(memo ? std::clamp(int(memo->VAlign()), 0, 2) : 0);
    WordWrapCheck->setChecked(memo && memo->GetWordWrap());
    if (memo) {
        // The font is copied, so trying out fonts leaves the memo alone until the dialog is
        // accepted.
        FPreviewFont->Assign(&memo->Font());
    } else {
        // With no memo to copy from, the font is the first listed family in black at the first
        // listed size.
        TFont font;
        if (FontList->count() > 0) font.SetName(cp936::FromUnicode(FontList->item(0)->text()));
        font.SetColor(clBlack);
        if (SizeList->count() > 0)
            KXApplyFontSize(font,
                            KXFontSizeOfItem(KXChineseUI() ? 0 : KXChineseSizeCount,
                                             KXFontSizeNames()[KXChineseUI() ? 0 : KXChineseSizeCount]));
        FPreviewFont->Assign(&font);
    }
    // Fixed-string matching ignores case. A font that isn't listed leaves no row selected, but its
    // name stays in the preview font and is still applied.
    const auto found = FontList->findItems(cp936::ToUnicode(FPreviewFont->Name()), Qt::MatchFixedString);
    FontList->setCurrentItem(found.isEmpty() ? nullptr : found.first());
    const TFontStyles style = FPreviewFont->Style();
    // The reverse of FontStyleChosen: bold counts 2 and italic 1, so bold italic selects row 3.
    StyleList->setCurrentRow((style.Contains(fsBold) ? 2 : 0) + (style.Contains(fsItalic) ? 1 : 0));
    // KXShowFontSize works on a combo box, so a temporary one that is never shown serves to get
    // the text for the edit.
    QComboBox sizeShown;
    KXShowFontSize(sizeShown, FPreviewFont->Height(), FPreviewFont->Size());
    SizeEdit->setText(sizeShown.currentText());
    UpdatePreview();
}

void TKXCellPropForm::KindChanged() {
    const int kind = KindList->currentRow();
    if (kind < 0) return;
    const FormatTexts texts = KindFormats[size_t(kind)];
    // Clearing and filling would otherwise run FormatChanged on a half-built list.
    FormatList->blockSignals(true);
    FormatList->clear();
    for (int i = 0; i < texts.Count; ++i)
        FormatList->addItem(Text(texts.First + i));
    FormatList->blockSignals(false);
    // The stored preset applies only to its own kind. With a record of kind 1 and preset 3, kind 1
    // opens at row 3 and kind 2 at row 0; a preset beyond the list also falls back to row 0.
    const int preset = kind == FormatRecord.Kind ? FormatRecord.Preset : 0;
    FormatList->setCurrentRow(preset < texts.Count ? preset : 0);
    FormatChanged();
}

void TKXCellPropForm::FormatChanged() {
    const int kind = KindList->currentRow();
    const int index = FormatList->currentRow();
    // The last item is the custom format and enables the format text. Decimals and separator
    // belong to the other items of kind 1, rows 0 to 3. Edits that don't apply are disabled and
    // emptied, and ApplyToCells relies on this when it tests whether FormatEdit is enabled.
    const bool custom = index == FormatList->count() - 1;
    const bool digits = kind == 1 && !custom;
    DecimalsEdit->setEnabled(digits);
    DelimiterEdit->setEnabled(digits);
    DecimalsEdit->setText(digits ? QString::number(FormatRecord.Decimals) : QString());
    DelimiterEdit->setText(digits ? QString(QChar::fromLatin1(FormatRecord.DecimalSeparator)) : QString());
    FormatEdit->setEnabled(custom);
    FormatEdit->setText(custom ? cp936::ToUnicode(FDisplayFormat) : QString());
}

void TKXCellPropForm::FontNameChosen() {
    if (!FontList->currentItem()) return;
    const AnsiString name = cp936::FromUnicode(FontList->currentItem()->text());
    FPreviewFont->SetName(name);
    // In code page 936 a first byte of 0x81 or more begins a double-byte character, so a font with
    // such a name gets charset 134 and others get 0. Without the Chinese interface the charset is
    // left alone.
    if (KXChineseUI()) FPreviewFont->SetCharset(!name.empty() && uint8_t(name[0]) >= 0x81 ? 134 : 0);
    UpdatePreview();
}

void TKXCellPropForm::FontStyleChosen() {
    const int row = StyleList->currentRow();
    TFontStyles style;
    if (row == 1 || row == 3) style.Include(fsItalic);
    if (row >= 2) style.Include(fsBold);
    FPreviewFont->SetStyle(style);
    UpdatePreview();
}

void TKXCellPropForm::FontSizeChosen() {
    const int row = SizeList->currentRow();
    if (row < 0) return;
    // Turns the row back into an index of the full name list: without the Chinese interface, row 0
    // stands for index KXChineseSizeCount.
    const int index = row + (KXChineseUI() ? 0 : KXChineseSizeCount);
    const QString name = SizeList->item(row)->text();
    KXApplyFontSize(*FPreviewFont, KXFontSizeOfItem(index, cp936::FromUnicode(name)));
    SizeEdit->setText(name);
    UpdatePreview();
}

void TKXCellPropForm::ChooseColor() {
    QColorDialog dialog(ColorToQColor(FPreviewFont->Color()), this);
    if (ShowModalDialog(dialog) != mrOk) return;
    const QColor color = dialog.currentColor();
    // TColor keeps red in the lowest byte and blue in the third, the reverse of the usual RGB
    // notation. Red 255, green 128, blue 0 gives 0x0080FF.
    FPreviewFont->SetColor(TColor(color.red() | color.green() << 8 | color.blue() << 16));
    UpdatePreview();
}

// Called after each change to the preview font. The sample is the font's own name, or fixed
// letters while there is no name.
void TKXCellPropForm::UpdatePreview() {
    Preview->setFont(ToQFont(*FPreviewFont));
    Preview->setText(FPreviewFont->Name().empty() ? "AaBbYyZz" : cp936::ToUnicode(FPreviewFont->Name()));
    QPalette palette = Preview->palette();
    palette.setColor(QPalette::WindowText, ColorToQColor(FPreviewFont->Color()));
    Preview->setPalette(palette);
    QPalette panel = ColorPanel->palette();
    panel.setColor(QPalette::Window, ColorToQColor(FPreviewFont->Color()));
    ColorPanel->setPalette(panel);
}

// setDown: 1 puts the edges' buttons down, 0 up, -1 leaves the one edge button as clicked.
void TKXCellPropForm::BorderButton(const std::vector<int>& edges, int setDown) {
    // The width is parsed before anything is recorded, so text that is refused with an exception
    // changes no edge record.
    const double width = StrToFloat(cp936::FromUnicode(LineWidthCombo->currentText()));
    // Tells ApplyToCells that borders were touched. While it is false, OK leaves the frames of the
    // cells as they are, which matters when they differ from cell to cell.
    BordersChanged = true;
    const uint8_t style = uint8_t(std::max(0, LineStyleList->currentRow()));
    for (int edge : edges) {
        QToolButton* button = EdgeButtons[size_t(edge - 1)];
        if (setDown >= 0) button->setChecked(setDown == 1);
        TKXBorderEdge& record = Edges[size_t(edge - 1)];
        // The whole record is replaced with the line settings of this moment, so changing style,
        // width or colour later affects an edge only when its button is used again. "Outside" with
        // width 1.5 fills indexes 0, 2, 3 and 5 and leaves the inside records alone.
        record = {button->isChecked(), style, width, LineColorPicker->CurrentColor(),
                  DoubleCheck->isChecked()};
    }
    BorderPreview->update();
}

// Changes reach the grid only here, and only for an accepted dialog. OnBeforeApply runs first,
// while the cells still hold their old values.
void TKXCellPropForm::done(int result) {
    if (result == QDialog::Accepted)
        CallGuarded([this] {
            if (OnBeforeApply) OnBeforeApply();
            ApplyToCells();
        });
    QDialog::done(result);
}

// Reads the controls back into the copies and writes them to each owner cell of the selection.
// Format and word wrap go to memos only, while alignment and font are set through the cell.
// Without a grid it does nothing.
void TKXCellPropForm::ApplyToCells() {
    if (!Grid) return;
    FormatRecord.Kind = uint8_t(std::max(0, KindList->currentRow()));
    FormatRecord.Preset = uint8_t(std::max(0, FormatList->currentRow()));
    // Empty or unreadable decimals count as 0, which is also what the disabled, emptied edit
    // gives. An empty separator becomes a comma.
    FormatRecord.Decimals = uint8_t(StrToIntDef(cp936::FromUnicode(DecimalsEdit->text()), 0));
    const QString delimiter = DelimiterEdit->text();
    FormatRecord.DecimalSeparator = delimiter.isEmpty() ? ',' : char(delimiter.at(0).toLatin1());
    // The text is taken over only for a custom format; otherwise the previous string is kept and
    // written along with the record.
    if (FormatEdit->isEnabled()) FDisplayFormat = cp936::FromUnicode(FormatEdit->text());
    const TKXGridRect sel = Selection;
    KXForEachOwnerCell(*Grid, sel, [&](int, int, TKXCellInfo& cell) {
        TKXCustomMemoView* memo = MemoOf(cell);
        if (memo) {
            memo->FormatRecord = FormatRecord;
            memo->DisplayFormat = FDisplayFormat;
        }
        cell.SetHAlign(TKXHAlign(HAlignCombo->currentIndex()));
        cell.SetVAlign(TKXVAlign(VAlignCombo->currentIndex()));
        if (memo) memo->SetWordWrap(WordWrapCheck->isChecked());
        cell.SetFont(*FPreviewFont);
        // Returning here ends the work for this one cell; the walk continues with the next.
        if (!BordersChanged || !cell.View()) return;
        TKXView& view = *cell.View();
        // Copies an edge record into a frame line, converting its width from screen pixels. In the
        // calls below, a cell side on the rim of the selection takes the outer edge and a side
        // within it the inside edge. With rows 2 to 4 selected, a cell in row 2 gets the top
        // record above and the inside one below, while a cell merged over 2 to 4 gets top and
        // bottom.
        const auto set = [](TKXFrameLine& line, const TKXBorderEdge& edge) {
            line.Visible = edge.Visible;
            line.Color = edge.Color;
            line.mmWidth = KXFromUnits(kxutScreenPixels, edge.Width);
            line.SetStyle(TPenStyle(edge.Style));
            line.DoubleFrame = edge.Double;
        };
        set(view.TopFrame(), Edges[cell.StartRow == sel.Top ? 0 : 1]);
        set(view.BottomFrame(), Edges[cell.EndRow == sel.Bottom ? 2 : 1]);
        set(view.LeftFrame(), Edges[cell.StartCol == sel.Left ? 3 : 4]);
        set(view.RightFrame(), Edges[cell.EndCol == sel.Right ? 5 : 4]);
    });
}

// ---------------------------------------------------------------------------------------------
// Header, footer and caption texts

TKXFormEditorHF::TKXFormEditorHF(QWidget* parent) : QDialog(parent) {
    setObjectName("TKXFormEditorHF");
    SetupForm(*this, 45873, 520, 400);
    Tabs = KXPlaced(new QTabWidget(this), 8, 8, 504, 350);
    const int tabTexts[2] = {45867, 45870};
    const int groupTexts[4] = {45868, 45869, 45871, 45872};
    // Counts on through all groups, so groups 0 to 3 own memos 0-2, 3-5, 6 and 7-9.
    // ChooseGroupFont repeats this layout in its tables, and the two must agree.
    int memo = 0;
    for (int t = 0; t < 2; ++t) {
        auto* tab = new QWidget(Tabs);
        Tabs->addTab(tab, Text(tabTexts[t]));
        for (int g = 0; g < 2; ++g) {
            const int group = t * 2 + g;
            auto* label = KXPlaced(new QLabel(Text(groupTexts[group]), tab), 8, 8 + g * 150, 200, 18);
            label->setCursor(Qt::PointingHandCursor);
            // A QLabel has no click signal, so eventFilter catches the mouse press.
            label->installEventFilter(this);
            GroupLabels[size_t(group)] = label;
            const int count = group == 2 ? 1 : 3;
            // Three memos of 156 with steps of 162 end at x = 488, the same as the single memo of
            // 480 that starts at 8.
            const int width = count == 1 ? 480 : 156;
            for (int i = 0; i < count; ++i, ++memo) {
                auto* edit = KXPlaced(new QPlainTextEdit(tab), 8 + i * 162, 28 + g * 150, width, 112);
                edit->setLineWrapMode(QPlainTextEdit::NoWrap);
                edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
                edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
                edit->setObjectName(QString("Memo%1").arg(memo));
                // Mouse events of a text edit go to its viewport, so the filter must be installed
                // there and not on the edit.
                edit->viewport()->installEventFilter(this);
                Memos[size_t(memo)] = edit;
                FFonts[size_t(memo)] = std::make_unique<TFont>();
            }
        }
    }
    Tabs->setCurrentIndex(0);
    AddOkCancel(*this, OkButton, CancelButton, 350, 366);
}

// Line breaks become plain newlines, and one final break is dropped so that no empty last line
// shows: "a\r\nb\r\n" is displayed as two lines. The font is copied, not referenced.
void TKXFormEditorHF::SetMemo(int index, const AnsiString& text, const TFont& font) {
    QString lines = cp936::ToUnicode(text);
    lines.replace("\r\n", "\n");
    if (lines.endsWith('\n')) lines.chop(1);
    Memos[size_t(index)]->setPlainText(lines);
    FFonts[size_t(index)]->Assign(&font);
    Memos[size_t(index)]->setFont(ToQFont(font));
}

// Restores CR LF breaks but not the final one that SetMemo dropped, so "a\r\nb\r\n" comes back as
// "a\r\nb".
AnsiString TKXFormEditorHF::MemoText(int index) const {
    return cp936::FromUnicode(Memos[size_t(index)]->toPlainText().replace("\n", "\r\n"));
}

// Events handled here are consumed by returning true, so a double click opens the editor and does
// not also select a word; the rest go on to QDialog.
bool TKXFormEditorHF::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        for (int group = 0; group < 4; ++group)
            if (watched == GroupLabels[size_t(group)]) {
                CallGuarded([this, group] { ChooseGroupFont(group); });
                return true;
            }
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        for (int i = 0; i < 10; ++i)
            if (watched == Memos[size_t(i)]->viewport()) {
                CallGuarded([this, i] { EditMemo(i); });
                return true;
            }
    }
    return QDialog::eventFilter(watched, event);
}

void TKXFormEditorHF::ChooseGroupFont(int group) {
    static const int firstMemo[4] = {0, 3, 6, 7};
    static const int count[4] = {3, 3, 1, 3};
    // The dialog starts from the font of the group's first memo, even if the others differ, and OK
    // gives all memos of the group the same choice. Group 3 covers memos 7, 8 and 9.
    QFontDialog dialog(ToQFont(*FFonts[size_t(firstMemo[group])]), this);
    if (ShowModalDialog(dialog) != mrOk) return;
    for (int i = firstMemo[group]; i < firstMemo[group] + count[group]; ++i) {
        FromQFont(dialog.currentFont(), *FFonts[size_t(i)]);
        // The display font is built from the stored TFont, so the memo shows what was kept rather
        // than what Qt offered.
        Memos[size_t(i)]->setFont(ToQFont(*FFonts[size_t(i)]));
    }
}

// The memo text editor of the open designer edits a copy of the lines.
void TKXFormEditorHF::EditMemo(int index) {
    QDialog editor(this);
    editor.setWindowTitle(windowTitle());
    auto* text = new QPlainTextEdit(&editor);
    text->setObjectName("EditorText");
    // Text passes between the two edits with Qt's own newlines, so no conversion is needed. The
    // memo changes only on OK.
    text->setPlainText(Memos[size_t(index)]->toPlainText());
    text->setGeometry(8, 8, 400, 240);
    QPushButton *ok = nullptr, *cancel = nullptr;
    AddOkCancel(editor, ok, cancel, 248, 256);
    editor.resize(416, 290);
    if (ShowModalDialog(editor) == mrOk) Memos[size_t(index)]->setPlainText(text->toPlainText());
}

// ---------------------------------------------------------------------------------------------
// Rows and columns

TKXGetGridColumnsForm::TKXGetGridColumnsForm(QWidget* parent) : QDialog(parent) {
    setObjectName("TKXGetGridColumnsForm");
    SetupForm(*this, 45693, 220, 110);
    Label(this, 45690, 12, 14);
    RowsEdit = KXPlaced(new TKXSpinEdit(this), 80, 10, 120, 21);
    Label(this, 45691, 12, 44);
    ColumnsEdit = KXPlaced(new TKXSpinEdit(this), 80, 40, 120, 21);
    // Both counts are whole numbers from 2 to 100000.
    for (TKXSpinEdit* edit : {RowsEdit, ColumnsEdit}) {
        edit->SetValueType(kxvtInteger);
        edit->SetMinValue(2);
        edit->SetMaxValue(100000);
    }
    RowsEdit->setObjectName("RowsEdit");
    ColumnsEdit->setObjectName("ColumnsEdit");
    AddOkCancel(*this, OkButton, CancelButton, 40, 76);
}

void TKXGetGridColumnsForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    RowsEdit->setFocus();
}

// ---------------------------------------------------------------------------------------------
// Value with unit

TKXEditCellWidthForm::TKXEditCellWidthForm(QWidget* parent) : QDialog(parent) {
    setObjectName("TKXEditCellWidthForm");
    SetupForm(*this, 0, 260, 190);
    ValueLabel = KXPlaced(new QLabel(this), 12, 14, 100, 18);
    ValueEdit = KXPlaced(new TKXSpinEdit(this), 110, 10, 130, 21);
    ValueEdit->setObjectName("ValueEdit");
    ValueEdit->SetValueType(kxvtInteger);
    ValueEdit->SetMinValue(2);
    ValueEdit->SetMaxValue(100000);
    UnitGroup = KXPlaced(new QGroupBox(Text(45284), this), 12, 40, 236, 100);
    // The position in this array is the TKXUnitType value of the button, so the texts must follow
    // the enum's order. The buttons form two columns: unit 3 lands at x = 124, y = 54.
    const int texts[4] = {45294, 45296, 45295, 45315};
    for (int unit = 0; unit < 4; ++unit) {
        auto* button = KXPlaced(new QRadioButton(Text(texts[unit]), UnitGroup), 12 + (unit % 2) * 112,
                                24 + (unit / 2) * 30, 108, 21);
        button->setObjectName(QString("Unit%1").arg(unit));
        UnitButtons[size_t(unit)] = button;
        connect(button, &QRadioButton::clicked, this,
                KXGuarded([this, unit] { UnitChosen(TKXUnitType(unit)); }));
    }
    UnitButtons[0]->setChecked(true);
    AddOkCancel(*this, OkButton, CancelButton, 88, 152);
}

// Falls back to screen pixels if no button is checked.
TKXUnitType TKXEditCellWidthForm::SelectedUnit() const {
    for (int unit = 0; unit < 4; ++unit)
        if (UnitButtons[size_t(unit)]->isChecked()) return TKXUnitType(unit);
    return kxutScreenPixels;
}

// States which unit the value in the edit is in, without converting it. Checking a button from
// code doesn't emit clicked, so UnitChosen is not run.
void TKXEditCellWidthForm::SetUnit(TKXUnitType unit) {
    UnitButtons[size_t(unit)]->setChecked(true);
    FUnit = unit;
}

// Converts the value by way of thousandths of a millimetre. Clicking the current unit again does
// nothing, which spares the value a needless rounding.
void TKXEditCellWidthForm::UnitChosen(TKXUnitType unit) {
    if (unit == FUnit) return;
    // Read while FUnit is still the old unit and before the edit's type, minimum and decimals
    // change, as those could alter the value.
    const int32_t thousandths = KXFromUnits(FUnit, ValueEdit->Value());
    const bool whole = unit == kxutScreenPixels || unit == kxutMMThousandths;
    if (ValueEdit->ValueType() != kxvtFloat) ValueEdit->SetValueType(kxvtFloat);
    // The initial minimum of 2 suits pixels, but the same length can be a fraction in a coarser
    // unit.
    ValueEdit->SetMinValue(0);
    ValueEdit->SetDecimal(whole ? 0 : 2);
    ValueEdit->SetValue(KXToUnits(thousandths, unit));
    // Set last, because the conversion above needs the old unit and ValueInPixels reads the value
    // by this field.
    FUnit = unit;
}

int TKXEditCellWidthForm::ValueInPixels() const {
    return KXUnitsToPixels(FUnit, ValueEdit->Value());
}

void TKXEditCellWidthForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    ValueEdit->setFocus();
}
