// Events by name: one callback per name, synchronous delivery, and removal that only ever
// takes away the remover's own entry.
#include "Utils/EventBus.h"

#include <QObject>
#include <QtTest>
#include <memory>

// Each test leaves the static EventBus registry empty through cleanup, because the registry
// outlives a single test function and a leftover entry would change the next test's results.
class TestEventBus : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void listenTwiceKeepsSecond();
    void emitPassesValue_data();
    void emitPassesValue();
    void emitWithoutListenerDoesNothing();
    void leavingListenerKeepsReplacement_data();
    void leavingListenerKeepsReplacement();
    void ownListenerRemovedWhenOwnerGoes();
    void callbackMayReplaceItself();

private:
    QList<EventBus::Token> m_tokens;
};

void TestEventBus::cleanup()
{
    // keys() returns its own list, so removing entries inside the loop does not disturb the
    // iteration; each entry is removed with its own stored token, which is the token that remove
    // accepts.
    for (const QString &name : EventBus::events().keys())
        EventBus::remove(name, EventBus::events().value(name).token);
    // The registry must be empty here, or entries would leak from one test into the next.
    QVERIFY(EventBus::events().isEmpty());
}

// A second listen on the same name replaces the first entry instead of adding one: the registry
// still holds one entry, and only the later callback runs.
void TestEventBus::listenTwiceKeepsSecond()
{
    int first = 0;
    int second = 0;
    EventBus::listen(QStringLiteral("okvip"), [&](const QVariant &) { ++first; });
    EventBus::listen(QStringLiteral("okvip"), [&](const QVariant &) { ++second; });
    QCOMPARE(EventBus::events().size(), 1);
    EventBus::emitEvent(QStringLiteral("okvip"));
    QCOMPARE(first, 0);
    QCOMPARE(second, 1);
}

void TestEventBus::emitPassesValue_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("updateProgress 0.5") << "updateProgress" << QVariant(0.5);
    QTest::newRow("okvip without value") << "okvip" << QVariant();
}

// The row with an invalid QVariant goes through the emitEvent overload that takes no value, so
// that overload is also shown to deliver an invalid QVariant.
void TestEventBus::emitPassesValue()
{
    QFETCH(QString, name);
    QFETCH(QVariant, value);
    QList<QVariant> received;
    EventBus::listen(name, [&](const QVariant &v) { received << v; });
    if (value.isValid())
        EventBus::emitEvent(name, value);
    else
        EventBus::emitEvent(name);
    // Delivered within the emit call, before any event loop turn.
    QCOMPARE(received.size(), 1);
    QCOMPARE(received.first(), value);
    // Validity is checked on its own so that the no-value row is seen to arrive as an invalid
    // QVariant.
    QCOMPARE(received.first().isValid(), value.isValid());
}

// Emitting a name nobody listens to calls no other name's callback and creates no entry for that
// name.
void TestEventBus::emitWithoutListenerDoesNothing()
{
    int calls = 0;
    EventBus::listen(QStringLiteral("updateProgress"), [&](const QVariant &) { ++calls; });
    EventBus::emitEvent(QStringLiteral("okvip"));
    QCOMPARE(calls, 0);
    QVERIFY(!EventBus::hasListener(QStringLiteral("okvip")));
}

void TestEventBus::leavingListenerKeepsReplacement_data()
{
    QTest::addColumn<bool>("byOwner");
    QTest::newRow("A removes by token") << false;
    QTest::newRow("A's owner destroyed") << true;
}

// A registers first and B then replaces it under the same name; A then leaves, either by its token
// or by its owner being destroyed, and B's entry must survive either way.
void TestEventBus::leavingListenerKeepsReplacement()
{
    QFETCH(bool, byOwner);
    int a = 0;
    int b = 0;
    auto pageA = std::make_unique<QObject>();
    QObject pageB;
    const auto tokenA = byOwner
        ? EventBus::listen(QStringLiteral("okvip"), pageA.get(), [&](const QVariant &) { ++a; })
        : EventBus::listen(QStringLiteral("okvip"), [&](const QVariant &) { ++a; });
    EventBus::listen(QStringLiteral("okvip"), &pageB, [&](const QVariant &) { ++b; });

    if (byOwner)
        pageA.reset();
    else
        QVERIFY(!EventBus::remove(QStringLiteral("okvip"), tokenA));

    EventBus::emitEvent(QStringLiteral("okvip"));
    QCOMPARE(a, 0);
    QCOMPARE(b, 1);
}

// A listener with an owner disappears together with its owner; one without an owner stays until it
// is removed by its own token, and that removal reports true.
void TestEventBus::ownListenerRemovedWhenOwnerGoes()
{
    int calls = 0;
    {
        QObject page;
        EventBus::listen(QStringLiteral("okvip"), &page, [&](const QVariant &) { ++calls; });
        QVERIFY(EventBus::hasListener(QStringLiteral("okvip")));
    }
    QVERIFY(!EventBus::hasListener(QStringLiteral("okvip")));
    EventBus::emitEvent(QStringLiteral("okvip"));
    QCOMPARE(calls, 0);

    const auto token = EventBus::listen(QStringLiteral("okvip"), [&](const QVariant &) { ++calls; });
    QVERIFY(EventBus::remove(QStringLiteral("okvip"), token));
    QVERIFY(!EventBus::hasListener(QStringLiteral("okvip")));
}

// While the callback runs it registers a new one under its own name. holder.reset() leaves the
// lambda's captured copy as the string's only owner, so reading *holder after the replacement
// passes only while the running callback is kept alive until it returns.
void TestEventBus::callbackMayReplaceItself()
{
    QStringList log;
    auto holder = std::make_shared<QString>(QStringLiteral("first"));
    EventBus::listen(QStringLiteral("okvip"), [&log, holder](const QVariant &) {
        // Replacing the entry destroys the stored callback while this one still runs.
        EventBus::listen(QStringLiteral("okvip"), [&log](const QVariant &) { log << QStringLiteral("second"); });
        log << *holder;
    });
    holder.reset();
    EventBus::emitEvent(QStringLiteral("okvip"));
    EventBus::emitEvent(QStringLiteral("okvip"));
    // The first emit runs the original callback, and the second emit runs its replacement.
    QCOMPARE(log, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
}

// The bus needs only a core application, with no GUI.
QTEST_GUILESS_MAIN(TestEventBus)
#include "tst_eventbus.moc"
