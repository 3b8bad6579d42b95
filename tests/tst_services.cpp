// The page background and the toast service that views bind to.
#include "Utils/BgImageManager.h"
#include "Utils/ConfigColors.h"
#include "Utils/LoadingService.h"

#include <QSignalSpy>
#include <QtTest>

// Both services are singletons reached through instance(), so what one test leaves behind is there
// at the start of the next; the toast tests hide their toast or let it lapse before they end.
class TestServices : public QObject {
    Q_OBJECT
private slots:
    void bgImageChangesOnlyOnNewAddress_data();
    void bgImageChangesOnlyOnNewAddress();
    void toastDefaultsToTwoSeconds();
    void secondToastReplacesFirst();
    void toastHidesAfterItsDuration();
    void bgTomigColour();
};

// Every row starts from a.jpg, which the test sets first. A null variant, an empty string or the
// same address leave bgImage as it was with no bgImageChanged, and only a different address
// changes it, with one notification.
void TestServices::bgImageChangesOnlyOnNewAddress_data()
{
    QTest::addColumn<QVariant>("address");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("notifications");
    const QString current = QStringLiteral("https://img.example/a.jpg");
    QTest::newRow("none ignored") << QVariant() << current << 0;
    QTest::newRow("empty ignored") << QVariant(QString()) << current << 0;
    QTest::newRow("same address") << QVariant(current) << current << 0;
    QTest::newRow("new address") << QVariant(QStringLiteral("https://img.example/b.jpg"))
                                 << QStringLiteral("https://img.example/b.jpg") << 1;
}

void TestServices::bgImageChangesOnlyOnNewAddress()
{
    QFETCH(QVariant, address);
    QFETCH(QString, expected);
    QFETCH(int, notifications);
    BgImageManager *bg = BgImageManager::instance();
    // This call comes before the spy is made, so its own notification is not counted.
    bg->updateBgImage(QStringLiteral("https://img.example/a.jpg"));
    QSignalSpy spy(bg, &BgImageManager::bgImageChanged);
    bg->updateBgImage(address);
    QCOMPARE(bg->bgImage(), expected);
    QCOMPARE(spy.count(), notifications);
}

void TestServices::toastDefaultsToTwoSeconds()
{
    // A duration that is left out, passed as a null QVariant or passed as 0 falls back to 2000
    // milliseconds.
    LoadingService *s = LoadingService::instance();
    LoadingService::toast(QStringLiteral("x"));
    QCOMPARE(s->duration(), 2000);
    s->show(QStringLiteral("y"), QVariant());
    QCOMPARE(s->duration(), 2000);
    s->show(QStringLiteral("z"), 0);
    QCOMPARE(s->duration(), 2000);
    // Hiding here leaves no toast showing for the tests that follow.
    s->hide();
}

void TestServices::secondToastReplacesFirst()
{
    LoadingService *s = LoadingService::instance();
    QSignalSpy spy(s, &LoadingService::toastChanged);
    LoadingService::toast(QStringLiteral("first"), 5000);
    // generation goes up by one for each toast shown, which lets a listener tell a new toast from
    // a repeated toastChanged of the same one.
    const int generation = s->generation();
    LoadingService::toast(QStringLiteral("second"), 5000, 60);
    // One toastChanged per toast, and the second toast takes the place of the first rather than
    // queueing.
    QCOMPARE(spy.count(), 2);
    QVERIFY(s->isVisible());
    QCOMPARE(s->message(), QStringLiteral("second"));
    QCOMPARE(s->generation(), generation + 1);
    s->hide();
    QVERIFY(!s->isVisible());
}

void TestServices::toastHidesAfterItsDuration()
{
    LoadingService *s = LoadingService::instance();
    LoadingService::toast(QStringLiteral("long"), 60000);
    // The replacement brings its own, shorter time: the first one's must not keep it up.
    LoadingService::toast(QStringLiteral("short"), 30);
    QVERIFY(s->isVisible());
    // The 2000 ms wait is far below the first toast's 60000, so this passes only if the
    // replacement's 30 ms governs; after hiding, the message is still the last one shown.
    QTRY_VERIFY_WITH_TIMEOUT(!s->isVisible(), 2000);
    QCOMPARE(s->message(), QStringLiteral("short"));
}

void TestServices::bgTomigColour()
{
    // The colour is checked channel by channel: alpha 0x38 over 0x25 in each of red, green and
    // blue.
    const QColor c = Config::bgTomigColor();
    QCOMPARE(c.alpha(), 0x38);
    QCOMPARE(c.red(), 0x25);
    QCOMPARE(c.green(), 0x25);
    QCOMPARE(c.blue(), 0x25);
}

QTEST_GUILESS_MAIN(TestServices)
#include "tst_services.moc"
