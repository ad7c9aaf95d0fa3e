#pragma once
// The new-report dialog: a blank report and the template files of the template folder on one
// tab, with a preview of the chosen template's description and picture, and the registered
// wizards of the designer's report kind on the other. The new-template dialog asks for the
// description and picture that the save-as-template command stores.
#include "platform/rtl/ansi_string.h"

#include <QDialog>

#include <memory>

class QDialogButtonBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QTabWidget;
class TBitmap;
class TKXReport;
struct TKXWizardClass;

// The folder the dialog last listed templates from.
extern AnsiString KXTemplateFolder;

class TKXTemplForm : public QDialog {
    Q_OBJECT
  public:
    explicit TKXTemplForm(QWidget* parent = nullptr);
    ~TKXTemplForm() override;

    // Set before showing. Templates are previewed into `Report`, replacing its pages.
    TKXReport* Report = nullptr;
    AnsiString TemplateMask = "*.kxt";
    int ReportKind = 1;
    // After OK: 1 template (an empty file for the blank report), 2 wizard.
    int ResultKind = 0;
    AnsiString TemplateFile;
    const TKXWizardClass* WizardClass = nullptr;

    QTabWidget* Tabs = nullptr;
    QListWidget* TemplateList = nullptr;
    QListWidget* WizardList = nullptr;
    QPlainTextEdit* PreviewMemo = nullptr;
    QLabel* PreviewImage = nullptr;
    QDialogButtonBox* Buttons = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void FillTemplates();
    void FillWizards();
    void TemplateClick();
    void WizardClick();
    void ItemDoubleClicked();
    void SetOkEnabled(bool value);
};

class TKXTemplNewForm : public QDialog {
    Q_OBJECT
  public:
    explicit TKXTemplNewForm(QWidget* parent = nullptr);
    ~TKXTemplNewForm() override;

    QPlainTextEdit* CommentMemo = nullptr;
    QLabel* PictureImage = nullptr;
    // The picture chosen with the browse button; empty when none.
    TBitmap& Picture() const { return *FPicture; }
    void LoadPicture(const AnsiString& fileName);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void Browse();

    std::unique_ptr<TBitmap> FPicture;
};
