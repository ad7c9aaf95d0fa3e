#pragma once
// The picture object: a picture stored in the layout, loaded from a file named by an
// expression, or taken from a blob field, drawn stretched, proportional, centred or at its own
// size. Large prepared reports may keep the picture in a temporary file between drawings.
#include "core/objects/report_view.h"

#include <memory>

class TGraphic;
class TPicture;

enum TKXPictureSource : uint8_t { kxpsPicture, kxpsFileName };
enum TKXBlobType : uint8_t { kxbtBitmap, kxbtMetafile, kxbtIcon, kxbtJPEG, kxbtGIF, kxbtAuto };
enum TKXPictureFormat : uint8_t { kxpfBorland, kxpfMicrosoft, kxpfAuto };

class TKXPictureView : public TKXReportView {
    KX_CLASS(TKXPictureView)
  public:
    TKXPictureView();
    ~TKXPictureView() override;

    TKXPictureSource PictureSource = kxpsPicture;
    TKXBlobType BlobType = kxbtAuto;
    TKXPictureFormat PictureFormat = kxpfBorland;

    TPicture& Picture() const { return *FPicture; }
    void SetPicture(const TPicture* picture);
    // The temporary file holding the graphic while UseTempFile keeps it out of memory.
    const AnsiString& TempFileName() const { return FTempFileName; }

    void SetPictureFlag(uint32_t bit, bool value) { SetFlag(bit, value); }

    // The rectangle the graphic is drawn into, within the drawing rectangle `area`.
    TRect PictureRect(const TRect& area, int pictureWidth, int pictureHeight) const;

    AnsiString GetCaption() const override;
    void ClearContents() override;
    void ShowEditor() override;
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
    void Draw(TCanvas& canvas) override;
    void PlaceOnEndPage(TStream& stream) override;
    void LoadFieldContents() override;
    void GetExportPicture(TPicture& picture, bool withFrames) override;

  private:
    std::unique_ptr<TPicture> FPicture;
    uint8_t FTempFileKind = 0;
    AnsiString FTempFileName;

    void MoveToTempFile();
    void DrawPlaceholder(TCanvas& canvas);
    // The blob field's graphic kind and, when it had to be read, its bytes.
    int DetectKind(AnsiString& data, bool& haveData);
};

// Gives the object factory the creators of the picture, shape, outline and sub-report.
void KXRegisterPictureClasses();
