#pragma once
// Icons: the bytes of an .ico file are kept and written back as they are; the image closest to
// the standard 32 x 32 icon size is drawn, its mask (or alpha) leaving the background visible.
#include "platform/graphics/graphic.h"

#include <QImage>

class TIcon : public TGraphic {
    KX_CLASS(TIcon)
  public:
    TIcon();
    ~TIcon() override;

    bool Empty() const override;
    int Width() const override;
    int Height() const override;
    bool Transparent() const override { return true; }

    void Assign(const TPersistent* source) override;
    // Raises EInvalidGraphic "Icon image is not valid" for data that is not an icon.
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) const override;
    void Draw(TCanvas& canvas, const TRect& rect) const override;

    // The chosen image with its mask applied as alpha; null when empty.
    const QImage& Image() const { return FImage; }

  private:
    AnsiString FData;
    QImage FImage;
};
