#pragma once
// The connection-source dialog of the ADO connection object: a data link file from the data
// link folder, or a connection string typed or composed with the data source prompt, which
// also tests the connection. The data link folder is $KX_DATA_LINK_DIR, else "Data Links" in
// the program's shared data folder.
#include "platform/rtl/ansi_string.h"
#include "platform/rtl/object.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

// The data link folder, without a trailing "/".
AnsiString KXDataLinkFolder();

class TKXDFormADOConnEdit : public QDialog, public TObject {
    Q_OBJECT
    KX_CLASS(TKXDFormADOConnEdit)
  public:
    explicit TKXDFormADOConnEdit(QWidget* parent = nullptr);
    // Shows the dialog on the string; OK answers true and leaves the chosen string in it.
    bool Execute(AnsiString& connectionString);

    QRadioButton* FileRadio() const { return FFileRadio; }
    QRadioButton* StringRadio() const { return FStringRadio; }
    QComboBox* LinkFiles() const { return FLinkFiles; }
    QLineEdit* StringEdit() const { return FStringEdit; }
    QPushButton* BuildButton() const { return FBuild; }
    QPushButton* OkButton() const { return FOk; }

  private:
    QGroupBox* FGroup = nullptr;
    QRadioButton* FFileRadio = nullptr;
    QComboBox* FLinkFiles = nullptr;
    QPushButton* FBrowse = nullptr;
    QRadioButton* FStringRadio = nullptr;
    QLineEdit* FStringEdit = nullptr;
    QPushButton* FBuild = nullptr;
    QPushButton* FOk = nullptr;
    QPushButton* FCancel = nullptr;

    void UpdateEnabling();
    void Browse();
    void Build();
};

// The data source prompt: a provider (SQLite file, PostgreSQL server or ODBC source), its
// settings, and a button that tries the connection. The password goes into the string only
// when "Allow saving password" is ticked, as layouts keep the string in the clear.
class TKXDDataSourcePrompt : public QDialog, public TObject {
    Q_OBJECT
    KX_CLASS(TKXDDataSourcePrompt)
  public:
    explicit TKXDDataSourcePrompt(QWidget* parent = nullptr);
    // Shows the prompt filled from the string; OK answers true and the composed string.
    bool Execute(AnsiString& connectionString);
    // The string of the current settings; with the password when `withPassword`.
    AnsiString ComposedString(bool withPassword) const;
    void LoadString(const AnsiString& connectionString);

    QComboBox* Provider() const { return FProvider; }
    QLineEdit* FileEdit() const { return FFile; }
    QPushButton* TestButton() const { return FTest; }
    QPushButton* OkButton() const { return FOk; }

  private:
    QComboBox* FProvider = nullptr;
    QStackedWidget* FPages = nullptr;
    QLineEdit* FFile = nullptr;
    QLineEdit* FHost = nullptr;
    QLineEdit* FPort = nullptr;
    QLineEdit* FDatabase = nullptr;
    QLineEdit* FUser = nullptr;
    QLineEdit* FPassword = nullptr;
    QCheckBox* FSavePassword = nullptr;
    QLineEdit* FOdbc = nullptr;
    QPushButton* FTest = nullptr;
    QPushButton* FOk = nullptr;

    void TestConnection();
};
