/*
 * Wraps live form controls as report objects, so that a dialog can be designed, stored and
 * scripted like the rest of a report. Each wrapper owns its live control and keeps hardly any
 * state of its own: published properties are forwarded to the live control, and saving and loading
 * read and set it directly. A stored object is the common section of TKXCustomControl followed by
 * the section of its class, each opened by a version word. Nothing in the stream marks the single
 * fields, so each pair of save and load methods must keep the same order and widths.
 */
#include "addins/dialogctls/dialog_controls.h"

#include "core/base/picture_record.h"
#include "core/base/stream_io.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/picture.h"
#include "platform/rtl/codepage.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

namespace {

// A stored enumeration byte; a value past the last one reads as the last, so that a damaged
// layout loads into a defined state.
template <class E> E ReadEnum(TStream& stream, E last) {
    // With a last value of 2, a stored 7 reads as 2. The byte is consumed either way, so the
    // fields after it stay in step.
    return E(std::min<int>(KXReadByte(stream), int(last)));
}

// Written at the head of the common section and tested on loading. A field added to that section
// needs a higher number and a test of its own in LoadFromStream, or older layouts would be read
// out of step.
constexpr uint16_t CommonVersion = 5;

// Throws std::bad_cast when the object is not one of the wrappers, so forwarded accessors work on
// them alone.
TKXCustomControl& Custom(TObject& o) {
    return dynamic_cast<TKXCustomControl&>(o);
}

const TTypeInfo& RestrictionType() {
    static const TTypeInfo element =
        EnumTypeInfo("TKXRestriction", {"kxrtDontModify", "kxrtDontSize", "kxrtDontMove", "kxrtDontDelete",
                                        "kxrtDontEditMemo"});
    // The set type refers to the element type, which is therefore a static too and is built before
    // it.
    static const TTypeInfo info = SetTypeInfo("TKXRestrictions", element);
    return info;
}

const TTypeInfo& ComboStyleType() {
    static const TTypeInfo info =
        EnumTypeInfo("TKXComboBoxStyle", {"kxcsDropDown", "kxcsDropDownList", "kxcsLookup"});
    return info;
}

// A published property of the live control, published again on the report object: reading and
// writing go straight to the live control.
TPropInfo Forwarded(const TPropInfo& live) {
    // Starts from a copy, so name, type and the rest of the description stay those of the live
    // property; only the accessors are replaced.
    TPropInfo prop = live;
    // Access is a variant with one alternative per kind of value. The generic lambda builds the
    // same alternative again, so the forwarded property keeps the kind of the live one.
    std::visit(
        [&prop](const auto& access) {
            using A = std::decay_t<decltype(access)>;
            A forwarded;
            // The live getter is captured by value, and the live control is looked up at each
            // call. One shared table thus serves all objects of a class.
            forwarded.Get = [get = access.Get](TObject& o) { return get(*Custom(o).Live()); };
            // A property without a setter is left without one here too, so it stays read-only on
            // the report object.
            if (access.Set)
                forwarded.Set = [set = access.Set](TObject& o, const auto& value) {
                    set(*Custom(o).Live(), value);
                };
            prop.Access = std::move(forwarded);
        },
        live.Access);
    return prop;
}

// The properties every control publishes, ahead of its class's own.
const TPropTable& CustomControlProperties() {
    using C = TKXCustomControl;
    static const TPropTable table = [] {
        PropertyTableBuilder<C> b;
        b.Property(
            "Name", TypeInfo::TComponentName(), [](const C& c) { return c.Name(); },
            [](C& c, const AnsiString& v) { c.SetName(v); });
        b.Property("Restrictions", RestrictionType(), &C::Restrictions, &C::Restrictions);
        // The position in this list is the index handed to GetspCoord and SetspCoord: 0 is Left
        // and 3 is Height. Values are published as floating point and rounded on the way in, so
        // 10.6 is stored as 11.
        const char* names[] = {"Left", "Top", "Width", "Height"};
        for (int i = 0; i < 4; ++i)
            b.Property(
                names[i], TypeInfo::Extended(), [i](const C& c) { return double(c.GetspCoord(i)); },
                [i](C& c, double v) { c.SetspCoord(i, int(std::lround(v))); });
        TPropTable built = b.Build();
        // Each name must be published by TControl, as the result of the lookup is dereferenced
        // without a test. These entries come after the object's own, in the order listed.
        for (const char* name : {"ShowHint", "Hint", "Color", "Enabled", "OnClick", "OnDblClick"})
            built.Props.push_back(Forwarded(*GetPropInfo(TControl::StaticClassInfo(), name)));
        return built;
    }();
    return table;
}

// A class's own published properties in the order given: Font and TabOrder belong to the
// report object, the others are the live control's of the same name.
TPropTable OwnProperties(const TClassInfo& liveClass, std::initializer_list<const char*> names) {
    using C = TKXCustomControl;
    TPropTable table;
    // The table follows the order of the names. A name other than Font and TabOrder must be
    // published by the live class, because the lookup result is dereferenced at once.
    for (const char* name : names) {
        if (std::string_view(name) == "Font") {
            auto font = PropertyTableBuilder<C>().Object("Font", &C::GetFont, &C::SetFont).Build();
            table.Props.push_back(font.Props[0]);
        } else if (std::string_view(name) == "TabOrder") {
            // TabOrder is a field of the report object, which is why the common section stores it
            // from there; its declared default is -1.
            auto order = PropertyTableBuilder<C>()
                             .Property("TabOrder", TypeInfo::TTabOrder(), &C::TabOrder, &C::TabOrder)
                             .Default(-1)
                             .Build();
            table.Props.push_back(order.Props[0]);
        } else {
            table.Props.push_back(Forwarded(*GetPropInfo(liveClass, name)));
        }
    }
    return table;
}

// Defines one table function per class. Its table is a local static, built when first asked for,
// by which time the live class's own description can be looked up.
#define KX_CONTROL_PROPERTIES(Function, Live, ...)                                                           \
    const TPropTable& Function() {                                                                           \
        static const TPropTable table = OwnProperties(Live::StaticClassInfo(), {__VA_ARGS__});               \
        return table;                                                                                        \
    }

KX_CONTROL_PROPERTIES(LabelProperties, TLabel, "Font", "Caption", "AutoSize", "WordWrap", "Alignment")
KX_CONTROL_PROPERTIES(EditProperties, TEdit, "Font", "TabOrder", "Text", "ReadOnly")
KX_CONTROL_PROPERTIES(MaskEditProperties, TMaskEdit, "Font", "TabOrder", "EditMask", "Text", "ReadOnly")
KX_CONTROL_PROPERTIES(MemoProperties, TMemo, "Font", "TabOrder", "Lines", "ReadOnly")
KX_CONTROL_PROPERTIES(ButtonProperties, TButton, "Font", "TabOrder", "Caption", "Cancel", "Default",
                      "ModalResult")
KX_CONTROL_PROPERTIES(CheckBoxProperties, TCheckBox, "Font", "TabOrder", "Checked", "Caption", "Alignment")
KX_CONTROL_PROPERTIES(RadioButtonProperties, TRadioButton, "Font", "TabOrder", "Checked", "Caption",
                      "Alignment")
KX_CONTROL_PROPERTIES(ListBoxProperties, TListBox, "Font", "TabOrder", "Items", "ItemIndex")
KX_CONTROL_PROPERTIES(DateEditProperties, TDateTimePicker, "Font", "TabOrder", "Date", "Time", "DateFormat",
                      "Kind")
KX_CONTROL_PROPERTIES(CheckListBoxProperties, TCheckListBox, "Font", "TabOrder", "Items", "ItemIndex")
KX_CONTROL_PROPERTIES(PanelProperties, TPanel, "Font", "TabOrder", "BevelInner", "BevelOuter", "BevelWidth",
                      "BorderStyle", "BorderWidth", "Caption")
KX_CONTROL_PROPERTIES(GroupBoxProperties, TGroupBox, "Font", "TabOrder", "Caption")
KX_CONTROL_PROPERTIES(SpeedButtonProperties, TSpeedButton, "Font", "TabOrder", "Caption")
KX_CONTROL_PROPERTIES(BitBtnProperties, TBitBtn, "Font", "TabOrder", "Caption", "Cancel", "Default",
                      "ModalResult", "Glyph", "Kind", "Layout", "NumGlyphs", "Spacing")

const TPropTable& BevelProperties() {
    // Adds nothing of its own; the empty table only fills the place the class definition asks for.
    static const TPropTable table;
    return table;
}

// The combo box's Text and Style go through the report object, which keeps the style.
const TPropTable& ComboBoxProperties() {
    using C = TKXComboBoxControl;
    static const TPropTable table = [] {
        // Text and Style are left out of the forwarded names and added below with accessors of the
        // wrapper; forwarding them as well would publish them twice.
        TPropTable built =
            OwnProperties(TComboBox::StaticClassInfo(), {"Font", "TabOrder", "Items", "ItemIndex"});
        auto own = PropertyTableBuilder<C>()
                       .Property("Text", TypeInfo::TCaption(), &C::GetText, &C::SetText)
                       .Property("Style", ComboStyleType(), &C::GetStyle, &C::SetStyle)
                       .Build();
        built.Props.insert(built.Props.end(), own.Props.begin(), own.Props.end());
        return built;
    }();
    return table;
}

const TPropTable& ImageProperties() {
    using C = TKXImageControl;
    static const TPropTable table = [] {
        TPropTable built = OwnProperties(TImage::StaticClassInfo(), {"Picture"});
        PropertyTableBuilder<C> b;
        // The order must match the arrays in GetImageBool and SetImageBool, since the index alone
        // says which flag is meant. Writing goes through the wrapper because the live control has
        // to be told of the change.
        const char* names[] = {"AutoSize", "Center", "Stretch", "Transparent"};
        for (int i = 0; i < 4; ++i)
            b.Property(
                names[i], TypeInfo::Boolean(), [i](const C& c) { return c.GetImageBool(i); },
                [i](C& c, bool v) { c.SetImageBool(i, v); });
        auto own = b.Build();
        built.Props.insert(built.Props.end(), own.Props.begin(), own.Props.end());
        return built;
    }();
    return table;
}

// The script names that give the wrapped control on every control.
bool CommonScriptName(const AnsiString& name) {
    // The comparison is exact, so a name has to arrive in upper case to be found.
    static const char* const names[] = {"CONTROL",     "BUTTONCTL",   "LABELCTL",        "EDITCTL",
                                        "MEMOCTL",     "CHECKBOXCTL", "RADIOBUTTONXCTL", "LISTBOXCTL",
                                        "COMBOBOXCTL", "DATEEDITCTL"};
    for (const char* known : names)
        if (name == known) return true;
    return false;
}

// Delete and Backspace clear the selection of a lookup combo box.
class LookupKeys : public QObject {
  public:
    explicit LookupKeys(TKXComboBoxControl& control) : FControl(control) {}
    // Returning true swallows the key, and false lets it go on to the control. The style is asked
    // for at each key press, so the filter can stay installed while the style changes.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || FControl.GetStyle() != kxcsLookup) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Delete && key != Qt::Key_Backspace) return false;
        FControl.Ctl().SetItemIndex(-1);
        return true;
    }

  private:
    TKXComboBoxControl& FControl;
};

void WriteCaption(TStream& stream, const TControl& control) {
    KXWriteString(stream, control.Caption());
}

// Sections that hold the caption alone.
void SaveCaptionSection(TStream& stream, const TControl& control) {
    // The word is a version number that the reader skips.
    KXWriteWord(stream, 0);
    WriteCaption(stream, control);
}

void LoadCaptionSection(TStream& stream, TControl& control) {
    KXReadWord(stream);
    control.SetCaption(KXReadString(stream));
}

// Edits and masked edits: the text and ReadOnly.
void SaveEdit(TStream& stream, const TEdit& edit) {
    // An edit keeps its text in the caption, so the caption section serves for it.
    SaveCaptionSection(stream, edit);
    KXWriteBoolean(stream, edit.ReadOnly());
}

void LoadEdit(TStream& stream, TEdit& edit) {
    LoadCaptionSection(stream, edit);
    edit.SetReadOnly(KXReadBoolean(stream));
}

// Buttons and bit buttons begin alike: caption, modal result, Cancel, Default.
void SaveButton(TStream& stream, const TButton& button) {
    SaveCaptionSection(stream, button);
    // The modal result takes 16 bits in the stream; a larger value would lose its upper part.
    KXWriteWord(stream, uint16_t(button.ModalResult()));
    KXWriteBoolean(stream, button.Cancel());
    KXWriteBoolean(stream, button.Default());
}

void LoadButton(TStream& stream, TButton& button) {
    LoadCaptionSection(stream, button);
    button.SetModalResult(KXReadWord(stream));
    button.SetCancel(KXReadBoolean(stream));
    button.SetDefault(KXReadBoolean(stream));
}

} // namespace

// The common base has no CreateInstance, unlike the classes after it, so it is registered without
// a way to create it.
KX_DEFINE_CLASS(TKXCustomControl, TKXDialogControl, CustomControlProperties)
KX_DEFINE_CLASS(TKXLabelControl, TKXCustomControl, LabelProperties, CreateInstance<TKXLabelControl>)
KX_DEFINE_CLASS(TKXEditControl, TKXCustomControl, EditProperties, CreateInstance<TKXEditControl>)
KX_DEFINE_CLASS(TKXMaskEditControl, TKXCustomControl, MaskEditProperties, CreateInstance<TKXMaskEditControl>)
KX_DEFINE_CLASS(TKXMemoControl, TKXCustomControl, MemoProperties, CreateInstance<TKXMemoControl>)
KX_DEFINE_CLASS(TKXButtonControl, TKXCustomControl, ButtonProperties, CreateInstance<TKXButtonControl>)
KX_DEFINE_CLASS(TKXCheckBoxControl, TKXCustomControl, CheckBoxProperties, CreateInstance<TKXCheckBoxControl>)
KX_DEFINE_CLASS(TKXRadioButtonControl, TKXCustomControl, RadioButtonProperties,
                CreateInstance<TKXRadioButtonControl>)
KX_DEFINE_CLASS(TKXListBoxControl, TKXCustomControl, ListBoxProperties, CreateInstance<TKXListBoxControl>)
KX_DEFINE_CLASS(TKXComboBoxControl, TKXCustomControl, ComboBoxProperties, CreateInstance<TKXComboBoxControl>)
KX_DEFINE_CLASS(TKXDateEditControl, TKXCustomControl, DateEditProperties, CreateInstance<TKXDateEditControl>)
KX_DEFINE_CLASS(TKXCheckListBoxControl, TKXCustomControl, CheckListBoxProperties,
                CreateInstance<TKXCheckListBoxControl>)
KX_DEFINE_CLASS(TKXPanelControl, TKXCustomControl, PanelProperties, CreateInstance<TKXPanelControl>)
KX_DEFINE_CLASS(TKXGroupBoxControl, TKXCustomControl, GroupBoxProperties, CreateInstance<TKXGroupBoxControl>)
KX_DEFINE_CLASS(TKXImageControl, TKXCustomControl, ImageProperties, CreateInstance<TKXImageControl>)
KX_DEFINE_CLASS(TKXBevelControl, TKXCustomControl, BevelProperties, CreateInstance<TKXBevelControl>)
KX_DEFINE_CLASS(TKXSpeedButtonControl, TKXCustomControl, SpeedButtonProperties,
                CreateInstance<TKXSpeedButtonControl>)
KX_DEFINE_CLASS(TKXBitBtnControl, TKXCustomControl, BitBtnProperties, CreateInstance<TKXBitBtnControl>)

// --- TKXCustomControl ------------------------------------------------------------------------------

TKXCustomControl::TKXCustomControl(std::unique_ptr<TControl> live, const char* baseName, int width,
                                   int height)
    : FLive(std::move(live)), FDefaultWidth(width), FDefaultHeight(height) {
    // The live control must not be null: its widget is handed to the base class here. FLive keeps
    // ownership of the control.
    BaseName = baseName;
    SetControl(FLive->Widget());
}

TKXCustomControl::~TKXCustomControl() {
    // The widget goes first, while the control that describes it still lives.
    SetControl(nullptr);
    FLive.reset();
}

void TKXCustomControl::GetDefaultSize(int& width, int& height) const {
    width = FDefaultWidth;
    height = FDefaultHeight;
}

// Points into the live control, so changes made through it reach the control, and the pointer is
// good only as long as the wrapper lives.
TFont* TKXCustomControl::GetFont() {
    return &FLive->Font();
}

void TKXCustomControl::SetFont(TFont* font) {
    FLive->SetFont(font);
}

// Writes the common section that precedes that of each class. Both this method and LoadFromStream
// begin with the section of TKXDialogComponent, and they have to name the same base class.
void TKXCustomControl::SaveToStream(TStream& stream) {
    TKXDialogComponent::SaveToStream(stream);
    KXWriteWord(stream, CommonVersion);
    KXWriteInteger(stream, int32_t(FLive->Color()));
    KXWriteBoolean(stream, FLive->Enabled());
    KXWriteFont(stream, FLive->Font());
    KXWriteInteger(stream, TabOrder);
    KXWriteBoolean(stream, FLive->ShowHint());
    KXWriteString(stream, FLive->Hint());
}

void TKXCustomControl::LoadFromStream(TStream& stream) {
    TKXDialogComponent::LoadFromStream(stream);
    // Kept for the test below, because the hint fields are not present in every layout.
    const uint16_t version = KXReadWord(stream);
    FLive->SetColor(TColor(KXReadInteger(stream)));
    FLive->SetEnabled(KXReadBoolean(stream));
    TFont font;
    KXReadFont(stream, font);
    FLive->SetFont(&font);
    TabOrder = KXReadInteger(stream);
    // Before version 5 the section ended with the tab order. Reading on regardless would eat the
    // first bytes of the derived class's section; the hint settings are left as they were instead.
    if (version >= 5) {
        FLive->SetShowHint(KXReadBoolean(stream));
        FLive->SetHint(KXReadString(stream));
    }
}

// The common names and those a class adds through OwnScriptName give the live control itself,
// which stays owned by the wrapper. Other names go to the base class.
bool TKXCustomControl::GetPropValue(TObject* object, const AnsiString& name, const script::ScriptArgs& args,
                                    Variant& value) {
    if (!CommonScriptName(name) && !OwnScriptName(name))
        return TKXDialogControl::GetPropValue(object, name, args, value);
    value = Variant::FromObject(FLive.get());
    return true;
}

bool TKXCustomControl::SetPropValue(TObject* object, const AnsiString& name, const Variant& value) {
    // Published properties are answered with false and never reach the base class's script
    // handling.
    if (IsPublishedProp(*this, name)) return false;
    return TKXDialogControl::SetPropValue(object, name, value);
}

// --- the classes' sections -------------------------------------------------------------------------------

TKXLabelControl::TKXLabelControl() : TKXControlOf("Label", 65, 17) {
    Ctl().SetCaption("Label");
}

// The fields are alignment, automatic size, caption and word wrap, in that order; the label does
// not use the caption section because its caption comes third.
void TKXLabelControl::SaveToStream(TStream& stream) {
    TKXCustomControl::SaveToStream(stream);
    KXWriteWord(stream, 0);
    KXWriteByte(stream, Ctl().Alignment());
    KXWriteBoolean(stream, Ctl().AutoSize());
    WriteCaption(stream, Ctl());
    KXWriteBoolean(stream, Ctl().WordWrap());
}

void TKXLabelControl::LoadFromStream(TStream& stream) {
    TKXCustomControl::LoadFromStream(stream);
    KXReadWord(stream);
    // Here taCenter is the last value allowed, one that check boxes and radio buttons do not
    // accept when loading.
    Ctl().SetAlignment(ReadEnum(stream, taCenter));
    Ctl().SetAutoSize(KXReadBoolean(stream));
    Ctl().SetCaption(KXReadString(stream));
    Ctl().SetWordWrap(KXReadBoolean(stream));
}

// The size flows one of two ways before painting. With automatic size the live label measures
// itself and the object takes over its width and height; otherwise the widget is given the size of
// the object.
void TKXLabelControl::Draw(TCanvas& canvas) {
    SetCanvas(&canvas);
    QWidget* label = Ctl().Widget();
    if (Ctl().AutoSize()) {
        Ctl().AdjustBounds();
        // The qualified calls run TKXView's own version and pass by an override in a class further
        // down.
        TKXView::SetspCoord(kxciWidth, label->width());
        TKXView::SetspCoord(kxciHeight, label->height());
    } else {
        label->resize(GetspCoord(kxciWidth), GetspCoord(kxciHeight));
    }
    BeginDraw();
    PaintControl();
    EndDraw();
}

// The caption is the text of the edit, so a new object starts out showing this word.
TKXEditControl::TKXEditControl() : TKXControlOf("Edit", 121, 21) {
    Ctl().SetCaption("Edit");
}

void TKXEditControl::SaveToStream(TStream& stream) {
    TKXCustomControl::SaveToStream(stream);
    SaveEdit(stream, Ctl());
}

void TKXEditControl::LoadFromStream(TStream& stream) {
    TKXCustomControl::LoadFromStream(stream);
    LoadEdit(stream, Ctl());
}

TKXMaskEditControl::TKXMaskEditControl() : TKXControlOf("MaskEdit", 121, 21) {
    Ctl().SetCaption("MaskEdit");
}

// Shares its section with the plain edit; a field added to SaveEdit changes the layout of both
// classes.
void TKXMaskEditControl::SaveToStream(TStream& stream) {
    TKXCustomControl::SaveToStream(stream);
    SaveEdit(stream, Ctl());
}

void TKXMaskEditControl::LoadFromStream(TStream& stream) {
    TKXCustomControl::LoadFromStream(stream);
    LoadEdit(stream, Ctl());
}

TKXMemoControl::TKXMemoControl() : TKXControlOf("Memo", 185, 89) {
    Ctl().Lines()->SetText("Memo");
}

void TKXMemoControl::SaveToStream(TStream& stream) {
    TKXCustomControl::SaveToStream(stream);
    KXWriteWord(stream, 0);
    // The lines are stored as one string with their line breaks, not as a list as in the list and
    // combo boxes.
    KXWriteString(stream, Ctl().Lines()->Text());
    KXWriteBoolean(stream, Ctl().ReadOnly());
}

void TKXMemoControl::LoadFromStream(TStream& stream) {
    TKXCustomControl::LoadFromStream(stream);
    KXReadWord(stream);
    Ctl().Lines()->SetText(KXReadString(stream));
    Ctl().SetReadOnly(KXReadBoolean(stream));
}

TKXButtonControl::TKXButtonControl() : TKXControlOf("Button", 75, 25) {
    Ctl().SetCaption("Button");
}

// The same section opens the bit button's data, so changing SaveButton changes both.
void TKXButtonControl::SaveToStream(TStream& stream) {
    TKXCustomControl::SaveToStream(stream);
    SaveButton(stream, Ctl());
}

void TKXButtonControl::LoadFromStream(TStream& stream) {
    TKXCustomControl::LoadFromStream(stream);
    LoadButton(stream, Ctl());
}

namespace {

// Serves check boxes and radio buttons alike, through their common base class. The caption comes
// last here, after alignment and state.
void SaveButtonControl(TStream& stream, const TButtonControl& control) {
    KXWriteWord(stream, 0);
    KXWriteByte(stream, control.Alignment());
    KXWriteBoolean(stream, control.Checked());
    WriteCaption(stream, control);
}

void LoadButtonControl(TStream& stream, TButtonControl& control) {
    KXReadWord(stream);
    // A stored byte beyond taRightJustify is read as taRightJustify.
    control.SetAlignment(ReadEnum(stream, taRightJustify));
    control.SetChecked(KXReadBoolean(stream));
    control.SetCaption(KXReadString(stream));
}

void SaveList(TStream& stream, const TListBox& list) {
    KXWriteWord(stream, 0);
    KXWriteLines(stream, *list.Items());
    KXWriteInteger(stream, list.ItemIndex());
}

void LoadList(TStream& stream, TListBox& list) {
    KXReadWord(stream);
    KXReadLines(stream, *list.Items());
    // Set after the items have been read, because an index can only select an entry that is
    // already there.
    list.SetItemIndex(KXReadInteger(stream));
}

} // namespace

TKXCheckBoxControl::TKXCheckBoxControl() : TKXControlOf("CheckBox", 97, 17) {
    Ctl().SetCaption("CheckBox");
}

void TKXCheckBoxControl::SaveToStream(TStream& stream) {
    TKXCustomControl::SaveToStream(stream);
    SaveButtonControl(stream, Ctl());
}

void TKXCheckBoxControl::LoadFromStream(TStream& stream) {
    TKXCustomControl::LoadFromStream(stream);
    LoadButtonControl(stream, Ctl());
}

TKXRadioButtonControl::TKXRadioButtonControl() : TKXControlOf("RadioButton", 113, 17) {
    Ctl().SetCaption("RadioButton");
}

void TKXRadioButtonControl::SaveToStream(TStream& stream) {
    TKXCustomControl::SaveToStream(stream);
    SaveButtonControl(stream, Ctl());
}

void TKXRadioButtonControl::LoadFromStream(TStream& stream) {
    TKXCustomControl::LoadFromStream(stream);
    LoadButtonControl(stream, Ctl());
}

TKXListBoxControl::TKXListBoxControl() : TKXControlOf("ListBox", 121, 97) {}

void TKXListBoxControl::SaveToStream(TStream& stream) {
    TKXCustomControl::SaveToStream(stream);
    SaveList(stream, Ctl());
}

void TKXListBoxControl::LoadFromStream(TStream& stream) {
    TKXCustomControl::LoadFromStream(stream);
    LoadList(stream, Ctl());
}

TKXCheckListBoxControl::TKXCheckListBoxControl() : TKXControlOf("CheckListBox", 121, 97) {}

// Uses the plain list box's section: the items and the selected index.
void TKXCheckListBoxControl::SaveToStream(TStream& stream) {
    TKXCustomControl::SaveToStream(stream);
    SaveList(stream, Ctl());
}

void TKXCheckListBoxControl::LoadFromStream(TStream& stream) {
    TKXCustomControl::LoadFromStream(stream);
    LoadList(stream, Ctl());
}

// --- combo box
// ----------------------------------------------------------------------------------------------

TKXComboBoxControl::TKXComboBoxControl() : TKXControlOf("ComboBox", 145, 21) {
    // The filter holds a reference to this object and belongs to it; the widget merely gets a
    // pointer.
    FKeyFilter = std::make_unique<LookupKeys>(*this);
    Ctl().Widget()->installEventFilter(FKeyFilter.get());
}

TKXComboBoxControl::~TKXComboBoxControl() {
    // The filter is a member of this class and is destroyed before the base class lets go of the
    // widget, so it is taken off while both still exist.
    if (QWidget* widget = Ctl().Widget()) widget->removeEventFilter(FKeyFilter.get());
}

// In the lookup style an entry has a shown part and a value, parted by the first semicolon:
// "Paris; 75" gives "75", and "a;b;c" gives "b;c". At most 255 characters after the semicolon are
// taken, then trimmed. Without a semicolon, or in another style, the whole text is returned.
AnsiString TKXComboBoxControl::GetText() const {
    const AnsiString text = Ctl().Caption();
    const size_t semicolon = text.find(';');
    if (FStyle != kxcsLookup || semicolon == AnsiString::npos) return text;
    return Trim(text.substr(semicolon + 1, 255));
}

// Stores the text as given. In the lookup style GetText then returns only what follows a
// semicolon, so the two need not agree.
void TKXComboBoxControl::SetText(const AnsiString& value) {
    Ctl().SetCaption(value);
}

void TKXComboBoxControl::SetStyle(TKXComboBoxStyle value) {
    FStyle = value;
    // The style must be set first, since it decides whether there is a line edit to put the filter
    // on. Qt keeps a filter installed twice only once, so repeated calls are harmless.
    Ctl().SetStyle(value);
    // An editable box hands its keys to its line edit.
    if (auto* edit = static_cast<QComboBox*>(Ctl().Widget())->lineEdit())
        edit->installEventFilter(FKeyFilter.get());
}

void TKXComboBoxControl::SaveToStream(TStream& stream) {
    TKXCustomControl::SaveToStream(stream);
    KXWriteWord(stream, 0);
    KXWriteLines(stream, *Ctl().Items());
    KXWriteByte(stream, FStyle);
    KXWriteInteger(stream, Ctl().ItemIndex());
}

void TKXComboBoxControl::LoadFromStream(TStream& stream) {
    TKXCustomControl::LoadFromStream(stream);
    KXReadWord(stream);
    KXReadLines(stream, *Ctl().Items());
    // Items come first, then the style through SetStyle so that the key filter follows it, and the
    // index last, when there are entries to select.
    SetStyle(ReadEnum(stream, kxcsLookup));
    Ctl().SetItemIndex(KXReadInteger(stream));
}

// --- date edit ---------------------------------------------------------------------------------------------

TKXDateEditControl::TKXDateEditControl() : TKXControlOf("DateEdit", 186, 21) {}

void TKXDateEditControl::SaveToStream(TStream& stream) {
    TKXCustomControl::SaveToStream(stream);
    KXWriteWord(stream, 0);
    // Both values are narrowed to 32-bit floats. Whole numbers up to 16777216 survive exactly,
    // while a fraction may come back slightly changed.
    KXWriteSingle(stream, float(Ctl().Date()));
    KXWriteSingle(stream, float(Ctl().Time()));
    KXWriteByte(stream, Ctl().DateFormat());
    KXWriteByte(stream, Ctl().Kind());
}

void TKXDateEditControl::LoadFromStream(TStream& stream) {
    TKXCustomControl::LoadFromStream(stream);
    KXReadWord(stream);
    Ctl().SetDate(KXReadSingle(stream));
    Ctl().SetTime(KXReadSingle(stream));
    // Bytes past the last format or kind are read as dfLong and dtkTime.
    Ctl().SetDateFormat(ReadEnum(stream, dfLong));
    Ctl().SetKind(ReadEnum(stream, dtkTime));
}

// --- containers
// ------------------------------------------------------------------------------------------------

TKXPanelControl::TKXPanelControl() : TKXControlOf("Panel", 185, 41) {}

// Runs before the base class destructor gives up the panel's widget. Qt deletes child widgets
// together with their parent, so the contained controls have to be moved out first.
TKXPanelControl::~TKXPanelControl() {
    MoveChildrenToParent();
}

void TKXPanelControl::SaveToStream(TStream& stream) {
    TKXCustomControl::SaveToStream(stream);
    const TPanel& panel = Ctl();
    KXWriteWord(stream, 0);
    // Bevels and border style take a byte each, the two widths a full integer; the caption closes
    // the section.
    KXWriteByte(stream, panel.BevelInner);
    KXWriteByte(stream, panel.BevelOuter);
    KXWriteInteger(stream, panel.BevelWidth);
    KXWriteByte(stream, panel.BorderStyle);
    KXWriteInteger(stream, panel.BorderWidth);
    WriteCaption(stream, panel);
}

void TKXPanelControl::LoadFromStream(TStream& stream) {
    TKXCustomControl::LoadFromStream(stream);
    TPanel& panel = Ctl();
    KXReadWord(stream);
    // A byte too large for a bevel reads as bvSpace, and one too large for the border style as
    // cbsSingle; the widths are taken as stored.
    panel.BevelInner = ReadEnum(stream, bvSpace);
    panel.BevelOuter = ReadEnum(stream, bvSpace);
    panel.BevelWidth = KXReadInteger(stream);
    panel.BorderStyle = ReadEnum(stream, cbsSingle);
    panel.BorderWidth = KXReadInteger(stream);
    panel.SetCaption(KXReadString(stream));
}

TKXGroupBoxControl::TKXGroupBoxControl() : TKXControlOf("GroupBox", 185, 105) {}

// As with the panel, the contained controls must leave before the widget goes.
TKXGroupBoxControl::~TKXGroupBoxControl() {
    MoveChildrenToParent();
}

void TKXGroupBoxControl::SaveToStream(TStream& stream) {
    TKXCustomControl::SaveToStream(stream);
    SaveCaptionSection(stream, Ctl());
}

void TKXGroupBoxControl::LoadFromStream(TStream& stream) {
    TKXCustomControl::LoadFromStream(stream);
    LoadCaptionSection(stream, Ctl());
}

// --- image, bevel, speed button, bit button
// ---------------------------------------------------------------------

TKXImageControl::TKXImageControl() : TKXControlOf("Image", 105, 105) {}

// The index counts AutoSize, Center, Stretch, Transparent from 0. Only its two lowest bits are
// used, so it stays within the array: 5 gives Center.
bool TKXImageControl::GetImageBool(int index) const {
    const TImage& image = Ctl();
    const bool values[] = {image.AutoSize, image.Center, image.Stretch, image.Transparent};
    return values[index & 3];
}

void TKXImageControl::SetImageBool(int index, bool value) {
    TImage& image = Ctl();
    bool* fields[] = {&image.AutoSize, &image.Center, &image.Stretch, &image.Transparent};
    *fields[index & 3] = value;
    // The flags are plain fields that announce nothing by themselves, so the image is told after
    // each change.
    image.PictureChanged();
}

void TKXImageControl::SaveToStream(TStream& stream) {
    TKXCustomControl::SaveToStream(stream);
    KXWriteWord(stream, 0);
    // The flags are stored in index order, so reordering the array in GetImageBool would also
    // change the stored layout.
    for (int i = 0; i < 4; ++i)
        KXWriteBoolean(stream, GetImageBool(i));
    KXWritePicture(stream, *Ctl().Picture());
}

void TKXImageControl::LoadFromStream(TStream& stream) {
    TKXCustomControl::LoadFromStream(stream);
    KXReadWord(stream);
    // Each call also notifies the image, so this happens four times before the stored picture is
    // read.
    for (int i = 0; i < 4; ++i)
        SetImageBool(i, KXReadBoolean(stream));
    KXReadPicture(stream, *Ctl().Picture());
}

TKXBevelControl::TKXBevelControl() : TKXControlOf("Bevel", 50, 50) {}

// A bevel has no settings to store, but its version word is still written and has to be read back
// to keep the stream in step.
void TKXBevelControl::SaveToStream(TStream& stream) {
    TKXCustomControl::SaveToStream(stream);
    KXWriteWord(stream, 0);
}

void TKXBevelControl::LoadFromStream(TStream& stream) {
    TKXCustomControl::LoadFromStream(stream);
    KXReadWord(stream);
}

TKXSpeedButtonControl::TKXSpeedButtonControl() : TKXControlOf("SpeedButton", 23, 22) {}

// The caption is all that is stored beyond the common section.
void TKXSpeedButtonControl::SaveToStream(TStream& stream) {
    TKXCustomControl::SaveToStream(stream);
    SaveCaptionSection(stream, Ctl());
}

void TKXSpeedButtonControl::LoadFromStream(TStream& stream) {
    TKXCustomControl::LoadFromStream(stream);
    LoadCaptionSection(stream, Ctl());
}

TKXBitBtnControl::TKXBitBtnControl() : TKXControlOf("BitBtn", 75, 25) {
    Ctl().SetCaption("Button");
}

// Begins with the plain button's section and adds kind, layout, glyph count, spacing and, at the
// end, the glyph bitmap.
void TKXBitBtnControl::SaveToStream(TStream& stream) {
    TKXCustomControl::SaveToStream(stream);
    const TBitBtn& button = Ctl();
    SaveButton(stream, button);
    KXWriteByte(stream, button.Kind());
    KXWriteByte(stream, button.Layout());
    KXWriteInteger(stream, button.NumGlyphs());
    KXWriteInteger(stream, button.Spacing());
    KXWriteBitmap(stream, *button.Glyph());
}

void TKXBitBtnControl::LoadFromStream(TStream& stream) {
    TKXCustomControl::LoadFromStream(stream);
    TBitBtn& button = Ctl();
    LoadButton(stream, button);
    // The kind is set before layout, glyph count, spacing and glyph, so the stored values of those
    // four have the last word over anything the kind brings along.
    button.SetKind(ReadEnum(stream, bkAll), true);
    button.SetLayout(ReadEnum(stream, blGlyphBottom));
    button.SetNumGlyphs(KXReadInteger(stream));
    button.SetSpacing(KXReadInteger(stream));
    TBitmap glyph;
    KXReadBitmap(stream, glyph);
    button.SetGlyph(&glyph);
}
