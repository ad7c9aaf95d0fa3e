#pragma once
// The header, footer and page-title settings of grid and form reports.
#include "platform/graphics/gdi_objects.h"
#include "platform/rtl/string_list.h"

#include <memory>

// One header or footer line: a font and the left-, centre- and right-aligned texts.
class TKXBandMsg : public TPersistent {
    KX_CLASS(TKXBandMsg)
  public:
    TKXBandMsg();
    ~TKXBandMsg() override;

    // From another TKXBandMsg: the font and the three texts.
    void Assign(const TPersistent* source) override;

    TFont* Font() const { return FFont.get(); }
    void SetFont(TFont* value);
    TStringList* LeftMemo() const { return FLeftMemo.get(); }
    void SetLeftMemo(TStrings* value);
    TStringList* CenterMemo() const { return FCenterMemo.get(); }
    void SetCenterMemo(TStrings* value);
    TStringList* RightMemo() const { return FRightMemo.get(); }
    void SetRightMemo(TStrings* value);

  private:
    std::unique_ptr<TFont> FFont;
    std::unique_ptr<TStringList> FLeftMemo;
    std::unique_ptr<TStringList> FCenterMemo;
    std::unique_ptr<TStringList> FRightMemo;
};

// The page title: its font and text, and the caption line below it.
class TKXPageCaptionMsg : public TPersistent {
    KX_CLASS(TKXPageCaptionMsg)
  public:
    TKXPageCaptionMsg();
    ~TKXPageCaptionMsg() override;

    // From another TKXPageCaptionMsg: the title font, the caption line and the title text.
    void Assign(const TPersistent* source) override;

    TFont* TitleFont() const { return FTitleFont.get(); }
    void SetTitleFont(TFont* value);
    TKXBandMsg* CaptionMsg() const { return FCaptionMsg.get(); }
    void SetCaptionMsg(TKXBandMsg* value);
    TStringList* TitleMemo() const { return FTitleMemo.get(); }
    void SetTitleMemo(TStrings* value);

  private:
    std::unique_ptr<TFont> FTitleFont;
    std::unique_ptr<TKXBandMsg> FCaptionMsg;
    std::unique_ptr<TStringList> FTitleMemo;
};
