#pragma once
// The container of an embedded document. No document servers exist here, so the container
// keeps the document's bytes exactly as stored and shows the presentation picture stored with
// them: the cached picture of a compound-file document (a bitmap, a Windows metafile or an
// enhanced metafile), or the document itself when it is a picture file.
//
// Its saved form, which report streams and data fields hold:
//   u32 signature 0x434F4442, i32 draw aspect (1 content), i32 byte count, the document bytes.
#include "platform/graphics/graphic.h"
#include "platform/graphics/types.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/object.h"

#include <memory>

class TCanvas;
class TStream;

enum TSizeMode : uint8_t { smClip, smCenter, smScale, smStretch, smAutoSize };

class EOleError : public Exception {
  public:
    using Exception::Exception;
    const char* ClassName() const override { return "EOleError"; }
};

class TOleContainer : public TPersistent {
    KX_CLASS(TOleContainer)
  public:
    TOleContainer();
    ~TOleContainer() override;

    TSizeMode SizeMode = smClip;
    int Width = 0, Height = 0;

    bool HasObject() const { return FHasObject; }
    const AnsiString& Document() const { return FDocument; }
    // Writes the saved form; raises EOleError when there is no object.
    void SaveToStream(TStream& stream) const;
    // Reads one saved form from the stream's position; a wrong signature or a cut-short
    // document raises EOleError "Invalid stream format" and leaves the container as it was.
    void LoadFromStream(TStream& stream);
    // A file holding a saved form.
    void LoadFromFile(const AnsiString& fileName);
    // Embeds the file's bytes as a new document.
    void CreateObjectFromFile(const AnsiString& fileName);
    void SetDocument(const AnsiString& bytes);
    void DestroyObject();
    // Copies another container's object (or its absence).
    void Assign(const TPersistent* source) override;

    // The document's natural size in hundredths of a millimetre; 0 x 0 without a picture.
    TSize Extent() const;
    // The presentation picture, null when the document carries none that can be drawn.
    const TGraphic* Presentation() const { return FPresentation.get(); }
    // The presentation stretched into `rect` of the canvas (the drawing call for the content).
    void DrawContent(TCanvas& canvas, const TRect& rect) const;

  private:
    bool FHasObject = false;
    int32_t FDrawAspect = 1;
    AnsiString FDocument;
    std::unique_ptr<TGraphic> FPresentation;
    TSize FExtent{};

    void ReadPresentation();
};
