/*
 * Wraps Qt widgets in component-style controls whose texts are in code page 936 and whose
 * properties can be reached by name. A control holds one widget and keeps most of its state there,
 * so getters, setters and item lists work on the widget directly. The property tables, built on
 * first use, lead to those same getters and setters. User actions travel the other way: Qt signals
 * and event filters call Click and DblClick, which run the assigned handlers. Control and widget
 * may have different lifetimes, so ~TControl cuts the callbacks from a widget that is still there.
 */
#include "addins/dialogctls/live_controls.h"

#include "platform/forms/modal_dialogs.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/graphics/picture.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/message_loop.h"
#include "platform/rtl/rtl_texts.h"
#include "core/base/resource_manager.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>
#include <cmath>

namespace {

// U and A are the two directions of one conversion: U for text going into a widget, A for text
// read back from it. AnsiString holds code page 936 bytes, so handing them to a QString directly
// would garble Chinese text.
QString U(const AnsiString& text) {
    return cp936::ToUnicode(text);
}

AnsiString A(const QString& text) {
    return cp936::FromUnicode(text);
}

// A widget whose face the owning control paints.
class PaintedWidget : public QWidget {
  public:
    // Usually captures the owning control, so ~TControl empties it when the widget stays behind;
    // an empty function paints nothing.
    std::function<void(QPainter&)> Paint;

  protected:
    void paintEvent(QPaintEvent*) override {
        if (!Paint) return;
        QPainter painter(this);
        Paint(painter);
    }
};

// Clicks and double clicks of widgets that are no buttons.
class ClickFilter : public QObject {
  public:
    // The widget is the filter's parent and deletes it along with itself. The control is held by
    // plain reference, so when the control goes first, its destructor has to delete the filter.
    ClickFilter(TControl& control, QWidget* widget) : QObject(widget), FControl(control) {
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        // Qt reports a double click as press, release, double click, release, so the handlers run
        // as Click, DblClick, Click. Returning false lets the widget still handle the event
        // itself, for example to move its selection.
        if (event->type() == QEvent::MouseButtonRelease) FControl.Click();
        if (event->type() == QEvent::MouseButtonDblClick) FControl.DblClick();
        return false;
    }

  private:
    TControl& FControl;
};

// --- item lists kept in the widgets --------------------------------------------------------------

class ListWidgetStrings : public TStrings {
  public:
    // The rows live in the widget alone; this object holds only a reference and must not be used
    // after the widget is gone. The checkable flag affects rows inserted from here on.
    ListWidgetStrings(QListWidget& list, bool checkable) : FList(list), FCheckable(checkable) {}
    void Insert(int index, const AnsiString& s) override {
        // An index equal to Count() is allowed here and appends; in Delete, Get and Put the last
        // valid index is Count() - 1.
        if (index < 0 || index > Count()) IndexError(index);
        auto* item = new QListWidgetItem(U(s));
        if (FCheckable) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            // The flag alone shows no box: Qt draws one only for an item that has a check state,
            // so a state is set even for an unchecked row.
            item->setCheckState(Qt::Unchecked);
        }
        FList.insertItem(index, item);
    }
    void Delete(int index) override {
        if (index < 0 || index >= Count()) IndexError(index);
        // takeItem only detaches the row and hands its ownership to the caller; without the delete
        // the item would leak.
        delete FList.takeItem(index);
    }
    void Clear() override { FList.clear(); }

  protected:
    int GetCount() const override { return FList.count(); }
    AnsiString Get(int index) const override {
        if (index < 0 || index >= Count()) IndexError(index);
        return A(FList.item(index)->text());
    }
    void Put(int index, const AnsiString& s) override {
        if (index < 0 || index >= Count()) IndexError(index);
        FList.item(index)->setText(U(s));
    }

  private:
    QListWidget& FList;
    bool FCheckable;
};

// The items of a combo box as a string list. Insert and Clear note the shown text first and hand
// it to RestoreText afterwards, because Qt changes the selection, and with it the edit field, when
// the list fills or empties.
class ComboStrings : public TStrings {
  public:
    explicit ComboStrings(QComboBox& combo) : FCombo(combo) {}
    void Insert(int index, const AnsiString& s) override {
        if (index < 0 || index > Count()) IndexError(index);
        // Must be read before the insertion: Qt selects the first item put into an empty box,
        // which would replace what the user typed by that item's text.
        const QString text = FCombo.currentText();
        FCombo.insertItem(index, U(s));
        RestoreText(text);
    }
    void Delete(int index) override {
        if (index < 0 || index >= Count()) IndexError(index);
        FCombo.removeItem(index);
    }
    void Clear() override {
        // Emptying the list empties the edit field too, so the typed text has to be saved
        // beforehand.
        const QString text = FCombo.currentText();
        FCombo.clear();
        RestoreText(text);
    }

  protected:
    int GetCount() const override { return FCombo.count(); }
    AnsiString Get(int index) const override {
        if (index < 0 || index >= Count()) IndexError(index);
        return A(FCombo.itemText(index));
    }
    void Put(int index, const AnsiString& s) override {
        if (index < 0 || index >= Count()) IndexError(index);
        FCombo.setItemText(index, U(s));
    }

  private:
    QComboBox& FCombo;
    // Changing the items of an editable box leaves what is typed in it alone.
    void RestoreText(const QString& text) {
        if (FCombo.isEditable()) {
            // The index goes first, since setting it overwrites the edit field with the text of
            // the item, here with nothing. As a result an editable box has ItemIndex -1 after an
            // insertion, even if an item was selected before.
            FCombo.setCurrentIndex(-1);
            FCombo.setEditText(text);
        } else if (FCombo.count() && FCombo.currentIndex() >= 0 && text.isEmpty()) {
            // In a box without an edit field, an empty text before the change means that nothing
            // was selected; the selection Qt made by itself is taken back.
            FCombo.setCurrentIndex(-1);
        }
    }
};

// A memo's text seen as a list of lines. Nothing is cached: each access splits the whole text, and
// Insert, Delete and Put write the whole text back. Long loops over the lines are therefore
// costly, and a change resets the cursor and the undo history of the widget.
class MemoLines : public TStrings {
  public:
    explicit MemoLines(QPlainTextEdit& memo) : FMemo(memo) {}
    void Insert(int index, const AnsiString& s) override {
        QStringList lines = Lines();
        // The limits are tested against the lines just split, not through Count(), which would
        // split the text a second time.
        if (index < 0 || index > lines.size()) IndexError(index);
        lines.insert(index, U(s));
        SetLines(lines);
    }
    void Delete(int index) override {
        QStringList lines = Lines();
        if (index < 0 || index >= lines.size()) IndexError(index);
        lines.removeAt(index);
        SetLines(lines);
    }
    void Clear() override { FMemo.clear(); }

  protected:
    int GetCount() const override { return int(Lines().size()); }
    AnsiString Get(int index) const override {
        const QStringList lines = Lines();
        if (index < 0 || index >= lines.size()) IndexError(index);
        return A(lines[index]);
    }
    void Put(int index, const AnsiString& s) override {
        QStringList lines = Lines();
        if (index < 0 || index >= lines.size()) IndexError(index);
        lines[index] = U(s);
        SetLines(lines);
    }

  private:
    QPlainTextEdit& FMemo;
    QStringList Lines() const {
        const QString text = FMemo.toPlainText();
        // Splitting an empty string would give one empty line, so the empty memo is handled apart
        // and counts no lines. A trailing line break does count: "a\nb\n" gives three lines, the
        // last one empty.
        return text.isEmpty() ? QStringList() : text.split('\n');
    }
    void SetLines(const QStringList& lines) { FMemo.setPlainText(lines.join('\n')); }
};

// --- drawing helpers -----------------------------------------------------------------------------

void FrameLines(QPainter& painter, QRect& rect, const QColor& topLeft, const QColor& bottomRight, int width) {
    for (int i = 0; i < width && rect.width() > 1 && rect.height() > 1; ++i) {
        painter.setPen(topLeft);
        painter.drawLine(rect.left(), rect.bottom(), rect.left(), rect.top());
        painter.drawLine(rect.left(), rect.top(), rect.right(), rect.top());
        painter.setPen(bottomRight);
        painter.drawLine(rect.right(), rect.top(), rect.right(), rect.bottom());
        painter.drawLine(rect.right(), rect.bottom(), rect.left(), rect.bottom());
        rect.adjust(1, 1, -1, -1);
    }
}

// Draws one bevel and leaves the rectangle as the space inside it. bvNone changes nothing, while
// bvSpace draws nothing but still takes up the width. Raised has light at the top and left;
// lowered swaps the two colours.
void Bevel(QPainter& painter, QRect& rect, TBevelCut cut, int width) {
    if (cut == bvNone) return;
    const QColor light = ColorToQColor(clBtnHighlight), dark = ColorToQColor(clBtnShadow);
    if (cut == bvSpace) {
        rect.adjust(width, width, -width, -width);
        return;
    }
    FrameLines(painter, rect, cut == bvRaised ? light : dark, cut == bvRaised ? dark : light, width);
}

// Paints from the outside in, each step shrinking the rectangle for the next: border, outer bevel,
// gap, inner bevel, caption. With a single border, BevelWidth 1, BorderWidth 3 and both bevels
// raised, a panel 100 wide goes to 98, 96, 90 and 88, and the caption is centred in those 88.
void PaintPanel(const TPanel& panel, QPainter& painter, const QWidget& widget) {
    QRect rect = widget.rect();
    painter.fillRect(rect, ColorToQColor(panel.Color()));
    if (panel.BorderStyle == cbsSingle) {
        FrameLines(painter, rect, ColorToQColor(clWindowFrame), ColorToQColor(clWindowFrame), 1);
    }
    Bevel(painter, rect, panel.BevelOuter, panel.BevelWidth);
    rect.adjust(panel.BorderWidth, panel.BorderWidth, -panel.BorderWidth, -panel.BorderWidth);
    Bevel(painter, rect, panel.BevelInner, panel.BevelWidth);
    // Font and text colour come from the widget, where ApplyFont has put them, and not from the
    // control's font object.
    painter.setPen(widget.palette().color(QPalette::WindowText));
    painter.setFont(widget.font());
    painter.drawText(rect, Qt::AlignCenter, U(panel.Caption()));
}

// A lowered box: the shadow at the top and left, the highlight at the bottom and right.
void PaintBevel(QPainter& painter, const QWidget& widget) {
    QRect rect = widget.rect();
    FrameLines(painter, rect, ColorToQColor(clBtnShadow), ColorToQColor(clBtnHighlight), 1);
}

// Draws the picture on a transparent image of the widget's size and then copies that to the
// screen. Without a picture nothing is painted at all.
void PaintImage(const TImage& image, QPainter& painter, const QWidget& widget) {
    TGraphic* graphic = image.Picture()->Graphic();
    if (!graphic || graphic->Empty()) return;
    // What the picture leaves uncovered shows what lies under the image.
    QImage face(widget.size(), QImage::Format_ARGB32_Premultiplied);
    face.fill(Qt::transparent);
    // The setter of the Transparent property only stores the flag and asks for a repaint, so the
    // graphic learns of it here.
    graphic->SetTransparent(image.Transparent);
    TCanvas canvas(&face);
    const int w = graphic->Width(), h = graphic->Height();
    if (image.Stretch) {
        canvas.StretchDraw({0, 0, face.width(), face.height()}, graphic);
    } else {
        // A picture 40 wide in a face 100 wide starts at x = 30. One of 140 starts at -20, and the
        // image's edges cut off 20 on each side. Uncentred, it starts at the top left corner.
        const int x = image.Center ? (face.width() - w) / 2 : 0,
                  y = image.Center ? (face.height() - h) / 2 : 0;
        canvas.StretchDraw({x, y, x + w, y + h}, graphic);
    }
    painter.drawImage(0, 0, face);
}

// The class library's masks mapped to Qt's input masks: required and optional digits swap
// signs, any character becomes Qt's, '_' a blank; the fields after ';' keep only the blank.
QString QtInputMask(const AnsiString& mask) {
    std::string_view body = mask;
    char blank = '_';
    // The fields are recognised only if the first ';' has at most three characters after it, as in
    // ";1;_". A semicolon further from the end is left in the mask body.
    if (const size_t first = body.find(';'); first != std::string_view::npos && body.size() - first <= 4) {
        const size_t second = body.find(';', first + 1);
        // The middle field is skipped without being looked at. If the second ';' is absent or is
        // the last character, the blank stays '_'.
        if (second != std::string_view::npos && second + 1 < body.size()) blank = body[second + 1];
        body = body.substr(0, first);
    }
    QString result;
    for (size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        switch (c) {
        case '\\':
            // The escaped character is consumed together with its backslash, so it is not
            // translated by the cases below; a lone backslash at the end is dropped.
            if (i + 1 < body.size()) result += QStringLiteral("\\") + QChar(body[++i]);
            break;
        case '0':
            result += '9';
            break;
        case '9':
            result += '0';
            break;
        case 'C':
            result += 'X';
            break;
        case 'c':
            result += 'x';
            break;
        case '_':
            result += ' ';
            break;
        case '!':
            break;
        case 'L':
        case 'l':
        case 'A':
        case 'a':
        case '#':
        case '>':
        case '<':
            result += QChar(c);
            break;
        default:
            // These characters are plain text in the source mask but have a meaning in Qt's, so
            // they are escaped: 'N' becomes "\N". Others are copied as they are.
            if (std::string_view("XxNnHhDdBb[]{}").find(c) != std::string_view::npos) result += '\\';
            result += U(std::string(1, c));
        }
    }
    // An empty result gets no blank character appended, because only an empty string makes
    // QLineEdit drop its input mask.
    return result.isEmpty() ? QString() : result + ';' + QChar(blank);
}

// The whole part counts days from 30 December 1899 and the rest is the time of day: 2.25 is 1
// January 1900, 06:00. Rounding down also holds for negative values, so -0.25 is 29 December 1899,
// 18:00. The time is rounded to milliseconds, as most fractions of a day are inexact.
QDateTime ToQDateTime(double value) {
    const double days = std::floor(value);
    const qint64 msecs = std::llround((value - days) * 86400000.0);
    return QDateTime(QDate(1899, 12, 30).addDays(qint64(days)), QTime(0, 0).addMSecs(int(msecs)));
}

// The reverse of ToQDateTime with the same base date; the two must be changed together. The result
// is exact to the millisecond, the finest step a QTime knows.
double FromQDateTime(const QDateTime& value) {
    return double(QDate(1899, 12, 30).daysTo(value.date())) +
           value.time().msecsSinceStartOfDay() / 86400000.0;
}

// What a standard button kind brings with it. A row with mrNone closes no dialog by itself.
struct KindInfo {
    int Caption; // UI text; 0 for none
    int ModalResult;
    QStyle::StandardPixmap Icon;
};

// The table is indexed by the kind, so its rows must keep the order of the names in
// ControlTypes::BitBtnKind: row 2 is cancel, as bkCancel is the third name. A value beyond the end
// gets the last row.
const KindInfo& KindOf(TBitBtnKind kind) {
    static const KindInfo kinds[] = {
        {0, mrNone, QStyle::SP_CustomBase},
        {48390, mrOk, QStyle::SP_DialogOkButton},
        {48391, mrCancel, QStyle::SP_DialogCancelButton},
        {48392, mrNone, QStyle::SP_DialogHelpButton},
        {48393, mrYes, QStyle::SP_DialogYesButton},
        {48394, mrNo, QStyle::SP_DialogNoButton},
        {48395, mrNone, QStyle::SP_DialogCloseButton},
        {48396, mrAbort, QStyle::SP_DialogAbortButton},
        {48397, mrRetry, QStyle::SP_DialogRetryButton},
        {48398, mrIgnore, QStyle::SP_DialogIgnoreButton},
        {48399, mrAll, QStyle::SP_DialogYesToAllButton},
    };
    return kinds[std::min<size_t>(kind, std::size(kinds) - 1)];
}

// --- published properties --------------------------------------------------------------------

template <class T> T& As(TObject& o) {
    return dynamic_cast<T&>(o);
}

// Index 0 to 3 stands for left, top, width and height, in the order of the names in
// ControlProperties. The index is not checked.
int Geometry(const QWidget* w, int index) {
    if (!w) return 0;
    const QRect r = w->geometry();
    const int values[] = {r.x(), r.y(), r.width(), r.height()};
    return values[index];
}

// Left and top move the rectangle and keep its size, where setLeft would drag one edge: with x =
// 10 and width 50, setting left to 15 still leaves a width of 50.
void SetGeometry(QWidget* w, int index, int value) {
    if (!w) return;
    QRect r = w->geometry();
    if (index == 0) r.moveLeft(value);
    if (index == 1) r.moveTop(value);
    if (index == 2) r.setWidth(value);
    if (index == 3) r.setHeight(value);
    w->setGeometry(r);
}

const TPropTable& ControlProperties() {
    using C = TControl;
    // Built once, on the first call, and shared by later ones; the other tables below work the
    // same way. Building on demand avoids depending on the order in which static objects of
    // different units are set up.
    static const TPropTable table = [] {
        PropertyTableBuilder<C> b;
        const char* names[] = {"Left", "Top", "Width", "Height"};
        // The lambdas copy the loop's index, as they are called long after the loop has ended.
        for (int i = 0; i < 4; ++i)
            b.Property(
                names[i], TypeInfo::Integer(), [i](const C& c) { return Geometry(c.Widget(), i); },
                [i](C& c, int v) { SetGeometry(c.Widget(), i, v); });
        // Asks isHidden and not isVisible, because isVisible is also false while the surrounding
        // window has not been shown yet. A control on a dialog still being built would otherwise
        // read as invisible. Without a widget the answer is false.
        b.Property(
            "Visible", TypeInfo::Boolean(), [](const C& c) { return c.Widget() && !c.Widget()->isHidden(); },
            [](C& c, bool v) {
                if (c.Widget()) c.Widget()->setVisible(v);
            });
        b.Property("Enabled", TypeInfo::Boolean(), &C::Enabled, &C::SetEnabled);
        b.Property("Color", TypeInfo::TColor(), &C::Color, &C::SetColor);
        b.Property("ShowHint", TypeInfo::Boolean(), &C::ShowHint, &C::SetShowHint);
        b.Property("Hint", TypeInfo::String(), &C::Hint, &C::SetHint);
        b.Object(
            "Font", [](C& c) { return &c.Font(); }, &C::SetFont);
        b.Event("OnClick", TypeInfo::TNotifyEvent(), &C::OnClick, &C::OnClick);
        b.Event("OnDblClick", TypeInfo::TNotifyEvent(), &C::OnDblClick, &C::OnDblClick);
        return b.Build();
    }();
    return table;
}

// Publishes a control's text under the name it should have there, "Text" for edits, memos and
// combo boxes and "Caption" for the others. Both names lead to the same Caption and SetCaption
// pair of the class.
template <class T> void AddCaption(PropertyTableBuilder<T>& b, const char* name) {
    b.Property(
        name, TypeInfo::TCaption(), [](const T& c) { return c.Caption(); },
        [](T& c, const AnsiString& v) { c.SetCaption(v); });
}

const TPropTable& LabelProperties() {
    static const TPropTable table = [] {
        PropertyTableBuilder<TLabel> b;
        AddCaption(b, "Caption");
        b.Property("AutoSize", TypeInfo::Boolean(), &TLabel::AutoSize, &TLabel::SetAutoSize);
        b.Property("WordWrap", TypeInfo::Boolean(), &TLabel::WordWrap, &TLabel::SetWordWrap);
        b.Property("Alignment", ControlTypes::Alignment(), &TLabel::Alignment, &TLabel::SetAlignment);
        return b.Build();
    }();
    return table;
}

const TPropTable& EditProperties() {
    static const TPropTable table = [] {
        PropertyTableBuilder<TEdit> b;
        AddCaption(b, "Text");
        b.Property("ReadOnly", TypeInfo::Boolean(), &TEdit::ReadOnly, &TEdit::SetReadOnly);
        return b.Build();
    }();
    return table;
}

// Holds only what a mask edit adds; Text and ReadOnly belong to TEdit, which is declared as its
// parent class.
const TPropTable& MaskEditProperties() {
    static const TPropTable table =
        PropertyTableBuilder<TMaskEdit>()
            .Property("EditMask", TypeInfo::String(), &TMaskEdit::EditMask, &TMaskEdit::SetEditMask)
            .Build();
    return table;
}

// Lines and Text are two views of the same widget text, so writing one changes the other. Lines
// splits at single line feeds, while Text uses a carriage return and line feed pair.
const TPropTable& MemoProperties() {
    static const TPropTable table = [] {
        PropertyTableBuilder<TMemo> b;
        b.Object("Lines", &TMemo::Lines, &TMemo::SetLines);
        AddCaption(b, "Text");
        b.Property("ReadOnly", TypeInfo::Boolean(), &TMemo::ReadOnly, &TMemo::SetReadOnly);
        return b.Build();
    }();
    return table;
}

const TPropTable& ButtonProperties() {
    static const TPropTable table = [] {
        PropertyTableBuilder<TButton> b;
        AddCaption(b, "Caption");
        b.Property("Cancel", TypeInfo::Boolean(), &TButton::Cancel, &TButton::SetCancel);
        b.Property("Default", TypeInfo::Boolean(), &TButton::Default, &TButton::SetDefault);
        b.Property("ModalResult", TypeInfo::TModalResult(), &TButton::ModalResult, &TButton::SetModalResult);
        return b.Build();
    }();
    return table;
}

const TPropTable& ButtonControlProperties() {
    static const TPropTable table = [] {
        using B = TButtonControl;
        PropertyTableBuilder<B> b;
        AddCaption(b, "Caption");
        b.Property("Checked", TypeInfo::Boolean(), &B::Checked, &B::SetChecked);
        // Uses the type with two values, since the text can lie only left or right of the mark.
        b.Property("Alignment", ControlTypes::LeftRight(), &B::Alignment, &B::SetAlignment);
        return b.Build();
    }();
    return table;
}

const TPropTable& ListBoxProperties() {
    static const TPropTable table =
        PropertyTableBuilder<TListBox>()
            .Object("Items", &TListBox::Items, &TListBox::SetItems)
            .Property("ItemIndex", TypeInfo::Integer(), &TListBox::ItemIndex, &TListBox::SetItemIndex)
            .Build();
    return table;
}

const TPropTable& ComboBoxProperties() {
    static const TPropTable table = [] {
        PropertyTableBuilder<TComboBox> b;
        b.Object("Items", &TComboBox::Items, &TComboBox::SetItems);
        b.Property("ItemIndex", TypeInfo::Integer(), &TComboBox::ItemIndex, &TComboBox::SetItemIndex);
        AddCaption(b, "Text");
        return b.Build();
    }();
    return table;
}

// Date and Time are the two halves of one stored number; setting either leaves the other as it
// was.
const TPropTable& DateTimePickerProperties() {
    using D = TDateTimePicker;
    static const TPropTable table =
        PropertyTableBuilder<D>()
            .Property("Date", TypeInfo::TDate(), &D::Date, &D::SetDate)
            .Property("Time", TypeInfo::TTime(), &D::Time, &D::SetTime)
            .Property("DateFormat", ControlTypes::DateFormat(), &D::DateFormat, &D::SetDateFormat)
            .Property("Kind", ControlTypes::DateTimeKind(), &D::Kind, &D::SetKind)
            .Build();
    return table;
}

const TPropTable& PanelProperties() {
    static const TPropTable table = [] {
        using P = TPanel;
        PropertyTableBuilder<P> b;
        // The panel's settings are plain data members without setters, so the repaint that must
        // follow a change is added here. Code that writes such a member directly has to call
        // Invalidate itself. The member pointer is copied into the setter, which outlives this
        // helper.
        auto field = [&b](const char* name, const TTypeInfo& type, auto member) {
            b.Property(name, type, member, [member](P& p, auto v) {
                p.*member = v;
                p.Invalidate();
            });
        };
        field("BevelInner", ControlTypes::BevelCut(), &P::BevelInner);
        field("BevelOuter", ControlTypes::BevelCut(), &P::BevelOuter);
        field("BevelWidth", TypeInfo::Integer(), &P::BevelWidth);
        field("BorderStyle", ControlTypes::BorderStyle(), &P::BorderStyle);
        field("BorderWidth", TypeInfo::Integer(), &P::BorderWidth);
        AddCaption(b, "Caption");
        return b.Build();
    }();
    return table;
}

const TPropTable& GroupBoxProperties() {
    static const TPropTable table = [] {
        PropertyTableBuilder<TGroupBox> b;
        AddCaption(b, "Caption");
        return b.Build();
    }();
    return table;
}

const TPropTable& SpeedButtonProperties() {
    static const TPropTable table = [] {
        PropertyTableBuilder<TSpeedButton> b;
        AddCaption(b, "Caption");
        return b.Build();
    }();
    return table;
}

const TPropTable& ImageProperties() {
    static const TPropTable table = [] {
        using I = TImage;
        PropertyTableBuilder<I> b;
        b.Object("Picture", &I::Picture, &I::SetPicture);
        // The four flags are plain members too. Setting one goes through PictureChanged, because
        // AutoSize may have to resize the widget and the others need a repaint.
        for (auto [name, member] :
             {std::pair{"AutoSize", &I::AutoSize}, std::pair{"Center", &I::Center},
              std::pair{"Stretch", &I::Stretch}, std::pair{"Transparent", &I::Transparent}})
            b.Property(name, TypeInfo::Boolean(), member, [member](I& i, bool v) {
                i.*member = v;
                i.PictureChanged();
            });
        return b.Build();
    }();
    return table;
}

const TPropTable& BitBtnProperties() {
    static const TPropTable table = [] {
        using B = TBitBtn;
        PropertyTableBuilder<B> b;
        b.Object("Glyph", &B::Glyph, &B::SetGlyph);
        // SetKind has a second parameter, which a setter for one value cannot pass; the lambda
        // leaves it at its default.
        b.Property("Kind", ControlTypes::BitBtnKind(), &B::Kind, [](B& c, TBitBtnKind v) { c.SetKind(v); });
        b.Property("Layout", ControlTypes::ButtonLayout(), &B::Layout, &B::SetLayout);
        b.Property("NumGlyphs", TypeInfo::Integer(), &B::NumGlyphs, &B::SetNumGlyphs);
        b.Property("Spacing", TypeInfo::Integer(), &B::Spacing, &B::SetSpacing);
        return b.Build();
    }();
    return table;
}

} // namespace

// --- types -----------------------------------------------------------------------------------------

namespace ControlTypes {

// In this and the following types the position of a name is the value it stands for.
// TLabel::SetAlignment indexes its own table by the same order, so left, right, centre must not be
// rearranged.
const TTypeInfo& Alignment() {
    static const TTypeInfo info = EnumTypeInfo("TAlignment", {"taLeftJustify", "taRightJustify", "taCenter"});
    return info;
}

// The first two alignments only, with the same positions as in TAlignment.
const TTypeInfo& LeftRight() {
    static const TTypeInfo info = EnumTypeInfo("TLeftRight", {"taLeftJustify", "taRightJustify"});
    return info;
}

const TTypeInfo& BevelCut() {
    static const TTypeInfo info = EnumTypeInfo("TBevelCut", {"bvNone", "bvLowered", "bvRaised", "bvSpace"});
    return info;
}

// The published names differ from the C++ side, where the single border is called cbsSingle.
const TTypeInfo& BorderStyle() {
    static const TTypeInfo info = EnumTypeInfo("TBorderStyle", {"bsNone", "bsSingle"});
    return info;
}

const TTypeInfo& DateFormat() {
    static const TTypeInfo info = EnumTypeInfo("TDTDateFormat", {"dfShort", "dfLong"});
    return info;
}

const TTypeInfo& DateTimeKind() {
    static const TTypeInfo info = EnumTypeInfo("TDateTimeKind", {"dtkDate", "dtkTime"});
    return info;
}

// These names run parallel to the rows in KindOf; a kind added to one needs its place in the
// other.
const TTypeInfo& BitBtnKind() {
    static const TTypeInfo info =
        EnumTypeInfo("TBitBtnKind", {"bkCustom", "bkOK", "bkCancel", "bkHelp", "bkYes", "bkNo", "bkClose",
                                     "bkAbort", "bkRetry", "bkIgnore", "bkAll"});
    return info;
}

// Exactly four names, which is why SetLayout can limit its value by masking with 3.
const TTypeInfo& ButtonLayout() {
    static const TTypeInfo info =
        EnumTypeInfo("TButtonLayout", {"blGlyphLeft", "blGlyphRight", "blGlyphTop", "blGlyphBottom"});
    return info;
}

} // namespace ControlTypes

// The second argument is the parent class and the third the function that gives the table of the
// class's own properties. TCheckBox, TRadioButton and TBevel add none. TCheckListBox passes
// nullptr for the table because it alone needs the fourth argument, a function to create
// instances.
KX_DEFINE_CLASS(TControl, TComponent, ControlProperties)
KX_DEFINE_CLASS(TLabel, TControl, LabelProperties)
KX_DEFINE_CLASS(TEdit, TControl, EditProperties)
KX_DEFINE_CLASS(TMaskEdit, TEdit, MaskEditProperties)
KX_DEFINE_CLASS(TMemo, TControl, MemoProperties)
KX_DEFINE_CLASS(TButton, TControl, ButtonProperties)
KX_DEFINE_CLASS(TButtonControl, TControl, ButtonControlProperties)
KX_DEFINE_CLASS(TCheckBox, TButtonControl)
KX_DEFINE_CLASS(TRadioButton, TButtonControl)
KX_DEFINE_CLASS(TListBox, TControl, ListBoxProperties)
KX_DEFINE_CLASS(TCheckListBox, TListBox, nullptr, CreateInstance<TCheckListBox>)
KX_DEFINE_CLASS(TComboBox, TControl, ComboBoxProperties)
KX_DEFINE_CLASS(TDateTimePicker, TControl, DateTimePickerProperties)
KX_DEFINE_CLASS(TPanel, TControl, PanelProperties)
KX_DEFINE_CLASS(TGroupBox, TControl, GroupBoxProperties)
KX_DEFINE_CLASS(TImage, TControl, ImageProperties)
KX_DEFINE_CLASS(TBevel, TControl)
KX_DEFINE_CLASS(TSpeedButton, TControl, SpeedButtonProperties)
KX_DEFINE_CLASS(TBitBtn, TButton, BitBtnProperties)

// --- TControl ----------------------------------------------------------------------------------------

TControl::TControl(QWidget* widget, TComponent* owner)
    : TComponent(owner), FWidget(widget), FColor(clBtnFace) {
    // Name and height are set before OnChange is connected, so the widget gets its font once, by
    // the explicit call below. Later changes of the font object reach the widget through OnChange.
    FFont.SetName("Arial");
    FFont.SetHeight(-12);
    FFont.OnChange = [this](TObject*) { ApplyFont(); };
    ApplyFont();
    // A button's clicked signal also covers the keyboard, so buttons need no filter. Other widgets
    // have no such signal and are watched for mouse events; the widget must not be null, as the
    // filter installs itself on it.
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        QObject::connect(button, &QAbstractButton::clicked, button, [this] { Click(); });
    } else {
        FFilters.push_back(new ClickFilter(*this, widget));
        // In a scroll area such as a list or memo the mouse events go to the viewport, a child
        // widget, and a filter on the area alone would miss them.
        if (auto* area = qobject_cast<QAbstractScrollArea*>(widget))
            FFilters.push_back(new ClickFilter(*this, area->viewport()));
    }
}

TControl::~TControl() {
    if (FWidget) {
        // The widget may outlive the control when another object owns it: its filters and
        // painting must not call back.
        for (const QPointer<QObject>& filter : FFilters)
            delete filter.data();
        // The paint function captures the control, and a repaint after this point would use a
        // destroyed object.
        if (auto* painted = dynamic_cast<PaintedWidget*>(FWidget.data())) painted->Paint = nullptr;
        // The lambdas that capture the control are connected with the widget as both sender and
        // receiver. This removes exactly those connections and leaves the ones other objects have
        // made.
        QObject::disconnect(FWidget, nullptr, FWidget, nullptr);
        if (FOwnsWidget) delete FWidget.data();
    }
}

// Widgets take their background from different palette roles: plain ones from Window, entry fields
// and lists from Base, buttons from Button. Setting all three makes one colour property work for
// each of them.
void TControl::SetColor(TColor value) {
    FColor = value;
    if (!FWidget) return;
    QPalette palette = FWidget->palette();
    const QColor color = ColorToQColor(value);
    palette.setColor(QPalette::Window, color);
    palette.setColor(QPalette::Base, color);
    palette.setColor(QPalette::Button, color);
    FWidget->setPalette(palette);
    // Painted widgets are not filled beforehand: a panel fills itself, while an image or bevel
    // lets what lies under it show through.
    FWidget->setAutoFillBackground(!dynamic_cast<PaintedWidget*>(FWidget.data()));
}

// Qt also reports a widget as disabled when its parent is, so this can be false after
// SetEnabled(true).
bool TControl::Enabled() const {
    return FWidget && FWidget->isEnabled();
}

void TControl::SetEnabled(bool value) {
    if (FWidget) FWidget->setEnabled(value);
}

void TControl::SetShowHint(bool value) {
    FShowHint = value;
    if (FWidget) FWidget->setToolTip(value ? U(FHint) : QString());
}

// Goes through SetShowHint to refresh the tool tip. While hints are off, the text is kept in FHint
// and appears once they are turned on.
void TControl::SetHint(const AnsiString& value) {
    FHint = value;
    SetShowHint(FShowHint);
}

void TControl::ApplyFont() {
    if (!FWidget) return;
    QFont font(U(FFont.Name()));
    const int height = FFont.Height();
    // A negative height is the character height in pixels, a positive one the height of the whole
    // line, of which three quarters are taken: -12 and 16 both give 12 pixels. The lower limit of
    // 1 covers a height of 0, as Qt rejects a pixel size of 0.
    font.setPixelSize(std::max(1, height < 0 ? -height : height * 3 / 4));
    font.setBold(FFont.Style().Contains(fsBold));
    font.setItalic(FFont.Style().Contains(fsItalic));
    font.setUnderline(FFont.Style().Contains(fsUnderline));
    font.setStrikeOut(FFont.Style().Contains(fsStrikeOut));
    FWidget->setFont(font);
    // Starts from the present palette and changes the text roles only, so the background set by
    // SetColor survives; the two can be called in either order.
    QPalette palette = FWidget->palette();
    const QColor color = ColorToQColor(FFont.Color());
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, color);
    FWidget->setPalette(palette);
    FontChanged();
}

// Reached from a button's clicked signal or from a ClickFilter. Without an assigned handler
// nothing happens.
void TControl::Click() {
    if (OnClick) CallGuarded([this] { OnClick(this); });
}

void TControl::DblClick() {
    if (OnDblClick) CallGuarded([this] { OnDblClick(this); });
}

// --- TLabel --------------------------------------------------------------------------------------------

TLabel::TLabel() : TControl(new QLabel) {
    SetColor(clBtnFace);
    SetAlignment(taLeftJustify);
}

AnsiString TLabel::Caption() const {
    return A(static_cast<QLabel*>(Widget())->text());
}

void TLabel::SetCaption(const AnsiString& value) {
    static_cast<QLabel*>(Widget())->setText(U(value));
    // The size depends on the text, so it is worked out only after the widget has the new one.
    AdjustBounds();
}

void TLabel::SetAutoSize(bool value) {
    FAutoSize = value;
    AdjustBounds();
}

bool TLabel::WordWrap() const {
    return static_cast<QLabel*>(Widget())->wordWrap();
}

void TLabel::SetWordWrap(bool value) {
    static_cast<QLabel*>(Widget())->setWordWrap(value);
    AdjustBounds();
}

void TLabel::SetAlignment(TAlignment value) {
    FAlignment = value;
    // Indexed by the value of TAlignment: left, right, centre. The remainder keeps an odd value
    // inside the table, and the text stays at the top in any case.
    const Qt::Alignment across[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
    static_cast<QLabel*>(Widget())->setAlignment(across[value % 3] | Qt::AlignTop);
}

// With word wrap the width is kept and the height follows from it; otherwise both sides follow
// from the text. When AutoSize is off, the bounds are left alone.
void TLabel::AdjustBounds() {
    auto* label = static_cast<QLabel*>(Widget());
    if (!FAutoSize || !label) return;
    if (label->wordWrap())
        label->resize(label->width(), label->heightForWidth(label->width()));
    else
        label->resize(label->sizeHint());
}

// --- edits and memos ---------------------------------------------------------------------------------

TEdit::TEdit() : TControl(new QLineEdit) {
    // Replaces the button face colour that TControl starts with, as entry fields have the window
    // colour.
    SetColor(clWindow);
}

AnsiString TEdit::Caption() const {
    return A(static_cast<QLineEdit*>(Widget())->text());
}

void TEdit::SetCaption(const AnsiString& value) {
    static_cast<QLineEdit*>(Widget())->setText(U(value));
}

bool TEdit::ReadOnly() const {
    return static_cast<QLineEdit*>(Widget())->isReadOnly();
}

void TEdit::SetReadOnly(bool value) {
    static_cast<QLineEdit*>(Widget())->setReadOnly(value);
}

TMaskEdit::TMaskEdit() = default;

void TMaskEdit::SetEditMask(const AnsiString& value) {
    // The mask is kept as given, since the converted form cannot be turned back: the exclamation
    // mark and the middle field are lost in it.
    FEditMask = value;
    static_cast<QLineEdit*>(Widget())->setInputMask(QtInputMask(value));
}

TMemo::TMemo() : TControl(new QPlainTextEdit) {
    FLines = std::make_unique<MemoLines>(*static_cast<QPlainTextEdit*>(Widget()));
    SetColor(clWindow);
}

// The line list goes before ~TControl runs, because members are destroyed ahead of the base class,
// so its reference to the widget never dangles.
TMemo::~TMemo() = default;

AnsiString TMemo::Caption() const {
    // Qt separates lines by a single line feed; callers get the pair of carriage return and line
    // feed.
    return A(static_cast<QPlainTextEdit*>(Widget())->toPlainText().replace('\n', "\r\n"));
}

void TMemo::SetCaption(const AnsiString& value) {
    // The pairs are replaced before single carriage returns, or each pair would turn into two line
    // breaks. "a\r\nb\rc" becomes three lines.
    static_cast<QPlainTextEdit*>(Widget())->setPlainText(U(value).replace("\r\n", "\n").replace('\r', '\n'));
}

bool TMemo::ReadOnly() const {
    return static_cast<QPlainTextEdit*>(Widget())->isReadOnly();
}

void TMemo::SetReadOnly(bool value) {
    static_cast<QPlainTextEdit*>(Widget())->setReadOnly(value);
}

// --- buttons ---------------------------------------------------------------------------------------------

TButton::TButton(QWidget* widget) : TControl(widget ? widget : new QPushButton) {
    // A widget passed in must be a QPushButton, as the casts here do not check. Qt makes push
    // buttons in a dialog automatic defaults; turning that off leaves the Default property to
    // decide which one Enter presses.
    static_cast<QPushButton*>(Widget())->setAutoDefault(false);
    // The modal result closes the dialog the button lies on once its click handler ran.
    QObject::connect(static_cast<QPushButton*>(Widget()), &QPushButton::clicked, Widget(), [this] {
        // Qt runs slots in the order they were connected, and TControl connected Click first. An
        // OnClick handler can therefore still change the modal result, for example to mrNone to
        // keep the dialog open.
        QWidget* window = Widget() ? Widget()->window() : nullptr;
        if (auto* dialog = qobject_cast<QDialog*>(window); dialog && FModalResult != mrNone)
            ::SetModalResult(*dialog, FModalResult);
    });
}

AnsiString TButton::Caption() const {
    return A(static_cast<QPushButton*>(Widget())->text());
}

void TButton::SetCaption(const AnsiString& value) {
    static_cast<QPushButton*>(Widget())->setText(U(value));
    // QAbstractButton::setText replaces the shortcut by the one marked with & in the text, or by
    // none, so Escape has to be set again.
    SetCancel(FCancel);
}

// Escape presses the cancel button.
void TButton::SetCancel(bool value) {
    // Turning it off removes the shortcut only if it is Escape; one that came from an & in the
    // caption stays.
    FCancel = value;
    auto* button = static_cast<QPushButton*>(Widget());
    if (value)
        button->setShortcut(QKeySequence(Qt::Key_Escape));
    else if (button->shortcut() == QKeySequence(Qt::Key_Escape))
        button->setShortcut(QKeySequence());
}

bool TButton::Default() const {
    return static_cast<QPushButton*>(Widget())->isDefault();
}

void TButton::SetDefault(bool value) {
    static_cast<QPushButton*>(Widget())->setDefault(value);
}

AnsiString TButtonControl::Caption() const {
    return A(static_cast<QAbstractButton*>(Widget())->text());
}

void TButtonControl::SetCaption(const AnsiString& value) {
    static_cast<QAbstractButton*>(Widget())->setText(U(value));
}

bool TButtonControl::Checked() const {
    return static_cast<QAbstractButton*>(Widget())->isChecked();
}

void TButtonControl::SetChecked(bool value) {
    static_cast<QAbstractButton*>(Widget())->setChecked(value);
}

// Right-justified text lies right of the mark, as usual; left-justified text lies left of it.
TAlignment TButtonControl::Alignment() const {
    return Widget()->layoutDirection() == Qt::RightToLeft ? taLeftJustify : taRightJustify;
}

// Mirroring the widget moves the mark to the other side. A value other than taLeftJustify gives
// the usual order.
void TButtonControl::SetAlignment(TAlignment value) {
    Widget()->setLayoutDirection(value == taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
}

TCheckBox::TCheckBox() : TButtonControl(new QCheckBox) {}

TRadioButton::TRadioButton() : TButtonControl(new QRadioButton) {}

TSpeedButton::TSpeedButton() : TControl(new QToolButton) {
    static_cast<QToolButton*>(Widget())->setToolButtonStyle(Qt::ToolButtonTextOnly);
}

AnsiString TSpeedButton::Caption() const {
    return A(static_cast<QToolButton*>(Widget())->text());
}

void TSpeedButton::SetCaption(const AnsiString& value) {
    static_cast<QToolButton*>(Widget())->setText(U(value));
}

TBitBtn::TBitBtn() : FGlyph(std::make_unique<TBitmap>()) {
    // Covers changes made to the bitmap itself, which do not pass through SetGlyph.
    FGlyph->OnChange = [this](TObject*) { ApplyGlyph(); };
}

TBitBtn::~TBitBtn() {
    // The bitmap still exists while this body runs; from here on it can no longer call ApplyGlyph
    // on a button being destroyed.
    FGlyph->OnChange = nullptr;
}

void TBitBtn::SetGlyph(const TBitmap* value) {
    FGlyph->Assign(value);
    ApplyGlyph();
}

// Choosing a standard kind also sets the properties that go with it: bkYes makes the button the
// default, gives it text 48393 and the result mrYes, and takes Escape away. With restoring set,
// those properties are left as they are and only the icon follows. bkCustom never touches them.
void TBitBtn::SetKind(TBitBtnKind value, bool restoring) {
    FKind = TBitBtnKind(std::min<int>(value, bkAll));
    if (FKind != bkCustom && !restoring) {
        const KindInfo& info = KindOf(FKind);
        SetDefault(FKind == bkOK || FKind == bkYes);
        SetCancel(FKind == bkCancel || FKind == bkNo);
        SetCaption(info.Caption ? KXLoadText(info.Caption) : AnsiString());
        SetModalResult(info.ModalResult);
    }
    ApplyGlyph();
}

void TBitBtn::SetLayout(TButtonLayout value) {
    // Masking keeps the value within the four layouts. Only the right-hand one mirrors the button;
    // for the other three the glyph stands at the left.
    FLayout = TButtonLayout(value & 3);
    Widget()->setLayoutDirection(FLayout == blGlyphRight ? Qt::RightToLeft : Qt::LeftToRight);
}

void TBitBtn::SetNumGlyphs(int value) {
    FNumGlyphs = value;
    ApplyGlyph();
}

void TBitBtn::SetSpacing(int value) {
    FSpacing = value;
}

// The first of the glyph's images, its bottom-left colour transparent; a standard kind without
// a glyph of its own shows the style's icon.
void TBitBtn::ApplyGlyph() {
    auto* button = static_cast<QPushButton*>(Widget());
    if (!button) return;
    // Stays empty for a custom button without a glyph, so that setIcon below also clears an
    // earlier icon.
    QIcon icon;
    if (!FGlyph->Empty()) {
        const QImage& image = FGlyph->Image();
        // The bitmap holds its images side by side: 64 pixels with two glyphs give a first image
        // of 32. The clamp prevents a division by zero, the lower limit an image without width.
        const int width = std::max(1, image.width() / std::clamp(FNumGlyphs, 1, 4));
        QImage first = image.copy(0, 0, width, image.height()).convertToFormat(QImage::Format_ARGB32);
        // Read before the loop, which clears this very pixel along with the others of its colour.
        // The conversion above gives the image the alpha channel that clearing needs.
        const QRgb transparent = first.pixel(0, first.height() - 1);
        for (int y = 0; y < first.height(); ++y)
            for (int x = 0; x < first.width(); ++x)
                if (first.pixel(x, y) == transparent) first.setPixel(x, y, qRgba(0, 0, 0, 0));
        icon = QIcon(QPixmap::fromImage(first));
        // Without this the button would scale a larger glyph down to the style's icon size.
        button->setIconSize(first.size());
    } else if (FKind != bkCustom) {
        icon = button->style()->standardIcon(KindOf(FKind).Icon);
    }
    button->setIcon(icon);
}

// --- lists ---------------------------------------------------------------------------------------------

TListBox::TListBox() : TControl(new QListWidget) {
    FItems = std::make_unique<ListWidgetStrings>(*static_cast<QListWidget*>(Widget()), false);
    SetColor(clWindow);
}

TListBox::~TListBox() = default;

int TListBox::ItemIndex() const {
    // Gives -1 when no row is current.
    return static_cast<QListWidget*>(Widget())->currentRow();
}

void TListBox::SetItemIndex(int value) {
    static_cast<QListWidget*>(Widget())->setCurrentRow(value);
}

TCheckListBox::TCheckListBox(TComponent* owner) {
    // Replaces the list the base constructor made by one whose rows get check boxes. Both refer to
    // the same widget, which is still empty, so no rows are lost.
    FItems = std::make_unique<ListWidgetStrings>(*static_cast<QListWidget*>(Widget()), true);
    // The base constructor takes no owner, so the list is entered with its owner here; null leaves
    // it without one.
    if (owner) owner->InsertComponent(this);
}

bool TCheckListBox::Checked(int index) const {
    auto* list = static_cast<QListWidget*>(Widget());
    // Checked first because item() gives a null pointer for a row that does not exist. SetChecked
    // keeps the same rule.
    if (index < 0 || index >= list->count())
        throw EStringListError(KXRtlText(rtltext::ListIndex, {index}));
    return list->item(index)->checkState() == Qt::Checked;
}

void TCheckListBox::SetChecked(int index, bool value) {
    auto* list = static_cast<QListWidget*>(Widget());
    if (index < 0 || index >= list->count())
        throw EStringListError(KXRtlText(rtltext::ListIndex, {index}));
    list->item(index)->setCheckState(value ? Qt::Checked : Qt::Unchecked);
}

TComboBox::TComboBox() : TControl(new QComboBox) {
    auto* combo = static_cast<QComboBox*>(Widget());
    combo->setEditable(true);
    // By default Qt adds a typed text to the list when Enter is pressed; here the items change
    // only through Items.
    combo->setInsertPolicy(QComboBox::NoInsert);
    FItems = std::make_unique<ComboStrings>(*combo);
    SetColor(clWindow);
}

TComboBox::~TComboBox() = default;

int TComboBox::ItemIndex() const {
    return static_cast<QComboBox*>(Widget())->currentIndex();
}

void TComboBox::SetItemIndex(int value) {
    static_cast<QComboBox*>(Widget())->setCurrentIndex(value);
}

AnsiString TComboBox::Caption() const {
    return A(static_cast<QComboBox*>(Widget())->currentText());
}

// An editable box takes any text and leaves the selected index alone. Without an edit field only a
// listed text can be shown, and an unknown one clears the selection, as findText then gives -1.
void TComboBox::SetCaption(const AnsiString& value) {
    auto* combo = static_cast<QComboBox*>(Widget());
    if (combo->isEditable()) {
        combo->setEditText(U(value));
    } else {
        combo->setCurrentIndex(combo->findText(U(value)));
    }
}

// Qt has no box with its list always open: that style edits as the drop-down does.
void TComboBox::SetStyle(int value) {
    FStyle = value;
    auto* combo = static_cast<QComboBox*>(Widget());
    // Switching the edit field on or off rebuilds part of the widget, so the text is saved before
    // and put back if there is still a field for it.
    const QString text = combo->currentText();
    combo->setEditable(value != 2);
    if (combo->isEditable()) combo->setEditText(text);
}

// --- date edit ---------------------------------------------------------------------------------------------

TDateTimePicker::TDateTimePicker() : TControl(new QDateTimeEdit) {
    auto* edit = static_cast<QDateTimeEdit*>(Widget());
    // FValue holds date and time together, while the widget shows only one of them. It is the
    // value that counts; the widget is filled from it by Show.
    FValue = FromQDateTime(QDateTime::currentDateTime());
    // What the person enters replaces the part the widget shows.
    QObject::connect(edit, &QDateTimeEdit::dateTimeChanged, edit, [this](const QDateTime& shown) {
        // With FValue 45000.25 and the date shown, picking the next day gives 45001.25: the hidden
        // time of 06:00 is kept.
        const double value = FromQDateTime(shown);
        if (FKind == dtkDate)
            FValue = std::floor(value) + Time();
        else
            FValue = Date() + (value - std::floor(value));
    });
    SetColor(clWindow);
    ApplyFormat();
}

double TDateTimePicker::Date() const {
    return std::floor(FValue);
}

void TDateTimePicker::SetDate(double value) {
    // Time() is read from the old value before the assignment, and a time contained in the
    // argument is ignored.
    FValue = std::floor(value) + Time();
    Show();
}

double TDateTimePicker::Time() const {
    return FValue - std::floor(FValue);
}

void TDateTimePicker::SetTime(double value) {
    FValue = Date() + (value - std::floor(value));
    Show();
}

void TDateTimePicker::Show() {
    // Without the blocker, setting the widget would run the handler from the constructor, which
    // would write the widget's reading, rounded to milliseconds, back into FValue.
    const QSignalBlocker blocker(Widget());
    static_cast<QDateTimeEdit*>(Widget())->setDateTime(ToQDateTime(FValue));
}

void TDateTimePicker::SetDateFormat(TDTDateFormat value) {
    // One bit is enough for the two formats, so any value ends up as one of them; SetKind does the
    // same.
    FDateFormat = TDTDateFormat(value & 1);
    ApplyFormat();
}

void TDateTimePicker::SetKind(TDateTimeKind value) {
    FKind = TDateTimeKind(value & 1);
    ApplyFormat();
}

void TDateTimePicker::ApplyFormat() {
    auto* edit = static_cast<QDateTimeEdit*>(Widget());
    if (FKind == dtkTime)
        edit->setDisplayFormat("HH:mm:ss");
    else
        edit->setDisplayFormat(FDateFormat == dfLong ? QString::fromUtf8("yyyy'年'M'月'd'日'")
                                                     : "yyyy-MM-dd");
    // A calendar is offered only where a date is shown. Show then loads the value again under the
    // new format.
    edit->setCalendarPopup(FKind == dtkDate);
    Show();
}

// --- containers and pictures -------------------------------------------------------------------------------

TPanel::TPanel() : TControl(new PaintedWidget) {
    // Captures the control, which is valid because ~TControl empties the function if the widget
    // lives on.
    static_cast<PaintedWidget*>(Widget())->Paint = [this](QPainter& painter) {
        PaintPanel(*this, painter, *Widget());
    };
    SetColor(clBtnFace);
}

void TPanel::SetCaption(const AnsiString& value) {
    FCaption = value;
    Invalidate();
}

void TPanel::Invalidate() {
    // update() only schedules the painting, so several property changes in a row end in a single
    // repaint.
    if (Widget()) Widget()->update();
}

TGroupBox::TGroupBox() : TControl(new QGroupBox) {
    SetColor(clBtnFace);
}

AnsiString TGroupBox::Caption() const {
    return A(static_cast<QGroupBox*>(Widget())->title());
}

void TGroupBox::SetCaption(const AnsiString& value) {
    static_cast<QGroupBox*>(Widget())->setTitle(U(value));
}

TImage::TImage() : TControl(new PaintedWidget), FPicture(std::make_unique<TPicture>()) {
    static_cast<PaintedWidget*>(Widget())->Paint = [this](QPainter& painter) {
        PaintImage(*this, painter, *Widget());
    };
    // A picture loaded or changed in place is noticed here, without a call of SetPicture.
    FPicture->OnChange = [this](TObject*) { PictureChanged(); };
    SetColor(clBtnFace);
}

TImage::~TImage() {
    // Cuts the callback before the picture is destroyed as a member, so that it cannot reach a
    // control that is half gone.
    FPicture->OnChange = nullptr;
}

void TImage::SetPicture(const TPicture* value) {
    FPicture->Assign(value);
    PictureChanged();
}

void TImage::PictureChanged() {
    if (!Widget()) return;
    const TGraphic* graphic = FPicture->Graphic();
    // An absent or empty picture leaves the bounds as they are and does not shrink the control to
    // nothing. The repaint follows in either case, to remove what was shown before.
    if (AutoSize && graphic && !graphic->Empty()) Widget()->resize(graphic->Width(), graphic->Height());
    Widget()->update();
}

TBevel::TBevel() : TControl(new PaintedWidget) {
    // The bevel has no settings of its own, so the painting needs only the widget's size.
    static_cast<PaintedWidget*>(Widget())->Paint = [this](QPainter& painter) {
        PaintBevel(painter, *Widget());
    };
    SetColor(clBtnFace);
}
