#pragma once
// The page picture of the page setup dialog: the paper scaled into the control, with its
// shadow and the printable area inside the margins drawn dotted.
#include <QImage>
#include <QWidget>

class TKXPageImage : public QWidget {
    Q_OBJECT
  public:
    explicit TKXPageImage(QWidget* parent = nullptr);

    // Page size in tenths of a millimetre as oriented; margins in centimetres, as the dialog's
    // edits show them. A page height of 0 leaves the picture as it was.
    void Redraw(int pageWidth, int pageHeight, double top, double bottom, double left, double right);
    const QImage& Bitmap() const { return FBitmap; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void FitBitmap();

    QImage FBitmap;
};
