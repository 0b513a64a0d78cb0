// SPDX-License-Identifier: GPL-3.0-or-later
// The file chooser (TForm3) and the auto-save settings dialog (TForm8) on the
// offscreen platform: control places, captions, typing a name and Enter, the
// lists, double click, the questions, cancel, and the settings they leave.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <string>

#include "storage/AutoSaveDialog.h"
#include "storage/FileChooserDialog.h"
#include "storage/FolderListWidgets.h"
#include "support/WindowTestSupport.h"

namespace tarnwell {
namespace {

using test::RecordingMessages;

// Builds a request with just the two modes set; the dialog fills in the answer fields.
FileChooserRequest Request(int saveMode, int dataMode) {
  FileChooserRequest r;
  r.ChooserSaveMode = static_cast<std::uint8_t>(saveMode);
  r.ChooserDataMode = static_cast<std::uint8_t>(dataMode);
  return r;
}

// QVERIFY returns from the function it stands in, so this helper has to return void. The file is
// closed when the local object goes out of scope.
void Touch(const QString& path) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write("x");
}

// The text is trimmed so that rows of the folder list compare by name alone, whatever space stands
// before them.
QStringList Rows(QListWidget* list) {
  QStringList rows;
  for (int i = 0; i < list->count(); ++i) rows << list->item(i)->text().trimmed();
  return rows;
}

// An item view takes its mouse events on the viewport, and visualItemRect gives viewport
// coordinates, so both belong together. A double click is sent as a single click followed by the
// double click event, as with a real mouse, so the row is selected first.
void ClickRow(QListWidget* list, int row, bool twice = false) {
  const QPoint at = list->visualItemRect(list->item(row)).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
  if (twice) QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

// With TARNWELL_SHOT_DIR set, keeps a picture of the dialog for looking at.
void Keep(QWidget& dialog, const char* name) {
  const QString dir = qEnvironmentVariable("TARNWELL_SHOT_DIR");
  if (!dir.isEmpty()) dialog.grab().save(dir + "/" + name + ".png");
}

// The search goes through nested children by object name and also needs the type to fit, so
// QWidget finds a control of any kind. A missing control ends the whole run through qFatal, which
// is why callers use the pointer without a check.
template <typename T>
T* Child(QWidget& dialog, const char* name) {
  T* child = dialog.findChild<T*>(name);
  if (child == nullptr) qFatal("no control %s", name);
  return child;
}

}  // namespace

// Qt Test runs the private slots in their declared order on one shared object. What a test leaves
// in the folder or in the members would reach the next one if init() did not reset them.
class FileDialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void chooserControlsSitAtTheirPlaces_data();
  void chooserControlsSitAtTheirPlaces();
  void typingANameAndEnterSaves();
  void runReturnsTheAnswerOfTheModalDialog();
  void loadModeListsFilesAndClickFillsTheName();
  void doubleClickAcceptsAfterTheOverwriteQuestion();
  void emptyAndUnsafeNamesKeepTheDialogOpen();
  void cancelAndCloseLeaveNothingAccepted();
  void filterAndFolderListsMoveTheFileList();
  void driveListHoldsRootAndHome();
  void autoSaveControlsAndSizeGroup();
  void autoSaveCancelKeepsAndOkTakes();

 private:
  QTemporaryDir dir_;
  QString root_;
  std::string workFolder_;
  RecordingMessages messages_;
};

// Runs before each test function and each data row. The canonical path is taken while the folder
// still exists, since Qt returns an empty string for a missing one; then the folder is deleted and
// made again, which also leaves it in place for the next call.
void FileDialogsTest::init() {
  QVERIFY(dir_.isValid());
  root_ = QDir(dir_.path()).canonicalPath();
  QDir(root_).removeRecursively();
  QVERIFY(QDir().mkpath(root_));
  workFolder_ = root_.toStdString();
  // A fresh recorder drops the earlier questions, errors and beeps, and puts the answer back to
  // its default.
  messages_ = RecordingMessages{};
}

void FileDialogsTest::chooserControlsSitAtTheirPlaces_data() {
  // The column names and types must match the QFETCH lines of the test, which look the values up
  // by name while it runs.
  QTest::addColumn<QString>("name");
  QTest::addColumn<QRect>("place");
  QTest::newRow("DriveComboBox1") << "DriveComboBox1" << QRect(8, 8, 193, 18);
  QTest::newRow("DirectoryListBox1") << "DirectoryListBox1" << QRect(8, 32, 193, 129);
  QTest::newRow("FileListBox1") << "FileListBox1" << QRect(207, 8, 193, 177);
  QTest::newRow("FilterComboBox1") << "FilterComboBox1" << QRect(8, 168, 193, 20);
  QTest::newRow("Edit1") << "Edit1" << QRect(64, 195, 177, 20);
  QTest::newRow("Button1") << "Button1" << QRect(247, 191, 73, 25);
  QTest::newRow("Button2") << "Button2" << QRect(328, 191, 73, 25);
}

void FileDialogsTest::chooserControlsSitAtTheirPlaces() {
  QFETCH(QString, name);
  QFETCH(QRect, place);
  // The dialog is neither prepared nor shown, so the places and captions checked here are those
  // the constructor sets.
  TForm3 dialog(workFolder_, messages_);
  QCOMPARE(dialog.size(), QSize(409, 224));
  // The controls are of different types, so the lookup uses their common base QWidget. The
  // temporary byte array lives until the call ends, which keeps the name pointer valid.
  QCOMPARE(Child<QWidget>(dialog, name.toLatin1().constData())->geometry(), place);
  QCOMPARE(Child<QLabel>(dialog, "Label1")->text(), QString("ファイル名"));
  QCOMPARE(Child<QLabel>(dialog, "Label1")->pos(), QPoint(8, 198));
  QCOMPARE(Child<QPushButton>(dialog, "Button1")->text(), QString("OK"));
  QVERIFY(Child<QPushButton>(dialog, "Button1")->isDefault());
  QCOMPARE(Child<QPushButton>(dialog, "Button2")->text(), QString("キャンセル"));
}

void FileDialogsTest::typingANameAndEnterSaves() {
  Touch(root_ + "/old.orv");
  TForm3 dialog(workFolder_, messages_);
  // Prepare loads the request without starting a modal loop, so the test can show the dialog
  // itself and drive it step by step.
  dialog.Prepare(Request(1, 1));
  dialog.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dialog));
  Keep(dialog, "chooser-save");
  QCOMPARE(dialog.windowTitle(), QString("ファイル保存"));
  auto* edit = Child<QLineEdit>(dialog, "Edit1");
  // The name field must hold the focus from the start, as the keys below go to whatever control
  // has it.
  QCOMPARE(dialog.focusWidget(), edit);
  QCOMPARE(Rows(Child<QListWidget>(dialog, "FileListBox1")), QStringList{"old.orv"});

  QTest::keyClicks(dialog.focusWidget(), "chart");
  // The Return key alone has to accept, with no click on OK.
  QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
  QCOMPARE(dialog.result(), int(QDialog::Accepted));
  QVERIFY(!dialog.isVisible());
  QCOMPARE(dialog.Result().ChooserAccepted, 1);
  QCOMPARE(QString::fromStdString(dialog.Result().ChosenPath), root_ + "/chart.orv");
  QCOMPARE(edit->text(), QString("chart.orv"));
  QVERIFY(messages_.questions.isEmpty());
}

void FileDialogsTest::runReturnsTheAnswerOfTheModalDialog() {
  TForm3 dialog(workFolder_, messages_);
  // Run is called through the ChooserSeam interface and not on the dialog type, so this tests the
  // interface as well as the dialog.
  ChooserSeam& seam = dialog;
  FileChooserRequest request = Request(1, 0);
  // Run blocks until the dialog closes, so the user's actions are queued first and start once the
  // modal loop handles events. The captured locals are still alive then, because Run has not
  // returned.
  QTimer::singleShot(0, &dialog, [&] {
    auto* filters = Child<QComboBox>(dialog, "FilterComboBox1");
    filters->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so
    // the signal is sent by hand to make the dialog react.
    emit filters->activated(1);
    QTest::keyClicks(Child<QLineEdit>(dialog, "Edit1"), "wx");
    QTest::mouseClick(Child<QPushButton>(dialog, "Button1"), Qt::LeftButton);
  });
  QVERIFY(seam.Run(request));
  QCOMPARE(QString::fromStdString(request.ChosenPath), root_ + "/wx.jpg");
  QCOMPARE(request.ChosenFilter, 1);
  // The caller's modes come back unchanged; Run fills in only the answer.
  QCOMPARE(request.ChooserSaveMode, 1);

  // The same request still holds the accepted answer of the first run, so this close must also set
  // it back to 0.
  QTimer::singleShot(0, &dialog, [&] { dialog.close(); });
  QVERIFY(!seam.Run(request));
  QCOMPARE(request.ChooserAccepted, 0);
}

void FileDialogsTest::loadModeListsFilesAndClickFillsTheName() {
  // The files are made out of order, and c.bmp does not fit the data mask, so the expected rows
  // show both the sorting and the filtering.
  Touch(root_ + "/b.orv");
  Touch(root_ + "/a.orv");
  Touch(root_ + "/c.bmp");
  TForm3 dialog(workFolder_, messages_);
  dialog.Prepare(Request(0, 1));
  dialog.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dialog));
  Keep(dialog, "chooser-load");
  QCOMPARE(dialog.windowTitle(), QString("ファイル読込"));
  auto* files = Child<QListWidget>(dialog, "FileListBox1");
  QCOMPARE(Rows(files), (QStringList{"a.orv", "b.orv"}));
  auto* filters = Child<QComboBox>(dialog, "FilterComboBox1");
  QCOMPARE(filters->count(), 1);
  QCOMPARE(filters->itemText(0), QString("Orv Fax データファイル (*.orv)"));

  // Row 1 is b.orv after sorting. The click only fills the name; the OK button accepts it.
  ClickRow(files, 1);
  QCOMPARE(Child<QLineEdit>(dialog, "Edit1")->text(), QString("b.orv"));
  QTest::mouseClick(Child<QPushButton>(dialog, "Button1"), Qt::LeftButton);
  QCOMPARE(dialog.Result().ChooserAccepted, 1);
  QCOMPARE(QString::fromStdString(dialog.Result().ChosenPath), root_ + "/b.orv");
  QVERIFY(messages_.questions.isEmpty());

  // The next opening highlights that row with an empty name.
  dialog.Prepare(Request(0, 1));
  QCOMPARE(files->currentRow(), 1);
  QVERIFY(Child<QLineEdit>(dialog, "Edit1")->text().isEmpty());
}

void FileDialogsTest::doubleClickAcceptsAfterTheOverwriteQuestion() {
  Touch(root_ + "/a.bmp");
  TForm3 dialog(workFolder_, messages_);
  dialog.Prepare(Request(1, 0));
  dialog.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dialog));
  auto* files = Child<QListWidget>(dialog, "FileListBox1");

  // The recorder gives this same answer to every question until the test changes it.
  messages_.answer = false;
  ClickRow(files, 0, true);
  QCOMPARE(messages_.questions, QStringList{"ファイルがすでに存在します。上書きしますか？"});
  QVERIFY(dialog.isVisible());
  QCOMPARE(dialog.Result().ChooserAccepted, 0);

  messages_.answer = true;
  // The refused attempt left the dialog open, so the same row can be double clicked again without
  // another Prepare. It asks afresh, which makes two questions and two beeps in all.
  ClickRow(files, 0, true);
  QVERIFY(!dialog.isVisible());
  QCOMPARE(dialog.Result().ChooserAccepted, 1);
  QCOMPARE(QString::fromStdString(dialog.Result().ChosenPath), root_ + "/a.bmp");
  QCOMPARE(messages_.beeps, 2);
}

void FileDialogsTest::emptyAndUnsafeNamesKeepTheDialogOpen() {
  TForm3 dialog(workFolder_, messages_);
  dialog.Prepare(Request(1, 1));
  dialog.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dialog));
  auto* ok = Child<QPushButton>(dialog, "Button1");
  QTest::mouseClick(ok, Qt::LeftButton);
  QVERIFY(dialog.isVisible());
  QCOMPARE(messages_.errors, QStringList{"ファイルが選択されていません"});

  // The refused empty name left the field empty, so the typed text is the complete name.
  QTest::keyClicks(Child<QLineEdit>(dialog, "Edit1"), "../outside");
  QTest::mouseClick(ok, Qt::LeftButton);
  QVERIFY(dialog.isVisible());
  QCOMPARE(messages_.errors.size(), 2);
  QCOMPARE(messages_.errors.last(), QString::fromStdString(BadNameText()));
  QCOMPARE(dialog.Result().ChooserAccepted, 0);
  // A refused name must not change the work folder, which is written only when a choice is
  // accepted.
  QCOMPARE(QString::fromStdString(workFolder_), root_);
  QCOMPARE(messages_.beeps, 2);
}

void FileDialogsTest::cancelAndCloseLeaveNothingAccepted() {
  TForm3 dialog(workFolder_, messages_);
  for (bool titleBar : {false, true}) {
    // Prepare clears the field, so the keys below start a new name even in the second pass.
    // Accepting creates no file, so "ok" raises no overwrite question the second time either.
    dialog.Prepare(Request(1, 1));
    dialog.show();
    QTest::keyClicks(Child<QLineEdit>(dialog, "Edit1"), "ok");
    QTest::mouseClick(Child<QPushButton>(dialog, "Button1"), Qt::LeftButton);
    // An accepted answer is needed first; otherwise the final check for 0 would say nothing about
    // Prepare clearing it.
    QCOMPARE(dialog.Result().ChooserAccepted, 1);

    dialog.Prepare(Request(1, 1));
    dialog.show();
    QTest::keyClicks(Child<QLineEdit>(dialog, "Edit1"), "other");
    if (titleBar) {
      dialog.close();
    } else {
      QTest::mouseClick(Child<QPushButton>(dialog, "Button2"), Qt::LeftButton);
    }
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.Result().ChooserAccepted, 0);
  }
}

void FileDialogsTest::filterAndFolderListsMoveTheFileList() {
  QVERIFY(QDir(root_).mkdir("sub"));
  Touch(root_ + "/top.bmp");
  Touch(root_ + "/sub/in.jpg");
  Touch(root_ + "/sub/in.bmp");
  TForm3 dialog(workFolder_, messages_);
  dialog.Prepare(Request(1, 0));
  dialog.show();
  auto* files = Child<QListWidget>(dialog, "FileListBox1");
  auto* folders = Child<QListWidget>(dialog, "DirectoryListBox1");
  QCOMPARE(Rows(files), QStringList{"top.bmp"});

  // The folder chain ends in the shown folder, its subfolder below it.
  const QStringList folderRows = Rows(folders);
  QCOMPARE(folderRows.first(), QString("/"));
  QCOMPARE(folderRows.last(), QString("sub"));
  // The subfolder takes the last row, so the shown folder is the one before it. With rows /, tmp,
  // x and sub the size is 4 and the current row is 2.
  QCOMPARE(folders->currentRow(), folderRows.size() - 2);
  // Entering a folder takes a double click, and the file rows then follow to the new folder under
  // the same mask.
  ClickRow(folders, folderRows.size() - 1, true);
  QCOMPARE(Rows(files), QStringList{"in.bmp"});

  auto* filters = Child<QComboBox>(dialog, "FilterComboBox1");
  QCOMPARE(filters->itemText(1), QString("JPEGファイル(*.jpg)"));
  filters->setCurrentIndex(1);
  // Only the activated signal tells the dialog about the pick; the line above just changes what
  // the box displays.
  emit filters->activated(1);
  QCOMPARE(Rows(files), QStringList{"in.jpg"});
  Keep(dialog, "chooser-export");

  QTest::keyClicks(Child<QLineEdit>(dialog, "Edit1"), "new");
  QTest::keyClick(Child<QLineEdit>(dialog, "Edit1"), Qt::Key_Return);
  QCOMPARE(QString::fromStdString(dialog.Result().ChosenPath), root_ + "/sub/new.jpg");
  // Browsing into sub changed only the lists. The work folder took it when the name was accepted.
  QCOMPARE(QString::fromStdString(workFolder_), root_ + "/sub");

  // Opened again for pictures: same folder, the JPEG entry still picked.
  dialog.Prepare(Request(1, 0));
  QCOMPARE(filters->currentIndex(), 1);
  QCOMPARE(Rows(files), QStringList{"in.jpg"});
}

void FileDialogsTest::driveListHoldsRootAndHome() {
  TForm3 dialog(workFolder_, messages_);
  dialog.Prepare(Request(0, 1));
  auto* drives = Child<DriveComboBox>(dialog, "DriveComboBox1");
  QVERIFY(drives->count() >= 2);
  QCOMPARE(drives->itemText(0), QString("/"));
  // If the home folder is "/", it is the same as the first entry, so there is no second root to
  // compare.
  if (QDir::homePath() != "/") QCOMPARE(drives->Drives()[1].Root, QDir::homePath());
  QCOMPARE(drives->currentIndex(), DriveFor(drives->Drives(), root_));

  const std::vector<DriveEntry> entries{{"/", "/"}, {"home", "/home/u"}, {"usb", "/media/u/usb"}};
  // Both "/" and "/media/u/usb" contain this path, and the deeper root wins, giving index 2.
  QCOMPARE(DriveFor(entries, "/media/u/usb/charts"), 2);
  QCOMPARE(DriveFor(entries, "/home/u"), 1);
  // "/home/user2" starts with the letters of "/home/u" but does not lie below it. Roots match by
  // whole path parts, so only "/" is left, at index 0.
  QCOMPARE(DriveFor(entries, "/home/user2"), 0);

  // Choosing the root drive moves the lists there.
  emit drives->activated(0);
  QCOMPARE(dialog.Chooser().Lists().Folder(), std::string("/"));
  QCOMPARE(Rows(Child<QListWidget>(dialog, "DirectoryListBox1")).first(), QString("/"));
}

void FileDialogsTest::autoSaveControlsAndSizeGroup() {
  AutoSaveOptions options;
  options.WorkFolder = workFolder_;
  bool restart = true;
  // The dialog works on the caller's options and flag, so both locals are declared before it and
  // outlive it.
  TForm8 dialog(options, restart);
  QCOMPARE(dialog.windowTitle(), QString("自動保存の設定"));
  QCOMPARE(dialog.size(), QSize(558, 167));
  dialog.Prepare();
  dialog.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dialog));
  Keep(dialog, "autosave");

  auto* filters = Child<QComboBox>(dialog, "FilterComboBox1");
  const QStringList entries{"Orv Fax データファイル (*.orv)", "ビットマップファイル (*.bmp)", "JPEGファイル (*.jpg)"};
  for (int i = 0; i < entries.size(); ++i) QCOMPARE(filters->itemText(i), entries[i]);
  QCOMPARE(Child<QLabel>(dialog, "Label2")->text(), QString("自動データ保存先フォルダ"));
  auto* group = Child<QGroupBox>(dialog, "GroupBox1");
  QCOMPARE(group->title(), QString("画像保存時のサイズ"));
  QCOMPARE(Child<QGroupBox>(dialog, "GroupBox2")->title(), QString("掃引最大幅到達時の動作"));
  QCOMPARE(Child<QCheckBox>(dialog, "CheckBox1")->text(), QString("掃引を再スタート"));
  QVERIFY(Child<QCheckBox>(dialog, "CheckBox1")->isChecked());
  // Size 1 is the default and belongs to the first radio button.
  QVERIFY(Child<QRadioButton>(dialog, "RadioButton1")->isChecked());
  QCOMPARE(Child<QPushButton>(dialog, "Button3")->text(), QString("OK"));
  QCOMPARE(Child<QPushButton>(dialog, "Button2")->text(), QString("キャンセル"));

  // Both arrays are read by loop step: picks holds the filter entry and enabled the expected state
  // of the group. Ending on entry 0 again shows that the group is also switched off, not only on.
  const bool enabled[] = {false, true, true, false};
  const int picks[] = {0, 1, 2, 0};
  for (int i = 0; i < 4; ++i) {
    filters->setCurrentIndex(picks[i]);
    emit filters->activated(picks[i]);
    QCOMPARE(group->isEnabled(), enabled[i]);
    // The button is checked as well as the group, since it is the control a user would click.
    QCOMPARE(Child<QRadioButton>(dialog, "RadioButton3")->isEnabled(), enabled[i]);
    if (picks[i] == 1) Keep(dialog, "autosave-bitmap");
  }
}

void FileDialogsTest::autoSaveCancelKeepsAndOkTakes() {
  Touch(root_ + "/old.orv");
  QVERIFY(QDir(root_).mkdir("auto"));
  AutoSaveOptions options;
  options.WorkFolder = workFolder_;
  bool restart = true;
  TForm8 dialog(options, restart);
  // Makes one full set of changes: the JPEG entry, size 2, the restart box toggled, and the last
  // folder row, which is "auto". The click on the box toggles it, so it ends up unchecked only if
  // it starts checked; the Prepare between the two uses sees to that.
  auto choose = [&] {
    auto* filters = Child<QComboBox>(dialog, "FilterComboBox1");
    filters->setCurrentIndex(2);
    emit filters->activated(2);
    QTest::mouseClick(Child<QRadioButton>(dialog, "RadioButton2"), Qt::LeftButton);
    QTest::mouseClick(Child<QCheckBox>(dialog, "CheckBox1"), Qt::LeftButton);
    auto* folders = Child<QListWidget>(dialog, "DirectoryListBox1");
    // Activating the row is what moves the lists, so the signal is emitted directly and no click
    // position is needed.
    emit folders->itemActivated(folders->item(folders->count() - 1));
  };

  dialog.Prepare();
  dialog.show();
  QCOMPARE(Rows(Child<QListWidget>(dialog, "FileListBox1")), QStringList{"old.orv"});
  choose();
  QTest::mouseClick(Child<QPushButton>(dialog, "Button2"), Qt::LeftButton);
  QCOMPARE(dialog.AutoSaveAccepted(), 0);
  // The picks moved the lists to "auto", but the caller's folder, kind, size and flag must all
  // read as before the cancel.
  QCOMPARE(QString::fromStdString(options.WorkFolder), root_);
  QCOMPARE(options.Kind, AutoSaveKind::DataFile);
  QCOMPARE(options.AutoSaveSize, 1);
  QVERIFY(restart);

  // Opened again it shows the kept settings, not the cancelled picks.
  dialog.Prepare();
  QCOMPARE(Child<QComboBox>(dialog, "FilterComboBox1")->currentIndex(), 0);
  QVERIFY(Child<QRadioButton>(dialog, "RadioButton1")->isChecked());
  QVERIFY(Child<QCheckBox>(dialog, "CheckBox1")->isChecked());

  // Run shows the dialog itself as a modal one, so it is hidden first.
  dialog.hide();
  // The picks are queued before Run blocks and are played once its event loop is running.
  QTimer::singleShot(0, &dialog, [&] {
    choose();
    QTest::mouseClick(Child<QPushButton>(dialog, "Button3"), Qt::LeftButton);
  });
  QVERIFY(dialog.Run());
  QCOMPARE(dialog.AutoSaveAccepted(), 1);
  QCOMPARE(QString::fromStdString(options.WorkFolder), root_ + "/auto");
  // Entry 2 is stored as the JPEG kind and the second radio button as size 2, the same mapping
  // that the settings class uses.
  QCOMPARE(options.Kind, AutoSaveKind::Jpeg);
  QCOMPARE(options.AutoSaveSize, 2);
  QVERIFY(!restart);
}

}  // namespace tarnwell

// The macro writes main(), so it stands outside the namespace and names the class in full. The
// class carries Q_OBJECT inside a source file, so its generated moc code has to be included after
// it.
QTEST_MAIN(tarnwell::FileDialogsTest)
#include "FileDialogsTest.moc"
