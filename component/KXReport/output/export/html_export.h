#pragma once
// The HTML export: every object of a page becomes an absolutely positioned block in pixels,
// pictures become image files referenced by IMG tags, pages go into one file each with a
// navigator of links between them or all into one file, and optionally everything is packed
// into one MHT file (a MIME multipart/related message holding the HTML and the pictures).
#include "output/export/page_grid.h"

#include <functional>

class TMemoryStream;

using TBeforeSaveGraphicEvent =
    std::function<void(TKXMainExportFilter* sender, const AnsiString& viewName, bool& uniqueImage,
                       int& reuseImageIndex, const AnsiString& altText)>;
using TAfterSaveGraphicEvent =
    std::function<void(TKXMainExportFilter* sender, const AnsiString& viewName, int objectImageIndex)>;

class TKXHTMExport : public TKXMainExportFilter {
    KX_CLASS(TKXHTMExport)
  public:
    explicit TKXHTMExport(TComponent* owner = nullptr);
    ~TKXHTMExport() override;

    AnsiString ImageDir;
    AnsiString LinkTextFirst, LinkTextPrev, LinkTextNext, LinkTextLast;
    std::unique_ptr<TFont> LinkFont;
    TColor LinkBackColor = 0xFFFFFF;
    TColor LinkHoverForeColor = 0xFFFFFF;
    TColor LinkHoverBackColor = 0xFF0000;
    AnsiString LinkImgSRCFirst, LinkImgSRCNext, LinkImgSRCPrev, LinkImgSRCLast;
    bool SeparateFilePerPage = true;
    bool ShowNavigator = true;
    bool UseTextLinks = true;
    bool OptimizeForIE = true;
    bool SingleFile = false;
    bool CreateMHTFile = false;
    TBeforeSaveGraphicEvent BeforeSaveGraphic;
    TAfterSaveGraphicEvent AfterSaveGraphic;

    TFont* GetLinkFont() const { return LinkFont.get(); }
    void SetLinkFont(TFont* font);

    int ShowExportDialog() override;
    void BeginExport() override;
    void PageContentReady(TKXExportPage& page) override;
    void EndExport() override;

    // The output file of every page, and the picture files written so far with the name
    // index of their objects.
    std::vector<AnsiString> PageFiles;
    std::vector<std::pair<AnsiString, int>> SavedPictures;
    AnsiString ImageFolder;
    AnsiString AltText;

  private:
    std::unique_ptr<TMemoryStream> FPictureParts;
    int FFirstLeftMargin = 0;

    AnsiString PageHeader() const;
    void WriteBoxes(TKXExportPage& page);
    void WriteTexts(TKXExportPage& page);
    void WritePageEnd();
    AnsiString Navigator() const;
    AnsiString PictureTag(TKXIEMData& data);
    AnsiString SavePicture(TKXIEMData& data);
    void RemoveStalePages();
    void PackMHT();
};

// The charset an HTML header declares for a Windows ANSI code page; empty for others.
AnsiString KXHTMLCharset(int codePage);
// "<", ">", "&" and quotes as character references, so that report data stays text.
AnsiString KXEscapeHTML(const AnsiString& text);
// A file name as the relative URL that refers to it: "%", "#", "?" and blanks are
// percent-encoded, so that they stay part of the name.
AnsiString KXEscapeURL(const AnsiString& fileName);
// Base64 (RFC 2045) in lines of 76 characters separated by CR LF.
AnsiString KXBase64Lines(const AnsiString& bytes);
