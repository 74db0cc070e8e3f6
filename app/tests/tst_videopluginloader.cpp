/*
 * Runs the video plug-in loader on a temporary folder of mixed files and checks which of them
 * become cameras, how they are looked up, excluded and unloaded, and how their translations reach
 * the application. Each test starts with a fresh folder from init() and ends with cleanup()
 * destroying the loader, because instance() hands out one shared object. A log of camera steps is
 * kept as a property of the application object, so it outlives the cameras that the tests unload.
 */
#include <QTest>

#include "config/userconfig.h"
#include "fakesettingscontext.h"
#include "programfolders.h"
#include "video/videopluginloader.h"
#include "videointerface.h"
#include "testfiles.h"

#include <QTemporaryDir>
#include <QTranslator>

// The configuration asking the real loader, as the main window's context does.
class LoaderContext : public FakeSettingsContext
{
public:
    // Once a loader exists the list changes nothing, so the configuration gets the loader the test
    // has already filled.
    const CameraPluginList *cameraPlugins(const QStringList &list) override { return VideoPluginLoader::instance(list); }
};

class tst_VideoPluginLoader : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void onlyCameraPluginsLoad();
    void lookups();
    void excludedByFileName_data();
    void excludedByFileName();
    void unloadAllStopsClosesDeletesInOrder();
    void laterInstanceCallsKeepTheFirstLoader();
    void pluginTranslatorsFindRealNames();

private:
    // The folder a program would ship: two camera plug-ins, another kind of plug-in, a plain
    // library, a text file, a text file named like a library and an executable.
    void fillFolder();
    VideoPluginLoader *loadFolder(const QStringList &excludeList = {});
    // The test plug-ins' file names in the order the folder lists them.
    QStringList listedCameraFiles() const;
    // Entries read "tag:step", such as "A:stop".
    static QStringList log() { return qApp->property("testcam.log").toStringList(); }

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<QTemporaryDir> m_markers;
};

void tst_VideoPluginLoader::initTestCase()
{
    // The loader's own first search is the test's folder; the test plug-ins are built apart.
    QVERIFY(!QFileInfo::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/TestCamA.so")));
    // Set before any test loads a plug-in, and kept for the whole run.
    qputenv("OPTRIX_CAPTURE", "simulated");
}

// Qt Test calls this before every test function and every data row. The log is emptied here
// because destroying the previous test's loader in cleanup() can itself add entries, which would
// upset the counts taken later.
void tst_VideoPluginLoader::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_markers = std::make_unique<QTemporaryDir>();
    qputenv("OPTRIX_TEST_MARKER", m_markers->path().toLocal8Bit());
    qApp->setProperty("testcam.log", QStringList());
    fillFolder();
}

void tst_VideoPluginLoader::cleanup()
{
    // Without this the next test would get the old loader, with its old exclude list. It also runs
    // after a test that has already destroyed the loader itself.
    VideoPluginLoader::destroy();
    QVERIFY(!VideoPluginLoader::existingInstance());
}

// A failed check returns only from this function, but Qt Test records the failure during init()
// and then skips the test function.
void tst_VideoPluginLoader::fillFolder()
{
    const QString from = QStringLiteral(OPTRIX_TEST_PLUGIN_DIR "/");
    const QString to = m_folder->path() + QLatin1Char('/');
    for (const char *name : {"TestCamA.so", "TestCamB.so", "libOtherKindPlugin.so", "libPlainLibrary.so"})
        QVERIFY(QFile::copy(from + QLatin1String(name), to + QLatin1String(name)));
    writeFile(to + QStringLiteral("readme.txt"), "not a library\n");
    QVERIFY(QFile::copy(to + QStringLiteral("readme.txt"), to + QStringLiteral("libFake.so")));
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), to + QStringLiteral("program")));
}

// The exclude list counts only when this call creates the loader, so it has to be given before
// loadPlugins(). The returned pointer is good until destroy().
VideoPluginLoader *tst_VideoPluginLoader::loadFolder(const QStringList &excludeList)
{
    VideoPluginLoader *loader = VideoPluginLoader::instance(excludeList);
    loader->loadPlugins(m_folder->path());
    return loader;
}

// Unsorted, because the order comes from the file system and may put B before A. Tests compare
// against this list instead of assuming an order.
QStringList tst_VideoPluginLoader::listedCameraFiles() const
{
    QStringList names = QDir(m_folder->path()).entryList(QDir::Files, QDir::NoSort);
    names.removeIf([](const QString &name) { return !name.startsWith(QLatin1String("TestCam")); });
    return names;
}

void tst_VideoPluginLoader::onlyCameraPluginsLoad()
{
    VideoPluginLoader *loader = loadFolder();
    QCOMPARE(loader->count(), 2);
    const QStringList listed = listedCameraFiles();
    QCOMPARE(listed.size(), 2);
    // Both copies report the same name, so path and tag tell them apart. "TestCam" has 7
    // characters, so mid(7, 1) of "TestCamB.so" gives "B".
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(loader->pluginPathAt(i), m_folder->path() + QLatin1Char('/') + listed.at(i));
        // The tag names the copy: "A" for TestCamA.so.
        QCOMPARE(loader->pluginAt(i)->videoInterfaceVersion().value(1), listed.at(i).mid(7, 1));
        QCOMPARE(loader->pluginNameAt(i), QStringLiteral("TestCam"));
        QCOMPARE(loader->dependentModulesAt(i), QStringList{"Zoomelle"});
    }
    // Neither the other kind of plug-in nor the plain library was loaded.
    QCOMPARE(QDir(m_markers->path()).entryList(QDir::Files), QStringList());
    QCOMPARE(loader->pluginPaths().size(), 2);
}

void tst_VideoPluginLoader::lookups()
{
    VideoPluginLoader *loader = loadFolder();
    QCOMPARE(loader->count(), 2);
    // Both report the same name: the first in load order answers.
    QCOMPARE(loader->findPlugin(QStringLiteral("TestCam")), loader->pluginAt(0));
    QCOMPARE(loader->pluginPathByName(QStringLiteral("TestCam")), loader->pluginPathAt(0));
    // Lookup by pointer reaches the second plug-in, which lookup by name cannot.
    QCOMPARE(loader->pluginPath(loader->pluginAt(1)), loader->pluginPathAt(1));
    QVERIFY(!loader->findPlugin(QStringLiteral("testcam")));
    QVERIFY(!loader->findPlugin(QString()));
    QCOMPARE(loader->pluginPathByName(QStringLiteral("Other")), QString());
    // With two plug-ins the valid indexes are 0 and 1, so these are the nearest values outside the
    // range on either side.
    for (int i : {-1, 2}) {
        QVERIFY(!loader->pluginAt(i));
        QCOMPARE(loader->pluginNameAt(i), QString());
        QCOMPARE(loader->pluginPathAt(i), QString());
        QCOMPARE(loader->dependentModulesAt(i), QStringList());
    }
    QCOMPARE(loader->pluginPath(nullptr), QString());
    QObject stranger;
    // The object is no VideoInterface, so the loader may only compare the address; calling through
    // this pointer would be undefined.
    QCOMPARE(loader->pluginPath(reinterpret_cast<VideoInterface *>(&stranger)), QString());
    QVERIFY(loader->contains(loader->pluginAt(1)));
    QVERIFY(!loader->contains(&stranger));
}

// An entry excludes a plug-in when its last path component equals the whole file name, case
// included: "/old/plugins/TestCamA.so" leaves only B, while "TestCam" leaves both. Expected tags
// must be listed in sorted order, as the test sorts what it finds.
void tst_VideoPluginLoader::excludedByFileName_data()
{
    QTest::addColumn<QStringList>("excludeList");
    QTest::addColumn<QStringList>("loaded");
    QTest::newRow("file name") << QStringList{"TestCamB.so"} << QStringList{"A"};
    QTest::newRow("with another folder") << QStringList{"/old/plugins/TestCamA.so"} << QStringList{"B"};
    QTest::newRow("case differs") << QStringList{"testcamb.so"} << QStringList{"A", "B"};
    QTest::newRow("part of the name") << QStringList{"TestCam"} << QStringList{"A", "B"};
    QTest::newRow("empty entry") << QStringList{""} << QStringList{"A", "B"};
    QTest::newRow("both") << QStringList{"x.so", "TestCamA.so", "TestCamB.so"} << QStringList();
}

void tst_VideoPluginLoader::excludedByFileName()
{
    QFETCH(QStringList, excludeList);
    QFETCH(QStringList, loaded);
    VideoPluginLoader *loader = loadFolder(excludeList);
    QStringList tags;
    for (int i = 0; i < loader->count(); ++i)
        tags << loader->pluginAt(i)->videoInterfaceVersion().value(1);
    tags.sort();
    QCOMPARE(tags, loaded);
    // The list comes back as it was given, folders included.
    QCOMPARE(loader->excludeList(), excludeList);
}

void tst_VideoPluginLoader::unloadAllStopsClosesDeletesInOrder()
{
    VideoPluginLoader *loader = loadFolder();
    QCOMPARE(loader->count(), 2);
    // The tags are read now because unloadAll() deletes the objects that report them.
    const QString first = loader->pluginAt(0)->videoInterfaceVersion().value(1);
    const QString second = loader->pluginAt(1)->videoInterfaceVersion().value(1);
    // QPointer turns null when its object is deleted, so it can be checked after the unload where
    // a plain pointer would dangle.
    QPointer<QObject> watched = loader->pluginAt(1);
    loader->unloadAll();
    QStringList expected;
    // One plug-in goes through all its steps before the next begins. If A loaded first, the log is
    // A:stop, A:close, A:delete, then the same for B, six entries.
    for (const QString &tag : {first, second})
        for (const char *step : {"stop", "close", "delete"})
            expected << tag + QLatin1Char(':') + QLatin1String(step);
    QCOMPARE(log(), expected);
    QVERIFY(watched.isNull());
    QCOMPARE(loader->count(), 0);
    QVERIFY(loader->pluginPaths().isEmpty());
    QVERIFY(!loader->findPlugin(QStringLiteral("TestCam")));
    // A second unload finds nothing left and must add nothing to the log.
    loader->unloadAll();
    QCOMPARE(log().size(), expected.size());

    // Loading the folder again makes new objects.
    loader->loadPlugins(m_folder->path());
    QCOMPARE(loader->count(), 2);
    // Destroying the loader unloads the new pair by the same steps, taking the log from 6 entries
    // to 12.
    VideoPluginLoader::destroy();
    QCOMPARE(log().size(), 2 * expected.size());
}

// The second call asks to exclude A instead of B, yet gets the same loader with its one plug-in
// and first list unchanged.
void tst_VideoPluginLoader::laterInstanceCallsKeepTheFirstLoader()
{
    VideoPluginLoader *loader = loadFolder({QStringLiteral("TestCamB.so")});
    QCOMPARE(loader->count(), 1);
    QCOMPARE(VideoPluginLoader::instance({QStringLiteral("TestCamA.so")}), loader);
    QCOMPARE(VideoPluginLoader::existingInstance(), loader);
    QCOMPARE(loader->count(), 1);
    QCOMPARE(loader->excludeList(), QStringList{"TestCamB.so"});
}

void tst_VideoPluginLoader::pluginTranslatorsFindRealNames()
{
    const QString target = ProgramFolders::folder(QStringLiteral("Translations"));
    QVERIFY(!target.isEmpty());
    // QFile::copy() does not overwrite, so the check fails if the target folder already holds a
    // file of that name.
    for (const char *name : {"Camvex_fr.qm", "Zoomelle_fr.qm"})
        QVERIFY(QFile::copy(QStringLiteral(OPTRIX_FIXTURE_QM_DIR "/") + QLatin1String(name),
                            target + QLatin1Char('/') + QLatin1String(name)));

    // The program folder holds the camera plug-in among many plain libraries.
    VideoPluginLoader *loader = VideoPluginLoader::instance();
    loader->loadPlugins(QFileInfo(QStringLiteral(CAMVEX_PATH)).absolutePath());
    QCOMPARE(loader->count(), 1);
    QCOMPARE(loader->pluginNameAt(0), QStringLiteral("Camvex"));
    QCOMPARE(loader->pluginPathByName(QStringLiteral("Camvex")), QFileInfo(QStringLiteral(CAMVEX_PATH)).absoluteFilePath());

    // Declared outside the block so that it outlives the configuration that points to it.
    LoaderContext context;
    {
        UserConfig config(&context);
        config.loadPluginTranslators(QStringLiteral("fr"), QString());
        QCOMPARE(config.pluginTranslators().size(), 2);
        QCOMPARE(QCoreApplication::translate("Camvex", "Open"), QStringLiteral("Ouvrir"));
        QCOMPARE(QCoreApplication::translate("Zoomelle", "Zoom"), QStringLiteral("Agrandir"));
    }
    // The configuration is gone and its translators with it, so translate() falls back to the
    // source text.
    QCOMPARE(QCoreApplication::translate("Camvex", "Open"), QStringLiteral("Open"));
}

// Creates the application object that holds the log. The moc file is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(tst_VideoPluginLoader)
#include "tst_videopluginloader.moc"
