/*
 * Implements a property inspector, a two-column grid that shows the properties of a set of objects
 * and lets the user edit their values in place. Changing the object set makes Rebuild collect
 * property editors, filtered by GetEditorClass, and BindRow hands each one to a row in a tree.
 * RebuildRows flattens the expanded part of that tree into FRows, which painting, hit-testing and
 * selection index by row number. Typed text travels from CommitEditor through the row's
 * SetDisplayValue to the property editor, and the value is then read back for display. BeginUpdate
 * and EndUpdate bracket changes so that several RowsChanged requests end in one rebuild, while
 * FChanging marks a write in progress during which the object set must not change.
 */
#include "designer/insp/prop_grid.h"

#include "core/base/application.h"
#include "core/base/resource_manager.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/graphics/gdi_objects.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/component.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/message_loop.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/string_list.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>

// --- localized property names ---

namespace {

// Number range of the resource texts that hold property names. Load stops at the first empty text,
// so the entries have to follow each other without gaps from 50001 on.
constexpr int FirstPropNameText = 50001;
constexpr int LastPropNameText = 65535;
// Upper bound for the part after the "=", local name and hint together.
constexpr int MaxLocalText = 9999;

// A function-local static is built on first use, so callers do not depend on the initialization
// order of other globals.
TKXPropInfoList& PropInfoListInstance() {
    static TKXPropInfoList list;
    return list;
}

// The manager that already carries the hook. Without this check a second start could store
// PropNamesLanguageHook as its own predecessor, and the hook would then call itself without end.
const TKXResourceManager* HookedManager = nullptr;
TKXLanguageHook PreviousHook = nullptr;

void PropNamesLanguageHook(void* argument) {
    // The names are reloaded before the call is passed on, so the previous hook already finds them
    // in the new language.
    PropInfoListInstance().Load();
    if (PreviousHook) PreviousHook(argument);
}

// The part of `text` from `from` up to the next ";" (or its end); `from` moves past the ";".
AnsiString NextPart(const AnsiString& text, size_t& from) {
    // With the text "a;b" and `from` at 0, the first call returns "a" and leaves `from` at 2, the
    // second returns "b" and leaves it at 3, and further calls return an empty string.
    if (from >= text.size()) return {};
    const size_t end = text.find(';', from);
    AnsiString part = text.substr(from, end == AnsiString::npos ? AnsiString::npos : end - from);
    from = end == AnsiString::npos ? text.size() : end + 1;
    return part;
}

} // namespace

// Compares without regard to case, and the first match wins when a name occurs twice. The result
// points into the list, so it must not be kept across a Load, which clears the entries.
const TKXPropInfo* TKXPropInfoList::Find(std::string_view name) const {
    for (const TKXPropInfo& info : FItems)
        if (SameText(info.PropName, name)) return &info;
    return nullptr;
}

// Replaces the whole list. A text "Left=X;Y" becomes PropName "Left", LocalName "X" and Hint "Y";
// without a ";" the hint stays empty and SetCaption falls back to the local name. `loadText`, when
// given, takes the place of the resource texts.
void TKXPropInfoList::Load(const std::function<AnsiString(int)>& loadText) {
    Clear();
    for (int number = FirstPropNameText; number <= LastPropNameText; ++number) {
        const AnsiString text = loadText ? loadText(number) : KXLoadText(number);
        // The first empty text marks the end of the table, which spares asking for thousands of
        // unused numbers.
        if (text.empty()) break;
        const size_t equals = text.find('=');
        // A text with no "=" or with nothing after it is skipped, but unlike an empty text it does
        // not end the scan.
        if (equals == AnsiString::npos || equals + 1 == text.size()) continue;
        const AnsiString rest = text.substr(equals + 1, MaxLocalText);
        size_t from = 0;
        TKXPropInfo info;
        info.PropName = text.substr(0, equals);
        info.LocalName = NextPart(rest, from);
        info.Hint = NextPart(rest, from);
        Add(std::move(info));
    }
}

TKXPropInfoList& KXPropInfoList() {
    return PropInfoListInstance();
}

void KXStartPropertyNames() {
    TKXResourceManager& manager = KXResourceManager();
    // Repeated calls for the same manager do nothing.
    if (HookedManager == &manager) return;
    PropInfoListInstance().Load();
    PreviousHook = manager.SetLanguageHook(PropNamesLanguageHook);
    HookedManager = &manager;
}

// --- rows ---

KX_DEFINE_CLASS(TELPropsPageItem, TObject)
KX_DEFINE_CLASS(TELPropertyInspectorItem, TELPropsPageItem)

TELPropsPageItem::TELPropsPageItem(TELPropertyInspector* grid, TELPropsPageItem* parent)
    : FGrid(grid), FParent(parent) {}

// The children go first, while this row is still intact. A row leaves a null in its FRows slot
// instead of erasing it, so the indices of the other rows stay valid until the next RebuildRows;
// code that reads FRows before then has to expect null.
TELPropsPageItem::~TELPropsPageItem() {
    FItems.clear();
    if (!FGrid) return;
    // The slot is cleared only if it still holds this row, because RowIndex may be out of date
    // once FRows has been emptied or refilled.
    if (RowIndex >= 0 && RowIndex < int(FGrid->FRows.size()) && FGrid->FRows[RowIndex] == this)
        FGrid->FRows[RowIndex] = nullptr;
    if (FGrid->FPrevSelected == this) FGrid->FPrevSelected = nullptr;
}

// The new row is owned by this item, and the returned pointer is valid until the item is cleared,
// collapsed or destroyed. The row is created as a TELPropertyInspectorItem, which the static_cast
// in Rebuild relies on.
TELPropsPageItem* TELPropsPageItem::Add() {
    FItems.push_back(std::make_unique<TELPropertyInspectorItem>(FGrid, this));
    if (FGrid) FGrid->RowsChanged();
    return FItems.back().get();
}

void TELPropsPageItem::Clear() {
    if (FItems.empty()) return;
    FItems.clear();
    // With ExpandMode 0 a row without children is not expandable, so its expanded flag has to fall
    // as well. With ExpandMode 1 the flag may stay set on an empty row.
    if (!Expandable()) FExpanded = false;
    if (FGrid) FGrid->RowsChanged();
}

void TELPropsPageItem::SetCaption(const AnsiString& name) {
    // A filled FLocalCaption shows that this name was looked up before. Returning here spares the
    // search and a rebuild request each time UpdateParams sets the same name again.
    if (FCaption == name && !FLocalCaption.empty()) return;
    // The property name stands in for both the local caption and the hint when the list has no
    // entry for it.
    FCaption = FLocalCaption = FHint = name;
    if (const TKXPropInfo* info = KXPropInfoList().Find(name)) {
        FLocalCaption = info->LocalName;
        FHint = info->Hint.empty() ? info->LocalName : info->Hint;
    }
    if (FGrid) FGrid->RowsChanged();
}

// The localized caption is for display only. FindRow, the selection path and the grid's
// notifications use Caption(), which does not change with the language.
AnsiString TELPropsPageItem::DisplayCaption() const {
    return KXLocalizedPropertyNames ? FLocalCaption : FCaption;
}

bool TELPropsPageItem::Expandable() const {
    // Mode 1 means expandable, mode 0 means expandable when there are children, and any other
    // value means not expandable. Inspector rows need the explicit modes because their children do
    // not exist until Expand creates them.
    return ExpandMode == 1 || (ExpandMode == 0 && !FItems.empty());
}

// Counts the ancestors below the invisible root: a top-level row gives 0 and its child gives 1.
int TELPropsPageItem::Level() const {
    int level = 0;
    for (const TELPropsPageItem* p = FParent; p && p->FParent; p = p->FParent)
        ++level;
    return level;
}

// Children are created at this point and not earlier, which keeps collapsed objects cheap and lets
// properties that refer to each other be shown without endless descent.
void TELPropsPageItem::Expand() {
    if (!Expandable() || FExpanded) return;
    // Inside the bracket RowsChanged just notes the request, and EndUpdate rebuilds once, when the
    // children are complete.
    FGrid->BeginUpdate();
    FExpanded = true;
    if (auto* row = dynamic_cast<TELPropertyInspectorItem*>(this)) row->AddChildren();
    FGrid->RowsChanged();
    FGrid->EndUpdate();
}

// Destroys the child rows together with their editors, so pointers to them must not be used
// afterwards. If a child was selected, RebuildRows moves the selection to its nearest ancestor
// still shown.
void TELPropsPageItem::Collapse() {
    if (!FExpanded) return;
    FGrid->BeginUpdate();
    FExpanded = false;
    FItems.clear();
    FGrid->RowsChanged();
    FGrid->EndUpdate();
}

// --- inspector rows ---

TELPropertyInspectorItem::~TELPropertyInspectorItem() {
    // Destroys the children before FEditor. Left to the base class destructor, they would outlive
    // this row's editor, since members of the derived class are destroyed first.
    FItems.clear();
}

void TELPropertyInspectorItem::SetEditor(std::unique_ptr<TELPropEditor> editor) {
    FEditor = std::move(editor);
}

// Brings the row in line with its editor: caption, button style, expandability, flags and value.
// It neither writes to the object nor creates child rows, and it requests a rebuild just when
// something differs. Without an editor the row stays as it is.
void TELPropertyInspectorItem::UpdateParams() {
    if (!FEditor) return;
    TELPropertyInspector& grid = *Grid();
    grid.BeginUpdate();
    const TELPropEditorAttrs attrs = FEditor->GetAttributes();
    const int oldStyle = EditStyle, oldMode = ExpandMode;
    const bool oldReadOnly = ReadOnly, oldAuto = AutoApply, oldOwner = OwnerDrawList;
    SetCaption(FEditor->GetName());
    // EditStyle 2 gives a drop-down button, 1 a dialog button and 0 none. A value list takes
    // precedence over a dialog, and a read-only grid offers neither.
    if ((attrs & Attr(peaValueList)) && !grid.ReadOnly())
        EditStyle = 2;
    else if ((attrs & Attr(peaDialog)) && !grid.ReadOnly())
        EditStyle = 1;
    else
        EditStyle = 0;
    const bool refHidden = (attrs & Attr(peaComponentRef)) && !grid.ExpandComponentRefs();
    // Mode 0 would be wrong for these rows, because a collapsed row has no children from which
    // expandability could be inferred. The explicit mode also lets the grid suppress the expansion
    // of component references.
    ExpandMode = (attrs & Attr(peaSubProperties)) && !refHidden ? 1 : 2;
    ReadOnly = (attrs & Attr(peaReadOnly)) || grid.ReadOnly();
    AutoApply = attrs & Attr(peaAutoUpdate);
    OwnerDrawList = attrs & Attr(peaOwnerDrawValues);
    const AnsiString value = FEditor->GetCommonValue();
    // The caption is missing from this comparison because SetCaption requests its own rebuild when
    // the name changes.
    const bool changed = oldStyle != EditStyle || oldMode != ExpandMode || oldReadOnly != ReadOnly ||
                         oldAuto != AutoApply || oldOwner != OwnerDrawList || value != FDisplayValue;
    FDisplayValue = value;
    if (!Expandable()) FExpanded = false;
    if (changed) grid.RowsChanged();
    grid.EndUpdate();
}

// Writes the text through the property editor and shows what the editor makes of it. An unchanged
// text is not written at all. If the editor throws, the row keeps its old display value and the
// exception goes on to the caller.
void TELPropertyInspectorItem::SetDisplayValue(const AnsiString& value) {
    if (value == FDisplayValue || !FEditor) return;
    TELPropertyInspector& grid = *Grid();
    // Announced here, before FChanging is set. The OnBeforeWrite callback from BindRow stays
    // silent while FChanging is true, so one write gives one notice.
    if (grid.OnBeforeModify) grid.OnBeforeModify(this, Caption());
    // The editor's change notice may already have refreshed the rows: compare with the value
    // from before the write.
    const AnsiString oldValue = FDisplayValue;
    // While this is set, Add, AddObjects and Clear on the grid throw, since their rebuild would
    // destroy this row and its editor in the middle of SetValue. It has to be reset on each way
    // out, or the grid would go on refusing new objects.
    grid.FChanging = true;
    try {
        FEditor->SetValue(value);
    } catch (Exception& e) {
        grid.FChanging = false;
        // The editors' texts say what is wrong; the user is also told where and with what.
        if (!dynamic_cast<EAbort*>(&e))
            e.SetMessage(e.Message() + "\n" + Format(KX_ANSI("属性：%s；输入的值：“%s”"), {DisplayCaption(), value}));
        throw;
    } catch (...) {
        grid.FChanging = false;
        throw;
    }
    grid.FChanging = false;
    // Read back instead of taking `value`, because the editor may store the input in another form
    // than it was typed.
    const AnsiString newValue = FEditor->GetCommonValue();
    FDisplayValue = newValue;
    if (newValue == oldValue) return;
    grid.RowsChanged();
    // The set of sub-properties may depend on the value just written, so the child rows are thrown
    // away and created again.
    if (FExpanded && (FEditor->GetAttributes() & Attr(peaVolatileSubProperties))) {
        Collapse();
        Expand();
    }
}

void TELPropertyInspectorItem::GetValues(TStrings& values) {
    if (FEditor) FEditor->GetValues(values);
}

void TELPropertyInspectorItem::ListMeasureHeight(const AnsiString& value, TCanvas& canvas, int& height) {
    if (FEditor) FEditor->ListMeasureHeight(value, canvas, height);
}

void TELPropertyInspectorItem::ListMeasureWidth(const AnsiString& value, TCanvas& canvas, int& width) {
    if (FEditor) FEditor->ListMeasureWidth(value, canvas, width);
}

void TELPropertyInspectorItem::ListDrawValue(const AnsiString& value, TCanvas& canvas, const TRect& rect,
                                             bool selected) {
    if (FEditor) FEditor->ListDrawValue(value, canvas, rect, selected);
}

void TELPropertyInspectorItem::Edit() {
    if (FEditor && !Grid()->ReadOnly()) FEditor->Edit();
}

// The first matching case decides: an editor that asks for it is opened, a plain value list steps
// to its next entry, and a dialog property opens its dialog.
void TELPropertyInspectorItem::DblClick() {
    if (!FEditor || Grid()->ReadOnly()) return;
    const TELPropEditorAttrs attrs = FEditor->GetAttributes();
    if (attrs & Attr(peaDblClickEdit)) {
        FEditor->Edit();
    } else if ((attrs & Attr(peaValueList)) && !(attrs & Attr(peaDialog))) {
        TStringList values;
        FEditor->GetValues(values);
        if (values.Count() == 0) return;
        const int index = values.IndexOf(FDisplayValue);
        // Steps on and wraps around. With the values A, B, C, a current B gives C and C gives A; a
        // value not in the list also gives A.
        SetDisplayValue(values.Strings(index < 0 || index + 1 >= values.Count() ? 0 : index + 1));
    } else if (attrs & Attr(peaDialog)) {
        FEditor->Edit();
    }
}

// Called by Expand, which brackets the change and requests the rebuild; that is why the rows are
// put straight into FItems here.
void TELPropertyInspectorItem::AddChildren() {
    if (!FEditor) return;
    TELPropertyInspector& grid = *Grid();
    const TELPropEditorAttrs attrs = FEditor->GetAttributes();
    if ((attrs & Attr(peaComponentRef)) && !grid.ExpandComponentRefs()) return;
    TELPropEditorList editors;
    // Sub-properties pass through the grid's GetEditorClass, so the same property kinds, filter
    // and registrations apply to them as to top-level rows.
    FEditor->GetProperties(editors, [&grid](TObject* instance, const TPropInfo* info) {
        return grid.GetEditorClass(instance, info);
    });
    for (auto& editor : editors) {
        FItems.push_back(std::make_unique<TELPropertyInspectorItem>(&grid, this));
        grid.BindRow(static_cast<TELPropertyInspectorItem&>(*FItems.back()), std::move(editor));
    }
}

// --- the in-place editor ---

class TELPropsPageInplaceEdit : public QWidget {
  public:
    explicit TELPropsPageInplaceEdit(TELPropertyInspector* grid);
    ~TELPropsPageInplaceEdit() override;

    QLineEdit* Edit;
    QToolButton* Button;
    // Non-null while the drop-down list is open; the other methods use it as the "is open" flag.
    QListWidget* List = nullptr;
    TELPropsPageItem* Row = nullptr; // the row the text belongs to
    // True while SetText fills the field, so that text put in by the program does not trigger an
    // automatic commit.
    bool SettingText = false;

    void SetRow(TELPropsPageItem* row);
    void SetText(const AnsiString& text);
    // The grid keeps its strings in code page 936 and Qt uses Unicode, so text is converted on its
    // way in and out of the field.
    AnsiString Text() const { return cp936::FromUnicode(Edit->text()); }
    void DropDown();
    void CloseUp(bool accept);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    TELPropertyInspector* FGrid;
    bool EditKey(QKeyEvent* key);
    bool ListKey(QKeyEvent* key);
    void ButtonClick();
};

namespace {

// Number of entries the drop-down list shows before it has to scroll.
constexpr int DropDownRows = 12;
constexpr int ButtonWidth = 16;

// Draws and measures the entries of an owner-drawn value list through the row's editor.
class TOwnerDrawDelegate : public QStyledItemDelegate {
  public:
    TOwnerDrawDelegate(TELPropsPageItem* row, QObject* parent) : QStyledItemDelegate(parent), FRow(row) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& palette = option.palette;
        // The background is painted here because the editor then draws its value with a clear
        // brush and fills nothing behind the text.
        painter->fillRect(option.rect, selected ? palette.highlight() : palette.base());
        TCanvas canvas;
        canvas.SetPainter(painter, 96, 96);
        canvas.Font().SetColor(
            QColorToColor(selected ? palette.highlightedText().color() : palette.text().color()));
        canvas.Brush().SetStyle(bsClear);
        const QRect r = option.rect;
        // QRect's right() and bottom() name the last pixel inside, while this rectangle is given
        // the edge after it: left 0 and width 50 give right() 49, passed on as 50.
        FRow->ListDrawValue(cp936::FromUnicode(index.data().toString()), canvas,
                            {r.left(), r.top(), r.right() + 1, r.bottom() + 1}, selected);
        // The painter belongs to the view, so the canvas lets go of it before it is destroyed.
        canvas.SetPainter(nullptr, 96, 96);
    }

    // The default size is the starting value, which the row's editor may change. The one-pixel
    // image merely gives the canvas something to measure text on.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        QImage image(1, 1, QImage::Format_RGB32);
        TCanvas canvas(&image);
        int height = size.height(), width = size.width();
        const AnsiString value = cp936::FromUnicode(index.data().toString());
        FRow->ListMeasureHeight(value, canvas, height);
        FRow->ListMeasureWidth(value, canvas, width);
        return {width, height};
    }

  private:
    TELPropsPageItem* FRow;
};

} // namespace

TELPropsPageInplaceEdit::TELPropsPageInplaceEdit(TELPropertyInspector* grid) : QWidget(grid), FGrid(grid) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Edit = new QLineEdit(this);
    Edit->setFrame(false);
    Edit->setObjectName("InplaceEdit");
    Button = new QToolButton(this);
    Button->setObjectName("InplaceButton");
    Button->setFixedWidth(ButtonWidth);
    // A click on the button must not take the focus from the text field, as losing it would commit
    // the text before the button has acted.
    Button->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(Edit);
    layout->addWidget(Button);
    Edit->installEventFilter(this);
    QObject::connect(Button, &QToolButton::clicked, this, [this] { CallGuarded([this] { ButtonClick(); }); });
    // For AutoApply rows each change the user types is committed at once, without waiting for
    // Enter or a change of focus.
    QObject::connect(Edit, &QLineEdit::textEdited, this, [this] {
        if (Row && Row->AutoApply && !SettingText) CallGuarded([this] { FGrid->CommitEditor(); });
    });
    hide();
}

// The event filter and the signal connections are cut first, so that the destruction of the list
// and the text field cannot call back into an object that is already being torn down.
TELPropsPageInplaceEdit::~TELPropsPageInplaceEdit() {
    Edit->removeEventFilter(this);
    if (!List) return;
    List->disconnect(this);
    delete List;
}

// Attaches the field to a row and loads its value, or hides it for null. Text typed but not yet
// committed is overwritten, which is why SetSelectedRow commits before it moves on. It also shows
// the widget, so a caller that wants it hidden must do so afterwards.
void TELPropsPageInplaceEdit::SetRow(TELPropsPageItem* row) {
    Row = row;
    if (!row) {
        hide();
        return;
    }
    Edit->setReadOnly(row->ReadOnly);
    QPalette palette = Edit->palette();
    if (row->ReadOnly) {
        // A read-only row takes the button colors, so that its field blends in with the grid's own
        // background.
        palette.setColor(QPalette::Base, FGrid->palette().color(QPalette::Button));
        palette.setColor(QPalette::Text, FGrid->palette().color(QPalette::ButtonText));
    } else {
        palette = FGrid->palette();
        palette.setColor(QPalette::Base, palette.color(QPalette::Base));
    }
    Edit->setPalette(palette);
    Button->setVisible(row->EditStyle != 0);
    Button->setText(row->EditStyle == 1 ? "..." : QString(QChar(0x25BE)));
    SetText(row->GetDisplayValue());
    show();
}

void TELPropsPageInplaceEdit::SetText(const AnsiString& text) {
    SettingText = true;
    Edit->setText(cp936::ToUnicode(text));
    SettingText = false;
}

void TELPropsPageInplaceEdit::ButtonClick() {
    if (!Row) return;
    if (Row->EditStyle == 2) {
        // With a value list the button toggles: a click while the list is open closes it without
        // taking a value.
        if (List)
            CloseUp(false);
        else
            DropDown();
        return;
    }
    Row->Edit();
    Edit->selectAll();
}

// Opens the value list as a popup below the cell. It does nothing without a row or while a list is
// already open.
void TELPropsPageInplaceEdit::DropDown() {
    if (!Row || List) return;
    TStringList values;
    Row->GetValues(values);
    auto* editor = dynamic_cast<TELPropertyInspectorItem*>(Row);
    // Sorting is up to the property editor, because the order of a list can carry meaning.
    if (editor && editor->Editor() && (editor->Editor()->GetAttributes() & Attr(peaSortList))) values.Sort();
    List = new QListWidget(this);
    List->setObjectName("InplaceList");
    List->setWindowFlags(Qt::Popup);
    // Closing the popup also deletes it, so CloseUp just closes it and has to take what it needs
    // from the list beforehand.
    List->setAttribute(Qt::WA_DeleteOnClose);
    List->setFont(FGrid->font());
    if (Row->OwnerDrawList) List->setItemDelegate(new TOwnerDrawDelegate(Row, List));
    for (int i = 0; i < values.Count(); ++i)
        List->addItem(cp936::ToUnicode(values.Strings(i)));
    // Preselects the entry that equals the text in the field, so that Enter confirms the current
    // value.
    const QString current = Edit->text();
    if (!current.isEmpty())
        for (int i = 0; i < List->count(); ++i)
            if (List->item(i)->text() == current) List->setCurrentRow(i);
    // The height covers the first 12 entries at most, and the width is at least that of the cell,
    // with 16 pixels added for a scroll bar if there are more. Twenty entries of 15 pixels give a
    // height of 12 * 15 + 4 = 184.
    int height = 0, width = this->width();
    for (int i = 0; i < List->count(); ++i) {
        const QSize hint = List->sizeHintForIndex(List->model()->index(i, 0));
        if (i < DropDownRows) height += hint.height();
        width = std::max(width, hint.width() + 4 + (List->count() > DropDownRows ? 16 : 0));
    }
    height = List->count() == 0 ? 20 : height + 4;
    QPoint at = mapToGlobal(QPoint(0, this->height()));
    const QScreen* screen = this->screen();
    // If the list would run past the bottom of the screen, it opens above the cell. With a screen
    // bottom at 1079, a cell from 1000 to 1018 and a height of 184, 1018 + 184 = 1202 is too far,
    // so the top becomes 1000 - 184 = 816.
    if (screen && at.y() + height > screen->geometry().bottom())
        at.setY(mapToGlobal(QPoint(0, 0)).y() - height);
    List->setGeometry(at.x(), at.y(), width, height);
    List->installEventFilter(this);
    QObject::connect(List, &QListWidget::itemClicked, this,
                     [this](QListWidgetItem*) { CallGuarded([this] { CloseUp(true); }); });
    // Covers the case where Qt closes the popup by itself, for example after a click outside it;
    // otherwise List would keep pointing to a deleted widget.
    QObject::connect(List, &QObject::destroyed, this, [this] { List = nullptr; });
    List->show();
    List->setFocus();
}

// Closes the list and, when `accept` is set and an entry is current, writes that entry to the
// property as if it had been typed.
void TELPropsPageInplaceEdit::CloseUp(bool accept) {
    if (!List) return;
    QListWidget* list = List;
    // Cleared before the widget closes, so that events raised by the closing already see the list
    // as gone.
    List = nullptr;
    QListWidgetItem* chosen = accept ? list->currentItem() : nullptr;
    // Copied now, because the item is deleted along with the list.
    const QString text = chosen ? chosen->text() : QString();
    list->removeEventFilter(this);
    list->close();
    Edit->setFocus();
    if (!chosen) return;
    SetText(cp936::FromUnicode(text));
    FGrid->CommitEditor();
    Edit->selectAll();
}

bool TELPropsPageInplaceEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit) {
        if (event->type() == QEvent::KeyPress) return EditKey(static_cast<QKeyEvent*>(event));
        if (event->type() == QEvent::MouseButtonDblClick && Row) {
            // When the first click scrolled the grid, another row now lies under the pointer, and
            // the second click must not change that row's value.
            if (FGrid->FollowsScrollingClick(static_cast<QMouseEvent*>(event)->globalPosition().toPoint()))
                return true;
            CallGuarded([this] { Row->DblClick(); });
            Edit->selectAll();
            return true;
        }
        // Leaving the field commits the text. The focus also goes away when the drop-down list or
        // a modal dialog opens, and in those cases the edit is still going on.
        if (event->type() == QEvent::FocusOut && !List && !QApplication::activeModalWidget())
            CallGuarded([this] { FGrid->CommitEditor(); });
    }
    if (watched == List && event->type() == QEvent::KeyPress) return ListKey(static_cast<QKeyEvent*>(event));
    return QWidget::eventFilter(watched, event);
}

// Returns true for keys that are used up here; false lets the line edit handle them as usual.
bool TELPropsPageInplaceEdit::EditKey(QKeyEvent* key) {
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        CallGuarded([this, key] {
            // Ctrl+Enter acts as a double-click after the commit. Row is read after the commit,
            // which may have rebuilt the rows, and if the commit throws, the double-click is not
            // carried out.
            FGrid->CommitEditor();
            if ((key->modifiers() & Qt::ControlModifier) && Row) Row->DblClick();
        });
        Edit->selectAll();
        return true;
    case Qt::Key_Escape:
        // Escape drops the typed text and restores the row's current value.
        if (Row) SetText(Row->GetDisplayValue());
        Edit->selectAll();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Alt with an arrow key opens the value list. The key is used up even for rows without
        // one, so that it does not move the selection.
        if (key->modifiers() & Qt::AltModifier) {
            if (Row && Row->EditStyle == 2) CallGuarded([this] { DropDown(); });
            return true;
        }
        // Plain arrow keys go on to the grid, whose keyPressEvent moves the selection.
        QApplication::sendEvent(FGrid, key);
        return true;
    case Qt::Key_End:
        // Drops a selection that already reaches the end; the key still goes to the line edit,
        // which moves the cursor. Home below mirrors this for the start.
        if (Edit->hasSelectedText() && Edit->selectionEnd() == Edit->text().size()) Edit->deselect();
        return false;
    case Qt::Key_Home:
        if (Edit->hasSelectedText() && Edit->selectionStart() == 0) Edit->deselect();
        return false;
    default:
        return false;
    }
}

bool TELPropsPageInplaceEdit::ListKey(QKeyEvent* key) {
    // The list has the keyboard focus while it is open, so Enter and Escape are caught here; other
    // keys move within the list as usual.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        CallGuarded([this] { CloseUp(true); });
        return true;
    }
    if (key->key() == Qt::Key_Escape) {
        CloseUp(false);
        return true;
    }
    return false;
}

// --- the grid ---

TELPropertyInspector::TELPropertyInspector(QWidget* parent)
    : QWidget(parent), FRoot(std::make_unique<TELPropsPageItem>(this, nullptr)) {
    resize(188, 193);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAutoFillBackground(false);
    FScrollBar = new QScrollBar(Qt::Vertical, this);
    FScrollBar->hide();
    // SetTopRow and the scroll bar set each other. The loop ends because SetTopRow returns at once
    // when the row does not change.
    connect(FScrollBar, &QScrollBar::valueChanged, this, [this](int value) { SetTopRow(value); });
    FEditor = new TELPropsPageInplaceEdit(this);
    auto* hint = new QLabel(this, Qt::ToolTip);
    hint->setObjectName("CellHint");
    // Property values are shown literally, even if they look like rich text.
    hint->setTextFormat(Qt::PlainText);
    hint->setPalette(QToolTip::palette());
    hint->setAutoFillBackground(true);
    FHintWindow = hint;
    // Text height plus room for the separator lines. changeEvent uses the same formula and has to
    // be kept in step.
    FRowHeight = fontMetrics().boundingRect("Wg").height() + 5;
}

TELPropertyInspector::~TELPropertyInspector() {
    // From here on RowsChanged and RebuildRows do nothing. The in-place editor is a child widget
    // that outlives the rows, so it lets go of its row first, and with FRows empty the row
    // destructors find no slot to clear.
    FDestroying = true;
    FEditor->Row = nullptr;
    FRows.clear();
    FRoot.reset();
}

// --- inspected objects ---

void TELPropertyInspector::RefuseWhileChanging() const {
    // A rebuild during SetDisplayValue would destroy the row and the editor whose SetValue is
    // still running, so such a call is answered with an exception.
    if (FChanging)
        throw EELPropsPage(KXLoadText(48327));
}

void TELPropertyInspector::Add(TObject* object) {
    RefuseWhileChanging();
    // The pointer is kept but not owned: the object has to stay alive until Clear takes it out of
    // the grid.
    FObjects.push_back(object);
    Rebuild();
}

void TELPropertyInspector::AddObjects(const std::vector<TObject*>& objects) {
    RefuseWhileChanging();
    // Adds the whole group with a single rebuild, where Add would cause one for each object.
    FObjects.insert(FObjects.end(), objects.begin(), objects.end());
    Rebuild();
}

void TELPropertyInspector::Clear() {
    RefuseWhileChanging();
    FObjects.clear();
    Rebuild();
}

int TELPropertyInspector::IndexOfObject(TObject* object) const {
    const auto found = std::find(FObjects.begin(), FObjects.end(), object);
    return found == FObjects.end() ? -1 : int(found - FObjects.begin());
}

// --- editor classes ---

void TELPropertyInspector::RegisterPropEditor(const TTypeInfo* typeInfo, const TClassInfo* objectClass,
                                              const AnsiString& propName, TELPropEditorClass editorClass) {
    Registration registration{typeInfo, objectClass, propName, editorClass};
    // A registration equal to an existing one takes its place in the list, so repeated calls
    // neither lengthen the list nor change the order of precedence. New ones go to the end, where
    // GetEditorClass looks first.
    const auto same = std::find_if(FRegistrations.begin(), FRegistrations.end(), [&](const Registration& r) {
        return r.TypeInfo == typeInfo && r.ObjectClass == objectClass && r.EditorClass == editorClass &&
               SameText(r.PropName, propName);
    });
    if (same != FRegistrations.end())
        *same = std::move(registration);
    else
        FRegistrations.push_back(std::move(registration));
    // Objects already shown may now need a different editor.
    Rebuild();
}

namespace {

bool IsClassOf(const TTypeInfo& type, const TClassInfo& ancestor) {
    return type.Kind == tkClass && type.ClassType && type.ClassType->InheritsFrom(ancestor);
}

// Types match by the address of their type info. A registered class type also covers its
// descendants, while a null registered type matches no property.
bool TypeMatches(const TTypeInfo* registered, const TTypeInfo* type) {
    if (registered == type) return true;
    return registered && type && registered->Kind == tkClass && registered->ClassType &&
           IsClassOf(*type, *registered->ClassType);
}

// Finds editors for particular types by the address of their type info, which tells apart types
// that share a kind, such as TColor and a plain integer. Null means there is no special editor and
// the kind decides.
TELPropEditorClass BuiltInEditor(const TTypeInfo& type) {
    const struct {
        const TTypeInfo* Type;
        TELPropEditorClass Editor;
    } exact[] = {
        {&TypeInfo::TComponentName(), KX_EDITOR_CLASS(TELComponentNamePropEditor)},
        {&TypeInfo::TDate(), KX_EDITOR_CLASS(TELDatePropEditor)},
        {&TypeInfo::TTime(), KX_EDITOR_CLASS(TELTimePropEditor)},
        {&TypeInfo::TDateTime(), KX_EDITOR_CLASS(TELDateTimePropEditor)},
        {&TypeInfo::TCaption(), KX_EDITOR_CLASS(TELCaptionPropEditor)},
        {&TypeInfo::TColor(), KX_EDITOR_CLASS(TELColorPropEditor)},
        {&TypeInfo::TCursor(), KX_EDITOR_CLASS(TELCursorPropEditor)},
        {&TypeInfo::TFontCharset(), KX_EDITOR_CLASS(TELFontCharsetPropEditor)},
        {&TypeInfo::TFontName(), KX_EDITOR_CLASS(TELFontNamePropEditor)},
        {&TypeInfo::TImeName(), KX_EDITOR_CLASS(TELImeNamePropEditor)},
        {&TypeInfo::TModalResult(), KX_EDITOR_CLASS(TELModalResultPropEditor)},
        {&TypeInfo::TPenStyle(), KX_EDITOR_CLASS(TELPenStylePropEditor)},
        {&TypeInfo::TTabOrder(), KX_EDITOR_CLASS(TELTabOrderPropEditor)},
        {&TypeInfo::TShortCut(), KX_EDITOR_CLASS(TELShortCutPropEditor)},
    };
    for (const auto& entry : exact)
        if (entry.Type == &type) return entry.Editor;
    // The brush style type is private to the graphics unit; its name identifies it.
    if (type.Kind == tkEnumeration && type.Name == "TBrushStyle")
        return KX_EDITOR_CLASS(TELBrushStylePropEditor);
    // Fonts and string lists are matched by ancestry, so derived classes get the same editor.
    if (IsClassOf(type, TFont::StaticClassInfo())) return KX_EDITOR_CLASS(TELFontPropEditor);
    if (IsClassOf(type, TStrings::StaticClassInfo())) return KX_EDITOR_CLASS(TELStringsPropEditor);
    return nullptr;
}

// The last resort of GetEditorClass. The default case makes sure that a kind without an editor of
// its own still gets the general one.
TELPropEditorClass EditorByKind(const TTypeInfo& type) {
    switch (type.Kind) {
    case tkInteger:
        return KX_EDITOR_CLASS(TELIntegerPropEditor);
    case tkChar:
        return KX_EDITOR_CLASS(TELCharPropEditor);
    case tkEnumeration:
        return KX_EDITOR_CLASS(TELEnumPropEditor);
    case tkFloat:
        return KX_EDITOR_CLASS(TELFloatPropEditor);
    case tkString:
    case tkLString:
    case tkWString:
        return KX_EDITOR_CLASS(TELStringPropEditor);
    case tkSet:
        return KX_EDITOR_CLASS(TELSetPropEditor);
    case tkClass:
        if (IsClassOf(type, TComponent::StaticClassInfo())) return KX_EDITOR_CLASS(TELComponentPropEditor);
        return KX_EDITOR_CLASS(TELClassPropEditor);
    case tkVariant:
        return KX_EDITOR_CLASS(TELVariantPropEditor);
    case tkInt64:
        return KX_EDITOR_CLASS(TELInt64PropEditor);
    default:
        return KX_EDITOR_CLASS(TELPropEditor);
    }
}

bool Readable(const TPropInfo& info) {
    // Access is a variant with several forms of accessor; the visitor asks whichever one is held
    // whether it has a getter.
    return std::visit([](const auto& access) { return bool(access.Get); }, info.Access);
}

} // namespace

// Decides whether a property is shown and with which editor; null hides it. The order is the
// OnGetEditorClass handler, the visibility checks, the filter, the registrations from the newest
// back, the built-in types and finally the kind.
TELPropEditorClass TELPropertyInspector::GetEditorClass(TObject* instance, const TPropInfo* propInfo) {
    const bool events = FPropKinds & (1u << pkEvents);
    if (events && OnGetEditorClass) {
        TELPropEditorClass answer = nullptr;
        OnGetEditorClass(this, instance, propInfo, answer);
        // An answer from the handler is final and bypasses the checks for kind, access and filter
        // below.
        if (answer) return answer;
    }
    const TTypeInfo& type = *propInfo->PropType;
    const bool isMethod = type.Kind == tkMethod;
    // Method properties depend on pkEvents and the others on pkProperties; a property of unknown
    // kind is not shown.
    const bool kindShown =
        isMethod ? events : (type.Kind != tkUnknown && (FPropKinds & (1u << pkProperties)));
    // Properties that cannot be written need pkReadOnly to appear. Class properties are exempt,
    // because the object behind them may have writable properties of its own.
    const bool writable = (FPropKinds & (1u << pkReadOnly)) || propInfo->Writable() || type.Kind == tkClass;
    if (!kindShown || !Readable(*propInfo) || !writable) return nullptr;
    bool include = true;
    if (OnFilterProp) OnFilterProp(this, instance, propInfo, include);
    if (!include) return nullptr;
    // Searched from the end, so the latest registration wins. An empty object class or property
    // name acts as a wildcard, and an entry without an editor class is passed over.
    for (auto it = FRegistrations.rbegin(); it != FRegistrations.rend(); ++it) {
        if (!TypeMatches(it->TypeInfo, &type)) continue;
        if (it->ObjectClass && !instance->InheritsFrom(*it->ObjectClass)) continue;
        if (!it->PropName.empty() && !SameText(it->PropName, propInfo->Name)) continue;
        if (it->EditorClass) return it->EditorClass;
    }
    if (TELPropEditorClass builtIn = BuiltInEditor(type)) return builtIn;
    return EditorByKind(type);
}

// --- rows ---

void TELPropertyInspector::Rebuild() {
    // Rows and editors are discarded and collected again from scratch. The selection survives,
    // because RebuildRows finds it by captions and not by pointers.
    BeginUpdate();
    FRoot->Clear();
    if (!FObjects.empty()) {
        TELPropEditorList editors;
        CollectPropEditors(
            FObjects, tkAny, editors,
            [this](TObject* instance, const TPropInfo* info) { return GetEditorClass(instance, info); },
            false);
        for (auto& editor : editors)
            BindRow(static_cast<TELPropertyInspectorItem&>(*FRoot->Add()), std::move(editor));
    }
    // Requested once more because FRoot->Clear() returns without a request when the tree was
    // already empty.
    RowsChanged();
    EndUpdate();
}

void TELPropertyInspector::BindRow(TELPropertyInspectorItem& row, std::unique_ptr<TELPropEditor> editor) {
    // The callbacks are set before UpdateParams, which already queries the editor.
    editor->OnModified = [this](TELPropEditor* sender) { Modified(sender); };
    editor->OnGetComponent = [this](TELPropEditor*, const AnsiString& name, TComponent*& component) {
        if (OnGetComponent) OnGetComponent(this, name, component);
    };
    editor->OnGetComponentNames = [this](TELPropEditor*, const TClassInfo& aClass, TStrings& result) {
        if (OnGetComponentNames) OnGetComponentNames(this, aClass, result);
    };
    editor->OnGetComponentName = [this](TELPropEditor*, TComponent* component, AnsiString& name) {
        if (OnGetComponentName) OnGetComponentName(this, component, name);
    };
    // Covers writes that do not come through SetDisplayValue, such as those from an editor's
    // dialog. The row may be captured by reference because it owns the editor and with it this
    // callback.
    editor->OnBeforeWrite = [this, &row](TELPropEditor*) {
        if (!FChanging && OnBeforeModify) OnBeforeModify(&row, row.Caption());
    };
    row.SetEditor(std::move(editor));
    row.UpdateParams();
}

// Writing one property can change others, so the whole tree is refreshed, and before the handler
// runs, so that it sees the new values. The caption and value reported are those of the selected
// row, or empty strings if there is none.
void TELPropertyInspector::Modified(TELPropEditor*) {
    UpdateItems();
    if (!OnAfterModify) return;
    TELPropsPageItem* row = Selected();
    OnAfterModify(this, row ? row->Caption() : AnsiString(), row ? row->GetDisplayValue() : AnsiString());
}

void TELPropertyInspector::UpdateItems() {
    BeginUpdate();
    // Visits the whole tree from the root, including rows scrolled out of view.
    std::function<void(TELPropsPageItem&)> update = [&](TELPropsPageItem& parent) {
        for (int i = 0; i < parent.Count(); ++i) {
            if (auto* row = dynamic_cast<TELPropertyInspectorItem*>(parent.Item(i))) row->UpdateParams();
            update(*parent.Item(i));
        }
    };
    update(*FRoot);
    RowsChanged();
    EndUpdate();
}

void TELPropertyInspector::BeginUpdate() {
    ++FUpdateCount;
}

// Brackets may be nested; the outermost EndUpdate does the pending rebuild, and a surplus call
// leaves the counter at 0.
void TELPropertyInspector::EndUpdate() {
    if (FUpdateCount > 0) --FUpdateCount;
    if (FUpdateCount == 0 && FRebuildPending) {
        // Reset before the rebuild, so that a request made by a SelectionChanged handler during it
        // is not wiped out afterwards.
        FRebuildPending = false;
        RebuildRows();
    }
}

void TELPropertyInspector::RowsChanged() {
    if (FDestroying) return;
    if (FUpdateCount > 0)
        FRebuildPending = true;
    else
        RebuildRows();
}

namespace {

// The captions from the top level down to the row, without the root: Size below Font gives
// {"Font", "Size"}. Such a path still identifies a row after the row objects have been replaced.
std::vector<AnsiString> CaptionPath(const TELPropsPageItem* row) {
    std::vector<AnsiString> path;
    for (; row && row->Parent(); row = row->Parent())
        path.insert(path.begin(), row->Caption());
    return path;
}

} // namespace

// Lists the visible rows anew and restores selection, scroll bar and in-place editor. It runs
// through RowsChanged or EndUpdate, so that brackets are respected.
void TELPropertyInspector::RebuildRows() {
    if (FDestroying) return;
    // The slot is null if the selected row has been destroyed since the last rebuild. The path
    // remembered in FSelectedPath then takes over, which also carries the selection across a Clear
    // followed by an Add.
    const TELPropsPageItem* previous =
        FSelectedRow >= 0 && FSelectedRow < RowCount() ? FRows[FSelectedRow] : nullptr;
    const std::vector<AnsiString> path = previous ? CaptionPath(previous) : FSelectedPath;
    // Rows that drop out of view must not keep an index that now belongs to another row.
    for (TELPropsPageItem* row : FRows)
        if (row) row->RowIndex = -1;
    FRows.clear();
    // Goes depth-first and enters expanded rows only, so the children directly follow their
    // parent.
    std::function<void(TELPropsPageItem&)> walk = [&](TELPropsPageItem& parent) {
        for (int i = 0; i < parent.Count(); ++i) {
            TELPropsPageItem* row = parent.Item(i);
            row->RowIndex = int(FRows.size());
            FRows.push_back(row);
            if (row->Expanded()) walk(*row);
        }
    };
    walk(*FRoot);
    // The formerly selected row, or its nearest ancestor still shown.
    int select = -1;
    // The longest matching path wins. For Font/Size the row Font matches with depth 1 and Size
    // below it with depth 2, so Size is selected; if Font is collapsed, Font itself is.
    size_t bestDepth = 0;
    for (TELPropsPageItem* row : FRows) {
        const std::vector<AnsiString> rowPath = CaptionPath(row);
        // A path longer than the wanted one is ruled out first, which also keeps std::equal within
        // `path`.
        if (rowPath.size() > path.size() || rowPath.size() <= bestDepth) continue;
        if (std::equal(rowPath.begin(), rowPath.end(), path.begin(),
                       [](const AnsiString& a, const AnsiString& b) { return SameText(a, b); })) {
            select = row->RowIndex;
            bestDepth = rowPath.size();
        }
    }
    // If nothing matches, the selection stays at the same row number as far as possible: 7 becomes
    // 4 when five rows are left, and -1 becomes 0.
    if (select < 0 && !FRows.empty()) select = std::clamp(FSelectedRow, 0, RowCount() - 1);
    FSelectedRow = select;
    FSelectedPath = path;
    // The scroll bar comes first, because the position of the in-place editor depends on FTopRow
    // and on the width the bar leaves free.
    UpdateScrollBar();
    UpdateEditor();
    update();
    emit SelectionChanged();
}

// Searches the rows currently listed, so children of collapsed rows are not found. It compares the
// property name, not the localized caption, and returns the first match.
TELPropsPageItem* TELPropertyInspector::FindRow(std::string_view caption) const {
    for (TELPropsPageItem* row : FRows)
        if (row && SameText(row->Caption(), caption)) return row;
    return nullptr;
}

TELPropsPageItem* TELPropertyInspector::Selected() const {
    // Null if nothing is selected, and also between the destruction of the selected row and the
    // next rebuild.
    return FSelectedRow >= 0 && FSelectedRow < RowCount() ? FRows[FSelectedRow] : nullptr;
}

void TELPropertyInspector::SetSelectedRow(int index) {
    if (index < 0 || index >= RowCount() || index == FSelectedRow) return;
    // The typed text belongs to the old row, so it is committed before the selection moves. If
    // that throws, the old row stays selected.
    CommitEditor();
    FSelectedRow = index;
    FSelectedPath = CaptionPath(FRows[index]);
    // Scrolls no further than needed. With 10 visible rows from row 0, selecting row 12 makes 12 -
    // 10 + 1 = 3 the top row, so 12 becomes the last one.
    if (index < FTopRow) SetTopRow(index);
    if (index >= FTopRow + VisibleRows()) SetTopRow(index - VisibleRows() + 1);
    UpdateEditor();
    update();
    emit SelectionChanged();
}

// --- the in-place editor ---

void TELPropertyInspector::CommitEditor() {
    TELPropsPageItem* row = FEditor->Row;
    // Writing can make the field lose the focus, for instance to a message, and that commits
    // again; FCommitting stops this second entry.
    if (!row || FCommitting) return;
    const AnsiString text = FEditor->Text();
    if (text == row->GetDisplayValue()) return;
    FCommitting = true;
    try {
        row->SetDisplayValue(text);
    } catch (...) {
        FCommitting = false;
        if (FEditor->Row == row) FEditor->SetText(row->GetDisplayValue());
        throw;
    }
    FCommitting = false;
    // Row is read again, since the write may have rebuilt the rows, and the field then shows the
    // value as the editor formats it.
    if (FEditor->Row) FEditor->SetText(FEditor->Row->GetDisplayValue());
}

void TELPropertyInspector::UpdateEditor() {
    TELPropsPageItem* row = Selected();
    // The extra row is the one that may be partly visible at the bottom edge.
    const bool visible = row && FSelectedRow >= FTopRow && FSelectedRow < FTopRow + VisibleRows() + 1;
    if (!row) {
        FEditor->SetRow(nullptr);
        return;
    }
    const QRect cell = ValueRect(FSelectedRow);
    // Two pixels lower than the row, so that the separator line stays visible.
    FEditor->setGeometry(cell.left(), cell.top(), cell.width(), FRowHeight - 2);
    FEditor->SetRow(row);
    // Has to follow SetRow, which shows the widget even if the row is scrolled out of view.
    FEditor->setVisible(visible);
}

QLineEdit* TELPropertyInspector::InplaceLineEdit() const {
    return FEditor->Edit;
}

QToolButton* TELPropertyInspector::InplaceButton() const {
    return FEditor->Button;
}

QListWidget* TELPropertyInspector::DropDownList() const {
    return FEditor->List;
}

void TELPropertyInspector::CloseUp(bool accept) {
    FEditor->CloseUp(accept);
}

// --- settings ---

void TELPropertyInspector::SetPropKinds(TELPropKinds value) {
    if (value == FPropKinds) return;
    // The property kinds decide which properties get an editor at all, so a repaint is not enough
    // and the rows are collected again.
    FPropKinds = value;
    Rebuild();
}

void TELPropertyInspector::SetReadOnly(bool value) {
    if (value == FReadOnly) return;
    FReadOnly = value;
    Rebuild();
}

void TELPropertyInspector::SetExpandComponentRefs(bool value) {
    if (value == FExpandComponentRefs) return;
    FExpandComponentRefs = value;
    Rebuild();
}

void TELPropertyInspector::SetSplitter(int value) {
    FSplitter = value;
    ClampSplitter();
    UpdateEditor();
    update();
}

void TELPropertyInspector::ClampSplitter() {
    // Leaves at least 40 pixels for each column. In a grid narrower than 80 pixels the name column
    // keeps its 40 and the value column gives way.
    FSplitter = std::max(40, std::min(FSplitter, width() - 40));
}

// --- geometry ---

int TELPropertyInspector::ClientWidth() const {
    return width() - (FScrollBar->isVisible() ? FScrollBar->width() : 0);
}

int TELPropertyInspector::VisibleRows() const {
    // Counts whole rows: a height of 193 with 18-pixel rows gives 10, and the remaining 13 pixels
    // show part of an eleventh. The minimum of 1 keeps paging and scrolling working in a very low
    // grid.
    return std::max(1, height() / FRowHeight);
}

int TELPropertyInspector::RowAt(int y) const {
    const int row = FTopRow + y / FRowHeight;
    // With top row 3 and 18-pixel rows, y = 40 gives 3 + 2 = 5. The test for y is needed because
    // division truncates toward zero, so -5 would otherwise count as the top row.
    return y >= 0 && row < RowCount() ? row : -1;
}

QRect TELPropertyInspector::NameRect(int row) const {
    return {0, (row - FTopRow) * FRowHeight, FSplitter, FRowHeight};
}

QRect TELPropertyInspector::ValueRect(int row) const {
    return {FSplitter + 1, (row - FTopRow) * FRowHeight, ClientWidth() - FSplitter - 1, FRowHeight};
}

void TELPropertyInspector::SetTopRow(int row) {
    // If all rows fit, the difference is zero or negative and the top row becomes 0.
    row = std::max(0, std::min(row, RowCount() - VisibleRows()));
    if (row == FTopRow) return;
    // Stored before the scroll bar is set, because setValue calls back into this method, which
    // must then find nothing left to do.
    FTopRow = row;
    FScrollBar->setValue(row);
    UpdateEditor();
    update();
}

void TELPropertyInspector::UpdateScrollBar() {
    const bool needed = RowCount() > VisibleRows();
    FScrollBar->setVisible(needed);
    FScrollBar->setGeometry(width() - FScrollBar->sizeHint().width(), 0, FScrollBar->sizeHint().width(),
                            height());
    FScrollBar->setRange(0, std::max(0, RowCount() - VisibleRows()));
    FScrollBar->setPageStep(VisibleRows());
    // After rows have gone, the old top row may lie beyond the new range; without this the grid
    // would show empty space below the last row.
    if (FTopRow > FScrollBar->maximum()) FTopRow = FScrollBar->maximum();
    FScrollBar->setValue(FTopRow);
}

void TELPropertyInspector::ToggleRow(TELPropsPageItem& row) {
    if (row.Expanded())
        row.Collapse();
    else
        row.Expand();
}

QColor TELPropertyInspector::CaptionColor(TELPropsPageItem& row) {
    QColor color = palette().color(QPalette::WindowText);
    // Tells whether a row's editor refers to a component. The root is not an inspector row and
    // gives false, so top-level rows do not count as children of a reference.
    auto isRef = [](TELPropsPageItem* item) {
        auto* inspectorRow = dynamic_cast<TELPropertyInspectorItem*>(item);
        return inspectorRow && inspectorRow->Editor() &&
               (inspectorRow->Editor()->GetAttributes() & Attr(peaComponentRef));
    };
    if (isRef(&row))
        color = ComponentRefColor;
    else if (row.Parent() && isRef(row.Parent()))
        color = ComponentRefChildColor;
    // The handler gets the color chosen so far and has the last word. The type is null for a row
    // without an editor.
    if (OnGetCaptionColor) {
        auto* inspectorRow = dynamic_cast<TELPropertyInspectorItem*>(&row);
        const TTypeInfo* type =
            inspectorRow && inspectorRow->Editor() ? &inspectorRow->Editor()->GetPropType() : nullptr;
        OnGetCaptionColor(this, type, row.Caption(), color);
    }
    return color;
}

// --- drawing ---

void TELPropertyInspector::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& pal = palette();
    painter.fillRect(rect(), pal.color(QPalette::Button));
    painter.setFont(font());
    // One row more than fits completely, so that a partly visible row at the bottom is drawn too.
    const int last = std::min(RowCount(), FTopRow + VisibleRows() + 1);
    for (int i = FTopRow; i < last; ++i) {
        TELPropsPageItem* row = FRows[i];
        // A destroyed row leaves a null until the next rebuild, and a repaint can come in between.
        if (!row) continue;
        const QRect name = NameRect(i), value = ValueRect(i);
        const int indent = row->Indent();
        if (row->Expandable()) {
            const QRect box(indent + 2, name.top() + (FRowHeight - 9) / 2, 8, 8);
            painter.setPen(Qt::black);
            painter.setBrush(Qt::white);
            painter.drawRect(box);
            // The horizontal stroke alone is a minus for an expanded row; the vertical one turns
            // it into a plus.
            painter.drawLine(box.left() + 2, box.center().y(), box.right() - 2, box.center().y());
            if (!row->Expanded())
                painter.drawLine(box.center().x(), box.top() + 2, box.center().x(), box.bottom() - 2);
        }
        painter.setPen(CaptionColor(*row));
        // The first 13 pixels after the indent belong to the expand box. The mouse handlers test
        // the same width, so both must change together.
        painter.drawText(name.adjusted(indent + 13, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft,
                         cp936::ToUnicode(row->DisplayCaption()));
        painter.setPen(ValuesColor);
        painter.drawText(value.adjusted(1, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                         cp936::ToUnicode(row->GetDisplayValue()));
        // A dark and a light line side by side make the column border look engraved.
        painter.setPen(pal.color(QPalette::Dark));
        painter.drawLine(name.right(), name.top(), name.right(), name.bottom());
        painter.setPen(pal.color(QPalette::Light));
        painter.drawLine(name.right() + 1, name.top(), name.right() + 1, name.bottom());
        const bool selected = i == FSelectedRow;
        painter.setPen(selected ? pal.color(QPalette::Light) : pal.color(QPalette::Dark));
        painter.drawLine(0, name.bottom(), ClientWidth(), name.bottom());
        // Dark lines at the top and left, with the light line below, make the selected row look
        // sunken.
        if (selected) {
            painter.setPen(pal.color(QPalette::Shadow));
            painter.drawLine(0, name.top() - 1, ClientWidth(), name.top() - 1);
            painter.drawLine(0, name.top(), 0, name.bottom());
            painter.setPen(pal.color(QPalette::Dark));
            painter.drawLine(1, name.top(), 1, name.bottom());
        }
    }
}

void TELPropertyInspector::resizeEvent(QResizeEvent*) {
    // The order matters: the splitter and the scroll bar set the widths that UpdateEditor uses.
    // SetTopRow pulls the rows down when a taller grid has room for more, but returns early if the
    // top row stays, so the editor is placed explicitly.
    ClampSplitter();
    UpdateScrollBar();
    SetTopRow(FTopRow);
    UpdateEditor();
}

void TELPropertyInspector::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        FRowHeight = fontMetrics().boundingRect("Wg").height() + 5;
        FEditor->setFont(font());
        UpdateScrollBar();
        UpdateEditor();
    }
    QWidget::changeEvent(event);
}

// --- mouse and keys ---

void TELPropertyInspector::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint pos = event->position().toPoint();
    // The border can be grabbed within five pixels: with the splitter at 100, from 96 to 100.
    if (pos.x() >= FSplitter - 4 && pos.x() < FSplitter + 1) {
        FSplitterDrag = true;
        // Keeps the border from jumping to the pointer. Pressed at 97 with the splitter at 100,
        // the offset is -3, and moving to 120 puts the splitter at 123.
        FSplitterOffset = pos.x() - FSplitter;
        return;
    }
    const QPoint global = event->globalPosition().toPoint();
    // The second press of a double-click whose first press scrolled the grid would hit a different
    // row, so it is ignored.
    if (FollowsScrollingClick(global)) return;
    const int index = RowAt(pos.y());
    if (index < 0) return;
    const int top = FTopRow;
    CallGuarded([&] {
        SetSelectedRow(index);
        // Selecting the partly visible bottom row scrolls the grid. Time and place of the click
        // are kept so that FollowsScrollingClick can recognize the clicks that come after it.
        if (FTopRow != top) {
            FScrollingClick.start();
            FScrollingClickAt = global;
        } else {
            FScrollingClick.invalidate();
        }
        TELPropsPageItem* row = FRows[index];
        const int indent = row->Indent();
        if (pos.x() < FSplitter && row->Expandable() && pos.x() >= indent && pos.x() < indent + 13)
            ToggleRow(*row);
    });
    FMouseSelecting = true;
    // A click in the value column goes on to the text field so that typing can start at once;
    // otherwise the grid keeps the focus for the arrow keys.
    if (FEditor->isVisible() && pos.x() > FSplitter)
        FEditor->Edit->setFocus();
    else
        setFocus();
}

void TELPropertyInspector::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (FSplitterDrag) {
        SetSplitter(pos.x() - FSplitterOffset);
        return;
    }
    const bool nearBorder = pos.x() >= FSplitter - 4 && pos.x() < FSplitter + 1;
    setCursor(nearBorder ? Qt::SplitHCursor : Qt::ArrowCursor);
    if (FMouseSelecting && (event->buttons() & Qt::LeftButton)) {
        int target = RowAt(pos.y());
        // Dragging past the upper or lower edge moves the selection by one row for each mouse
        // move, and SetSelectedRow scrolls along. Targets beyond the ends are rejected, below 0
        // here and past the last row there.
        if (pos.y() < 0) target = FSelectedRow - 1;
        if (pos.y() >= height()) target = FSelectedRow + 1;
        if (target >= 0) CallGuarded([&] { SetSelectedRow(target); });
    }
    if (pos != FLastMouse) ShowCellHint(pos);
    FLastMouse = pos;
}

void TELPropertyInspector::mouseReleaseEvent(QMouseEvent*) {
    FSplitterDrag = false;
    FMouseSelecting = false;
}

bool TELPropertyInspector::FollowsScrollingClick(const QPoint& global) const {
    // True within the system's double-click time and drag distance of a click that scrolled the
    // grid.
    return FScrollingClick.isValid() && FScrollingClick.elapsed() <= QApplication::doubleClickInterval() &&
           (global - FScrollingClickAt).manhattanLength() <= QApplication::startDragDistance();
}

void TELPropertyInspector::mouseDoubleClickEvent(QMouseEvent* event) {
    if (FollowsScrollingClick(event->globalPosition().toPoint())) return;
    const QPoint pos = event->position().toPoint();
    const int index = RowAt(pos.y());
    if (index < 0 || pos.x() >= FSplitter) return;
    TELPropsPageItem* row = FRows[index];
    const int indent = row->Indent();
    // The first press on the box has already toggled the row; toggling again on the double-click
    // would undo it.
    const bool inBox = pos.x() >= indent && pos.x() < indent + 13;
    if (!inBox && row->Expandable()) CallGuarded([&] { ToggleRow(*row); });
}

void TELPropertyInspector::wheelEvent(QWheelEvent* event) {
    // Moves by one row for each wheel event, whatever the size of the step; SetTopRow keeps the
    // result in range.
    SetTopRow(FTopRow + (event->angleDelta().y() < 0 ? 1 : -1));
}

void TELPropertyInspector::leaveEvent(QEvent*) {
    FHintWindow->hide();
}

void TELPropertyInspector::keyPressEvent(QKeyEvent* event) {
    // The key just picks a target row, and SetSelectedRow does the rest, including the commit of
    // typed text. Arrow keys pressed in the text field arrive here too, sent on by EditKey.
    int target = FSelectedRow;
    switch (event->key()) {
    case Qt::Key_Up:
        --target;
        break;
    case Qt::Key_Down:
        ++target;
        break;
    case Qt::Key_PageUp:
        target -= VisibleRows();
        break;
    case Qt::Key_PageDown:
        target += VisibleRows();
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    target = std::clamp(target, 0, RowCount() - 1);
    CallGuarded([&] { SetSelectedRow(target); });
}

// Shows the full text of a cell over the cell itself when it does not fit, and hides the hint
// otherwise.
void TELPropertyInspector::ShowCellHint(const QPoint& pos) {
    const int index = RowAt(pos.y());
    auto* hint = static_cast<QLabel*>(FHintWindow);
    if (index < 0 || !FRows[index]) {
        hint->hide();
        return;
    }
    TELPropsPageItem* row = FRows[index];
    const bool inName = pos.x() < FSplitter;
    const QRect cell = inName ? NameRect(index) : ValueRect(index);
    const QString text = cp936::ToUnicode(inName ? row->DisplayCaption() : row->GetDisplayValue());
    // Matches the space paintEvent leaves around the text: indent plus 13 on the left and 2 on the
    // right for names. A 90-pixel name cell without indent thus holds 75 pixels of text.
    const int margin = inName ? row->Indent() + 15 : 3;
    // The selected value is covered by the in-place editor, so no hint is laid over it.
    if (fontMetrics().horizontalAdvance(text) <= cell.width() - margin ||
        (!inName && index == FSelectedRow)) {
        hint->hide();
        return;
    }
    hint->setFont(font());
    hint->setText(text);
    hint->adjustSize();
    QPoint at = mapToGlobal(cell.topLeft()) - QPoint(1, 1);
    if (const QScreen* s = screen()) {
        const QRect area = s->geometry();
        hint->setMaximumWidth(area.width() / 2);
        // Moves the hint left or up so that it stays on the screen.
        if (at.x() + hint->width() > area.right()) at.setX(area.right() - hint->width());
        if (at.y() + hint->height() > area.bottom()) at.setY(area.bottom() - hint->height());
    }
    if (hint->pos() != at) hint->move(at);
    hint->show();
}
