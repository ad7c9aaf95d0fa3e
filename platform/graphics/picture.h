#pragma once
// Pictures: a holder for one graphic of any kind, created as the accessors ask for it, loaded
// from a file by the file's extension; and the table of graphic file formats (extension,
// description, class) with the signatures that tell the stored kinds apart.
#include "platform/graphics/graphic.h"

#include <memory>

class TBitmap;
class TIcon;
class TMetafile;

class TPicture : public TPersistent {
    KX_CLASS(TPicture)
  public:
    TPicture();
    ~TPicture() override;

    TGraphic* Graphic() const { return FGraphic.get(); }
    // A copy of `value`, of its own class, becomes the graphic; null empties the picture.
    void SetGraphic(const TGraphic* value);
    // The graphic as that class: a picture holding another kind (or none) gets a new, empty
    // one first.
    TBitmap* Bitmap();
    void SetBitmap(const TBitmap* value);
    TIcon* Icon();
    void SetIcon(const TIcon* value);
    TMetafile* Metafile();
    void SetMetafile(const TMetafile* value);

    int Width() const;
    int Height() const;

    // The graphic class registered for the file's extension loads the file; raises
    // EInvalidGraphic "Unknown picture file extension (.xyz)" for any other extension. The
    // picture keeps its graphic when loading fails.
    void LoadFromFile(const AnsiString& fileName);
    // Nothing is written without a graphic.
    void SaveToFile(const AnsiString& fileName) const;

    // From a picture or a graphic (copied), or null (emptied).
    void Assign(const TPersistent* source) override;

    TNotifyEvent OnChange;

  protected:
    // To a graphic of the class the picture holds.
    void AssignTo(TPersistent* dest) const override;
    virtual void Changed();

  private:
    void Adopt(std::unique_ptr<TGraphic> graphic);
    TGraphic* ForceType(const TClassInfo& graphicClass);

    std::unique_ptr<TGraphic> FGraphic;
};

// The class registered for a file extension, with or without its leading "." (compared
// without regard to case); null when none is.
TGraphicClass GraphicClassOfExtension(std::string_view extension);
// The kind of stored graphic data by its first bytes: "BM" a bitmap, FF D8 a JPEG image,
// 00 00 01 00 an icon, a header record with " EMF" at offset 40 an enhanced metafile, the key
// D7 CD C6 9A a placeable Windows metafile; null for anything else.
TGraphicClass GraphicClassOfData(std::string_view data);
// The same for the data at the stream's position, which is left where it was.
TGraphicClass GraphicClassOfStream(TStream& stream);

// The last extension registered for the class ("bmp", without "."); empty when none.
AnsiString GraphicExtension(TGraphicClass graphicClass);
// The file masks of the class and its descendants: "*.bmp", or "*.emf;*.wmf".
AnsiString GraphicFileMask(TGraphicClass graphicClass);
// A file dialog filter for the class and its descendants: "Bitmaps (*.bmp)|*.bmp", with an
// "All (...)" entry first when there is more than one.
AnsiString GraphicFilter(TGraphicClass graphicClass);
