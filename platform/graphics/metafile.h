#pragma once
// Metafiles: enhanced (EMF) and placeable Windows (WMF) metafile bytes kept exactly as loaded
// and drawn by a player of our own, or a drawing recorded through a TMetafileCanvas. Sizes are
// kept in hundredths of a millimetre, as the picture frame of the stored forms has them.
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphic.h"
#include "platform/graphics/recording.h"

#include <QImage>
#include <memory>
#include <vector>

class TMetafile : public TGraphic {
    KX_CLASS(TMetafile)
  public:
    TMetafile();
    ~TMetafile() override;

    bool Empty() const override;
    // Pixels of the reference device the picture was made for: the recording device of an
    // enhanced metafile (from its header), the screen (96 per inch) for a Windows metafile.
    int Width() const override;
    int Height() const override;
    void SetWidth(int value);
    void SetHeight(int value);
    int MMWidth() const { return FMMWidth; }
    void SetMMWidth(int value);
    int MMHeight() const { return FMMHeight; }
    void SetMMHeight(int value);
    // Saved as an enhanced metafile (true, the default) or as a placeable Windows metafile.
    bool Enhanced() const { return FEnhanced; }
    void SetEnhanced(bool value);
    // Metafile units per inch of a Windows metafile; 0 for an enhanced one.
    int Inch() const { return FInch; }
    void SetInch(int value);
    void Clear();

    void Assign(const TPersistent* source) override;
    // Reads an enhanced metafile (header record first) or a placeable Windows metafile; raises
    // EInvalidGraphic "Metafile is not valid" for anything else.
    void LoadFromStream(TStream& stream) override;
    // The loaded bytes when the format asked for is the one loaded; otherwise (a recording, or
    // the other format) the picture as a bitmap inside a metafile of the asked format.
    void SaveToStream(TStream& stream) const override;
    // A file named ".wmf" is written as a Windows metafile whatever Enhanced says.
    void SaveToFile(const AnsiString& fileName) const override;
    void Draw(TCanvas& canvas, const TRect& rect) const override;

    // The text records in drawing order: for a recording its text runs, for an enhanced
    // metafile its ANSI and wide text-output records (types 83 and 84) with the record's
    // bounds rectangle as stored, the text in code page 936. RecordIndex counts every record
    // from the header (0).
    std::vector<TRecordedText> TextRuns() const;
    // The recorded drawing, when the metafile holds one.
    const TCanvasRecording* Recording() const { return FRecording.get(); }

  private:
    friend class TMetafileCanvas;

    void AdoptRecording(std::shared_ptr<const TCanvasRecording> recording, int pixelsPerInchX,
                        int pixelsPerInchY);
    void SetReferenceDevice(int deviceWidth, int deviceHeight, int millimetresWidth, int millimetresHeight);
    void LoadEnhanced(AnsiString data);
    void LoadPlaceable(AnsiString data);
    AnsiString PlaceableWithSize() const;
    void SaveAs(TStream& stream, bool enhanced) const;
    QImage Rendered() const;

    AnsiString FData; // the file as loaded: an enhanced metafile or a placeable Windows metafile
    std::shared_ptr<const TCanvasRecording> FRecording;
    bool FEnhanced = true;
    int FMMWidth = 0;
    int FMMHeight = 0;
    int FInch = 0;
    // The reference device: its size in pixels and in millimetres.
    int FDeviceWidth = 0;
    int FDeviceHeight = 0;
    int FMillimetresWidth = 0;
    int FMillimetresHeight = 0;
};

// A canvas that records onto a metafile. The drawing is handed to the metafile when the
// canvas is destroyed, sized by the metafile's Width and Height in pixels of the reference
// device (the screen when none is given).
class TMetafileCanvas : public TCanvas {
    KX_CLASS(TMetafileCanvas)
  public:
    TMetafileCanvas(TMetafile* metafile, TCanvas* referenceDevice);
    ~TMetafileCanvas() override;

  private:
    TMetafile* FMetafile;
    std::shared_ptr<TCanvasRecording> FRecording;
};

// A minimal enhanced metafile holding `image` stretched over a picture frame of `mmWidth` x
// `mmHeight` hundredths of a millimetre: the header, one STRETCHDIBITS record and the end.
AnsiString WriteBitmapEnhancedMetafile(const QImage& image, int mmWidth, int mmHeight);
// A minimal placeable Windows metafile of `image` over a box of `width` x `height` units at
// `inch` units per inch.
AnsiString WriteBitmapWindowsMetafile(const QImage& image, int width, int height, int inch);
