// The address rule every fetch goes through: http upgraded to https on the same host, port and
// path; other schemes refused; redirects only to https.
#include "platform/SecureAddress.h"

#include <QtTest>

// Each _data function feeds its rows, one run per row, to the test of the same name, and QFETCH
// reads the columns by name and type.
class TestSecureAddress : public QObject {
    Q_OBJECT
private slots:
    // An empty expected string marks a refusal: file, ftp and data schemes, a missing host, a
    // relative path, empty or blank input and a space inside the host all give nothing. Accepted
    // rows change only the scheme, folding its case to lower and trimming blanks around the
    // address.
    void upgrade_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("expected");
        QTest::newRow("https stays") << "https://cdn.example.com/a/b.m3u8?x=1" << "https://cdn.example.com/a/b.m3u8?x=1";
        QTest::newRow("http upgraded") << "http://cdn.example.com/p/1.jpg" << "https://cdn.example.com/p/1.jpg";
        QTest::newRow("upper-case scheme") << "HTTP://cdn.example.com/p.jpg" << "https://cdn.example.com/p.jpg";
        QTest::newRow("port kept") << "http://127.0.0.1:8080/v.mp4" << "https://127.0.0.1:8080/v.mp4";
        QTest::newRow("query and fragment kept") << "http://h.example/p?a=1&b=%20#t" << "https://h.example/p?a=1&b=%20#t";
        QTest::newRow("surrounding blanks") << "  http://h.example/x  " << "https://h.example/x";
        QTest::newRow("file refused") << "file:///etc/passwd" << "";
        QTest::newRow("ftp refused") << "ftp://h.example/x" << "";
        QTest::newRow("data refused") << "data:image/png;base64,AAAA" << "";
        QTest::newRow("no host") << "http:///x" << "";
        QTest::newRow("relative") << "/images/x.png" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("blank") << "   " << "";
        QTest::newRow("malformed") << "http://exa mple.com/x" << "";
    }
    void upgrade()
    {
        QFETCH(QString, address);
        QFETCH(QString, expected);
        QCOMPARE(SecureAddress::upgrade(address), expected);
    }

    void redirect_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<QString>("target");
        QTest::newRow("https absolute") << "https://a.example/x" << "https://b.example/y" << true << "https://b.example/y";
        QTest::newRow("relative on https") << "https://a.example/x/1" << "2.ts" << true << "https://a.example/x/2.ts";
        QTest::newRow("to http") << "https://a.example/x" << "http://a.example/x" << false << "http://a.example/x";
        QTest::newRow("to file") << "https://a.example/x" << "file:///etc/hostname" << false << "file:///etc/hostname";
        QTest::newRow("scheme-relative keeps https") << "https://a.example/x" << "//c.example/z" << true << "https://c.example/z";
    }
    void redirect()
    {
        QFETCH(QString, from);
        QFETCH(QString, location);
        QFETCH(bool, allowed);
        QFETCH(QString, target);
        // resolved starts empty, so a row with a non-empty target also proves that allowsRedirect
        // filled it in.
        QUrl resolved;
        QCOMPARE(SecureAddress::allowsRedirect(QUrl(from), QUrl(location), &resolved), allowed);
        QCOMPARE(resolved.toString(), target);
    }
};

QTEST_GUILESS_MAIN(TestSecureAddress)
#include "tst_secureaddress.moc"
