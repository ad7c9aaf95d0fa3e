#pragma once
// The objects of dialog pages: TKXDialogComponent, a non-visual component drawn as a glyph in
// the designer (the data components derive from it), and TKXDialogControl, which wraps a live
// widget parented to the hidden dialog form and draws a picture of it while designing.
#include "core/objects/view.h"

#include <QPointer>
#include <QWidget>

class TFont;

class TKXDialogComponent : public TKXView {
    KX_CLASS(TKXDialogComponent)
  public:
    TKXDialogComponent();

    AnsiString ParentControl; // the container control it lies in; empty when none
    AnsiString BitmapName = "KX_DialogComponent";

    void GetDefaultSize(int& width, int& height) const override;
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
    void Draw(TCanvas& canvas) override;

    // Binds the canvas and makes the object the report's current object.
    void SetCanvas(TCanvas* canvas);
    void SetParentControl(const AnsiString& name) { ParentControl = name; }
    // A raised edge around the drawing rectangle.
    virtual void DrawGlyph();
    bool GetInContainer() const { return (Flags & 0x40000) != 0; }
    void SetInContainer(bool value) { SetFlag(0x40000, value); }

  protected:
    bool NameTaken(TKXViewReport& report, const AnsiString& name) const override;
};

class TKXDialogControl : public TKXDialogComponent {
    KX_CLASS(TKXDialogControl)
  public:
    TKXDialogControl();
    ~TKXDialogControl() override;

    // The live control; the object deletes it. Parented to the hidden dialog form when set.
    QWidget* Control() const { return FControl; }
    void SetControl(QWidget* control);

    virtual TFont* GetFont() { return nullptr; }
    virtual void SetFont(TFont*) {}

    void SetspCoord(int index, int pixels) override;
    void Draw(TCanvas& canvas) override;
    // Draws a picture of the live control at the object's pixel position.
    void PaintControl();
    // Hands the child controls of the wrapped container to the container's own parent.
    void MoveChildrenToParent();

    // Every name goes to the published properties.
    bool GetPropValue(TObject* object, const AnsiString& name, const script::ScriptArgs& args,
                      Variant& value) override;

  private:
    QPointer<QWidget> FControl;
};
