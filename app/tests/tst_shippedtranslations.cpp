#include "config/userconfig.h"
#include "fakesettingscontext.h"
#include "programfolders.h"
#include "videointerface.h"

#include <QAction>
#include <QLibrary>
#include <QPluginLoader>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

// The camera plug-in's translation shipped in the program folder reaches its window, also when
// the data root is elsewhere (OPTRIX_HOME) and holds no translation. This program is built in a
// folder of its own, which carries the program folder's Translations as the program's does.
class tst_ShippedTranslations : public QObject
{
    Q_OBJECT
private slots:
    void cameraWindowInFrench();
};

void tst_ShippedTranslations::cameraWindowInFrench()
{
    QTemporaryDir root;
    qputenv("OPTRIX_HOME", root.path().toUtf8());
    qputenv("OPTRIX_CAPTURE", "simulated");
    QVERIFY(QFile::exists(ProgramFolders::programPath(QStringLiteral("Translations/Camvex_fr.qm"))));
    QVERIFY(!QFile::exists(ProgramFolders::path(QStringLiteral("Translations/Camvex_fr.qm"))));

    FakeSettingsContext context;
    context.pluginList.plugins = {{"Camvex", {}}};
    UserConfig config(&context);
    config.loadPluginTranslators(QStringLiteral("fr"), QString());
    QCOMPARE(config.pluginTranslators().size(), 1);

    QPluginLoader loader(QStringLiteral(CAMVEX_PATH));
    QVERIFY2(loader.load(), qPrintable(loader.errorString()));
    QLibrary library(QStringLiteral(CAMVEX_PATH));
    auto setAskPort = reinterpret_cast<void (*)(bool (*)(QWidget *, QString &, int &))>(library.resolve("camvex_setAskPort"));
    QVERIFY(setAskPort);
    setAskPort([](QWidget *, QString &, int &) { return false; });
    auto *window = qobject_cast<VideoInterface *>(loader.instance());
    QVERIFY(window);
    QCOMPARE(window->findChild<QAction *>(QStringLiteral("recordAction"))->text(), QStringLiteral("&Enregistrer la vidéo"));
    QCOMPARE(window->findChild<QToolBar *>()->windowTitle(), QStringLiteral("&Caméra"));
    delete window;
}

QTEST_MAIN(tst_ShippedTranslations)
#include "tst_shippedtranslations.moc"
