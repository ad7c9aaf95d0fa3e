/*
 * Publishes the preview's ruler and border settings and copies them between objects. A preview
 * owns one options object, which in turn owns one pen. Both setters copy into the object already
 * held instead of replacing it, so a pointer from Options() or BorderPen() stays valid as long as
 * its owner lives.
 */
#include "core/report/preview_base.h"

#include "platform/rtl/typinfo.h"

namespace {

const TPropTable& PreviewOptionsProperties() {
    // The three defaults repeat the member initialisers in the class; change both together.
    static const TPropTable table =
        PropertyTableBuilder<TKXPreviewOptions>()
            .Property("RulerUnit", TypeInfo::TKXUnitType(), &TKXPreviewOptions::RulerUnit,
                      &TKXPreviewOptions::RulerUnit)
            .Default(kxutScreenPixels)
            .Property("RulerVisible", TypeInfo::Boolean(), &TKXPreviewOptions::RulerVisible,
                      &TKXPreviewOptions::RulerVisible)
            .Default(false)
            .Property("DrawBorder", TypeInfo::Boolean(), &TKXPreviewOptions::DrawBorder,
                      &TKXPreviewOptions::DrawBorder)
            .Default(false)
            .Object("BorderPen", &TKXPreviewOptions::BorderPen, &TKXPreviewOptions::SetBorderPen)
            .Build();
    return table;
}

const TPropTable& CustomPreviewProperties() {
    static const TPropTable table =
        PropertyTableBuilder<TKXCustomPreview>()
            .Object("Options", &TKXCustomPreview::Options, &TKXCustomPreview::SetOptions)
            .Build();
    return table;
}

} // namespace

// --- TKXPreviewOptions -------------------------------------------------------------------------

KX_DEFINE_CLASS(TKXPreviewOptions, TPersistent, PreviewOptionsProperties, &CreateInstance<TKXPreviewOptions>)

TKXPreviewOptions::TKXPreviewOptions() : FBorderPen(std::make_unique<TPen>()) {
    FBorderPen->SetColor(clBlue);
    FBorderPen->SetStyle(psDash);
    FBorderPen->SetWidth(1);
}

TKXPreviewOptions::~TKXPreviewOptions() = default;

void TKXPreviewOptions::Assign(const TPersistent* source) {
    // The cast gives null for a null source as well as for another class, so both cases go to the
    // base class.
    const auto* other = dynamic_cast<const TKXPreviewOptions*>(source);
    if (!other) return TPersistent::Assign(source);
    RulerUnit = other->RulerUnit;
    RulerVisible = other->RulerVisible;
    DrawBorder = other->DrawBorder;
    // Copies the pen's settings; the two options objects keep separate pens.
    FBorderPen->Assign(other->BorderPen());
}

void TKXPreviewOptions::SetBorderPen(TPen* value) {
    FBorderPen->Assign(value);
}

// --- TKXCustomPreview --------------------------------------------------------------------------

KX_DEFINE_CLASS(TKXCustomPreview, TObject, CustomPreviewProperties)

TKXCustomPreview::TKXCustomPreview(QWidget* parent)
    : QWidget(parent), FOptions(std::make_unique<TKXPreviewOptions>()) {}

TKXCustomPreview::~TKXCustomPreview() = default;

void TKXCustomPreview::SetOptions(TKXPreviewOptions* value) {
    // The caller keeps ownership of `value`.
    FOptions->Assign(value);
}
