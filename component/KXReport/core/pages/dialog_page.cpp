/*
 * Runs a dialog page through one report build and stores its settings. PrepareObjects creates the
 * form, PlaceControls parents the controls' widgets in it, and ShowForm blocks in a modal loop
 * whose result decides whether the build goes on. The form and its widgets then stay alive, so
 * scripts can still read them, until UnprepareObjects drops them after the final pass or a stop.
 * SaveToStream and LoadFromStream handle the page's own record and must agree field by field.
 */
#include "core/pages/dialog_page.h"

#include "core/base/font_sizes.h"
#include "core/base/load_damage.h"
#include "core/base/stream_io.h"
#include "core/base/units.h"
#include "core/objects/dialog_views.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/graphics/colors.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/typinfo.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace {

// Leads every page record; LoadFromStream reads it back to decide whether script events follow the
// fixed fields.
constexpr uint16_t DialogPageVersion = 1;

// Fires the form's activation event when the form first shows.
class ActivationFilter : public QObject {
  public:
    explicit ActivationFilter(TKXDialogPageForm& form) : FForm(form) {}
    // Returning false lets the dialog handle the event itself; true would swallow it.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show && FForm.OnActivate) FForm.OnActivate();
        return false;
    }

  private:
    TKXDialogPageForm& FForm;
};

// Needs the dialog at its final size, because the fixed styles freeze whatever size it has when
// called. It also has to run before the dialog is shown, since changing window flags hides a
// visible window.
void ApplyBorderStyle(QDialog& dialog, TFormBorderStyle style) {
    Qt::WindowFlags flags = Qt::Dialog;
    switch (style) {
    case bsNone:
        flags |= Qt::FramelessWindowHint;
        break;
    case bsToolWindow:
    case bsSizeToolWin:
        // Replaces the Qt::Dialog flag instead of adding to it, unlike the other cases.
        flags = Qt::Tool;
        break;
    default:
        flags |= Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
        break;
    }
    dialog.setWindowFlags(flags);
    if (style != bsSizeable && style != bsSizeToolWin) dialog.setFixedSize(dialog.size());
}

// Every position other than the two centred ones leaves the dialog at Left and Top. For an
// available area of 1920 x 1040 at the origin, the centre is (959, 519), so a 380 x 300 dialog
// moves to (769, 369).
void ApplyPosition(QDialog& dialog, TPosition position) {
    if (position != poScreenCenter && position != poDesktopCenter) return;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    dialog.move(area.center() - QPoint(dialog.width() / 2, dialog.height() / 2));
}

const TTypeInfo& BorderStyleType() {
    static const TTypeInfo info =
        EnumTypeInfo("TFormBorderStyle",
                     {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"});
    return info;
}

const TTypeInfo& PositionType() {
    static const TTypeInfo info = EnumTypeInfo(
        "TPosition", {"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly", "poScreenCenter",
                      "poDesktopCenter", "poMainFormCenter", "poOwnerFormCenter"});
    return info;
}

const TPropTable& DialogPageProperties() {
    using P = TKXDialogPage;
    static const TPropTable table =
        PropertyTableBuilder<P>()
            .Property("Caption", TypeInfo::TCaption(), &P::Caption, &P::Caption)
            .Property("Color", TypeInfo::TColor(), &P::Color, &P::Color)
            .Property("Left", TypeInfo::Integer(), &P::Left, &P::Left)
            .Property("Top", TypeInfo::Integer(), &P::Top, &P::Top)
            .Property("Width", TypeInfo::Integer(), &P::Width, &P::Width)
            .Property("Height", TypeInfo::Integer(), &P::Height, &P::Height)
            .Property("BorderStyle", BorderStyleType(), &P::BorderStyle, &P::BorderStyle)
            .Property("Position", PositionType(), &P::Position, &P::Position)
            .Event("OnActivate", TypeInfo::TNotifyEvent(), &P::OnActivate, &P::OnActivate)
            .Build();
    return table;
}

} // namespace

KX_DEFINE_CLASS(TKXDialogPageForm, TObject)

TKXDialogPageForm::TKXDialogPageForm() : FDialog(std::make_unique<QDialog>()) {}

TKXDialogPageForm::~TKXDialogPageForm() = default;

KX_DEFINE_CLASS(TKXDialogPage, TKXCustomPage, DialogPageProperties)

TKXDialogPage::TKXDialogPage(TKXPageReport* report) {
    SetOwnerReport(report);
    if (KXChineseUI()) {
        Font().SetName(KXDefaultFontName());
        Font().SetCharset(134);
        Font().SetSize(9);
    }
}

TKXDialogPage::~TKXDialogPage() {
    // The controls' widgets go before the form that parents them.
    Clear();
}

// --- the modal run ---------------------------------------------------------------------------------

void TKXDialogPage::PrepareObjects() {
    TKXPageReport* report = OwnerReport();
    // In a two-pass build the user answers during the first pass; the final pass reuses that form
    // and its controls.
    if (report && report->TwoPassBuild() && report->FinalPass()) return;
    if (report) report->SetCurrentPage(this);
    FForm = std::make_unique<TKXDialogPageForm>();
    const bool hasControls = PlaceControls();
    if (hasControls && Visible) {
        // With no controls, or on an invisible page, no window opens, but the activation event
        // below still fires so its script runs.
        ShowForm();
    } else if (OnActivate) {
        OnActivate(this);
    }
}

// Runs every object's Prepare and parents the live controls; answers whether any exist.
bool TKXDialogPage::PlaceControls() {
    bool hasControls = false;
    for (TKXView* view : ViewObjects()) {
        view->Prepare();
        auto* control = dynamic_cast<TKXDialogControl*>(view);
        if (!control) continue;
        // Set before the widget check, so a control without a widget still counts towards showing
        // the form.
        hasControls = true;
        QWidget* widget = control->Control();
        if (!widget) continue;
        // An empty or unknown parent name, or a parent that is no container or has no widget, puts
        // the control directly on the form.
        const TKXView* container =
            control->ParentControl.empty() ? nullptr : FindObject(control->ParentControl);
        const auto* parent = dynamic_cast<const TKXDialogControl*>(container);
        if (parent && parent->IsContainer() && parent->Control()) {
            widget->setParent(parent->Control());
            // Control coordinates are relative to the page, while Qt expects them relative to the
            // parent widget. A control at left 120 in a container at left 100 is placed at 20.
            widget->setGeometry(control->GetspCoord(kxciLeft) - parent->GetspCoord(kxciLeft),
                                control->GetspCoord(kxciTop) - parent->GetspCoord(kxciTop),
                                control->GetspCoord(kxciWidth), control->GetspCoord(kxciHeight));
        } else {
            widget->setParent(&FForm->Dialog());
            widget->setGeometry(control->GetspCoord(kxciLeft), control->GetspCoord(kxciTop),
                                control->GetspCoord(kxciWidth), control->GetspCoord(kxciHeight));
        }
        // setParent hides a widget, so it has to be shown again; it appears together with the
        // form.
        widget->show();
    }
    return hasControls;
}

void TKXDialogPage::ShowForm() {
    QDialog& dialog = FForm->Dialog();
    // Tab order: the controls whose order is set, in that order.
    std::vector<TKXDialogControl*> ordered;
    for (TKXView* view : ViewObjects())
        if (auto* control = dynamic_cast<TKXDialogControl*>(view);
            control && control->Control() && control->TabOrder >= 0)
            ordered.push_back(control);
    // The stable sort keeps controls with equal TabOrder in their object order.
    std::stable_sort(
        ordered.begin(), ordered.end(),
        [](const TKXDialogControl* a, const TKXDialogControl* b) { return a->TabOrder < b->TabOrder; });
    // Links neighbours pairwise: orders 0, 1 and 2 give the links 0 to 1 and 1 to 2. With fewer
    // than two controls nothing is linked.
    for (size_t i = 1; i < ordered.size(); ++i)
        QWidget::setTabOrder(ordered[i - 1]->Control(), ordered[i]->Control());

    TKXPageReport* report = OwnerReport();
    QWidget* progress = report ? report->ProgressWindow() : nullptr;
    const bool progressVisible = progress && progress->isVisible();
    // Brings the progress window back on every way out of the function, exceptions included, and
    // only if it was visible before.
    struct RestoreProgress {
        QWidget* Window;
        bool Visible;
        ~RestoreProgress() {
            if (Window && Visible) Window->show();
        }
    } restore{progress, progressVisible};
    if (progressVisible) progress->hide();

    dialog.setWindowTitle(cp936::ToUnicode(Caption));
    QPalette palette = dialog.palette();
    palette.setColor(QPalette::Window, ColorToQColor(Color));
    dialog.setPalette(palette);
    // Geometry comes first: the border style may fix this size, and centring computes from it.
    dialog.setGeometry(Left, Top, Width, Height);
    ApplyBorderStyle(dialog, BorderStyle);
    ApplyPosition(dialog, Position);
    if (OnActivate) FForm->OnActivate = [this] { OnActivate(this); };
    // Lives on the stack, so it is installed only for the modal run and removed right after it.
    ActivationFilter filter(*FForm);
    dialog.installEventFilter(&filter);
    // Blocks until the user closes the dialog; the stored result is what scripts read as
    // MODALRESULT.
    FForm->ModalResult = ShowModalDialog(dialog);
    dialog.removeEventFilter(&filter);
    if (FForm->ModalResult != mrOk && report) report->RequestStop();
}

void TKXDialogPage::UnprepareObjects() {
    TKXPageReport* report = OwnerReport();
    // After a pass that is neither final nor stopped, everything is kept for the next pass.
    if (report && !report->FinalPass() && !report->Stopped()) return;
    ScriptEventList().clear();
    // The controls go before the form, in the same order as in the destructor.
    Clear();
    FForm.reset();
}

// --- the page record -------------------------------------------------------------------------------

void TKXDialogPage::SaveToStream(TStream& stream) {
    KXWriteWord(stream, DialogPageVersion);
    KXWriteString(stream, Name());
    KXWriteBoolean(stream, Visible);
    KXWriteString(stream, Caption);
    for (int32_t value : {Left, Top, Width, Height, int32_t(Color), int32_t(BorderStyle), int32_t(Position)})
        KXWriteInteger(stream, value);
    WriteScriptEvents(stream);
}

void TKXDialogPage::LoadFromStream(TStream& stream) {
    const uint16_t version = KXReadWord(stream);
    // The qualified call runs the base setter directly, bypassing any override.
    TKXPersistent::SetName(KXReadString(stream));
    Visible = KXReadBoolean(stream);
    Caption = KXReadString(stream);
    // Positions may be negative, sizes below may not. Name is already loaded here and is passed
    // along with each bounded value.
    for (int32_t* position : {&Left, &Top})
        *position = KXBoundStored(KXReadInteger(stream), -KXMaxWindowSide, KXMaxWindowSide, Name());
    for (int32_t* size : {&Width, &Height})
        *size = KXBoundStored(KXReadInteger(stream), 0, KXMaxWindowSide, Name());
    Color = KXReadInteger(stream);
    BorderStyle = TFormBorderStyle(KXReadInteger(stream));
    Position = TPosition(KXReadInteger(stream));
    // A version 0 record ends with Position and carries no events.
    if (version >= 1) {
        ReadScriptEvents(stream);
    }
}

bool TKXDialogPage::GetPropValue(TObject* object, const AnsiString& name, const script::ScriptArgs& args,
                                 Variant& value) {
    // Without a prepared form, FORM yields a null object and MODALRESULT yields 0.
    if (name == "FORM")
        value = Variant::FromObject(FForm.get());
    else if (name == "MODALRESULT")
        value = FForm ? FForm->ModalResult : 0;
    else
        return TKXCustomPage::GetPropValue(object, name, args, value);
    return true;
}
