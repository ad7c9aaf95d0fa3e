#pragma once
// The controls of dialog pages: report objects that each wrap one live control (an edit, a
// list, a button ...). While a layout is designed the live controls sit on the hidden dialog
// form and are painted onto the design surface; when the report runs, the dialog page moves
// them onto its modal form. The published properties read and write the live control itself.
#include "addins/dialogctls/live_controls.h"
#include "core/objects/dialog_views.h"

#include <memory>

namespace script {
class Adapter;
}

enum TKXComboBoxStyle : uint8_t { kxcsDropDown, kxcsDropDownList, kxcsLookup };

class TKXCustomControl : public TKXDialogControl {
    KX_CLASS(TKXCustomControl)
  public:
    ~TKXCustomControl() override;

    // The wrapped control; the object owns it and its widget.
    TControl* Live() const { return FLive.get(); }

    void GetDefaultSize(int& width, int& height) const override;
    TFont* GetFont() override;
    void SetFont(TFont* font) override;
    void ShowEditor() override {}
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
    // "CONTROL" and the other control names give the wrapped control; other names go on to
    // the published properties.
    bool GetPropValue(TObject* object, const AnsiString& name, const script::ScriptArgs& args,
                      Variant& value) override;
    // Published properties are left to the object model, so that Text is the live control's
    // text and not the object's memo.
    bool SetPropValue(TObject* object, const AnsiString& name, const Variant& value) override;

  protected:
    TKXCustomControl(std::unique_ptr<TControl> live, const char* baseName, int width, int height);
    // Script names this class answers besides the common ones.
    virtual bool OwnScriptName(const AnsiString&) const { return false; }

  private:
    std::unique_ptr<TControl> FLive;
    int FDefaultWidth, FDefaultHeight;
};

// A control class over a live control class, with typed access to it.
template <class LiveClass> class TKXControlOf : public TKXCustomControl {
  public:
    LiveClass& Ctl() const { return static_cast<LiveClass&>(*Live()); }

  protected:
    TKXControlOf(const char* baseName, int width, int height)
        : TKXCustomControl(std::make_unique<LiveClass>(), baseName, width, height) {}
};

class TKXLabelControl : public TKXControlOf<TLabel> {
    KX_CLASS(TKXLabelControl)
  public:
    TKXLabelControl();
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
    // A label that sizes itself takes its size from its caption; otherwise it takes the object's.
    void Draw(TCanvas& canvas) override;
};

class TKXEditControl : public TKXControlOf<TEdit> {
    KX_CLASS(TKXEditControl)
  public:
    TKXEditControl();
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
};

class TKXMaskEditControl : public TKXControlOf<TMaskEdit> {
    KX_CLASS(TKXMaskEditControl)
  public:
    TKXMaskEditControl();
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
};

class TKXMemoControl : public TKXControlOf<TMemo> {
    KX_CLASS(TKXMemoControl)
  public:
    TKXMemoControl();
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
};

class TKXButtonControl : public TKXControlOf<TButton> {
    KX_CLASS(TKXButtonControl)
  public:
    TKXButtonControl();
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
};

class TKXCheckBoxControl : public TKXControlOf<TCheckBox> {
    KX_CLASS(TKXCheckBoxControl)
  public:
    TKXCheckBoxControl();
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
};

class TKXRadioButtonControl : public TKXControlOf<TRadioButton> {
    KX_CLASS(TKXRadioButtonControl)
  public:
    TKXRadioButtonControl();
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
};

class TKXListBoxControl : public TKXControlOf<TListBox> {
    KX_CLASS(TKXListBoxControl)
  public:
    TKXListBoxControl();
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
};

class TKXComboBoxControl : public TKXControlOf<TComboBox> {
    KX_CLASS(TKXComboBoxControl)
  public:
    TKXComboBoxControl();
    ~TKXComboBoxControl() override;
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;

    // In the lookup style an item reads "text;value" and Text answers the value part.
    AnsiString GetText() const;
    void SetText(const AnsiString& value);
    TKXComboBoxStyle GetStyle() const { return FStyle; }
    void SetStyle(TKXComboBoxStyle value);

  private:
    TKXComboBoxStyle FStyle = kxcsDropDown;
    std::unique_ptr<QObject> FKeyFilter;
};

class TKXDateEditControl : public TKXControlOf<TDateTimePicker> {
    KX_CLASS(TKXDateEditControl)
  public:
    TKXDateEditControl();
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
};

class TKXCheckListBoxControl : public TKXControlOf<TCheckListBox> {
    KX_CLASS(TKXCheckListBoxControl)
  public:
    TKXCheckListBoxControl();
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;

  protected:
    bool OwnScriptName(const AnsiString& name) const override { return name == "CHECKLISTBOX"; }
};

// Panels and group boxes hold other controls: before one frees its live control, the live
// controls inside it move to its own parent.
class TKXPanelControl : public TKXControlOf<TPanel> {
    KX_CLASS(TKXPanelControl)
  public:
    TKXPanelControl();
    ~TKXPanelControl() override;
    bool IsContainer() const override { return true; }
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;

  protected:
    bool OwnScriptName(const AnsiString& name) const override { return name == "PANEL"; }
};

class TKXGroupBoxControl : public TKXControlOf<TGroupBox> {
    KX_CLASS(TKXGroupBoxControl)
  public:
    TKXGroupBoxControl();
    ~TKXGroupBoxControl() override;
    bool IsContainer() const override { return true; }
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;

  protected:
    bool OwnScriptName(const AnsiString& name) const override { return name == "GROUPBOX"; }
};

class TKXImageControl : public TKXControlOf<TImage> {
    KX_CLASS(TKXImageControl)
  public:
    TKXImageControl();
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
    // AutoSize, Center, Stretch and Transparent by index 0 to 3.
    bool GetImageBool(int index) const;
    void SetImageBool(int index, bool value);

  protected:
    bool OwnScriptName(const AnsiString& name) const override { return name == "IMAGE"; }
};

class TKXBevelControl : public TKXControlOf<TBevel> {
    KX_CLASS(TKXBevelControl)
  public:
    TKXBevelControl();
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;

  protected:
    bool OwnScriptName(const AnsiString& name) const override { return name == "BEVEL"; }
};

class TKXSpeedButtonControl : public TKXControlOf<TSpeedButton> {
    KX_CLASS(TKXSpeedButtonControl)
  public:
    TKXSpeedButtonControl();
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
};

class TKXBitBtnControl : public TKXControlOf<TBitBtn> {
    KX_CLASS(TKXBitBtnControl)
  public:
    TKXBitBtnControl();
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
};

// Declares the check-list box of unit "CheckLst" and the control classes in the adapter.
void KXRegisterDialogControlsScriptAdapter(script::Adapter& adapter);
// The palette entries and the script units, when the library starts.
void KXRegisterDialogControls();
