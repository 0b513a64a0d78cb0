// SPDX-License-Identifier: GPL-3.0-or-later
// The message seam in scripted runs: every text reaches stderr as
// "MESSAGE: <text>" and is answered at once, OK or Yes, without a box.

#include <QTemporaryFile>
#include <QTest>

#include <cstdio>
#include <unistd.h>

#include "windowing/QtMessages.h"

using namespace tarnwell;

class MessagesWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void scriptedAnswersPrintAndProceed();
};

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
