/*
 * Checks MacroLibrary building the image of a stored macro file and sending it through a
 * RecordingBackend. The file's rows look like "1,A" or "0,50", and its last line is the repeat
 * count. The tests also cover delayMs, and check that a ButtonActions given the library sends each
 * bound macro before the key matrix when it loads a profile.
 */
#include "ButtonActions.h"
#include "MacroLibrary.h"
#include "RecordingBackend.h"

#include <QTest>

// Stored macros as slot images, sent with no editor: what a file's rows and repeat line become.
class TestMacroLibrary : public QObject
{
    Q_OBJECT
    static QStringList names()
    {
        // The key names line up with ButtonActions::keyCodes() index by index. Only codes 4, 5 and
        // 0xF0 get the names the files use, so those codes are the ones that appear in the images.
        QStringList out;
        for (int code : ButtonActions::keyCodes())
            out << (code == 0x04 ? "A" : code == 0x05 ? "B" : code == 0xF0 ? "MS-L" : QString("k%1").arg(code));
        return out;
    }

private slots:
    void images_data()
    {
        QTest::addColumn<QStringList>("file");
        QTest::addColumn<QVariantList>("image");
        QTest::newRow("press, release, 3 times") << QStringList{"1,A", "2,A", "3"}
                                                 << QVariantList{0, 3, 1, 4, 129, 4, 0, 0};
        QTest::newRow("50 ms between") << QStringList{"1,B", "0,50", "2,B", "7"}
                                       << QVariantList{0, 7, 5, 5, 129, 5, 0, 0};
        QTest::newRow("mouse button") << QStringList{"3,MS-L", "0,20", "4,MS-L", "1"}
                                      << QVariantList{0, 1, 2, 0xF0, 129, 0xF0, 0, 0};
        // Rows whose type is 9, blank or not a number are dropped, so only the A press and release
        // remain.
        QTest::newRow("rows of no type drop") << QStringList{"9,A", "", "1,A", "x", "2,A", "1"}
                                              << QVariantList{0, 1, 1, 4, 129, 4, 0, 0};
        QTest::newRow("unknown key: code 0") << QStringList{"1,Nope", "2,Nope", "1"}
                                             << QVariantList{0, 1, 1, 0, 129, 0, 0, 0};
        // A repeat line that is not a number gives a count of 1, a negative one gives 0, and one
        // past 0xFFFF is capped at 0xFF, 0xFF.
        QTest::newRow("repeat: no number") << QStringList{"1,A", "2,A", "many"}
                                           << QVariantList{0, 1, 1, 4, 129, 4, 0, 0};
        QTest::newRow("repeat: negative") << QStringList{"1,A", "2,A", "-3"}
                                          << QVariantList{0, 0, 1, 4, 129, 4, 0, 0};
        QTest::newRow("repeat: beyond") << QStringList{"1,A", "2,A", "70000"}
                                        << QVariantList{0xFF, 0xFF, 1, 4, 129, 4, 0, 0};
        // With no file, the image is only the two count entries 0 and 0.
        QTest::newRow("no file") << QStringList{} << QVariantList{0, 0};
    }
    void images()
    {
        QFETCH(QStringList, file);
        QFETCH(QVariantList, image);
        RecordingBackend backend;
        backend.macros.insert("M", file);
        MacroLibrary library(&backend);
        library.setKeyNames(names());
        QCOMPARE(library.image("M"), image);
        library.send(6, "M");
        // The number given to send follows the image in the logged call.
        QCOMPARE(backend.calls, QStringList{"mouseSendMacroData " + RecordingBackend::text(image) + " 6"});
        // The editor's Times field stands for the stored count of the macro it has open.
        QVariantList counted = image;
        // An explicit count replaces the file's repeat line and is split over two entries, so 300
        // = 1 × 256 + 44 gives 1 and 44.
        counted[0] = 1;
        counted[1] = 44;
        QCOMPARE(library.image("M", 300), counted);
        // 70000 is capped at 0xFF, 0xFF, and a count of 0 gives zeros.
        counted[0] = counted[1] = 0xFF;
        QCOMPARE(library.image("M", 70000), counted);
        counted[0] = counted[1] = 0;
        backend.calls.clear();
        library.send(2, "M", 0);
        QCOMPARE(backend.calls, QStringList{"mouseSendMacroData " + RecordingBackend::text(counted) + " 2"});
    }

    void delays_data()
    {
        QTest::addColumn<QString>("info");
        QTest::addColumn<qint64>("ms");
        QTest::newRow("whole") << "50" << qint64(50);
        QTest::newRow("spaces, fraction") << " 12.7 " << qint64(12);
        QTest::newRow("exponent") << "1e3" << qint64(1000);
        QTest::newRow("hex") << "0x20" << qint64(32);
        QTest::newRow("negative") << "-5" << qint64(0);
        QTest::newRow("text") << "lots" << qint64(0);
        QTest::newRow("empty") << "" << qint64(0);
        QTest::newRow("infinite") << "Infinity" << qint64(0);
        // Delays are capped at 1000000000 ms, fractions are cut rather than rounded, and infinity
        // gives 0.
        QTest::newRow("absurd") << "99999999999" << qint64(1000000000);
    }
    // A delay row's text is read as the editor reads it.
    void delays()
    {
        QFETCH(QString, info);
        QFETCH(qint64, ms);
        QCOMPARE(MacroLibrary::delayMs(info), ms);
    }

    // A profile read and sent with no view: the buttons' bound macros go from the library, before
    // the matrix.
    void buttonsSendBoundMacrosWithoutView()
    {
        RecordingBackend backend;
        backend.keyDefines.insert(5, {4, 0, 5, 0});
        backend.profile.insert("mouseMacroKey/5", "M");
        backend.macros.insert("M", {"1,A", "2,A", "2"});
        MacroLibrary library(&backend);
        library.setKeyNames(names());
        ButtonActions buttons(&backend);
        buttons.setMacroLibrary(&library);
        buttons.load(true);
        // Loading makes exactly two calls: the macro image sent for button 5, then the key matrix.
        QCOMPARE(backend.calls.size(), 2);
        QCOMPARE(backend.calls[0], QString("mouseSendMacroData [0,2,1,4,129,4,0,0] 5"));
        QVERIFY(backend.calls[1].startsWith("mouseSetKeyMatrix "));
    }
};

QTEST_GUILESS_MAIN(TestMacroLibrary)
#include "tst_macro_library.moc"
