/*
 * Builds and runs the group of picture settings that an export form mixes in. The form makes
 * chkExportImages, calls BuildImageOptions, and later moves values in with ShowImageFormat and out
 * with StoreImageOptions. The quality lives in two linked controls, a text edit and an up-down,
 * and the edit's text is what gets stored. ImageRule and QualityRule decide what is enabled.
 */
#include "output/export/image_options.h"

#include "core/base/ui_helpers.h"
#include "output/controls/spin_edit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>

QGroupBox* TKXExportImageOptions::BuildImageOptions(QWidget* parent, int pixelFormatText) {
    gbExportImages = KXNewCaptioned<QGroupBox>(parent, "gbExportImages", 0);
    lblExportImageFormat = KXNewCaptioned<QLabel>(gbExportImages, "lblExportImageFormat", 46816);
    cmbImageFormat = new QComboBox(gbExportImages);
    cmbImageFormat->addItem("JPG", int(ifJPG));
    cmbImageFormat->addItem("BMP", int(ifBMP));
    lblJPEGQuality = KXNewCaptioned<QLabel>(gbExportImages, "lblJPEGQuality", 46814);
    edJPEGQuality = new QLineEdit(gbExportImages);
    edJPEGQuality->setObjectName("edJPEGQuality");
    // Keeps out signs and letters but lets through an empty text and numbers of any size;
    // StoreImageOptions deals with those.
    edJPEGQuality->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edJPEGQuality));
    UpDown1 = new TKXUpDownBox(gbExportImages);
    UpDown1->setRange(1, 100);
    QLabel* pixelLabel =
        pixelFormatText ? KXNewCaptioned<QLabel>(gbExportImages, "Label4", pixelFormatText) : nullptr;
    cmbPixelFormat = new QComboBox(gbExportImages);
    // The position in this list is cast to and from TPixelFormat, so the items must keep the order
    // of that type.
    for (const char* item : {"Device", "1 bit", "4 bit", "8 bit", "15 bit", "16 bit", "24 bit", "32 bit"})
        cmbPixelFormat->addItem(item);
    auto* grid = new QGridLayout(gbExportImages);
    grid->addWidget(lblExportImageFormat, 0, 0);
    grid->addWidget(cmbImageFormat, 0, 1);
    grid->addWidget(lblJPEGQuality, 1, 0);
    grid->addWidget(edJPEGQuality, 1, 1);
    grid->addWidget(UpDown1, 1, 2);
    if (pixelLabel) grid->addWidget(pixelLabel, 2, 0);
    grid->addWidget(cmbPixelFormat, 2, 1);
    // This class is not a QObject, so the group box serves as the context that ends the connection
    // when it is destroyed.
    QObject::connect(chkExportImages, &QCheckBox::clicked, gbExportImages, [this] { ImageRule(); });
    QObject::connect(cmbImageFormat, &QComboBox::currentIndexChanged, gbExportImages,
                     [this] { QualityRule(); });
    QObject::connect(UpDown1, &QSpinBox::valueChanged, edJPEGQuality,
                     [edit = edJPEGQuality](int value) { edit->setText(QString::number(value)); });
    // A typed quality moves the arrows' value too, without rewriting what is being typed.
    QObject::connect(edJPEGQuality, &QLineEdit::textEdited, UpDown1, [upDown = UpDown1](const QString& text) {
        bool ok = false;
        const int value = text.toInt(&ok);
        if (!ok || value < upDown->minimum() || value > upDown->maximum()) return;
        // Otherwise the up-down's signal would write the number back into the edit, turning a
        // typed "05" into "5" at once.
        const QSignalBlocker blocker(upDown);
        upDown->setValue(value);
    });
    return gbExportImages;
}

void TKXExportImageOptions::ShowImageFormat(TKXEFImageFormat format) {
    // A format that is not offered, such as ifGIF, is not found and shows as the first item, JPG,
    // which is then also what gets stored.
    const int index = cmbImageFormat->findData(int(format));
    cmbImageFormat->setCurrentIndex(index < 0 ? 0 : index);
}

void TKXExportImageOptions::StoreImageOptions(TKXEFImageFormat& format, TPixelFormat& pixelFormat,
                                              int& quality) const {
    format = TKXEFImageFormat(cmbImageFormat->currentData().toInt());
    pixelFormat = TPixelFormat(cmbPixelFormat->currentIndex());
    bool ok = false;
    const int typed = edJPEGQuality->text().toInt(&ok);
    // A typed 0 becomes 1 and 250 becomes 100.
    if (ok) quality = std::clamp(typed, 1, 100);
}

void TKXExportImageOptions::ImageRule() {
    KXEnableChildControls(gbExportImages, chkExportImages->isChecked());
    // Runs second, so that its narrower condition has the last word on the quality controls.
    QualityRule();
}

void TKXExportImageOptions::QualityRule() {
    // Compares the item's visible text, so renaming the "JPG" item means changing this line too.
    const bool on = chkExportImages->isChecked() && cmbImageFormat->currentText() == "JPG";
    KXEnableControls({lblJPEGQuality, edJPEGQuality, UpDown1}, on);
}
