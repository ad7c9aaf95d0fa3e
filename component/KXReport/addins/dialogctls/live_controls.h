#pragma once
// The controls of dialog pages as scripts and the object inspector see them: one object per
// live Qt widget, named as the class library named its controls (TEdit, TComboBox ...), with
// the published properties read from and written to the widget itself, click events, and the
// item lists of lists, combo boxes and memos kept in the widget (a TStrings over it).
#include "platform/db/fields.h"
#include "platform/graphics/gdi_objects.h"
#include "platform/rtl/component.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/typinfo.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class TBitmap;
class TPicture;

enum TBevelCut : uint8_t { bvNone, bvLowered, bvRaised, bvSpace };
enum TControlBorderStyle : uint8_t { cbsNone, cbsSingle };
enum TDTDateFormat : uint8_t { dfShort, dfLong };
enum TDateTimeKind : uint8_t { dtkDate, dtkTime };
enum TBitBtnKind : uint8_t {
    bkCustom,
    bkOK,
    bkCancel,
    bkHelp,
    bkYes,
    bkNo,
    bkClose,
    bkAbort,
    bkRetry,
    bkIgnore,
    bkAll
};
enum TButtonLayout : uint8_t { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

// The base of the live controls: the widget, its colour, font, hint and click events. The
// widget belongs to whoever made it unless the control was created by a script.
class TControl : public TComponent {
    KX_CLASS(TControl)
  public:
    TControl(QWidget* widget, TComponent* owner = nullptr);
    ~TControl() override;

    QWidget* Widget() const { return FWidget; }
    // The widget goes with the control.
    void OwnWidget() { FOwnsWidget = true; }

    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    bool Enabled() const;
    void SetEnabled(bool value);
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool value);
    const AnsiString& Hint() const { return FHint; }
    void SetHint(const AnsiString& value);
    // The font the widget shows; changing it changes the widget's.
    TFont& Font() { return FFont; }
    void SetFont(const TFont* value) { FFont.Assign(value); }

    // Caption or text of the widget.
    virtual AnsiString Caption() const { return {}; }
    virtual void SetCaption(const AnsiString&) {}

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    void Click();
    void DblClick();

  protected:
    // The font was changed: controls that size themselves to their text do it now.
    virtual void FontChanged() {}

  private:
    QPointer<QWidget> FWidget;
    bool FOwnsWidget = false;
    std::vector<QPointer<QObject>> FFilters;
    TColor FColor;
    bool FShowHint = false;
    AnsiString FHint;
    TFont FFont;

    void ApplyFont();
};

class TLabel : public TControl {
    KX_CLASS(TLabel)
  public:
    TLabel();
    AnsiString Caption() const override;
    void SetCaption(const AnsiString& value) override;
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);
    bool WordWrap() const;
    void SetWordWrap(bool value);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    // Sizes the widget to its caption when AutoSize is on.
    void AdjustBounds();

  protected:
    void FontChanged() override { AdjustBounds(); }

  private:
    bool FAutoSize = true;
    TAlignment FAlignment = taLeftJustify;
};

class TEdit : public TControl {
    KX_CLASS(TEdit)
  public:
    TEdit();
    AnsiString Caption() const override;
    void SetCaption(const AnsiString& value) override;
    bool ReadOnly() const;
    void SetReadOnly(bool value);
};

// An edit whose text follows an edit mask of the class library's mask language.
class TMaskEdit : public TEdit {
    KX_CLASS(TMaskEdit)
  public:
    TMaskEdit();
    const AnsiString& EditMask() const { return FEditMask; }
    void SetEditMask(const AnsiString& value);

  private:
    AnsiString FEditMask;
};

class TMemo : public TControl {
    KX_CLASS(TMemo)
  public:
    TMemo();
    ~TMemo() override;
    TStrings* Lines() const { return FLines.get(); }
    void SetLines(const TStrings* value) { FLines->Assign(value); }
    AnsiString Caption() const override;
    void SetCaption(const AnsiString& value) override;
    bool ReadOnly() const;
    void SetReadOnly(bool value);

  private:
    std::unique_ptr<TStrings> FLines;
};

class TButton : public TControl {
    KX_CLASS(TButton)
  public:
    explicit TButton(QWidget* widget = nullptr);
    AnsiString Caption() const override;
    void SetCaption(const AnsiString& value) override;
    bool Cancel() const { return FCancel; }
    void SetCancel(bool value);
    bool Default() const;
    void SetDefault(bool value);
    int ModalResult() const { return FModalResult; }
    void SetModalResult(int value) { FModalResult = value; }

  private:
    bool FCancel = false;
    int FModalResult = 0;
};

// Check boxes and radio buttons: the text to the right of the mark, or to its left.
class TButtonControl : public TControl {
    KX_CLASS(TButtonControl)
  public:
    using TControl::TControl;
    AnsiString Caption() const override;
    void SetCaption(const AnsiString& value) override;
    bool Checked() const;
    void SetChecked(bool value);
    TAlignment Alignment() const;
    void SetAlignment(TAlignment value);
};

class TCheckBox : public TButtonControl {
    KX_CLASS(TCheckBox)
  public:
    TCheckBox();
};

class TRadioButton : public TButtonControl {
    KX_CLASS(TRadioButton)
  public:
    TRadioButton();
};

// A list box; the check-list box adds a check mark to each item.
class TListBox : public TControl {
    KX_CLASS(TListBox)
  public:
    TListBox();
    ~TListBox() override;
    TStrings* Items() const { return FItems.get(); }
    void SetItems(const TStrings* value) { FItems->Assign(value); }
    int ItemIndex() const;
    void SetItemIndex(int value);

  protected:
    std::unique_ptr<TStrings> FItems;
};

class TCheckListBox : public TListBox {
    KX_CLASS(TCheckListBox)
  public:
    explicit TCheckListBox(TComponent* owner = nullptr);
    // Raises EStringListError for an index out of range.
    bool Checked(int index) const;
    void SetChecked(int index, bool value);
};

class TComboBox : public TControl {
    KX_CLASS(TComboBox)
  public:
    TComboBox();
    ~TComboBox() override;
    TStrings* Items() const { return FItems.get(); }
    void SetItems(const TStrings* value) { FItems->Assign(value); }
    int ItemIndex() const;
    void SetItemIndex(int value);
    AnsiString Caption() const override;
    void SetCaption(const AnsiString& value) override;
    // 0 an editable drop-down, 1 an editable box with its list always open, 2 a drop-down list.
    int Style() const { return FStyle; }
    void SetStyle(int value);

  private:
    std::unique_ptr<TStrings> FItems;
    int FStyle = 0;
};

class TDateTimePicker : public TControl {
    KX_CLASS(TDateTimePicker)
  public:
    TDateTimePicker();
    double Date() const;
    void SetDate(double value);
    double Time() const;
    void SetTime(double value);
    TDTDateFormat DateFormat() const { return FDateFormat; }
    void SetDateFormat(TDTDateFormat value);
    TDateTimeKind Kind() const { return FKind; }
    void SetKind(TDateTimeKind value);

  private:
    // Date and time together: the widget shows only one of them and keeps only what it shows.
    double FValue = 0;
    TDTDateFormat FDateFormat = dfShort;
    TDateTimeKind FKind = dtkDate;
    void ApplyFormat();
    void Show();
};

class TPanel : public TControl {
    KX_CLASS(TPanel)
  public:
    TPanel();
    AnsiString Caption() const override { return FCaption; }
    void SetCaption(const AnsiString& value) override;
    TBevelCut BevelInner = bvNone;
    TBevelCut BevelOuter = bvRaised;
    int BevelWidth = 1;
    TControlBorderStyle BorderStyle = cbsNone;
    int BorderWidth = 0;
    // Repaints after a change of the fields.
    void Invalidate();

  private:
    AnsiString FCaption;
};

class TGroupBox : public TControl {
    KX_CLASS(TGroupBox)
  public:
    TGroupBox();
    AnsiString Caption() const override;
    void SetCaption(const AnsiString& value) override;
};

class TImage : public TControl {
    KX_CLASS(TImage)
  public:
    TImage();
    ~TImage() override;
    TPicture* Picture() const { return FPicture.get(); }
    void SetPicture(const TPicture* value);
    bool AutoSize = false;
    bool Center = false;
    bool Stretch = false;
    bool Transparent = false;
    // Sizes to the picture when AutoSize is on and repaints.
    void PictureChanged();

  private:
    std::unique_ptr<TPicture> FPicture;
};

class TBevel : public TControl {
    KX_CLASS(TBevel)
  public:
    TBevel();
};

class TSpeedButton : public TControl {
    KX_CLASS(TSpeedButton)
  public:
    TSpeedButton();
    AnsiString Caption() const override;
    void SetCaption(const AnsiString& value) override;
};

class TBitBtn : public TButton {
    KX_CLASS(TBitBtn)
  public:
    TBitBtn();
    ~TBitBtn() override;
    TBitmap* Glyph() const { return FGlyph.get(); }
    void SetGlyph(const TBitmap* value);
    TBitBtnKind Kind() const { return FKind; }
    // A standard kind also sets the caption, the modal result and Default or Cancel, unless the
    // kind is only being restored from a stream.
    void SetKind(TBitBtnKind value, bool restoring = false);
    TButtonLayout Layout() const { return FLayout; }
    void SetLayout(TButtonLayout value);
    int NumGlyphs() const { return FNumGlyphs; }
    void SetNumGlyphs(int value);
    int Spacing() const { return FSpacing; }
    void SetSpacing(int value);

  private:
    std::unique_ptr<TBitmap> FGlyph;
    TBitBtnKind FKind = bkCustom;
    TButtonLayout FLayout = blGlyphLeft;
    int FNumGlyphs = 1;
    int FSpacing = 4;
    void ApplyGlyph();
};

// The enumeration types of the controls' published properties.
namespace ControlTypes {
const TTypeInfo& Alignment();
const TTypeInfo& LeftRight();
const TTypeInfo& BevelCut();
const TTypeInfo& BorderStyle();
const TTypeInfo& DateFormat();
const TTypeInfo& DateTimeKind();
const TTypeInfo& BitBtnKind();
const TTypeInfo& ButtonLayout();
} // namespace ControlTypes
