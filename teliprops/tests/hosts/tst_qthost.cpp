#include "autogainexposure.h"
#include "gainmira.h"

#include <QApplication>
#include <QTest>

// A Qt program as Gainmira's host: its application serves, none is made, and the windows live
// between the create and delete calls.
class tst_QtHost : public QObject {
  Q_OBJECT
private slots:
  void usesTheHostsApplication();
};

void tst_QtHost::usesTheHostsApplication()
{
  QCoreApplication *const app = QCoreApplication::instance();
  AutoGainExposure age;
  age.SetMaxGain(16);
  age.SetMinGain(1);
  QVERIFY(createAGE(nullptr, &age));
  QVERIFY(!createAGE(nullptr, &age));
  QCOMPARE(QCoreApplication::instance(), app);
  const auto shown = [] {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->windowTitle() == "autoGainExposure")
        return true;
    return false;
  };
  QVERIFY(shown());
  QVERIFY(createProperties(nullptr, nullptr, 0, 0));
  QVERIFY(!createProperties(nullptr, nullptr, 0, 0));
  processEvents();
  deleteAGE();
  deleteAGE();
  deleteProperties();
  deleteProperties();
  QVERIFY(!shown());
  QCOMPARE(QCoreApplication::instance(), app);
}

QTEST_MAIN(tst_QtHost)
#include "tst_qthost.moc"
