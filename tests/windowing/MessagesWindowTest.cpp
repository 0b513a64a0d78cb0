// SPDX-License-Identifier: GPL-3.0-or-later
// The message seam in scripted runs: every text reaches stderr as
// "MESSAGE: <text>" and is answered at once, OK or Yes, without a box. With
// real boxes, only Yes proceeds: a question closed without an answer is No.

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>

#include <functional>

#include <cstdio>
#include <unistd.h>

#include "windowing/QtMessages.h"

using namespace tarnwell;

class MessagesWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void scriptedAnswersPrintAndProceed();
  void onlyYesProceeds_data();
  void onlyYesProceeds();
};

using BoxAction = std::function<void(QMessageBox&)>;
Q_DECLARE_METATYPE(BoxAction)

void MessagesWindowTest::onlyYesProceeds_data() {
  QTest::addColumn<BoxAction>("action");
  QTest::addColumn<bool>("proceeds");
  QTest::newRow("Yes") << BoxAction([](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); }) << true;
  QTest::newRow("No") << BoxAction([](QMessageBox& box) { box.button(QMessageBox::No)->click(); }) << false;
  QTest::newRow("Escape") << BoxAction([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }) << false;
  // The close box, or the box going away as the program ends.
  QTest::newRow("closed") << BoxAction([](QMessageBox& box) { box.close(); }) << false;
  QTest::newRow("rejected") << BoxAction([](QMessageBox& box) { box.reject(); }) << false;
}

void MessagesWindowTest::onlyYesProceeds() {
  QFETCH(BoxAction, action);
  QFETCH(bool, proceeds);
  qputenv("TARNWELL_TEST_MESSAGES", "0");
  QtMessages messages;
  bool acted = false;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    QVERIFY(box != nullptr);
    acted = true;
    action(*box);
  });
  QCOMPARE(messages.Confirm("画像を消去します。よろしいですか？"), proceeds);
  QVERIFY(acted);
}

void MessagesWindowTest::scriptedAnswersPrintAndProceed() {
  qputenv("TARNWELL_TEST_MESSAGES", "1");
  QtMessages messages;
  QVERIFY(messages.ScriptedAnswers());

  QTemporaryFile capture;
  QVERIFY(capture.open());
  std::fflush(stderr);
  const int savedStderr = dup(STDERR_FILENO);
  QVERIFY(savedStderr >= 0);
  QVERIFY(dup2(capture.handle(), STDERR_FILENO) >= 0);
  messages.Beep();
  messages.Error("録音デバイスをオープンできないためプログラムの実行ができません");
  const bool answer = messages.Confirm("画像を消去します。よろしいですか？");
  std::fflush(stderr);
  dup2(savedStderr, STDERR_FILENO);
  close(savedStderr);

  QVERIFY(answer);
  capture.seek(0);
  const QString printed = QString::fromUtf8(capture.readAll());
  QCOMPARE(printed, QStringLiteral("MESSAGE: 録音デバイスをオープンできないためプログラムの実行ができません\n"
                                   "MESSAGE: 画像を消去します。よろしいですか？\n"));

  qputenv("TARNWELL_TEST_MESSAGES", "0");
  QVERIFY(!QtMessages().ScriptedAnswers());
}

QTEST_MAIN(MessagesWindowTest)
#include "MessagesWindowTest.moc"
