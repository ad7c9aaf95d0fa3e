#pragma once
// The options dialog of the HTML export: the filter's settings on two tab pages, options and
// navigator, written back to the filter when OK is pressed.
#include "output/export/image_options.h"
#include "platform/graphics/types.h"

#include <QDialog>
#include <QFrame>

#include <functional>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabWidget;
class TFont;
class TKXHTMExport;

// A colour swatch: pressing and releasing the left button at one point opens the colour dialog.
class TKXColorSwatch : public QFrame {
  public:
    explicit TKXColorSwatch(QWidget* parent = nullptr);
    TColor Color() const { return FColor; }
    void SetColor(TColor color);
    // Called after a colour was chosen in the dialog.
    std::function<void()> OnChosen;

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    TColor FColor = 0xFFFFFF;
    QPoint FPressedAt{-1, -1};
};

class TKXHTMLExportForm : public QDialog, public TKXExportImageOptions {
  public:
    explicit TKXHTMLExportForm(TKXHTMExport& filter, QWidget* parent = nullptr);
    ~TKXHTMLExportForm() override;

    // Fills the controls from the filter and shows the dialog; OK writes the settings back.
    int Edit();

    QTabWidget* Pages;
    QCheckBox *chkExportFrames, *chkCreateMHTFile;
    QLineEdit* edImageDirectory;
    QPushButton* btnImages;
    QCheckBox *chkSingleFile, *chkSepFilePerPage, *chkShowNavigator;
    QGroupBox* gbShowNavigator;
    TKXColorSwatch *shpBackgroundColor, *shpHoverForeColor, *shpHoverBackColor;
    QRadioButton *rbtnUseTextLinks, *rbtnUseGraphicLinks;
    QStackedWidget* pcShowNavigator;
    QPushButton* btnSetFont;
    // The link font's colour, which the font dialog does not offer.
    TKXColorSwatch* shpLinkFontColor;
    QLineEdit *edFirst, *edPrevious, *edNext, *edLast;
    QLineEdit *edUseGraphicLinksFirst, *edUseGraphicLinksPrevious, *edUseGraphicLinksNext,
        *edUseGraphicLinksLast;
    QPushButton *btnOK, *btnCancel;

  private:
    TKXHTMExport& FFilter;
    std::unique_ptr<TFont> FLinkFont; // the font dialog's font

    QWidget* BuildOptions();
    QWidget* BuildNavigator();
    void Fill();
    void Store();
    void SingleFileRule();
    void ShowLinkFont();
    void ChooseFont();
    void ChooseImageFolder();
};
