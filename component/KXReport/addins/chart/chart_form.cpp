/*
 * Builds and runs the dialog that edits a chart's options and series, on a copy of the chart data,
 * in two layers: a shared editor and the form for the chart object. The shared part holds the
 * series list, the option, type and marks pages and the buttons, and leaves the data page to the
 * derived form. FSelected names the series whose values the controls now show; StoreSelected
 * writes them into the copy and LoadSelected reads them back. Whatever changes the selection or
 * the order of the series therefore stores first, then reloads. BuildCommon has to run before any
 * of this, as it creates the controls.
 */
#include "addins/chart/chart_form.h"

#include "addins/chart/chart_view.h"
#include "core/base/resource_manager.h"
#include "core/datasource/dictionary.h"
#include "core/objects/memo_view.h"
#include "core/pages/page.h"
#include "core/report/page_list.h"
#include "core/report/report.h"
#include "output/controls/dialog_support.h"
#include "output/controls/popup_window.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/number_format.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Resource texts are in code page 936, so they are converted here once for all captions; `number`
// is the resource's number.
QString Text(int number) {
    return cp936::ToUnicode(KXLoadText(number));
}

// The 24 x 24 picture of a chart type: a few strokes in the type's shape.
QPixmap TypePicture(int type) {
    // The cases follow the rows of the type list: the delegate passes the row number as `type`, so
    // a new row needs its own case or it gets the pie.
    QPixmap picture(24, 24);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.setPen(QPen(Qt::darkBlue, 2));
    p.setBrush(QColor(80, 120, 220));
    switch (type) {
    case 0:
        p.drawPolyline(QPolygon({QPoint(2, 20), QPoint(8, 10), QPoint(14, 16), QPoint(22, 4)}));
        break;
    case 1:
        p.drawPolygon(
            QPolygon({QPoint(2, 22), QPoint(2, 14), QPoint(10, 6), QPoint(22, 12), QPoint(22, 22)}));
        break;
    case 2:
        for (QPoint point : {QPoint(5, 18), QPoint(10, 8), QPoint(16, 14), QPoint(20, 5)})
            p.drawEllipse(point, 2, 2);
        break;
    case 3:
        // Bars grow to the right on a common base at y = 22: heights 8, 12 and 16, so the tops lie
        // at 14, 10 and 6.
        for (int i = 0; i < 3; ++i)
            p.drawRect(3 + i * 7, 22 - (i + 2) * 4, 5, (i + 2) * 4);
        break;
    case 4:
        for (int i = 0; i < 3; ++i)
            p.drawRect(2, 3 + i * 7, (i + 2) * 4, 5);
        break;
    default:
        // Qt counts angles in sixteenths of a degree, so 270 * 16 draws three quarters of a
        // circle.
        p.drawPie(QRect(2, 2, 20, 20), 0, 270 * 16);
        break;
    }
    return picture;
}

// Lists drawn with a picture at the left: chart types (24 x 24, text 10 pixels after it),
// data sets and fields (16 x 16, 2 pixels from the left, text 4 pixels after it).
class PictureDelegate : public QStyledItemDelegate {
  public:
    enum Kind { Types, DataSets, Fields };
    PictureDelegate(Kind kind, QObject* parent) : QStyledItemDelegate(parent), FKind(kind) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The painter is shared by all the items of the view, so the pen set below must be undone
        // by restore().
        painter->save();
        const bool selected = option.state & QStyle::State_Selected;
        painter->fillRect(option.rect, selected ? option.palette.highlight() : option.palette.base());
        painter->setPen(selected ? option.palette.highlightedText().color() : option.palette.text().color());
        const QRect r = option.rect;
        if (FKind == Types) {
            // The row itself is the chart type, which ties the order of the list to the cases of
            // TypePicture.
            painter->drawPixmap(r.left() + 4, r.top() + (r.height() - 24) / 2, TypePicture(index.row()));
        } else {
            // The small glyphs are drawn with the text's pen, so they follow the highlight colour:
            // a box with three lines at y = 5, 9 and 13 for a data set, a box around a filled 7 x
            // 4 bar for a field.
            const QRect glyph(r.left() + 2, r.top() + (r.height() - 16) / 2, 16, 16);
            painter->drawRect(glyph.adjusted(1, 1, -2, -2));
            if (FKind == DataSets)
                for (int y = 5; y < 14; y += 4)
                    painter->drawLine(glyph.left() + 1, glyph.top() + y, glyph.right() - 1, glyph.top() + y);
            else
                painter->fillRect(glyph.adjusted(4, 6, -5, -6), painter->pen().color());
        }
        const int textLeft = r.left() + TextIndent();
        // QRect::right() is the last pixel inside the rectangle, hence the + 1 to get the full
        // width left for the text.
        painter->drawText(QRect(textLeft, r.top(), r.right() + 1 - textLeft, r.height()),
                          Qt::AlignVCenter | Qt::AlignLeft, index.data().toString());
        painter->restore();
    }
    // Room for the picture, the whole text and a little space after it.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The base size knows nothing of the drawn picture. The height is raised to at least 28
        // for types and 18 for the others, and the width is computed anew: a 50 pixel text needs
        // 38 + 50 + 4 = 92 for a type and 22 + 50 + 4 = 76 for a data set or field.
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(std::max(size.height(), FKind == Types ? 28 : 18));
        size.setWidth(TextIndent() + option.fontMetrics.horizontalAdvance(index.data().toString()) + 4);
        return size;
    }

  private:
    Kind FKind;

    // From the item's left edge to its text: the picture and the space after it.
    int TextIndent() const { return FKind == Types ? 4 + 24 + 10 : 2 + 16 + 4; }
};

QGroupBox* Group(int title, QWidget* parent) {
    return new QGroupBox(Text(title), parent);
}

} // namespace

void KXSetFieldListDelegate(QComboBox& box, bool dataSets) {
    // A view does not take ownership of its delegate, so the box is made the parent and frees it.
    box.setItemDelegate(
        new PictureDelegate(dataSets ? PictureDelegate::DataSets : PictureDelegate::Fields, &box));
    // The drop-down is as wide as the pictures and the longest name need.
    const auto fit = [&box] {
        QAbstractItemView* view = box.view();
        // The scroll bar's width is added whether or not it shows, so a long list does not cut off
        // its longest name.
        view->setMinimumWidth(view->sizeHintForColumn(0) + 2 * view->frameWidth() +
                              view->verticalScrollBar()->sizeHint().width());
    };
    // The lists are filled after this call and again at each change of data set, so the width is
    // measured whenever the model's rows change. The box is the context of the connections, which
    // end with it and keep the captured reference valid.
    QObject::connect(box.model(), &QAbstractItemModel::rowsInserted, &box, fit);
    QObject::connect(box.model(), &QAbstractItemModel::rowsRemoved, &box, fit);
    QObject::connect(box.model(), &QAbstractItemModel::modelReset, &box, fit);
}

QString KXNoDataSetText() {
    return Text(47076);
}

void KXFillFieldLists(TKXReportView* view, const QString& dataSet, std::initializer_list<QComboBox*> boxes) {
    // A null view, a view without a report, an empty name and the "no data set" entry all leave
    // `fields` empty; the boxes are still cleared, so no fields of an earlier data set remain.
    TKXReport* report = view ? KXReportOfView(*view) : nullptr;
    TStringList fields;
    if (report && !dataSet.isEmpty() && dataSet != KXNoDataSetText())
        report->Dictionary().GetFieldList(cp936::FromUnicode(dataSet), fields);
    for (QComboBox* box : boxes) {
        box->clear();
        for (int i = 0; i < fields.Count(); ++i)
            box->addItem(cp936::ToUnicode(fields.Strings(i)));
    }
}

void KXFillDataSetList(TKXReportView& view, QComboBox& box) {
    // The "no data set" text has to stay at index 0, because LoadData falls back to that index
    // when a series names a data set that is not listed. The box is not cleared first: a second
    // call would add the names again.
    box.addItem(KXNoDataSetText());
    TKXReport* report = KXReportOfView(view);
    if (!report) return;
    TStringList names;
    report->Dictionary().GetDataSetList(names);
    for (int i = 0; i < names.Count(); ++i)
        box.addItem(cp936::ToUnicode(names.Strings(i)));
}

// --- the shared editor -----------------------------------------------------------------------

TKXChartEditor::TKXChartEditor(int width, int height, QWidget* parent) : QDialog(parent) {
    // Only the window itself is set up here. The derived constructor calls BuildCommon once its
    // own page exists.
    setWindowTitle(Text(45590));
    SetDialogFont(*this, KXLoadText);
    resize(width, height);
    KXCentreOnScreen(*this);
}

QRadioButton* TKXChartEditor::MarksStyleButton(int style) const {
    // Answers null for a style without a button; the ids are 0 to 4.
    return qobject_cast<QRadioButton*>(FMarks->button(style));
}

// Creates the shared controls around the derived form's `dataPage`. `optionsExtra` may be null;
// otherwise it goes below the check boxes of the options page. Both widgets get their parent here,
// through the tab widget and the layout.
void TKXChartEditor::BuildCommon(QWidget* dataPage, int dataTitle, QWidget* optionsExtra) {
    auto* layout = new QGridLayout(this);
    FList = new QListWidget(this);
    FList->setContextMenuPolicy(Qt::CustomContextMenu);
    FList->setMaximumWidth(120);
    layout->addWidget(FList, 0, 0);
    FPages = new QTabWidget(this);
    layout->addWidget(FPages, 0, 1);

    FPopup = new QMenu(this);
    // The handlers are wrapped because storing the selected series can throw, for example on a
    // count that is no number, and an exception must not travel through Qt's event loop.
    FAdd = FPopup->addAction(Text(45616), this, KXGuarded([this] { Add(); }));
    FDelete = FPopup->addAction(Text(45617), this, KXGuarded([this] { Delete(); }));
    FTitle = FPopup->addAction(Text(45618), this, KXGuarded([this] { EditTitle(); }));
    FPopup->addSeparator();
    FUp = FPopup->addAction(Text(45619), this, KXGuarded([this] { Move(-1); }));
    FDown = FPopup->addAction(Text(45620), this, KXGuarded([this] { Move(1); }));
    connect(FList, &QListWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { FPopup->popup(FList->viewport()->mapToGlobal(at)); });
    // Runs on every change of row by the user; ReloadList blocks this signal while it rebuilds the
    // list.
    connect(FList, &QListWidget::currentRowChanged, this,
            [this](int row) { CallGuarded([&] { Select(row); }); });

    // Options page.
    auto* options = new QWidget;
    auto* optionsLayout = new QVBoxLayout(options);
    auto* optionGroup = Group(45595, options);
    auto* optionBox = new QHBoxLayout(optionGroup);
    FLegend = new QCheckBox(Text(45598), optionGroup);
    FAxis = new QCheckBox(Text(45599), optionGroup);
    FDim3D = new QCheckBox(Text(45596), optionGroup);
    for (QCheckBox* box : {FLegend, FAxis, FDim3D})
        optionBox->addWidget(box);
    optionsLayout->addWidget(optionGroup);
    if (optionsExtra) optionsLayout->addWidget(optionsExtra);
    optionsLayout->addStretch();
    FPages->addTab(options, Text(45597));

    // Type page.
    FTypePage = new QWidget;
    auto* typeLayout = new QHBoxLayout(FTypePage);
    FTypeGroup = Group(45593, FTypePage);
    auto* typeBox = new QVBoxLayout(FTypeGroup);
    FTypes = new QListWidget(FTypeGroup);
    FTypes->setItemDelegate(new PictureDelegate(PictureDelegate::Types, FTypes));
    // Six names in the order of TypePicture's cases; the row is what StoreSelected writes as
    // ChartType.
    for (int text = 45624; text <= 45629; ++text)
        FTypes->addItem(Text(text));
    // Every picture and name whole, beside the scroll bar a short page may need.
    FTypes->setMinimumWidth(FTypes->sizeHintForColumn(0) + 2 * FTypes->frameWidth() +
                            FTypes->verticalScrollBar()->sizeHint().width());
    typeBox->addWidget(FTypes);
    typeLayout->addWidget(FTypeGroup);
    FTypeOptions = Group(45595, FTypePage);
    FShowMarks = new QCheckBox(Text(45600), FTypeOptions);
    // This group has no layout: its controls sit at fixed positions. The colour button ends at 120
    // + 115 = 235, and the minimum width of 245 set below leaves 10 pixels beside it.
    FShowMarks->move(10, 20);
    FColored = new QCheckBox(Text(45601), FTypeOptions);
    FColored->move(10, 44);
    FColor = new TKXColorPickerButton(FTypeOptions);
    FColor->SetColorType(kxptFill);
    FColor->setGeometry(120, 30, 115, 25);
    // One colour for the series makes sense only while its points are not coloured one by one.
    // LoadSelected's setChecked also fires this, and UpdateEnabled then settles the final state.
    connect(FColored, &QCheckBox::toggled, this,
            [this](bool on) { FColor->setEnabled(!on && FSelected >= 0); });
    FTypeOptions->setMinimumWidth(245);
    typeLayout->addWidget(FTypeOptions);
    FPages->addTab(FTypePage, Text(45591));

    FPages->addTab(dataPage, Text(dataTitle));

    // Marks page.
    FMarksPage = new QWidget;
    auto* marksLayout = new QVBoxLayout(FMarksPage);
    FMarksGroup = Group(45605, FMarksPage);
    auto* marksBox = new QVBoxLayout(FMarksGroup);
    FMarks = new QButtonGroup(this);
    for (int style = 0; style < 5; ++style) {
        auto* button = new QRadioButton(Text(45606 + style), FMarksGroup);
        // The button's id is the marks style, so loading and storing need no table.
        FMarks->addButton(button, style);
        marksBox->addWidget(button);
    }
    marksLayout->addWidget(FMarksGroup);
    FPages->addTab(FMarksPage, Text(45604));

    auto* buttons = new QHBoxLayout;
    FChartButton = new QPushButton(Text(45623), this);
    FOk = new QPushButton(Text(47000), this);
    FOk->setDefault(true);
    FCancel = new QPushButton(Text(47001), this);
    buttons->addWidget(FChartButton);
    buttons->addStretch();
    buttons->addWidget(FOk);
    buttons->addWidget(FCancel);
    layout->addLayout(buttons, 1, 0, 1, 2);
    connect(FChartButton, &QPushButton::clicked, this, KXGuarded([this] { ChartProperties(); }));
    connect(FOk, &QPushButton::clicked, this, KXGuarded([this] { Accept(); }));
    // Cancelling skips StoreSelected, so an invalid entry cannot keep the dialog open.
    connect(FCancel, &QPushButton::clicked, this, [this] { SetModalResult(*this, mrCancel); });
}

void TKXChartEditor::ShowCopy() {
    // The options are numbered 0 for 3D, 1 for the legend and 2 for the axes, here as in
    // ChartProperties and Accept.
    FLegend->setChecked(CopyOption(1));
    FAxis->setChecked(CopyOption(0 + 2));
    FDim3D->setChecked(CopyOption(0));
    // When the chart's own settings are used, the type and marks pages are hidden and the chart
    // button takes their place; UpdateEnabled then also blocks changes to the list of series.
    const bool own = UseChartSetting();
    FChartButton->setVisible(own);
    FPages->setTabVisible(FPages->indexOf(FTypePage), !own);
    FPages->setTabVisible(FPages->indexOf(FMarksPage), !own);
    FSelected = -1;
    ReloadList(0);
}

void TKXChartEditor::ReloadList(int select) {
    // With no selection and the list's signals blocked, clearing and refilling cannot store the
    // controls' old values into a series that has since moved to that index.
    FSelected = -1;
    const QSignalBlocker block(FList);
    FList->clear();
    for (int i = 0; i < Count(); ++i)
        FList->addItem(cp936::ToUnicode(Look(i).Title));
    // An empty copy gives row -1: ReloadList(0) with Count() 0 selects nothing, and LoadSelected
    // then just disables the controls.
    FList->setCurrentRow(select < Count() ? select : -1);
    FSelected = FList->currentRow();
    LoadSelected();
}

void TKXChartEditor::Select(int row) {
    // Has to run while FSelected still names the old row. If it throws, FSelected stays and the
    // controls keep the values that were refused.
    StoreSelected();
    FSelected = row;
    LoadSelected();
}

void TKXChartEditor::LoadSelected() {
    if (FSelected >= 0 && FSelected < Count()) {
        const TKXSeriesLook& look = Look(FSelected);
        // The list ends at row 5 and the marks buttons at id 4, so higher stored numbers show as
        // the last entry.
        FTypes->setCurrentRow(std::min<int>(look.ChartType, 5));
        FShowMarks->setChecked(look.ShowMarks);
        FColored->setChecked(look.Colored);
        FColor->SetCurrentColor(look.Color);
        if (QAbstractButton* button = FMarks->button(std::min<int>(look.MarksStyle, 4)))
            button->setChecked(true);
        LoadData(FSelected);
    }
    // Runs without a selection too, so that the controls are switched off when the list is empty.
    UpdateEnabled();
}

void TKXChartEditor::UpdateEnabled() {
    // Editing needs a selected series. Adding, deleting, renaming and moving also need the chart's
    // own settings to be off; adding is possible with an empty list.
    const bool any = FSelected >= 0 && FSelected < Count();
    const bool own = UseChartSetting();
    FAdd->setEnabled(!own);
    for (QAction* action : {FDelete, FTitle, FUp, FDown})
        action->setEnabled(any && !own);
    for (QWidget* control : {static_cast<QWidget*>(FTypes), static_cast<QWidget*>(FShowMarks),
                             static_cast<QWidget*>(FColored), static_cast<QWidget*>(FMarksGroup)})
        control->setEnabled(any);
    FColor->setEnabled(any && !FColored->isChecked());
    EnableData(any);
}

void TKXChartEditor::StoreSelected() {
    // Lets callers store without checking for a selection first.
    if (FSelected < 0 || FSelected >= Count()) return;
    TKXSeriesLook& look = Look(FSelected);
    // No current row and no checked button both answer -1, which is stored as 0.
    look.ChartType = uint8_t(std::max(0, FTypes->currentRow()));
    look.ShowMarks = FShowMarks->isChecked();
    look.Colored = FColored->isChecked();
    look.MarksStyle = uint8_t(std::max(0, FMarks->checkedId()));
    // May throw. The type and marks are then already in the copy, while the colour keeps its old
    // value.
    StoreData(FSelected);
    look.Color = FColor->CurrentColor();
}

void TKXChartEditor::Add() {
    // If storing fails, no series is appended.
    StoreSelected();
    AppendSeries();
    ReloadList(Count() - 1);
}

void TKXChartEditor::Delete() {
    if (FSelected < 0) return;
    // Nothing is stored first, as the series is going away. After deleting index 1 of three, the
    // former third series has index 1; ReloadList drops the selection before the old values could
    // reach it.
    DeleteSeries(FSelected);
    ReloadList(0);
}

void TKXChartEditor::EditTitle() {
    if (FSelected < 0) return;
    // Stores the other controls before the modal box opens.
    StoreSelected();
    QInputDialog box(this);
    box.setWindowTitle({});
    box.setLabelText({});
    box.setTextValue(cp936::ToUnicode(Look(FSelected).Title));
    if (ShowModalDialog(box) != mrOk) return;
    Look(FSelected).Title = cp936::FromUnicode(box.textValue());
    // Only the text in the list changes, so neither a reload nor a new selection is needed.
    FList->item(FSelected)->setText(box.textValue());
}

void TKXChartEditor::Move(int step) {
    // `step` is -1 or 1 and does not wrap: from row 0 upwards `other` is -1 and nothing happens.
    // With no selection a step of 1 gives 0, which is why FSelected is tested as well.
    const int other = FSelected + step;
    if (FSelected < 0 || other < 0 || other >= Count()) return;
    // The values must go to the series before the exchange gives its index to the other one; the
    // reload then follows the moved series to its new row.
    StoreSelected();
    ExchangeSeries(FSelected, other);
    ReloadList(other);
}

void TKXChartEditor::ChartProperties() {
    StoreSelected();
    TChart& chart = CopyChart();
    // Each chained assignment writes the check box to the copied option and to the chart at once,
    // so that both agree.
    chart.View3D = CopyOption(0) = FDim3D->isChecked();
    chart.LegendVisible = CopyOption(1) = FLegend->isChecked();
    chart.AxisVisible = CopyOption(2) = FAxis->isChecked();
    // No chart editor is registered: the chart comes back as it went.
    FDim3D->setChecked(CopyOption(0) = chart.View3D);
    FLegend->setChecked(CopyOption(1) = chart.LegendVisible);
    FAxis->setChecked(CopyOption(2) = chart.AxisVisible);
    // Brings the number of edited series into line with the chart's, at the end of the list: with
    // 2 edited and 4 in the chart, two are appended.
    while (Count() > chart.SeriesCount())
        DeleteSeries(Count() - 1);
    while (Count() < chart.SeriesCount())
        AppendSeries();
    ReloadList(0);
}

void TKXChartEditor::Accept() {
    // Comes first because it can throw, in which case the options are not copied and the dialog
    // stays open.
    StoreSelected();
    CopyOption(0) = FDim3D->isChecked();
    CopyOption(1) = FLegend->isChecked();
    CopyOption(2) = FAxis->isChecked();
    SetModalResult(*this, mrOk);
}

// --- the chart object's form -----------------------------------------------------------------

KX_DEFINE_CLASS(TKXChartForm, TObject, nullptr, nullptr)

TKXChartForm::TKXChartForm(QWidget* parent) : TKXChartEditorOf(408, 259, parent) {
    // Has no parent yet; BuildCommon's layout adopts it.
    FOptionsExtra = new QWidget;
    auto* extra = new QHBoxLayout(FOptionsExtra);
    extra->setContentsMargins(0, 0, 0, 0);
    auto* sourceGroup = Group(45631, FOptionsExtra);
    auto* sourceBox = new QGridLayout(sourceGroup);
    FSource = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        auto* button = new QRadioButton(Text(45632 + i), sourceGroup);
        // The id is the series' data type, which LoadData, StoreData and ShowSourceGroup rely on.
        // The places are (0, 0), (0, 1) and (1, 0).
        FSource->addButton(button, i);
        sourceBox->addWidget(button, i / 2, i % 2);
    }
    auto* sortGroup = Group(45635, FOptionsExtra);
    auto* sortBox = new QVBoxLayout(sortGroup);
    FSort = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        auto* button = new QRadioButton(Text(45636 + i), sortGroup);
        FSort->addButton(button, i);
        sortBox->addWidget(button);
    }
    extra->addWidget(sourceGroup);
    extra->addWidget(sortGroup);
    // idClicked comes from clicks and not from setChecked, so LoadData has to call ShowSourceGroup
    // itself.
    connect(FSource, &QButtonGroup::idClicked, this, [this](int) { ShowSourceGroup(); });
    // The data page is built as an argument, before the shared controls exist, so it must not
    // touch them.
    BuildCommon(BuildDataPage(), 45592, FOptionsExtra);
}

TKXChartForm::~TKXChartForm() = default;

QWidget* TKXChartForm::BuildDataPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(BuildSourceGroups());
    FTopGroup = Group(45611, page);
    auto* top = new QGridLayout(FTopGroup);
    // A plain text field; whether it holds a whole number is tested when the series is stored.
    FTopNum = new QLineEdit(FTopGroup);
    FTopLabel = new QLineEdit(FTopGroup);
    top->addWidget(new QLabel(Text(45612), FTopGroup), 0, 0);
    top->addWidget(FTopNum, 0, 1);
    top->addWidget(new QLabel(Text(45614), FTopGroup), 0, 2);
    top->addWidget(new QLabel(Text(45613), FTopGroup), 1, 0);
    top->addWidget(FTopLabel, 1, 1, 1, 2);
    layout->addWidget(FTopGroup);
    layout->addStretch();
    return page;
}

// Builds one group for each data source, stacked in one holder; ShowSourceGroup shows the one that
// matches the chosen source.
QWidget* TKXChartForm::BuildSourceGroups() {
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    auto comboRow = [](QGridLayout* grid, int row, int text, QComboBox* box) {
        grid->addWidget(new QLabel(Text(text)), row, 0);
        grid->addWidget(box, row, 1);
    };
    FBandGroup = Group(45594, holder);
    auto* band = new QGridLayout(FBandGroup);
    FXObject = new QComboBox(FBandGroup);
    FYObject = new QComboBox(FBandGroup);
    // Editable, so that a name which is not among the listed objects can be shown and typed.
    for (QComboBox* box : {FXObject, FYObject})
        box->setEditable(true);
    comboRow(band, 0, 45602, FXObject);
    comboRow(band, 1, 45603, FYObject);

    FDataSetGroup = Group(45594, holder);
    auto* data = new QGridLayout(FDataSetGroup);
    FDataSet = new QComboBox(FDataSetGroup);
    FXField = new QComboBox(FDataSetGroup);
    FYField = new QComboBox(FDataSetGroup);
    KXSetFieldListDelegate(*FDataSet, true);
    for (QComboBox* box : {FXField, FYField}) {
        KXSetFieldListDelegate(*box, false);
        box->setToolTip(cp936::ToUnicode(KXLoadText(48372)));
    }
    comboRow(data, 0, 45621, FDataSet);
    comboRow(data, 1, 45602, FXField);
    comboRow(data, 2, 45603, FYField);
    // Both field lists depend on the data set, so each change of it refills them and drops their
    // current choice.
    connect(FDataSet, &QComboBox::currentTextChanged, this, [this](const QString& name) {
        CallGuarded([&] { KXFillFieldLists(FView, name, {FXField, FYField}); });
    });

    FFixedGroup = Group(45639, holder);
    auto* fixed = new QGridLayout(FFixedGroup);
    FXList = new QLineEdit(FFixedGroup);
    FYList = new QLineEdit(FFixedGroup);
    fixed->addWidget(new QLabel(Text(45640)), 0, 0);
    fixed->addWidget(FXList, 1, 0);
    fixed->addWidget(new QLabel(Text(45641)), 2, 0);
    fixed->addWidget(FYList, 3, 0);
    for (QGroupBox* group : {FBandGroup, FDataSetGroup, FFixedGroup})
        layout->addWidget(group);
    return holder;
}

void TKXChartForm::ShowSourceGroup() {
    // No checked button counts as source 0.
    const int source = std::max(0, FSource->checkedId());
    FBandGroup->setVisible(source == kxdtBandData);
    FDataSetGroup->setVisible(source == kxdtDBData);
    FFixedGroup->setVisible(source == kxdtFixedData);
}

void TKXChartForm::FillObjectNames() {
    TKXReport* report = FView ? KXReportOfView(*FView) : nullptr;
    if (!report) return;
    for (int p = 0; p < report->Pages().Count(); ++p) {
        TKXCustomPage* page = report->Pages().Pages(p);
        // Offers the names of memo objects from all pages of the report, the same list for x and
        // y.
        for (int i = 0; i < page->Count(); ++i)
            if (dynamic_cast<TKXCustomMemoView*>(page->Objects(i)))
                for (QComboBox* box : {FXObject, FYObject})
                    box->addItem(cp936::ToUnicode(page->Objects(i)->Name()));
    }
}

void TKXChartForm::FillLists() {
    FillObjectNames();
    // FView must be set by now, as it is dereferenced here.
    KXFillDataSetList(*FView, *FDataSet);
}

void TKXChartForm::LoadData(int index) {
    const TKXChartSeries& series = *FCopy->Series(index);
    FSource->button(series.DataType)->setChecked(true);
    FSort->button(series.SortOrder)->setChecked(true);
    FTopNum->setText(QString::number(series.Top10Num));
    FTopLabel->setText(cp936::ToUnicode(series.Top10Label));
    // A series has one pair of texts for x and y, whatever its source. It is put into the controls
    // of all three groups, so switching the source starts from the same texts.
    const QString x = cp936::ToUnicode(series.XObject), y = cp936::ToUnicode(series.YObject);
    FXObject->setEditText(x);
    FYObject->setEditText(y);
    FXList->setText(x);
    FYList->setText(y);
    // findText answers -1 for an unknown data set, which becomes entry 0, "no data set".
    const int dataSet = FDataSet->findText(cp936::ToUnicode(series.DataSet));
    FDataSet->setCurrentIndex(std::max(0, dataSet));
    // Has to follow the choice of data set, whose change signal clears and refills both lists.
    // These boxes are not editable, so a name is selected only if it is in the list.
    FXField->setCurrentText(x);
    FYField->setCurrentText(y);
    ShowSourceGroup();
}

void TKXChartForm::StoreData(int index) {
    TKXChartSeries& series = *FCopy->Series(index);
    // A count that is no whole number stops the storing here, as the conversion error does.
    bool ok = false;
    // Spaces around the number are allowed: " 10 " gives 10, while an empty text or "2.5" throws
    // before anything of the data page is stored.
    const int top = FTopNum->text().trimmed().toInt(&ok);
    if (!ok)
        throw EConvertError(Format(KXLoadText(48383), {cp936::FromUnicode(FTopNum->text())}));
    series.Top10Num = top;
    series.Top10Label = cp936::FromUnicode(FTopLabel->text());
    series.DataType = TKXChartSeriesDataType(std::max(0, FSource->checkedId()));
    series.SortOrder = TKXChartSeriesSortOrder(std::max(0, FSort->checkedId()));
    // Takes x and y from the group of the chosen source alone; the other groups may still hold
    // different texts. Outside the database case the series keeps its data set name.
    switch (series.DataType) {
    case kxdtBandData:
        series.XObject = cp936::FromUnicode(FXObject->currentText());
        series.YObject = cp936::FromUnicode(FYObject->currentText());
        break;
    case kxdtDBData:
        series.DataSet = cp936::FromUnicode(FDataSet->currentText());
        series.XObject = cp936::FromUnicode(FXField->currentText());
        series.YObject = cp936::FromUnicode(FYField->currentText());
        break;
    case kxdtFixedData:
        series.XObject = cp936::FromUnicode(FXList->text());
        series.YObject = cp936::FromUnicode(FYList->text());
        break;
    }
}

void TKXChartForm::EnableData(bool enabled) {
    for (QWidget* group : {static_cast<QWidget*>(FBandGroup), static_cast<QWidget*>(FDataSetGroup),
                           static_cast<QWidget*>(FFixedGroup), static_cast<QWidget*>(FTopGroup)})
        group->setEnabled(enabled);
    // The source and sort buttons sit on the options page, outside the groups above, so they are
    // switched one by one.
    for (QAbstractButton* button : FSource->buttons() + FSort->buttons())
        button->setEnabled(enabled);
}
