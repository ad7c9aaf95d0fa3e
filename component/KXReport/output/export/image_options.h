#pragma once
// The picture settings both export forms show below their "export images" box: the picture
// format, the JPEG quality with its up-down and the pixel format, enabled only while pictures
// are exported and the quality only for JPEG.
#include "output/export/page_grid.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QWidget;

class TKXExportImageOptions {
  public:
    QCheckBox* chkExportImages = nullptr; // made by the form, where its layout wants it
    QGroupBox* gbExportImages = nullptr;
    QLabel *lblExportImageFormat = nullptr, *lblJPEGQuality = nullptr;
    QComboBox *cmbImageFormat = nullptr, *cmbPixelFormat = nullptr;
    QLineEdit* edJPEGQuality = nullptr;
    QSpinBox* UpDown1 = nullptr;

  protected:
    // The group box on `parent` with its controls and rules; the pixel format gets a label of
    // UI text `pixelFormatText` unless it is 0. chkExportImages must exist by then.
    QGroupBox* BuildImageOptions(QWidget* parent, int pixelFormatText);
    void ShowImageFormat(TKXEFImageFormat format);
    // The chosen format and pixel format; an empty or unreadable quality keeps `quality`.
    void StoreImageOptions(TKXEFImageFormat& format, TPixelFormat& pixelFormat, int& quality) const;
    void ImageRule();
    void QualityRule();
};
