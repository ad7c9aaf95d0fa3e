/*
 * Moves the export filter's settings into controls and back. The constructor builds both pages and
 * connects their signals once; Edit then runs Fill and shows the dialog modally, and the OK button
 * runs Store before the dialog ends. In between, changes live in the controls and in FLinkFont, a
 * working font of the dialog's own, so cancelling leaves the filter as it was. The rules that
 * enable controls hang on clicked signals, which setChecked does not send, so Fill applies them
 * itself.
 */
#include "output/export/html_export_dialog.h"

#include "core/base/designer_contract.h"
#include "core/base/resource_manager.h"
#include "core/base/ui_helpers.h"
#include "output/export/html_export.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/graphics/colors.h"
#include "platform/graphics/gdi_objects.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/file_utils.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QLineEdit* NamedEdit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

// The filter keeps its texts in code page 936 while Qt's controls hold Unicode: Fill passes them
// through U, and Store passes them back through A.
QString U(const AnsiString& text) {
    return cp936::ToUnicode(text);
}

AnsiString A(const QString& text) {
    return cp936::FromUnicode(text);
}

} // namespace

// --- colour swatch -------------------------------------------------------------------------------------

TKXColorSwatch::TKXColorSwatch(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::Box);
    // SetColor shows the colour through the palette's Window role, which a child widget paints
    // only when it fills its own background.
    setAutoFillBackground(true);
    setFixedSize(40, 20);
    SetColor(FColor);
}

// Does not call OnChosen. ShowLinkFont relies on that: it sets the link colour's swatch from
// inside that swatch's callback, which would otherwise call itself without end.
void TKXColorSwatch::SetColor(TColor color) {
    FColor = color;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ColorToQColor(color));
    setPalette(palette);
}

void TKXColorSwatch::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) FPressedAt = event->position().toPoint();
}

void TKXColorSwatch::mouseReleaseEvent(QMouseEvent* event) {
    // The two points must match to the pixel: a press at (5, 5) released at (6, 5) opens nothing.
    const bool same = event->button() == Qt::LeftButton && event->position().toPoint() == FPressedAt;
    // Cleared before the modal dialog opens, so that one press cannot serve a second release.
    FPressedAt = {-1, -1};
    if (!same) return;
    QColorDialog dialog(ColorToQColor(FColor), window());
    if (ShowModalDialog(dialog) != mrOk) return;
    // The colour is stored before the callback runs, because the callback reads it through
    // Color().
    SetColor(QColorToColor(dialog.currentColor()));
    if (OnChosen) OnChosen();
}

// --- the dialog ------------------------------------------------------------------------------------------

TKXHTMLExportForm::TKXHTMLExportForm(TKXHTMExport& filter, QWidget* parent)
    : QDialog(parent), FFilter(filter), FLinkFont(std::make_unique<TFont>()) {
    setObjectName("TKXHTMLExportForm");
    SetDialogFont(*this, KXLoadText);
    KXSetTextProperty(this, "Caption", 46830);
    Pages = new QTabWidget(this);
    // The pages are made without a parent; addTab hands them to the tab widget, which then owns
    // them.
    Pages->addTab(BuildOptions(), U(KXLoadText(45002)));
    Pages->addTab(BuildNavigator(), U(KXLoadText(46787)));
    btnOK = KXNewCaptioned<QPushButton>(this, "btnOK", 47000);
    btnCancel = KXNewCaptioned<QPushButton>(this, "btnCancel", 47001);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Pages);
    layout->addLayout(buttons);
    Pages->setCurrentIndex(0);
    connect(btnOK, &QPushButton::clicked, this, [this] {
        // Store comes before the modal result, so the filter already holds the new settings when
        // Edit returns mrOk to its caller.
        Store();
        SetModalResult(*this, mrOk);
    });
    connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(*this, mrCancel); });
}

// Defined here because the header only declares TFont, and destroying the unique_ptr to it needs
// the complete type.
TKXHTMLExportForm::~TKXHTMLExportForm() = default;

QWidget* TKXHTMLExportForm::BuildOptions() {
    auto* page = new QWidget;
    page->setObjectName("TabSheet1");
    chkExportFrames = KXNewCaptioned<QCheckBox>(page, "chkExportFrames", 46803);
    chkExportImages = KXNewCaptioned<QCheckBox>(page, "chkExportImages", 46821);
    // Connects chkExportImages and sets gbExportImages, so it has to stand after the check box is
    // made and before the grid places the group box. The 0 leaves the pixel format without a
    // label.
    BuildImageOptions(page, 0);
    auto* folderLabel = KXNewCaptioned<QLabel>(page, "lblImageFolder", 46818);
    edImageDirectory = NamedEdit(page, "edImageDirectory");
    btnImages = KXNewCaptioned<QPushButton>(page, "btnImages", 0);
    btnImages->setText("...");
    chkCreateMHTFile = KXNewCaptioned<QCheckBox>(page, "chkCreateMHTFile", 46780);
    auto* grid = new QGridLayout(page);
    grid->addWidget(chkExportFrames, 0, 0, 1, 3);
    grid->addWidget(chkExportImages, 1, 0, 1, 3);
    grid->addWidget(gbExportImages, 2, 0, 1, 3);
    grid->addWidget(folderLabel, 3, 0);
    grid->addWidget(edImageDirectory, 3, 1);
    grid->addWidget(btnImages, 3, 2);
    grid->addWidget(chkCreateMHTFile, 4, 0, 1, 3);
    // Sent for the user's clicks only; Fill repeats this rule after it sets the box from the
    // filter.
    connect(chkCreateMHTFile, &QCheckBox::clicked, this, [this](bool on) {
        KXEnableControls({edImageDirectory, btnImages}, !on);
    });
    connect(btnImages, &QPushButton::clicked, this, [this] { ChooseImageFolder(); });
    return page;
}

QWidget* TKXHTMLExportForm::BuildNavigator() {
    auto* page = new QWidget;
    page->setObjectName("TabSheet2");
    chkSingleFile = KXNewCaptioned<QCheckBox>(page, "chkSingleFile", 46786);
    chkSepFilePerPage = KXNewCaptioned<QCheckBox>(page, "chkSepFilePerPage", 46819);
    chkShowNavigator = KXNewCaptioned<QCheckBox>(page, "chkShowNavigator", 46823);
    gbShowNavigator = KXNewCaptioned<QGroupBox>(page, "gbShowNavigator", 0);
    auto* colors = new QGridLayout;
    // Pairs a caption's text number with the address of the member that receives the swatch, so
    // one loop can make the row and fill the member.
    const std::pair<int, TKXColorSwatch**> swatches[] = {
        {46825, &shpBackgroundColor}, {46824, &shpHoverForeColor}, {46826, &shpHoverBackColor}};
    int row = 0;
    for (auto [text, swatch] : swatches) {
        colors->addWidget(KXNewCaptioned<QLabel>(gbShowNavigator, "", text), row, 0);
        *swatch = new TKXColorSwatch(gbShowNavigator);
        colors->addWidget(*swatch, row++, 1);
    }
    rbtnUseTextLinks = KXNewCaptioned<QRadioButton>(gbShowNavigator, "rbtnUseTextLinks", 46792);
    rbtnUseGraphicLinks = KXNewCaptioned<QRadioButton>(gbShowNavigator, "rbtnUseGraphicLinks", 46791);
    pcShowNavigator = new QStackedWidget(gbShowNavigator);
    auto* texts = new QWidget;
    auto* textGrid = new QGridLayout(texts);
    textGrid->addWidget(KXNewCaptioned<QLabel>(texts, "lblLinkCaptions", 46827), 0, 0);
    btnSetFont = KXNewCaptioned<QPushButton>(texts, "btnSetFont", 47334);
    textGrid->addWidget(btnSetFont, 0, 1);
    shpLinkFontColor = new TKXColorSwatch(texts);
    shpLinkFontColor->setObjectName("shpLinkFontColor");
    textGrid->addWidget(shpLinkFontColor, 0, 2);
    auto* graphics = new QWidget;
    auto* graphicGrid = new QGridLayout(graphics);
    graphicGrid->addWidget(KXNewCaptioned<QLabel>(graphics, "lblImageSource", 46797), 0, 0);
    // This array and the two below run in parallel: an index must mean the same link in all three.
    // Index 2, for instance, puts edNext on one page and edUseGraphicLinksNext on the other, both
    // in grid row 3, since row 0 holds the heading.
    const int labels[] = {46828, 46829, 46799, 46798};
    QLineEdit** textEdits[] = {&edFirst, &edPrevious, &edNext, &edLast};
    QLineEdit** imageEdits[] = {&edUseGraphicLinksFirst, &edUseGraphicLinksPrevious, &edUseGraphicLinksNext,
                                &edUseGraphicLinksLast};
    for (int i = 0; i < 4; ++i) {
        textGrid->addWidget(KXNewCaptioned<QLabel>(texts, "", labels[i]), i + 1, 0);
        textGrid->addWidget(*textEdits[i] = NamedEdit(texts, ""), i + 1, 1);
        graphicGrid->addWidget(KXNewCaptioned<QLabel>(graphics, "", labels[i]), i + 1, 0);
        graphicGrid->addWidget(*imageEdits[i] = NamedEdit(graphics, ""), i + 1, 1);
    }
    // The order of these two calls fixes the page numbers, 0 for texts and 1 for graphics, that
    // the radio buttons' handlers select.
    pcShowNavigator->addWidget(texts);
    pcShowNavigator->addWidget(graphics);
    pcShowNavigator->setCurrentIndex(0);
    auto* group = new QGridLayout(gbShowNavigator);
    group->addLayout(colors, 0, 0, 1, 2);
    group->addWidget(rbtnUseTextLinks, 1, 0);
    group->addWidget(rbtnUseGraphicLinks, 1, 1);
    group->addWidget(pcShowNavigator, 2, 0, 1, 2);
    auto* layout = new QVBoxLayout(page);
    for (QWidget* widget : {static_cast<QWidget*>(chkSingleFile), static_cast<QWidget*>(chkSepFilePerPage),
                            static_cast<QWidget*>(chkShowNavigator), static_cast<QWidget*>(gbShowNavigator)})
        layout->addWidget(widget);
    connect(chkSingleFile, &QCheckBox::clicked, this, [this] { SingleFileRule(); });
    // Need not ask about chkSingleFile: SingleFileRule disables this box while a single file is
    // chosen, so a click can only arrive when it is not.
    connect(chkShowNavigator, &QCheckBox::clicked, this,
            [this](bool on) { KXEnableChildControls(gbShowNavigator, on); });
    // Unlike clicked, toggled is also sent for setChecked, so the visible page follows when Fill
    // sets the buttons. It is sent to the button being switched off as well, hence the test.
    connect(rbtnUseTextLinks, &QRadioButton::toggled, this, [this](bool on) {
        if (on) pcShowNavigator->setCurrentIndex(0);
    });
    connect(rbtnUseGraphicLinks, &QRadioButton::toggled, this, [this](bool on) {
        if (on) pcShowNavigator->setCurrentIndex(1);
    });
    connect(btnSetFont, &QPushButton::clicked, this, [this] { ChooseFont(); });
    // Changes only the working font; the filter's font gets the colour in Store.
    shpLinkFontColor->OnChosen = [this] {
        FLinkFont->SetColor(shpLinkFontColor->Color());
        ShowLinkFont();
    };
    return page;
}

int TKXHTMLExportForm::Edit() {
    // Filling on every call drops whatever an earlier, cancelled call left in the controls and in
    // FLinkFont.
    Fill();
    return ShowModalDialog(*this);
}

void TKXHTMLExportForm::Fill() {
    TKXHTMExport& f = FFilter;
    chkExportFrames->setChecked(f.ExportFrames);
    chkExportImages->setChecked(f.ExportImages);
    ShowImageFormat(f.ExportImageFormat);
    UpDown1->setValue(f.JPEGQuality);
    // Set directly as well, because the up-down reports only a changed value: if it already stood
    // at the filter's quality, its signal would not fill the edit.
    edJPEGQuality->setText(QString::number(f.JPEGQuality));
    cmbPixelFormat->setCurrentIndex(int(f.PixelFormat));
    chkCreateMHTFile->setChecked(f.CreateMHTFile);
    KXEnableControls({edImageDirectory, btnImages}, !f.CreateMHTFile);
    chkSingleFile->setChecked(f.SingleFile);
    chkSepFilePerPage->setChecked(f.SeparateFilePerPage);
    chkShowNavigator->setChecked(f.ShowNavigator);
    shpBackgroundColor->SetColor(f.LinkBackColor);
    shpHoverForeColor->SetColor(f.LinkHoverForeColor);
    shpHoverBackColor->SetColor(f.LinkHoverBackColor);
    // The buttons exclude each other, and Qt does not let the checked one of such a pair be
    // unchecked directly. Setting both works for either value, as checking one clears the other.
    rbtnUseTextLinks->setChecked(f.UseTextLinks);
    rbtnUseGraphicLinks->setChecked(!f.UseTextLinks);
    edFirst->setText(U(f.LinkTextFirst));
    edPrevious->setText(U(f.LinkTextPrev));
    edNext->setText(U(f.LinkTextNext));
    edLast->setText(U(f.LinkTextLast));
    edUseGraphicLinksFirst->setText(U(f.LinkImgSRCFirst));
    edUseGraphicLinksPrevious->setText(U(f.LinkImgSRCPrev));
    edUseGraphicLinksNext->setText(U(f.LinkImgSRCNext));
    edUseGraphicLinksLast->setText(U(f.LinkImgSRCLast));
    FLinkFont->Assign(f.LinkFont.get());
    ShowLinkFont();
    edImageDirectory->setText(U(f.ImageDir));
    // Both rules read check boxes, so they run after those have been set.
    ImageRule();
    SingleFileRule();
}

// Reads disabled controls too. An image folder entered before the MHT box was ticked is therefore
// still stored.
void TKXHTMLExportForm::Store() {
    TKXHTMExport& f = FFilter;
    f.ExportFrames = chkExportFrames->isChecked();
    f.ExportImages = chkExportImages->isChecked();
    // The filter's fields go in by reference, so its JPEG quality stays unchanged when the edit
    // holds no readable number.
    StoreImageOptions(f.ExportImageFormat, f.PixelFormat, f.JPEGQuality);
    f.SingleFile = chkSingleFile->isChecked();
    f.SeparateFilePerPage = chkSepFilePerPage->isChecked();
    f.ShowNavigator = chkShowNavigator->isChecked();
    f.LinkBackColor = shpBackgroundColor->Color();
    f.LinkHoverForeColor = shpHoverForeColor->Color();
    f.LinkHoverBackColor = shpHoverBackColor->Color();
    f.UseTextLinks = rbtnUseTextLinks->isChecked();
    f.LinkTextFirst = A(edFirst->text());
    f.LinkTextPrev = A(edPrevious->text());
    f.LinkTextNext = A(edNext->text());
    f.LinkTextLast = A(edLast->text());
    f.LinkImgSRCFirst = A(edUseGraphicLinksFirst->text());
    f.LinkImgSRCPrev = A(edUseGraphicLinksPrevious->text());
    f.LinkImgSRCNext = A(edUseGraphicLinksNext->text());
    f.LinkImgSRCLast = A(edUseGraphicLinksLast->text());
    // Assigns into the filter's existing font object instead of replacing it, leaving FLinkFont
    // with the dialog for another Edit.
    f.LinkFont->Assign(FLinkFont.get());
    f.ImageDir = A(edImageDirectory->text());
    f.CreateMHTFile = chkCreateMHTFile->isChecked();
}

// Single file overrides the navigator: its controls are enabled only when single file is off and
// the navigator is ticked. The navigator box keeps its tick while disabled, so unticking single
// file brings the former choice back.
void TKXHTMLExportForm::SingleFileRule() {
    const bool single = chkSingleFile->isChecked();
    KXEnableChildControls(gbShowNavigator, !single && chkShowNavigator->isChecked());
    chkShowNavigator->setEnabled(!single);
}

// Previews the working font in the four caption edits by family and colour. Starting from each
// edit's own font and palette keeps its size and its other colours.
void TKXHTMLExportForm::ShowLinkFont() {
    shpLinkFontColor->SetColor(FLinkFont->Color());
    for (QLineEdit* edit : {edFirst, edPrevious, edNext, edLast}) {
        QFont font = edit->font();
        font.setFamily(U(FLinkFont->Name()));
        edit->setFont(font);
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Text, ColorToQColor(FLinkFont->Color()));
        edit->setPalette(palette);
    }
}

void TKXHTMLExportForm::ChooseFont() {
    QFont current(U(FLinkFont->Name()), FLinkFont->Size());
    current.setBold(FLinkFont->Style().Contains(fsBold));
    current.setItalic(FLinkFont->Style().Contains(fsItalic));
    QFontDialog dialog(current, this);
    if (ShowModalDialog(dialog) != mrOk) return;
    const QFont chosen = dialog.currentFont();
    FLinkFont->SetName(A(chosen.family()));
    // Qt reports -1 as the point size of a font sized in pixels; the former size then stays.
    if (chosen.pointSize() > 0) FLinkFont->SetSize(chosen.pointSize());
    // Built from empty and set as a whole, so a style cleared in the font dialog is also removed
    // from the font. The colour is not touched here; it belongs to the swatch.
    TFontStyles style;
    if (chosen.bold()) style.Include(fsBold);
    if (chosen.italic()) style.Include(fsItalic);
    if (chosen.underline()) style.Include(fsUnderline);
    if (chosen.strikeOut()) style.Include(fsStrikeOut);
    FLinkFont->SetStyle(style);
    for (QLineEdit* edit : {edFirst, edPrevious, edNext, edLast}) {
        QFont font = edit->font();
        font.setFamily(chosen.family());
        font.setBold(chosen.bold());
        font.setItalic(chosen.italic());
        edit->setFont(font);
    }
}

void TKXHTMLExportForm::ChooseImageFolder() {
    const AnsiString folder = ExtractFilePath(FFilter.FileName);
    // Passed in as the starting value and read back as the answer; the edit changes only when the
    // call reports success.
    AnsiString directory = folder;
    if (KXBrowseDirectory("", cp936::ToUtf16(folder), directory)) edImageDirectory->setText(U(directory));
}
