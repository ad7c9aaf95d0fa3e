#pragma once
// A graphic that draws laid-out content it shares with its copies, stretched into the rectangle
// it is drawn in, with the layout of the size it keeps. It has no stored form: its owner keeps
// the content in its own record and makes the graphic again after loading.
#include "platform/graphics/graphic.h"

#include <memory>

template <class Content> class TDrawnGraphic : public TGraphic {
  public:
    std::shared_ptr<Content> Source;
    int LayoutWidth = 0, LayoutHeight = 0;

    bool Empty() const override { return !Source; }
    int Width() const override { return LayoutWidth; }
    int Height() const override { return LayoutHeight; }
    void Assign(const TPersistent* source) override {
        if (auto* other = dynamic_cast<const TDrawnGraphic*>(source)) {
            Source = other->Source;
            LayoutWidth = other->LayoutWidth;
            LayoutHeight = other->LayoutHeight;
            return;
        }
        TGraphic::Assign(source);
    }
    void LoadFromStream(TStream&) override {}
    void SaveToStream(TStream&) const override {}
};
