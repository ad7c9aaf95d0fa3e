/*
 * Fills two linked lists from the report's dictionary and turns the chosen pair of rows into the
 * text that a drag carries. A row number doubles as an index, into FSources.Entries for the upper
 * list and into FItems for the lower, so each list must be refilled together with its vector.
 * FillUpper ends in FillLower, which also runs whenever the upper row changes. The chosen upper
 * name is kept in KXLastInsDataSet, outside the window, so it outlives both a refill and the
 * window itself.
 */
#include "designer/workarea/insert_fields.h"

#include "core/base/resource_manager.h"
#include "core/datasource/dictionary.h"
#include "core/report/report.h"
#include "designer/contract/designer_form.h"
#include "designer/controls/field_drag.h"
#include "designer/controls/tool_glyphs.h"
#include "output/controls/dialog_support.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"

#include <QCloseEvent>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QSplitter>

AnsiString KXLastInsDataSet;

// The text travels as raw code page 936 bytes with its length, and the work area's dropEvent
// rebuilds the string from both. Without a DragText callback the payload is empty. The caller owns
// the result; startDrag passes it on to the QDrag.
QMimeData* TKXInsFieldList::DragData() {
    const AnsiString text = DragText ? DragText() : AnsiString();
    auto* data = new QMimeData;
    data->setData(KXFieldDragFormat, QByteArray(text.data(), int(text.size())));
    return data;
}

void TKXInsFieldList::startDrag(Qt::DropActions) {
    if (!currentItem()) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(DragData());
    drag->exec(Qt::CopyAction);
}

TKXInsFieldsForm::TKXInsFieldsForm(TKXCustomDesignerForm* designer)
    : TKXResizeableToolWindow(KXText(45450), designer), FDesigner(designer) {
    setObjectName("InsFieldsForm");
    designer->InsFieldsForm = this;
    SetDialogFont(*this, [](int number) { return KXLoadText(number); });
    Splitter = new QSplitter(Qt::Vertical, this);
    DataSetList = new QListWidget(Splitter);
    DataSetList->setObjectName("DataSetList");
    FieldList = new TKXInsFieldList(Splitter);
    FieldList->setObjectName("FieldList");
    FieldList->setDragEnabled(true);
    FieldList->setDragDropMode(QAbstractItemView::DragOnly);
    FieldList->DragText = [this] {
        ComputeFieldText();
        return FieldText;
    };
    for (QListWidget* list : {DataSetList, static_cast<QListWidget*>(FieldList)}) {
        list->setIconSize(QSize(16, 16));
        list->setMinimumHeight(1); // the split goes wherever the user puts it
        // Mouse events of an item view arrive at its viewport, so the filter sits there and not on
        // the list itself.
        list->viewport()->installEventFilter(this);
    }
    Splitter->setChildrenCollapsible(false);
    setWidget(Splitter);
    setGeometry(372, 202, 300, 200);
    Splitter->setSizes({145, 55});
    connect(DataSetList, &QListWidget::currentRowChanged, this, KXGuarded([this] { FillLower(); }));
}

int TKXInsFieldsForm::GetSplitPos() const {
    return DataSetList->height();
}

void TKXInsFieldsForm::SetSplitPos(int height) {
    if (height <= 10 || height >= Splitter->width() - 50) return;
    Splitter->setSizes({height, std::max(0, Splitter->height() - height - Splitter->handleWidth())});
}

void TKXInsFieldsForm::RefreshList() {
    // A hidden window can skip this, because showEvent fills the lists anyway.
    if (!isVisible()) return;
    if (DataSetList->currentRow() >= 0)
        KXLastInsDataSet = FSources.Entries[size_t(DataSetList->currentRow())];
    FillUpper();
}

void TKXInsFieldsForm::FillUpper() {
    // Clearing and reselecting would emit currentRowChanged and run FillLower while the list and
    // FSources disagree. Signals stay blocked until both match, and FillLower is then called once
    // by hand.
    DataSetList->blockSignals(true);
    DataSetList->clear();
    FSources = FDesigner->Report ? KXFieldSources(FDesigner->Report->Dictionary()) : TKXFieldSources{};
    DataSetCount = FSources.DataSetCount;
    for (size_t i = 0; i < FSources.Entries.size(); ++i) {
        const QString glyph = FSources.IsDataSet(int(i)) ? "KX_FLD3" : "KX_FLD4";
        DataSetList->addItem(
            new QListWidgetItem(QIcon(KXToolPixmap(glyph, "", 16)), cp936::ToUnicode(FSources.Entries[i])));
    }
    DataSetList->setCurrentRow(FSources.IndexOf(KXLastInsDataSet));
    DataSetList->blockSignals(false);
    FillLower();
}

void TKXInsFieldsForm::FillLower() {
    FieldList->clear();
    const int upper = DataSetList->currentRow();
    FItems = FDesigner->Report ? KXFieldItems(FDesigner->Report->Dictionary(), FSources, upper, false)
                               : std::vector<TKXFieldItem>{};
    const QIcon glyph(KXToolPixmap(FSources.IsDataSet(upper) ? "KX_FLD1" : "KX_FLD2", "", 16));
    for (const TKXFieldItem& item : FItems)
        FieldList->addItem(new QListWidgetItem(glyph, cp936::ToUnicode(item.Text)));
}

// The upper entry is remembered before the lower row is checked, so it is kept even when no field
// is chosen. In that case FieldText ends up empty instead of holding the previous choice.
void TKXInsFieldsForm::ComputeFieldText() {
    const int upper = DataSetList->currentRow(), lower = FieldList->currentRow();
    if (upper >= 0) KXLastInsDataSet = FSources.Entries[size_t(upper)];
    FieldText.clear();
    if (upper < 0 || lower < 0 || lower >= int(FItems.size())) return;
    FieldText = KXFieldText(FSources, upper, lower, FItems[size_t(lower)], true);
}

void TKXInsFieldsForm::showEvent(QShowEvent* event) {
    TKXResizeableToolWindow::showEvent(event);
    FillUpper();
}

void TKXInsFieldsForm::closeEvent(QCloseEvent* event) {
    TKXResizeableToolWindow::closeEvent(event);
    // Besides the text, this stores the upper entry that the next showing selects again.
    ComputeFieldText();
    if (FDesigner->isVisible()) FDesigner->activateWindow();
}

void TKXInsFieldsForm::resizeEvent(QResizeEvent* event) {
    TKXResizeableToolWindow::resizeEvent(event);
    // A zero height is not recorded, so that unfolding has a usable height to return to.
    if (widget() && widget()->height() > 0) SavedClientHeight = widget()->height();
}

// A double click of either button on the lists' background folds the window to its title.
bool TKXInsFieldsForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        // The watched object is the viewport, so its parent is the list. A double click on an
        // entry finds an item and goes on to the base class.
        auto* list = qobject_cast<QListWidget*>(watched->parent());
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (list && !list->itemAt(mouse->position().toPoint())) {
            CallGuarded([this] { ToggleCollapsed(); });
            return true;
        }
    }
    return TKXResizeableToolWindow::eventFilter(watched, event);
}

void TKXInsFieldsForm::ToggleCollapsed() {
    // Holds the state before the switch: true means the window was folded and is now being opened.
    const bool collapsed = !Splitter->isVisible();
    Splitter->setVisible(collapsed);
    // The difference is the title and frame around the content. With a saved height of 180, a
    // window of 200 and content of 176, the window becomes 204 high.
    if (collapsed) resize(width(), SavedClientHeight + (height() - widget()->height()));
}
