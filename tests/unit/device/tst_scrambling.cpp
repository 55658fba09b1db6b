/*
 * Tests the 8-byte block scrambling: the checksum over a block's first seven bytes, fixed vectors
 * for encrypt and decipher under a six-character secrecy code, random round trips, and how a code
 * is loaded. Blocks are plain 8-byte arrays that QCOMPARE compares by value. codeOf turns a code
 * string into the 8-byte buffer that encrypt and decipher take. No test needs an application
 * object.
 */
#include "Scrambling.h"

#include <QRandomGenerator>
#include <QtTest>
#include <array>

using Block = std::array<uint8_t, 8>;

// Decodes hex into a zeroed block, so shorter input leaves the trailing bytes zero.
static Block fromHex(const char *hex)
{
    const QByteArray b = QByteArray::fromHex(hex);
    Block out{};
    std::copy(b.begin(), b.end(), out.begin());
    return out;
}

// Loads the code with a fixed length of 6 into a zeroed block, so a well-formed code fills bytes 1
// to 6 and leaves bytes 0 and 7 at zero.
static Block codeOf(const char *six)
{
    Block s{};
    scrambling::loadSecrecyCode(s.data(), six, 6);
    return s;
}

class TestScrambling : public QObject
{
    Q_OBJECT
private slots:
    void checksum_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<int>("expected");
        // The rows expect 0xFF minus the low byte of the seven bytes' sum: 01+04 = 05 gives FA,
        // and seven FF bytes sum to 0x6F9, whose low byte F9 gives 06.
        QTest::newRow("report rate") << QByteArray::fromHex("01040000000000") << 0xFA;
        QTest::newRow("seven zeros") << QByteArray::fromHex("00000000000000") << 0xFF;
        QTest::newRow("key matrix 1") << QByteArray::fromHex("12014008000000") << 0xA4;
        QTest::newRow("sum wraps") << QByteArray::fromHex("ffffffffffffff") << 0x06;
    }
    void checksum()
    {
        QFETCH(QByteArray, block);
        QFETCH(int, expected);
        QCOMPARE(int(scrambling::checksum(reinterpret_cast<const uint8_t *>(block.constData()))), expected);
    }

    // Vectors worked out by hand from the algorithm's four steps, independent of this code.
    void knownVectors_data()
    {
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QByteArray>("scrambled");
        QTest::newRow("12H, factory code") << QByteArray("725194") << QByteArray("12014008000000a4")
                                           << QByteArray("b5d2b620779d7867");
        QTest::newRow("83H, mixed code") << QByteArray("A1b2C3") << QByteArray("830000000000007c")
                                         << QByteArray("b62070888c452e67");
        QTest::newRow("03H, mixed code") << QByteArray("A1b2C3") << QByteArray("0311223344000052")
                                         << QByteArray("b441208810449777");
        QTest::newRow("zeros, zero code") << QByteArray() << QByteArray("0000000000000000")
                                          << QByteArray("b4160577f6449667");
    }
    void knownVectors()
    {
        QFETCH(QByteArray, code);
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, scrambled);
        // An empty code column uses a zeroed block directly, without going through
        // loadSecrecyCode.
        const Block s = code.isEmpty() ? Block{} : codeOf(code.constData());
        Block b = fromHex(plain.constData());
        scrambling::encrypt(b.data(), s.data());
        // Each row checks both directions in place on the same block: encrypt must give the
        // scrambled bytes, then decipher must restore the plain ones.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(b.data()), 8).toHex(), scrambled);
        scrambling::decipher(b.data(), s.data());
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(b.data()), 8).toHex(), plain);
    }

    void roundTripsAndUnusedCodeBytes()
    {
        // A fixed seed makes the 2000 random rounds the same on every run.
        QRandomGenerator random(4711);
        for (int round = 0; round < 2000; ++round) {
            Block plain, s;
            for (auto &x : plain)
                x = uint8_t(random.bounded(256));
            for (auto &x : s)
                x = uint8_t(random.bounded(256));
            Block b = plain;
            scrambling::encrypt(b.data(), s.data());
            const Block scrambled = b;
            scrambling::decipher(b.data(), s.data());
            QCOMPARE(b, plain);
            // Deciphering first and then encrypting must also give back the input, so the two
            // functions undo each other in either order.
            scrambling::decipher(b.data(), s.data());
            scrambling::encrypt(b.data(), s.data());
            QCOMPARE(b, plain);

            Block other = s;  // bytes 0 and 7 of the code take no part
            other[0] ^= 0x5A;
            other[7] ^= 0xA5;
            b = plain;
            scrambling::encrypt(b.data(), other.data());
            // Changing code bytes 0 and 7 must not change the scrambled result.
            QCOMPARE(b, scrambled);
        }
    }

    void codeMustBeSixCharacters()
    {
        Block s = codeOf("725194");
        const Block before = s;
        // A code of the wrong length returns false and must leave the code loaded before it
        // untouched.
        QVERIFY(!scrambling::loadSecrecyCode(s.data(), "12345", 5));
        QVERIFY(!scrambling::loadSecrecyCode(s.data(), "1234567", 7));
        QCOMPARE(s, before);
        // The six characters sit in bytes 1 to 6, and bytes 0 and 7 stay zero, matching the bytes
        // that the round-trip test shows take no part.
        QCOMPARE(s[1], uint8_t('7'));
        QCOMPARE(s[6], uint8_t('4'));
        QCOMPARE(s[0], uint8_t(0));
        QCOMPARE(s[7], uint8_t(0));
    }
};

QTEST_APPLESS_MAIN(TestScrambling)
#include "tst_scrambling.moc"
