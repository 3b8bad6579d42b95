// The global store: notifications, dotted writes, the life cycle with its shared focus
// handles, and the user taken from the start-up snapshot.

#include "Utils/Controller.h"
#include "Utils/Local.h"
#include "platform/FocusHandle.h"
#include "platform/PreferenceStore.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Tests the global store Controller: absent keys read as null, and every set or assign emits
// storeChanged, even when the value repeats. Dotted set paths edit nested maps without any signal
// and leave unreachable paths untouched. Each test gets its own PreferenceStore file through
// Utils::setPrefs, and the user-info snapshot is reset around it, so a user stored by one row
// cannot reach the next. onInit adds fifty FocusHandles to the shared Utils::focusNodeList;
// onClose disposes and removes them, and destroying the controller removes them too. onReady takes
// the user from the start-up snapshot, not the latest stored value.
class ControllerTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<PreferenceStore> m_store;

private slots:
    void init() {
        // A new file for every test and data row.
        static int serial = 0;
        m_store.reset(PreferenceStore::open(m_dir.filePath(QStringLiteral("prefs-%1.json").arg(++serial))));
        Utils::setPrefs(m_store.get());
        // A fresh snapshot means the first Utils::userinfo() read in this test decides which user
        // it holds.
        Utils::resetUserinfoSnapshot();
    }
    void cleanup() {
        // Utils lets go of the store before the store is deleted, so it is never left pointing at
        // a freed PreferenceStore.
        Utils::setPrefs(nullptr);
        m_store.reset();
        Utils::resetUserinfoSnapshot();
    }

    void absentKeyIsNull() {
        Controller controller;
        QVERIFY(controller[QStringLiteral("userInfo")].isNull());
        QVERIFY(controller.store().isEmpty());
    }

    void everyWriteNotifies() {
        Controller controller;
        QSignalSpy spy(&controller, &Controller::storeChanged);
        const QVariantMap user{{QStringLiteral("id"), 7}};
        controller.set(QStringLiteral("userInfo"), user);
        controller.set(QStringLiteral("userInfo"), user);
        controller.assign(QStringLiteral("Network_Status"), QStringLiteral("WiFi"));
        controller.assign(QStringLiteral("Network_Status"), QStringLiteral("WiFi"));
        // Two identical set calls and two identical assign calls make four signals: repeated
        // values are not filtered out.
        QCOMPARE(spy.count(), 4);
        QCOMPARE(controller[QStringLiteral("userInfo")], QVariant(user));
        QCOMPARE(controller[QStringLiteral("Network_Status")], QVariant(QStringLiteral("WiFi")));

        // Signing out stores null, which reads like an absent user.
        controller.set(QStringLiteral("userInfo"), QVariant());
        // Storing a null QVariant is still a write, so the count goes from 4 to 5.
        QCOMPARE(spy.count(), 5);
        QVERIFY(controller[QStringLiteral("userInfo")].isNull());
    }

    void dottedSetNotifiesNobody_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariantMap>("expected");
        const QVariantMap inner{{QStringLiteral("c"), 1}};
        const QVariantMap start{{QStringLiteral("a"), QVariantMap{{QStringLiteral("b"), inner}}},
                                {QStringLiteral("s"), QStringLiteral("text")}};
        QTest::newRow("replaces a nested value")
            << "a.b.c"
            << QVariantMap{{QStringLiteral("a"), QVariantMap{{QStringLiteral("b"), QVariantMap{{QStringLiteral("c"), 2}}}}},
                           {QStringLiteral("s"), QStringLiteral("text")}};
        QTest::newRow("adds a nested value")
            << "a.b.d"
            << QVariantMap{{QStringLiteral("a"),
                            QVariantMap{{QStringLiteral("b"), QVariantMap{{QStringLiteral("c"), 1}, {QStringLiteral("d"), 2}}}}},
                           {QStringLiteral("s"), QStringLiteral("text")}};
        // A path that leads nowhere changes nothing rather than overwriting or inventing entries.
        QTest::newRow("through an absent entry") << "x.y" << start;
        // "s" holds a string, so there is nothing to descend into; the store stays equal to start.
        QTest::newRow("through a text") << "s.y" << start;
    }
    void dottedSetNotifiesNobody() {
        QFETCH(QString, key);
        QFETCH(QVariantMap, expected);
        Controller controller;
        controller.assign(QStringLiteral("a"),
                          QVariantMap{{QStringLiteral("b"), QVariantMap{{QStringLiteral("c"), 1}}}});
        controller.assign(QStringLiteral("s"), QStringLiteral("text"));
        QSignalSpy spy(&controller, &Controller::storeChanged);
        // The spy must stay at zero even in the rows where the store does change, such as
        // replacing c=1 with 2.
        controller.set(key, 2);
        QCOMPARE(spy.count(), 0);
        QCOMPARE(controller.store(), expected);
    }

    void qisimIndexStartsAtZero() {
        Controller controller;
        QCOMPARE(controller.qisimIndex(), 0);
        QSignalSpy spy(&controller, &Controller::qisimIndexChanged);
        controller.setQisimIndex(3);
        QCOMPARE(controller.qisimIndex(), 3);
        QCOMPARE(spy.count(), 1);
    }

    void registeredControllerIsReachable() {
        auto *controller = new Controller;
        Utils::setCommoncontroller(controller);
        // Deleting the registered controller clears the registration, so Commoncontroller()
        // returns nullptr afterwards rather than a dangling pointer.
        QCOMPARE(Utils::Commoncontroller(), controller);
        delete controller;
        QCOMPARE(Utils::Commoncontroller(), nullptr);
    }

    void onInitSharesFiftyHandles() {
        // The shared list may already hold handles from elsewhere, so the check compares against
        // this snapshot rather than against an empty list.
        const QList<FocusHandle *> before = Utils::focusNodeList();
        Controller controller;
        // QTest fails the test if this debug line is not logged, so the message itself is checked
        // as well.
        QTest::ignoreMessage(QtDebugMsg, "初始化");
        controller.onInit();
        QCOMPARE(controller.focusNodes().size(), 50);
        // The new handles are appended after the existing ones, in the controller's own order.
        QCOMPARE(Utils::focusNodeList(), before + controller.focusNodes());
        for (FocusHandle *handle : controller.focusNodes())
            QVERIFY(!handle->isDisposed());
        QTest::ignoreMessage(QtDebugMsg, "控制器被释放");
        // onClose disposes the fifty handles and removes them from the shared list before the next
        // test.
        controller.onClose();
    }

    void onReadyTakesTheStartUpUser_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QVariant>("expected");
        QTest::addColumn<int>("notifications");
        // The stored JSON text is parsed into a map, and putting userInfo into the store gives
        // exactly one notification.
        QTest::newRow("signed in") << QVariant("{\"id\":7,\"nickName\":\"a\",\"end_time\":30}")
                                   << QVariant(QVariantMap{{QStringLiteral("id"), 7},
                                                           {QStringLiteral("nickName"), QStringLiteral("a")},
                                                           {QStringLiteral("end_time"), 30}})
                                   << 1;
        QTest::newRow("signed out") << QVariant() << QVariant() << 0;
        // Text that fails to parse, or parses to an array rather than an object, leaves userInfo
        // out and emits nothing.
        QTest::newRow("damaged") << QVariant("{\"id\":7,") << QVariant() << 0;
        QTest::newRow("not a record") << QVariant("[7]") << QVariant() << 0;
    }
    void onReadyTakesTheStartUpUser() {
        QFETCH(QVariant, stored);
        QFETCH(QVariant, expected);
        QFETCH(int, notifications);
        // The signed-out row writes nothing, so the snapshot finds no user.
        if (!stored.isNull())
            Utils::local(QStringLiteral("Userinfo"), QStringLiteral("get"), stored.toString());
        Controller controller;
        QSignalSpy spy(&controller, &Controller::storeChanged);
        QTest::ignoreMessage(QtDebugMsg, "加载完成");
        controller.onReady();
        QCOMPARE(spy.count(), notifications);
        // operator[] gives null both for a missing key and for a stored null, so contains() tells
        // the two apart.
        QCOMPARE(controller.store().contains(QStringLiteral("userInfo")), !expected.isNull());
        QCOMPARE(controller[QStringLiteral("userInfo")].toMap(), expected.toMap());
    }

    void onReadyUsesTheSnapshotNotTheLatestUser() {
        // This read fixes the snapshot while no user is stored, so onReady below ignores the user
        // written afterwards.
        QCOMPARE(Utils::userinfo(), std::nullopt);  // start-up read: nobody signed in
        Utils::local(QStringLiteral("Userinfo"), QStringLiteral("get"), QStringLiteral("{\"id\":7}"));
        Controller controller;
        QTest::ignoreMessage(QtDebugMsg, "加载完成");
        controller.onReady();
        QVERIFY(!controller.store().contains(QStringLiteral("userInfo")));
    }

    void onCloseDisposesHandles() {
        Controller controller;
        QTest::ignoreMessage(QtDebugMsg, "初始化");
        controller.onInit();
        QQuickItem item;
        FocusHandle *first = controller.focusNodes().first();
        first->attach(&item);
        QVERIFY(first->isAttached());

        QTest::ignoreMessage(QtDebugMsg, "控制器被释放");
        controller.onClose();
        for (FocusHandle *handle : controller.focusNodes()) {
            QVERIFY(handle->isDisposed());
            QVERIFY(!handle->isAttached());
            QVERIFY(!Utils::focusNodeList().contains(handle));
        }
        // A disposed handle refuses focus requests and returns false.
        QVERIFY(!first->requestFocus());
    }

    void destroyedControllerLeavesNoHandlesBehind() {
        const qsizetype before = Utils::focusNodeList().size();
        {
            Controller controller;
            QTest::ignoreMessage(QtDebugMsg, "初始化");
            controller.onInit();
            QCOMPARE(Utils::focusNodeList().size(), before + 50);
        }
        // Without onClose, the destructor alone still removes all fifty handles from the shared
        // list.
        QCOMPARE(Utils::focusNodeList().size(), before);
    }
};

QTEST_MAIN(ControllerTest)
#include "tst_controller.moc"
