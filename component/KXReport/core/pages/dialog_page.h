#pragma once
// The dialog page: a form defined inside the report whose controls are shown to the user once,
// modally, before the report pages are built. Closing it with anything but OK stops the build.
#include "core/pages/page.h"

#include <QDialog>
#include <memory>

enum TFormBorderStyle : uint8_t { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TPosition : uint8_t {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter,
};

// The live form of a prepared dialog page, as scripts see it.
class TKXDialogPageForm : public TObject {
    KX_CLASS(TKXDialogPageForm)
  public:
    TKXDialogPageForm();
    ~TKXDialogPageForm() override;
    QDialog& Dialog() const { return *FDialog; }
    int ModalResult = 0;
    // Fired when the form is shown.
    std::function<void()> OnActivate;

  private:
    std::unique_ptr<QDialog> FDialog;
};

class TKXDialogPage : public TKXCustomPage {
    KX_CLASS(TKXDialogPage)
  public:
    explicit TKXDialogPage(TKXPageReport* report = nullptr);
    ~TKXDialogPage() override;

    TFormBorderStyle BorderStyle = bsDialog;
    AnsiString Caption = "Form";
    TColor Color = clBtnFace;
    int32_t Left = 220, Top = 180, Width = 380, Height = 300;
    TPosition Position = poScreenCenter;

    // The form while the page is prepared; null otherwise.
    TKXDialogPageForm* Form() const { return FForm.get(); }

    // Shows the page's controls on a modal form (once per build).
    void PrepareObjects() override;
    // After the final pass or a stopped build: the controls and the form go.
    void UnprepareObjects() override;
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
    bool ArrangeBands() override { return false; }

    bool GetPropValue(TObject* object, const AnsiString& name, const script::ScriptArgs& args,
                      Variant& value) override;

  private:
    std::unique_ptr<TKXDialogPageForm> FForm;
    bool FStopped = false;

    bool PlaceControls();
    void ShowForm();
};
