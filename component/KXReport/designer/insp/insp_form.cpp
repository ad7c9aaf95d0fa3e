/*
 * Builds the inspector window and keeps its object box, tabs, property grid and hint panel in
 * step. Editors registered from outside collect in one shared list, which a window replays into
 * its grid at the end of construction. The owner fills the grid between BeginUpdate and EndUpdate,
 * names the current object through SetCurrentObject, and supplies object names and receives picks
 * through two callbacks. Rolling up hides the body and keeps its height in FSavedHeight, from
 * which Restore works out the window's size again.
 */
#include "designer/insp/insp_form.h"

#include "core/base/resource_manager.h"
#include "designer/insp/insp_editors.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/message_loop.h"
#include "platform/rtl/string_list.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QListView>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QVBoxLayout>

// --- the registry ---

namespace {

// A function-local static is built on first use, so units may register editors from their own
// static initialisers, whatever order those run in.
std::vector<TKXAddinPropEditor>& Registry() {
    static std::vector<TKXAddinPropEditor> registry;
    return registry;
}

QString UiText(int number) {
    return cp936::ToUnicode(KXLoadText(number));
}

constexpr int ComboItemHeight = 15;

// Entries drawn 2 pixels right and 1 pixel below their top left.
class TObjectComboDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Draws the row without calling the base class, so the fill has to cover the whole rectangle
    // before the text goes on top.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        painter->fillRect(option.rect, selected ? option.palette.highlight() : option.palette.base());
        painter->setPen(selected ? option.palette.highlightedText().color() : option.palette.text().color());
        painter->drawText(option.rect.adjusted(2, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                          index.data().toString());
    }
    // Only the height is fixed; the width still follows the text.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), ComboItemHeight};
    }
};

// The closed box shows the object's name, ": " and the current object's class.
class TObjectCombo : public QComboBox {
  public:
    // The class name is held by reference, so the caller's string must outlive the box. A new
    // class name shows at the next repaint without being passed in again.
    TObjectCombo(QWidget* parent, const AnsiString& className, std::function<void()> onDropDown)
        : QComboBox(parent), FClassName(className), FOnDropDown(std::move(onDropDown)) {}

  protected:
    // The callback refills the list before the popup opens, so the popup shows the objects as they
    // are at that moment.
    void showPopup() override {
        if (FOnDropDown) FOnDropDown();
        QComboBox::showPopup();
    }
    // The base class paints frame, arrow and plain name first; the edit field is then filled over
    // and the longer text drawn in it. With item "Memo1" and class "TMemo" it reads "Memo1:
    // TMemo". Without a current item the base painting stays as it is.
    void paintEvent(QPaintEvent* event) override {
        QComboBox::paintEvent(event);
        if (currentIndex() < 0) return;
        QPainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        const QRect text =
            style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        painter.fillRect(text, palette().base());
        painter.setPen(palette().text().color());
        painter.drawText(text.adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                         currentText() + ": " + cp936::ToUnicode(FClassName));
    }

  private:
    const AnsiString& FClassName;
    std::function<void()> FOnDropDown;
};

// The window's contents ask for the window's first size, which docking then keeps.
class TInspectorBody : public QWidget {
  public:
    using QWidget::QWidget;
    QSize sizeHint() const override { return {308, 184}; }
};

} // namespace

// Entries are appended without a check for duplicates, and RegisterEditors passes them to the grid
// in this same order.
void KXRegisterPropEditor(const TTypeInfo* propType, const TClassInfo* objectClass,
                          const AnsiString& propName, TELPropEditorClass editorClass) {
    Registry().push_back({propType, objectClass, propName, editorClass});
}

// This is the live list, not a copy: a later registration can move its elements, so references to
// entries must not be kept across one.
const std::vector<TKXAddinPropEditor>& KXAddinPropEditors() {
    return Registry();
}

void KXClearPropEditors() {
    Registry().clear();
}

// --- the window ---

TKXInspForm::TKXInspForm(QMainWindow* designerWindow)
    : TKXResizeableToolWindow(UiText(45070), designerWindow) {
    KXStartPropertyNames();
    setObjectName("TKXInspForm");
    FBody = new TInspectorBody(this);
    auto* layout = new QVBoxLayout(FBody);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* objectPanel = new QWidget(FBody);
    objectPanel->setFixedHeight(26);
    FCombo = new TObjectCombo(objectPanel, FClassName, [this] { FillObjects(); });
    FCombo->setObjectName("ObjectCombo");
    // The box is placed by hand, not by a layout. 308 is just its starting width; resizeEvent
    // keeps it as wide as the body.
    FCombo->setGeometry(0, 2, 308, 22);
    FCombo->setMaxVisibleItems(12);
    FCombo->setItemDelegate(new TObjectComboDelegate(FCombo));
    layout->addWidget(objectPanel);

    FTabs = new QTabBar(FBody);
    FTabs->setObjectName("InspTabs");
    // The order of the tabs matters: TabChanged takes index 0 for properties and any other index
    // for events.
    FTabs->addTab(UiText(45071));
    FTabs->addTab(UiText(45072));
    layout->addWidget(FTabs);

    auto* splitter = new QSplitter(Qt::Vertical, FBody);
    splitter->setChildrenCollapsible(false);
    FGrid = new TELPropertyInspector(splitter);
    FGrid->setObjectName("PropGrid");
    FHintPanel = new QFrame(splitter);
    FHintPanel->setObjectName("HintPanel");
    FHintPanel->setFrameShape(QFrame::Panel);
    FHintPanel->setFrameShadow(QFrame::Sunken);
    FHintPanel->setLineWidth(1);
    FHintPanel->setMinimumHeight(20);
    FNameLabel = new QLabel(FHintPanel);
    FNameLabel->setObjectName("NameLabel");
    FNameLabel->setGeometry(6, 1, 155, 13);
    FHintLabel = new QLabel(FHintPanel);
    FHintLabel->setObjectName("HintLabel");
    FHintLabel->setGeometry(12, 17, 154, 28);
    FHintLabel->setWordWrap(true);
    // Plain text keeps a caption or hint containing "<" from being read as markup.
    FNameLabel->setTextFormat(Qt::PlainText);
    FHintLabel->setTextFormat(Qt::PlainText);
    FHintLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette hintPalette = FHintLabel->palette();
    hintPalette.setColor(QPalette::WindowText, Qt::blue);
    FHintLabel->setPalette(hintPalette);
    // The two labels are in no layout, so eventFilter resizes them whenever the panel changes
    // size.
    FHintPanel->installEventFilter(this);
    // Adding the widgets again settles their positions: the grid is 0 and the hint panel 1, which
    // the stretch factors and sizes below rely on. The grid takes the extra height when the window
    // grows.
    splitter->addWidget(FGrid);
    splitter->addWidget(FHintPanel);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    splitter->setSizes({130, 54});
    layout->addWidget(splitter, 1);
    setWidget(FBody);

    SetDialogFont(*this, [](int number) { return KXLoadText(number); });
    // Copies the window's font, so it has to come after SetDialogFont.
    FGrid->setFont(font());
    resize(308, 184);
    move(438, 179);
    FSavedHeight = FBody->height();

    // Connected after the tabs are added, because adding the first tab to a QTabBar already emits
    // currentChanged.
    connect(FTabs, &QTabBar::currentChanged, this,
            [this](int index) { CallGuarded([&] { TabChanged(index); }); });
    connect(FGrid, &TELPropertyInspector::SelectionChanged, this, [this] { UpdateHintPanel(); });
    // QComboBox emits activated only for a choice by the user, so the setCurrentIndex calls in
    // this class do not come back through OnSelectObject.
    connect(FCombo, &QComboBox::activated, this, [this](int index) {
        const AnsiString name = cp936::FromUnicode(FCombo->itemText(index));
        CallGuarded([&] {
            if (OnSelectObject) OnSelectObject(this, name);
        });
    });
    RegisterEditors();
}

TKXInspForm::~TKXInspForm() = default;

void TKXInspForm::RegisterEditors() {
    FGrid->BeginUpdate();
    KXRegisterEngineEditors(*FGrid);
    for (const TKXAddinPropEditor& entry : Registry())
        FGrid->RegisterPropEditor(entry.PropType, entry.ObjectClass, entry.PropName, entry.EditorClass);
    // Method properties get TMethodEditor; for every other kind the class passed in is left as it
    // is.
    FGrid->OnGetEditorClass = [](TELPropertyInspector*, TObject*, const TPropInfo* info,
                                 TELPropEditorClass& editorClass) {
        if (info->PropType->Kind == tkMethod) editorClass = KX_EDITOR_CLASS(TMethodEditor);
    };
    FGrid->EndUpdate();
}

void TKXInspForm::BeginUpdate() {
    FGrid->BeginUpdate();
}

// The panel reads the grid's selected row, so it is refreshed once the batch is closed.
void TKXInspForm::EndUpdate() {
    FGrid->EndUpdate();
    UpdateHintPanel();
}

void TKXInspForm::Add(TObject* object) {
    FGrid->Add(object);
}

void TKXInspForm::AddObjects(const std::vector<TObject*>& objects) {
    FGrid->AddObjects(objects);
}

void TKXInspForm::Clear() {
    FGrid->Clear();
}

// The current item is remembered by its text, since its index may change in the newly sorted list.
// If the name is gone, findText gives -1 and the box has no current item. Signals are blocked so
// that listeners do not see the empty state in between.
void TKXInspForm::FillObjects() {
    const QString kept = FCombo->currentText();
    TStringList names;
    if (OnGetObjects) OnGetObjects(this, names);
    names.Sort();
    FCombo->blockSignals(true);
    FCombo->clear();
    for (int i = 0; i < names.Count(); ++i)
        FCombo->addItem(cp936::ToUnicode(names.Strings(i)));
    FCombo->setCurrentIndex(FCombo->findText(kept));
    FCombo->blockSignals(false);
}

// The class is stored first because the box paints from it. If the name is already current, a
// repaint is enough; otherwise the list is rebuilt, as the object may be new or renamed.
void TKXInspForm::SetCurrentObject(const AnsiString& className, const AnsiString& objectName) {
    const QString name = cp936::ToUnicode(objectName);
    FClassName = className;
    if (FCombo->currentIndex() >= 0 && FCombo->currentText() == name) return FCombo->update();
    FillObjects();
    FCombo->setCurrentIndex(FCombo->findText(name));
    FCombo->update();
}

int TKXInspForm::GetSplitPos() const {
    return FGrid->Splitter();
}

// Positions within 10 pixels of either edge are ignored, so neither column can vanish: a grid 300
// wide accepts 11 to 289.
void TKXInspForm::SetSplitPos(int value) {
    if (value > 10 && value < FGrid->width() - 10) FGrid->SetSplitter(value);
}

int TKXInspForm::GetGridHeight() const {
    return FGrid->height();
}

void TKXInspForm::SetGridHeight(int value) {
    FGrid->resize(FGrid->width(), value);
}

bool TKXInspForm::RolledUp() const {
    return FRolledUp;
}

// The window's height beyond its body is added to the saved body height: with 20 pixels beyond the
// body and 184 saved, the window becomes 204 high. Does nothing unless rolled up.
void TKXInspForm::Restore() {
    if (!FRolledUp) return;
    FRolledUp = false;
    FBody->show();
    resize(width(), FSavedHeight + (height() - FBody->height()));
}

void TKXInspForm::ToggleRollUp() {
    FGrid->CloseUp(false);
    if (FRolledUp) {
        Restore();
        return;
    }
    // The height is saved and the flag set before the body is hidden, so that a resize caused by
    // hiding it cannot overwrite the saved height in resizeEvent.
    FSavedHeight = FBody->height();
    FRolledUp = true;
    FBody->hide();
}

void TKXInspForm::TabChanged(int index) {
    FGrid->BeginUpdate();
    // The argument is a bit mask of kinds; exactly one bit is set here, so the grid shows either
    // properties or events.
    FGrid->SetPropKinds(index == 0 ? 1u << pkProperties : 1u << pkEvents);
    FGrid->EndUpdate();
    UpdateHintPanel();
}

void TKXInspForm::UpdateHintPanel() {
    TELPropsPageItem* row = FGrid->Selected();
    if (!row) {
        FNameLabel->clear();
        FHintLabel->clear();
        return;
    }
    FNameLabel->setText(cp936::ToUnicode(row->DisplayCaption()));
    FHintLabel->setText(cp936::ToUnicode(row->Hint()));
}

void TKXInspForm::resizeEvent(QResizeEvent* event) {
    TKXResizeableToolWindow::resizeEvent(event);
    // While rolled up, the saved height must stay that of the open window.
    if (!FRolledUp) FSavedHeight = FBody->height();
    FCombo->setFixedWidth(FBody->width());
}

void TKXInspForm::moveEvent(QMoveEvent* event) {
    TKXResizeableToolWindow::moveEvent(event);
    FGrid->CloseUp(false);
}

void TKXInspForm::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) ToggleRollUp();
}

// Stretches both labels to 2 pixels from the panel's inner right edge; the hint also grows
// downwards. An inner size of 300 by 52 gives a name 292 wide and a hint of 286 by 33. The event
// is passed on to the base class in any case.
bool TKXInspForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FHintPanel && event->type() == QEvent::Resize) {
        const QRect inner = FHintPanel->contentsRect();
        FNameLabel->resize(inner.width() - FNameLabel->x() - 2, FNameLabel->height());
        FHintLabel->resize(inner.width() - FHintLabel->x() - 2, inner.height() - FHintLabel->y() - 2);
    }
    return TKXResizeableToolWindow::eventFilter(watched, event);
}
