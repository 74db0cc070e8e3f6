#include "autogainexposure.h"
#include "gainmira.h"

#include <QTest>

// A host with a core application only: no windows can be shown, so the create calls refuse.
class tst_CoreHost : public QObject {
  Q_OBJECT
private slots:
  void refusesWindows();
};

void tst_CoreHost::refusesWindows()
{
  AutoGainExposure age;
  QVERIFY(!createAGE(nullptr, &age));
  QVERIFY(!createProperties(nullptr, nullptr, 0, 0));
  processEvents();
  AGEadjustValues();
  deleteAGE();
  int w = 640, h = 480, top = 0, left = 0;
  AGEroi(9, &w, &h, &top, &left);
  QCOMPARE(w, 638);
}

QTEST_GUILESS_MAIN(tst_CoreHost)
#include "tst_corehost.moc"
