#include "single_instance.h"

#include <QTemporaryDir>
#include <QTest>

using tuk::ui::SingleInstance;

namespace {
// The variable that names the user's runtime folder: Windows takes its temporary folder.
#ifdef Q_OS_WIN
constexpr const char* kRuntime = "TMP";
#else
constexpr const char* kRuntime = "XDG_RUNTIME_DIR";
#endif

// The machine's name as QLockFile writes it into a lock.
QByteArray lockHostName() {
#ifdef Q_OS_WIN
    return qgetenv("COMPUTERNAME");
#else
    return QSysInfo::machineHostName().toUtf8();
#endif
}
} // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT

    QByteArray savedRuntime_;
    bool hadRuntime_ = false;

private slots:
    // Each test points the runtime folder at a folder of its own; the value the program had comes back.
    void initTestCase() {
        hadRuntime_ = qEnvironmentVariableIsSet(kRuntime);
        savedRuntime_ = qgetenv(kRuntime);
    }
    void cleanup() {
        if (hadRuntime_)
            qputenv(kRuntime, savedRuntime_);
        else
            qunsetenv(kRuntime);
    }
    void cleanupTestCase() { QCOMPARE(qgetenv(kRuntime), savedRuntime_); }

    void secondInstanceIsRefused() {
        QTemporaryDir runtime;
        qputenv(kRuntime, runtime.path().toUtf8());
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        SingleInstance first("tuk-test"), second("tuk-test");
        QVERIFY(first.lockFileName().startsWith(runtime.path()));
        QVERIFY(first.acquire());
        QVERIFY(!second.acquire());
        first.release();
        QVERIFY(second.acquire());
    }

    void lockOfADeadProcessIsTakenOver() {
        QTemporaryDir runtime;
        qputenv(kRuntime, runtime.path().toUtf8());
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        SingleInstance probe("tuk-stale");
        QFile stale(probe.lockFileName());
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("999999\ntuk-spoolmanager\n" + lockHostName() + "\n");
        stale.close();
        QVERIFY(probe.acquire());
    }

    // A killed instance's lock naming the number this process now has (Wine reuses process numbers).
    void lockOfADeadProcessWithOurNumberIsTakenOver() {
        QTemporaryDir runtime;
        qputenv(kRuntime, runtime.path().toUtf8());
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        SingleInstance probe("tuk-reused");
        QFile stale(probe.lockFileName());
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write(QByteArray::number(QCoreApplication::applicationPid()) + "\n" +
                    QCoreApplication::applicationName().toUtf8() + "\n" + lockHostName() + "\n");
        stale.close();
        QVERIFY(probe.acquire());
        // Taken over, it is held: another instance is refused.
        SingleInstance other("tuk-reused");
        QVERIFY(!other.acquire());
        probe.release();
    }
};

QTEST_MAIN(SingleInstanceTest)
#include "single_instance_test.moc"
