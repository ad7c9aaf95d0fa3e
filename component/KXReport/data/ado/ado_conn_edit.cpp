/*
 * Lets the user choose where an ADO connection comes from, through two modal dialogs that take a
 * connection string by reference and change it only on OK. The first offers a data link file or a
 * typed string; its Build button opens the second on the typed text and puts the answer back. The
 * second parses the string into the fields of a provider's page and composes a new string from
 * them, for the result or for a connection test. Widgets hold Unicode and the strings code page
 * 936, so text is converted wherever it crosses.
 */
#include "data/ado/ado_conn_edit.h"

#include "core/base/resource_manager.h"
#include "output/controls/dialog_support.h"
#include "platform/db/ado.h"
#include "platform/db/sql_text.h"
#include "platform/rtl/codepage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStandardPaths>

namespace {

// A connection string that starts with exactly this text names a data link file; the comparison is
// case-sensitive.
constexpr std::string_view DataLinkPrefix = "FILE NAME=";
// The longest path, in bytes of the connection string, that is taken after the prefix.
constexpr size_t MaxPath = 260;

// The caption of UI text `number`, or the design-time text when the UI text is empty.
QString Caption(int number, const char* designed) {
    const QString text = KXText(number);
    return text.isEmpty() ? QString::fromUtf8(designed) : text;
}

// A connection string value, quoted when it holds a separator or a quote.
QString Value(const QString& value) {
    // Blanks at either end bring quotes as well. As examples, a;b becomes "a;b" and a"b becomes
    // "a""b".
    if (!value.contains(';') && !value.contains('"') && !value.contains('\'') && value.trimmed() == value)
        return value;
    QString quoted = value;
    quoted.replace('"', "\"\"");
    return '"' + quoted + '"';
}

void Paint(QWidget& box, bool enabled) {
    // A box's window colour while it can be used, the button face while it cannot.
    QPalette palette = box.palette();
    palette.setColor(QPalette::Base,
                     QApplication::palette().color(enabled ? QPalette::Base : QPalette::Button));
    box.setPalette(palette);
    box.setEnabled(enabled);
}

} // namespace

KX_DEFINE_CLASS(TKXDFormADOConnEdit, TObject)
KX_DEFINE_CLASS(TKXDDataSourcePrompt, TObject)

AnsiString KXDataLinkFolder() {
    const QString configured = qEnvironmentVariable("KX_DATA_LINK_DIR");
    // Cleaning the path drops a trailing slash. Execute relies on that when it compares a file's
    // folder with this one and when it joins folder and file name with a slash.
    if (!configured.isEmpty()) return cp936::FromUnicode(QDir::cleanPath(configured));
    return cp936::FromUnicode(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                              "/KXReport/Data Links");
}

// --- TKXDFormADOConnEdit ---------------------------------------------------------------------

TKXDFormADOConnEdit::TKXDFormADOConnEdit(QWidget* parent) : QDialog(parent) {
    KXSetupDialog(*this, 0, 472, 185);
    setWindowTitle("ADO");
    FGroup = KXPlaced(new QGroupBox(Caption(48230, " Source of Connection "), this), 8, 8, 456, 137);
    FFileRadio = KXPlaced(new QRadioButton(Caption(48231, "Use Data &Link File"), FGroup), 12, 20, 300, 20);
    FLinkFiles = KXPlaced(new QComboBox(FGroup), 28, 44, 324, 24);
    FLinkFiles->setEditable(true);
    FLinkFiles->setInsertPolicy(QComboBox::InsertAlphabetically);
    FBrowse = KXPlaced(new QPushButton(Caption(48249, "Browse..."), FGroup), 360, 43, 84, 26);
    FStringRadio =
        KXPlaced(new QRadioButton(Caption(48232, "Use &Connection String"), FGroup), 12, 76, 300, 20);
    FStringEdit = KXPlaced(new QLineEdit(FGroup), 28, 100, 324, 24);
    FBuild = KXPlaced(new QPushButton(Caption(48251, "Build..."), FGroup), 360, 99, 84, 26);
    FOk = KXPlaced(new QPushButton(Caption(47000, "OK"), this), 300, 152, 78, 26);
    FCancel = KXPlaced(new QPushButton(Caption(47001, "Cancel"), this), 386, 152, 78, 26);
    FOk->setDefault(true);

    // The folder is read once, when the dialog is built; a file added later does not show up in
    // this list.
    QStringList files = QDir(cp936::ToUnicode(KXDataLinkFolder())).entryList({"*.udl"}, QDir::Files);
    files.sort(Qt::CaseInsensitive);
    FLinkFiles->addItems(files);

    // The clicked signal answers the user and not setChecked, so Execute has to call
    // UpdateEnabling itself after it picks a radio button.
    connect(FFileRadio, &QRadioButton::clicked, this, [this] { UpdateEnabling(); });
    connect(FStringRadio, &QRadioButton::clicked, this, [this] { UpdateEnabling(); });
    connect(FBrowse, &QPushButton::clicked, this, KXGuarded([this] { Browse(); }));
    connect(FBuild, &QPushButton::clicked, this, KXGuarded([this] { Build(); }));
    connect(FOk, &QPushButton::clicked, this, [this] { SetModalResult(*this, mrOk); });
    connect(FCancel, &QPushButton::clicked, this, [this] { SetModalResult(*this, mrCancel); });
}

// The file choice is preset, and a string without the data link prefix moves it to the text
// choice. An empty string goes that way too, since it has no prefix.
bool TKXDFormADOConnEdit::Execute(AnsiString& connectionString) {
    const QString folder = cp936::ToUnicode(KXDataLinkFolder());
    FFileRadio->setChecked(true);
    if (std::string_view(connectionString).substr(0, DataLinkPrefix.size()) == DataLinkPrefix) {
        // The prefix is ten characters long, so FILE NAME=/data/a.udl yields /data/a.udl.
        const QString path = cp936::ToUnicode(connectionString.substr(DataLinkPrefix.size(), MaxPath));
        const QFileInfo file(path);
        // A file in the link folder is shown by its bare name, as the drop-down lists it; one
        // elsewhere keeps its full path.
        FLinkFiles->setEditText(QDir::cleanPath(file.path()) == folder ? file.fileName() : path);
    } else {
        FStringEdit->setText(cp936::ToUnicode(connectionString));
        // Both radio buttons share the group box as parent, so checking this one unchecks the
        // other.
        FStringRadio->setChecked(true);
    }
    UpdateEnabling();
    if (ShowModalDialog(*this) != mrOk) return false;
    // OK with an empty file name keeps the old string and still answers true.
    if (FStringRadio->isChecked()) {
        connectionString = cp936::FromUnicode(FStringEdit->text());
    } else if (const QString text = FLinkFiles->currentText(); !text.isEmpty()) {
        // A slash marks a path that stands by itself; sales.udl, without one, is placed in the
        // link folder.
        const QString path = text.contains('/') ? text : folder + "/" + text;
        connectionString = AnsiString(DataLinkPrefix) + cp936::FromUnicode(path);
    }
    return true;
}

// Keeps the controls of the chosen source usable and moves the focus to its field. The string
// choice is taken as the opposite of FFileRadio, so a third source would need more than this one
// flag.
void TKXDFormADOConnEdit::UpdateEnabling() {
    const bool file = FFileRadio->isChecked();
    Paint(*FLinkFiles, file);
    FBrowse->setEnabled(file);
    Paint(*FStringEdit, !file);
    FBuild->setEnabled(!file);
    if (file)
        FLinkFiles->setFocus();
    else
        FStringEdit->setFocus();
}

void TKXDFormADOConnEdit::Browse() {
    const QString text = FLinkFiles->currentText();
    // Starts at the entered file when it has a path, otherwise in the link folder.
    const QString start = text.contains('/') ? text : cp936::ToUnicode(KXDataLinkFolder());
    QFileDialog dialog(this, FBrowse->text(), start, "Microsoft Data Links (*.udl)");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (ShowModalDialog(dialog) != mrOk || dialog.selectedFiles().isEmpty()) return;
    // The full path goes into the field even for a file in the link folder; Execute shortens it
    // when the dialog is next shown on the resulting string.
    FLinkFiles->setEditText(dialog.selectedFiles().first());
}

void TKXDFormADOConnEdit::Build() {
    AnsiString text = cp936::FromUnicode(FStringEdit->text());
    TKXDDataSourcePrompt prompt(this);
    if (prompt.Execute(text)) FStringEdit->setText(cp936::ToUnicode(text));
}

// --- TKXDDataSourcePrompt --------------------------------------------------------------------

TKXDDataSourcePrompt::TKXDDataSourcePrompt(QWidget* parent) : QDialog(parent) {
    KXSetupDialog(*this, 0, 420, 300);
    setWindowTitle(KXText(48331));
    KXPlaced(new QLabel(KXText(48332), this), 12, 14, 90, 20);
    FProvider = KXPlaced(new QComboBox(this), 110, 12, 298, 24);
    // The order of these items is a contract: indexes 0, 1 and 2 also select the page added in
    // that place, and LoadString and ComposedString use the same numbers.
    FProvider->addItems({"SQLite", "PostgreSQL", "ODBC"});
    FPages = KXPlaced(new QStackedWidget(this), 12, 44, 396, 200);

    auto* sqlite = new QWidget;
    auto* sqliteForm = new QFormLayout(sqlite);
    FFile = new QLineEdit;
    sqliteForm->addRow(KXText(48333), FFile);
    FPages->addWidget(sqlite);

    auto* server = new QWidget;
    auto* serverForm = new QFormLayout(server);
    FHost = new QLineEdit;
    FPort = new QLineEdit;
    FDatabase = new QLineEdit;
    FUser = new QLineEdit;
    FPassword = new QLineEdit;
    FPassword->setEchoMode(QLineEdit::Password);
    FSavePassword = new QCheckBox(KXText(48339));
    serverForm->addRow(KXText(48334), FHost);
    serverForm->addRow(KXText(48335), FPort);
    serverForm->addRow(KXText(48336), FDatabase);
    serverForm->addRow(KXText(48337), FUser);
    serverForm->addRow(KXText(48338), FPassword);
    serverForm->addRow("", FSavePassword);
    FPages->addWidget(server);

    auto* odbc = new QWidget;
    auto* odbcForm = new QFormLayout(odbc);
    FOdbc = new QLineEdit;
    FOdbc->setPlaceholderText("DSN=...;UID=...");
    odbcForm->addRow(KXText(48340), FOdbc);
    FPages->addWidget(odbc);

    FTest = KXPlaced(new QPushButton(KXText(48341), this), 12, 262, 130, 26);
    FOk = KXPlaced(new QPushButton(Caption(47000, "OK"), this), 244, 262, 78, 26);
    auto* cancel = KXPlaced(new QPushButton(Caption(47001, "Cancel"), this), 330, 262, 78, 26);
    FOk->setDefault(true);
    connect(FProvider, &QComboBox::currentIndexChanged, FPages, &QStackedWidget::setCurrentIndex);
    connect(FTest, &QPushButton::clicked, this, KXGuarded([this] { TestConnection(); }));
    connect(FOk, &QPushButton::clicked, this, [this] { SetModalResult(*this, mrOk); });
    connect(cancel, &QPushButton::clicked, this, [this] { SetModalResult(*this, mrCancel); });
}

void TKXDDataSourcePrompt::LoadString(const AnsiString& connectionString) {
    // An empty string leaves the fields as they are, which in a new prompt means the first
    // provider with blank settings.
    if (connectionString.empty()) return;
    ConnectionSettings settings;
    try {
        settings = ParseConnectionString(connectionString);
    } catch (const std::exception&) {
        return; // a string the prompt cannot read starts from empty settings
    }
    if (settings.Driver == "QODBC") {
        FProvider->setCurrentIndex(2);
        const auto keys = ConnectionStringKeys(connectionString);
        QString text = cp936::ToUnicode(connectionString);
        // ComposedString puts its own provider in front, so the first segment is dropped here:
        // Provider=MSDASQL;DSN=Sales is shown as DSN=Sales. Text without a provider key is shown
        // whole.
        if (keys.count("PROVIDER")) text = text.section(';', 1);
        FOdbc->setText(text);
    } else if (settings.Driver == "QPSQL") {
        FProvider->setCurrentIndex(1);
        FHost->setText(settings.Host);
        // A port of 0 or less counts as not given and leaves the field blank, and ComposedString
        // then writes no Port key.
        FPort->setText(settings.Port > 0 ? QString::number(settings.Port) : QString());
        FDatabase->setText(settings.DatabaseName);
        FUser->setText(settings.User);
        FPassword->setText(settings.Password);
        // The tick follows the string: one that already carried a password keeps it on OK unless
        // the user clears the box.
        FSavePassword->setChecked(!settings.Password.isEmpty());
    } else {
        // A driver other than the two above lands on the first page, with the database name taken
        // as the file.
        FProvider->setCurrentIndex(0);
        FFile->setText(settings.DatabaseName);
    }
}

// Host db1, port 5432, database sales and user report give Provider=PostgreSQL;Data
// Source=db1;Port=5432;Initial Catalog=sales;User ID=report. User and password are not trimmed, as
// blanks can belong to them; Value puts such text in quotes.
AnsiString TKXDDataSourcePrompt::ComposedString(bool withPassword) const {
    QString text;
    switch (FProvider->currentIndex()) {
    case 1:
        text = "Provider=PostgreSQL;Data Source=" + Value(FHost->text().trimmed());
        if (!FPort->text().trimmed().isEmpty()) text += ";Port=" + Value(FPort->text().trimmed());
        text += ";Initial Catalog=" + Value(FDatabase->text().trimmed()) + ";User ID=" + Value(FUser->text());
        if (withPassword && !FPassword->text().isEmpty()) text += ";Password=" + Value(FPassword->text());
        break;
    case 2:
        // Goes in without Value, because the field holds a list of keys and values; quoting it
        // would turn the list into one value.
        text = "Provider=MSDASQL;" + FOdbc->text().trimmed();
        break;
    default:
        text = "Provider=SQLite;Data Source=" + Value(FFile->text().trimmed());
        break;
    }
    return cp936::FromUnicode(text);
}

bool TKXDDataSourcePrompt::Execute(AnsiString& connectionString) {
    LoadString(connectionString);
    if (ShowModalDialog(*this) != mrOk) return false;
    connectionString = ComposedString(FSavePassword->isChecked());
    return true;
}

void TKXDDataSourcePrompt::TestConnection() {
    // A connection of its own, so the test leaves the report's connection alone.
    TADOConnection connection;
    // The password is included even when it is not to be saved; otherwise the test would run with
    // other settings than those entered.
    connection.SetConnectionString(ComposedString(true));
    try {
        connection.SetConnected(true);
    } catch (const std::exception& error) {
        KXMessageBox(this, KXText(48342) + cp936::ToUnicode(error.what()), windowTitle(),
                     QMessageBox::Warning, QMessageBox::Ok);
        return;
    }
    connection.SetConnected(false);
    KXMessageBox(this, KXText(48343), windowTitle(), QMessageBox::Information,
                 QMessageBox::Ok);
}
