#pragma once
// JPEG images: the JFIF bytes of a loaded image are kept and written back as they are; an image
// made from a bitmap is compressed with CompressionQuality when it is saved.
#include "platform/graphics/graphic.h"

#include <QImage>

class TJPEGImage : public TGraphic {
    KX_CLASS(TJPEGImage)
  public:
    TJPEGImage();
    ~TJPEGImage() override;

    bool Empty() const override;
    int Width() const override;
    int Height() const override;

    // 1-100, default 90. Applies to the next compression of pixels taken from a bitmap; the
    // bytes of a loaded image stay as they are.
    int CompressionQuality() const { return FQuality; }
    void SetCompressionQuality(int value);

    // From another JPEG image (bytes and pixels) or from a bitmap (its pixels, compressed later).
    void Assign(const TPersistent* source) override;
    // Raises EJPEG when the data does not start a JPEG image.
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) const override;
    void Draw(TCanvas& canvas, const TRect& rect) const override;

  protected:
    // To a bitmap: the decoded pixels as a 24-bit bitmap.
    void AssignTo(TPersistent* dest) const override;

  private:
    const QImage& Pixels() const;

    mutable AnsiString FData; // compressed lazily from FSource
    QImage FSource;           // pixels taken from a bitmap
    mutable QImage FDecoded;  // FData decoded on first drawing
    int FWidth = 0;
    int FHeight = 0;
    int FQuality = 90;
};
