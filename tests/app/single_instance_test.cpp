#include "single_instance.h"

#include <QTemporaryDir>
#include <QTest>

using tuk::ui::SingleInstance;

class SingleInstanceTest : public QObject {
    Q_OBJECT

    QByteArray savedRuntime_;
    bool hadRuntime_ = false;

private slots:
    // Each test points XDG_RUNTIME_DIR at a folder of its own; the value the program had comes back.
    void initTestCase() {
        hadRuntime_ = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        savedRuntime_ = qgetenv("XDG_RUNTIME_DIR");
    }
    void cleanup() {
        if (hadRuntime_)
            qputenv("XDG_RUNTIME_DIR", savedRuntime_);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }
    void cleanupTestCase() { QCOMPARE(qgetenv("XDG_RUNTIME_DIR"), savedRuntime_); }

    void secondInstanceIsRefused() {
        QTemporaryDir runtime;
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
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
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        SingleInstance probe("tuk-stale");
        QFile stale(probe.lockFileName());
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("999999\ntuk-spoolmanager\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        stale.close();
        QVERIFY(probe.acquire());
    }
};

QTEST_MAIN(SingleInstanceTest)
#include "single_instance_test.moc"
